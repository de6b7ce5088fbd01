#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class QWidget;

namespace korva::ui {

enum class MessageKind { Error, Warning, Information, Confirmation };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };

// The titles and button captions of the standard message boxes in one
// language. A window that carries a translation of them (the print form base)
// installs its set when the language dispatcher switches; until then the
// standard set holds.
struct MessageBoxTexts {
    QString warning, error, information, confirmation;
    QString yes, no, ok, cancel, abort, retry, ignore, all, noToAll, yesToAll, help;

    // The title of a box of that kind.
    QString titleFor(MessageKind kind) const;
    // The captions of a button set, in the order the box shows them.
    QStringList captionsFor(MessageButtons buttons) const;
    // "Warning", "Error", "Information", "Confirm"; "&Yes", "&No", "OK", ...
    static MessageBoxTexts standard();

    bool operator==(const MessageBoxTexts&) const = default;
};

// Shows message boxes and beeps. Windows never call QMessageBox themselves:
// they go through the presenter of the module's application object, so tests
// can read what was shown and answer the questions. The presenter holds the
// texts of the standard boxes (titles and buttons) in the active language.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Shows `text` under the title of its kind and waits for the answer: Ok
    // for an OK box, Yes or No for a Yes/No box.
    MessageResult show(const QString& text, MessageKind kind, MessageButtons buttons, QWidget* parent)
    {
        return showTitled(text, texts_.titleFor(kind), kind, buttons, parent);
    }
    // The same with a title of its own instead of the kind's.
    virtual MessageResult showTitled(const QString& text, const QString& title, MessageKind kind,
                                     MessageButtons buttons, QWidget* parent) = 0;
    // The default beep (a refused key).
    virtual void beep() = 0;

    const MessageBoxTexts& texts() const { return texts_; }
    void setTexts(const MessageBoxTexts& texts) { texts_ = texts; }

private:
    MessageBoxTexts texts_ = MessageBoxTexts::standard();
};

// The real one: a modal QMessageBox with the presenter's title and buttons.
class QMessageBoxPresenter : public MessagePresenter {
public:
    MessageResult showTitled(const QString& text, const QString& title, MessageKind kind, MessageButtons buttons,
                             QWidget* parent) override;
    void beep() override;
};

// For tests: records every box (text, kind, buttons, title and the button
// captions a real box would show) and every beep; answers
// Yes/No boxes from a queue (No when the queue is empty, so an unplanned
// question never confirms anything).
class ScriptedMessagePresenter : public MessagePresenter {
public:
    struct Shown {
        QString text;
        MessageKind kind;
        MessageButtons buttons;
        QString title;   // the kind's title unless the box was given one
        QStringList buttonCaptions;
    };

    MessageResult showTitled(const QString& text, const QString& title, MessageKind kind, MessageButtons buttons,
                             QWidget* parent) override;
    void beep() override { ++beeps_; }

    void answer(MessageResult result) { answers_.push_back(result); }
    const QList<Shown>& shown() const { return shown_; }
    int beeps() const { return beeps_; }
    int pendingAnswers() const { return int(answers_.size()); }
    void clear()
    {
        shown_.clear();
        answers_.clear();
        beeps_ = 0;
    }

private:
    QList<Shown> shown_;
    std::deque<MessageResult> answers_;
    int beeps_ = 0;
};

// Shows a message box through the presenter of the module's application
// object (a QMessageBoxPresenter when there is none).
MessageResult messageBox(const QString& text, MessageKind kind, MessageButtons buttons = MessageButtons::Ok,
                         QWidget* parent = nullptr);
// The same with a title of its own (".:: Advertência ::." and the like).
MessageResult messageBoxTitled(const QString& text, const QString& title, MessageKind kind,
                               MessageButtons buttons = MessageButtons::Ok, QWidget* parent = nullptr);
void beep();
// Installs the standard boxes' texts of the active language in the presenter
// of the module's application object (and in the one used when there is
// none); they stay until the next call.
void setMessageBoxTexts(const MessageBoxTexts& texts);
const MessageBoxTexts& messageBoxTexts();

// A refused user action: shows its message box (OK button), then raises a
// silent abort so the handler unwinds without a second message.
[[noreturn]] void refuse(const QString& text, MessageKind kind = MessageKind::Warning, QWidget* parent = nullptr);

} // namespace korva::ui
