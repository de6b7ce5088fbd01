#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <memory>

class QWidget;

namespace korva::ui {

enum class MessageKind { Error, Warning, Information, Confirmation };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };

// The Portuguese caption of a message box of that kind ("Erro", "Aviso", ...).
QString captionFor(MessageKind kind);

// Shows message boxes and beeps. Windows never call QMessageBox themselves:
// they go through the presenter of the module's application object, so tests
// can read what was shown and answer the questions.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Shows `text` and waits for the answer: Ok for an OK box, Yes or No for a
    // Yes/No box.
    virtual MessageResult show(const QString& text, MessageKind kind, MessageButtons buttons, QWidget* parent) = 0;
    // The same with a title of its own instead of the kind's caption. A
    // presenter that shows no titles may leave it to show().
    virtual MessageResult showTitled(const QString& text, const QString& title, MessageKind kind,
                                     MessageButtons buttons, QWidget* parent)
    {
        (void)title;
        return show(text, kind, buttons, parent);
    }
    // The default beep (a refused key).
    virtual void beep() = 0;
};

// The real one: a modal QMessageBox with Portuguese caption and buttons.
class QMessageBoxPresenter : public MessagePresenter {
public:
    MessageResult show(const QString& text, MessageKind kind, MessageButtons buttons, QWidget* parent) override;
    MessageResult showTitled(const QString& text, const QString& title, MessageKind kind, MessageButtons buttons,
                             QWidget* parent) override;
    void beep() override;
};

// For tests: records every box (text, kind, buttons) and every beep; answers
// Yes/No boxes from a queue (No when the queue is empty, so an unplanned
// question never confirms anything).
class ScriptedMessagePresenter : public MessagePresenter {
public:
    struct Shown {
        QString text;
        MessageKind kind;
        MessageButtons buttons;
        QString title;   // the kind's caption unless the box was given a title
    };

    MessageResult show(const QString& text, MessageKind kind, MessageButtons buttons, QWidget* parent) override;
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

// A refused user action: shows its message box (OK button), then raises a
// silent abort so the handler unwinds without a second message.
[[noreturn]] void refuse(const QString& text, MessageKind kind = MessageKind::Warning, QWidget* parent = nullptr);

} // namespace korva::ui
