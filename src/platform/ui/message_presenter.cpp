#include "message_presenter.h"
#include "module_application.h"
#include "silent_abort.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace korva::ui {

QString captionFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return QStringLiteral("Erro");
    case MessageKind::Warning:
        return QStringLiteral("Aviso");
    case MessageKind::Information:
        return QStringLiteral("Informação");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirmação");
    }
    return QString();
}

MessageResult QMessageBoxPresenter::show(const QString& text, MessageKind kind, MessageButtons buttons, QWidget* parent)
{
    return showTitled(text, captionFor(kind), kind, buttons, parent);
}

MessageResult QMessageBoxPresenter::showTitled(const QString& text, const QString& title, MessageKind kind,
                                               MessageButtons buttons, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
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
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return MessageResult::Ok;
    }
    QPushButton* yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? MessageResult::Yes : MessageResult::No;
}

void QMessageBoxPresenter::beep()
{
    QApplication::beep();
}

MessageResult ScriptedMessagePresenter::show(const QString& text, MessageKind kind, MessageButtons buttons,
                                             QWidget* parent)
{
    return showTitled(text, captionFor(kind), kind, buttons, parent);
}

MessageResult ScriptedMessagePresenter::showTitled(const QString& text, const QString& title, MessageKind kind,
                                                   MessageButtons buttons, QWidget*)
{
    shown_.append(Shown{text, kind, buttons, title});
    if (buttons == MessageButtons::Ok)
        return MessageResult::Ok;
    if (answers_.empty())
        return MessageResult::No;
    const MessageResult r = answers_.front();
    answers_.pop_front();
    return r == MessageResult::Yes ? MessageResult::Yes : MessageResult::No;
}

namespace {
MessagePresenter& currentPresenter()
{
    if (ModuleApplication* app = ModuleApplication::instance())
        return app->messages();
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

void refuse(const QString& text, MessageKind kind, QWidget* parent)
{
    messageBox(text, kind, MessageButtons::Ok, parent);
    throw SilentAbort();
}

} // namespace korva::ui
