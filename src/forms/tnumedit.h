#pragma once

#include <QLineEdit>
#include <functional>

namespace korva::forms {

// A single-line edit for numbers. The text is the only store of the value;
// keys go through the numeric key filter (num_edit_logic.h) and no more text
// can be typed than fits the width (the edit does not scroll). Text that comes
// in any other way (the X11 selection pasted with the middle button, a drop,
// an input method's commit) goes through the same filter as a Ctrl+V paste or
// typed keys, and the same width limit. Undo and redo are no keys of this
// edit: the window's shortcuts on them win. While it does not
// have the focus the control draws its value formatted (grouped or fixed,
// aligned), and when it loses the focus the range check runs.
// Separators are those of the process locale (QLocale()).
class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(int Decimals READ Decimals WRITE setDecimals)
    Q_PROPERTY(double MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE setShowSeparator)
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    // Value: reading parses the text (the text equal to the control's name
    // reads as 0); writing formats it with Decimals digits, no grouping.
    double Value() const;
    void setValue(double value);

    int Decimals() const { return FDecimals; }
    void setDecimals(int decimals);   // 0..255; rewrites the text

    Qt::Alignment Alignment() const { return FAlignment; }
    void setAlignment(Qt::Alignment alignment);   // left, right or centre

    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool show);

    double MinValue() const { return FMinValue; }
    void setMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double v) { FMaxValue = v; }

    // Called with the control when the value leaves [MinValue, MaxValue] on
    // exit; without one the default beep sounds.
    std::function<void(TNumEdit*)> OnOutOfRange;
    // Runs before the key filter on the character typed; setting it to a null
    // QChar discards the key.
    std::function<void(QChar& key)> OnKeyPress;
    // Runs first for every key pressed (navigation keys included); the key
    // still reaches the control.
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;

    // The range check of the focus exit: true when there is no range
    // (both bounds 0) or the value lies within it.
    bool inRange() const;
    // The text drawn while unfocused.
    QString displayText() const;

signals:
    void OnEnter();   // the focus came in (after the text is rewritten)
    void OnExit();    // the focus left and the range check passed

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // One key through the filter and the edit's handling; for a paste,
    // `pasted` is the text brought in (the clipboard's when null).
    void handleKeyChar(QChar key, const QString* pasted = nullptr);
    bool fits(const QString& text) const;
    void rewriteText();

    Qt::Alignment FAlignment = Qt::AlignRight;
    int FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;
};

} // namespace korva::forms
