/*
 * Routes the message boxes and beeps of the free functions to one presenter, looked up anew on
 * each call: the application object's or a local fallback. The presenter takes the title from its
 * own text set unless the caller gives one, and showTitled does the rest, either with a modal
 * QMessageBox or by recording the box and taking a queued answer. Both return Ok for an OK box and
 * Yes or No otherwise, so a caller need not know which one is in place.
 */
#include "message_presenter.h"
#include "module_application.h"
#include "silent_abort.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace korva::ui {

QString MessageBoxTexts::titleFor(MessageKind kind) const
{
    switch (kind) {
    case MessageKind::Error:
        return error;
    case MessageKind::Warning:
        return warning;
    case MessageKind::Information:
        return information;
    case MessageKind::Confirmation:
        return confirmation;
    }
    // Reached only with a value outside the enumeration; the title is then empty.
    return QString();
}

QStringList MessageBoxTexts::captionsFor(MessageButtons buttons) const
{
    if (buttons == MessageButtons::Ok)
        return {ok};
    return {yes, no};
}

MessageBoxTexts MessageBoxTexts::standard()
{
    // The values follow the order in which the header declares the members, with warning ahead of
    // error, unlike MessageKind. Reordering one side alone would swap texts and still compile.
    return {QStringLiteral("Warning"), QStringLiteral("Error"), QStringLiteral("Information"),
            QStringLiteral("Confirm"), QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("OK"),
            QStringLiteral("Cancel"), QStringLiteral("&Abort"), QStringLiteral("&Retry"),
            QStringLiteral("&Ignore"), QStringLiteral("&All"), QStringLiteral("N&o to All"),
            QStringLiteral("Yes to &All"), QStringLiteral("&Help")};
}

MessageResult QMessageBoxPresenter::showTitled(const QString& text, const QString& title, MessageKind kind,
                                               MessageButtons buttons, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    // By default Qt guesses the format, and a text that looks like HTML would be shown as markup.
    box.setTextFormat(Qt::PlainText);
    switch (kind) {
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons == MessageButtons::Ok) {
        QPushButton* ok = box.addButton(texts().ok, QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return MessageResult::Ok;
    }
    QPushButton* yes = box.addButton(texts().yes, QMessageBox::YesRole);
    QPushButton* no = box.addButton(texts().no, QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape or closing the window answers No, while Enter answers Yes.
    box.setEscapeButton(no);
    box.exec();
    // Compared by pointer, because exec() returns no meaningful standard button for buttons added
    // with captions of their own.
    return box.clickedButton() == yes ? MessageResult::Yes : MessageResult::No;
}

void QMessageBoxPresenter::beep()
{
    QApplication::beep();
}

MessageResult ScriptedMessagePresenter::showTitled(const QString& text, const QString& title, MessageKind kind,
                                                   MessageButtons buttons, QWidget*)
{
    shown_.append(Shown{text, kind, buttons, title, texts().captionsFor(buttons)});
    // An OK box takes nothing from the queue, so the queued answers stay for the Yes/No boxes.
    if (buttons == MessageButtons::Ok)
        return MessageResult::Ok;
    if (answers_.empty())
        return MessageResult::No;
    const MessageResult r = answers_.front();
    answers_.pop_front();
    // A queued Ok comes out as No, so a Yes/No box never returns Ok.
    return r == MessageResult::Yes ? MessageResult::Yes : MessageResult::No;
}

namespace {
MessagePresenter& currentPresenter()
{
    if (ModuleApplication* app = ModuleApplication::instance())
        return app->messages();
    // Lives on between calls, so texts set without an application object last; an application
    // object created later starts with its own presenter and the standard texts.
    static QMessageBoxPresenter fallback;
    return fallback;
}
} // namespace

MessageResult messageBox(const QString& text, MessageKind kind, MessageButtons buttons, QWidget* parent)
{
    return currentPresenter().show(text, kind, buttons, parent);
}

MessageResult messageBoxTitled(const QString& text, const QString& title, MessageKind kind, MessageButtons buttons,
                               QWidget* parent)
{
    return currentPresenter().showTitled(text, title, kind, buttons, parent);
}

void beep()
{
    currentPresenter().beep();
}

void setMessageBoxTexts(const MessageBoxTexts& texts)
{
    currentPresenter().setTexts(texts);
}

const MessageBoxTexts& messageBoxTexts()
{
    return currentPresenter().texts();
}

void refuse(const QString& text, MessageKind kind, QWidget* parent)
{
    messageBox(text, kind, MessageButtons::Ok, parent);
    throw SilentAbort();
}

} // namespace korva::ui
