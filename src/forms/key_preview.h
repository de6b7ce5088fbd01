#pragma once

#include <QChar>
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace korva::forms {

// The window sees every key pressed in it before the focused control does.
// `handler` returns true to swallow the key. Installed on the application,
// active while the window lives, and only for keys aimed at that window.
// Each key press is seen once: a key the control ignores travels on to its
// parents (and past the application's filters again at each one), and
// those passes are not the window's business.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent*)>;
    KeyPreview(QWidget* window, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Handler handler_;
    // The key press seen last and the widget it was seen at, to tell its
    // passes through the parents from a new key.
    const QEvent* seen_ = nullptr;
    QPointer<QWidget> seenAt_;
};

// Enter as Tab, for a key-press handler: any key other than Enter (13)
// passes. In a data grid (an item view, or the cell editor open in one) the
// current column advances by one, wrapping from the last to the first in the
// same row; the key still reaches a grid without an open editor, and is
// swallowed in an editor (whose own Enter would close it or leave the row); in
// a multi-line editor the key passes (a line break); anywhere else the key is
// swallowed (set to a null QChar) and the focus moves to the next control.
void enterAsTab(QWidget* window, QChar& key);

// The character a key event stands for in a key-press handler (Enter: 13),
// a null QChar for keys that carry none.
QChar keyCharOf(const QKeyEvent* event);

} // namespace korva::forms
