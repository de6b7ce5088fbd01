/*
 * Keeps a list of the living application objects, whose last entry is the current one, and ties
 * windows and the message presenter to their lifetime. Adopted objects are sorted by kind:
 * parentless widgets go into a list of guarded pointers, other parentless objects become QObject
 * children. An exception caught around an event handler enters through handleCurrentException,
 * which passes it to the current application object or, with none, logs it and shows the box
 * itself.
 */
#include "module_application.h"

#include <QWidget>
#include <QtGlobal>

namespace korva::ui {

namespace {
QList<ModuleApplication*>& liveApplications()
{
    static QList<ModuleApplication*> apps;
    return apps;
}
} // namespace

ModuleApplication::ModuleApplication(QObject* parent)
    : QObject(parent), presenter_(std::make_shared<QMessageBoxPresenter>())
{
    liveApplications().append(this);
}

ModuleApplication::~ModuleApplication()
{
    // Taken off the list first, so code that runs while the windows are destroyed no longer gets
    // this object from instance().
    liveApplications().removeAll(this);
    // Newest first, so a window goes before the ones created ahead of it.
    for (qsizetype i = windows_.size() - 1; i >= 0; --i) {
        // Null when the window has already gone, perhaps along with one deleted earlier in this
        // loop, so nothing is deleted twice.
        if (QWidget* w = windows_[i].data())
            delete w;
    }
    windows_.clear();
    delete appWindow_.data();
}

ModuleApplication* ModuleApplication::instance()
{
    const auto& apps = liveApplications();
    return apps.isEmpty() ? nullptr : apps.last();
}

void ModuleApplication::showDefault(const CaughtError& error) noexcept
{
    // The whole technical text (a statement included) goes to the log; the
    // box says what went wrong in the user's words, titled in their language.
    qWarning("korva: %s", qUtf8Printable(error.message));
    // The function is noexcept: an exception leaving the presenter would terminate the program, so
    // it ends in the log.
    try {
        presenter_->showTitled(error.userText.isEmpty() ? error.message : error.userText, defaultErrorTitle(),
                               MessageKind::Error, MessageButtons::Ok, nullptr);
    } catch (...) {
        qWarning("korva: an error could not be shown: %s", qUtf8Printable(error.message));
    }
}

void ModuleApplication::adopt(QObject* object)
{
    if (!object)
        return;
    if (object->isWidgetType()) {
        auto* w = static_cast<QWidget*>(object);
        // A widget cannot have a plain QObject as its parent, hence the separate list; one that
        // has a parent is left to it.
        if (!w->parent())
            windows_.append(QPointer<QWidget>(w));
        return;
    }
    if (!object->parent())
        object->setParent(this);
}

QList<QWidget*> ModuleApplication::windows() const
{
    QList<QWidget*> out;
    for (const auto& w : windows_)
        if (w)
            out.append(w.data());
    return out;
}

QWidget* ModuleApplication::ensureApplicationWindow()
{
    if (!appWindow_) {
        appWindow_ = new QWidget(nullptr, Qt::Window);
        appWindow_->setObjectName(QStringLiteral("ModuleApplicationWindow"));
        // Even when shown, the window does not appear on the screen.
        appWindow_->setAttribute(Qt::WA_DontShowOnScreen, true);
    }
    return appWindow_;
}

void ModuleApplication::setMessagePresenter(std::shared_ptr<MessagePresenter> presenter)
{
    // The new presenter speaks the language the old one was switched to.
    const MessageBoxTexts texts = presenter_->texts();
    // The texts were copied above because this assignment may destroy the old presenter that held
    // them.
    presenter_ = presenter ? std::move(presenter) : std::make_shared<QMessageBoxPresenter>();
    presenter_->setTexts(texts);
}

} // namespace korva::ui

#include "guarded.h"

namespace korva::ui {

void handleCurrentException(QObject* sender) noexcept
{
    // Call this only from within a catch block; elsewhere current_exception() gives a null
    // pointer.
    const std::exception_ptr error = std::current_exception();
    if (ModuleApplication* app = ModuleApplication::instance()) {
        app->handleException(sender, error);
        return;
    }
    if (ModuleApplication::isSilentAbort(error))
        return;
    const CaughtError caught = ModuleApplication::describe(error);
    qWarning("korva: %s", qUtf8Printable(caught.message));
    try {
        messageBoxTitled(caught.userText, ModuleApplication::defaultErrorTitle(), MessageKind::Error);
    } catch (...) {
        qWarning("korva: an error escaped an event handler and could not be shown");
    }
}

} // namespace korva::ui
