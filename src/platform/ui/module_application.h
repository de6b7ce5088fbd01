#pragma once

#include "message_presenter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <utility>



namespace korva::ui {

// An exception that escaped an event handler of a module window.
struct CaughtError {
    QString message;              // its message text (what() as UTF-8; a fixed text for unknown ones)
    std::exception_ptr exception; // the exception itself: rethrow it to look at its type
};

// The module's application object. It owns the module's windows and shared
// objects (whatever is still alive when it goes is destroyed with it, newest
// first), its hidden application window, the message presenter and the
// error-handler slot that guarded(...) hands escaping exceptions to.
class ModuleApplication : public QObject {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(QObject* sender, const CaughtError& error)>;

    explicit ModuleApplication(QObject* parent = nullptr);
    ~ModuleApplication() override;

    // The application object of the loaded module (the one created last and
    // still alive), or null.
    static ModuleApplication* instance();

    // ---- error-handler slot (empty until somebody installs one)
    void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }
    void clearErrorHandler() { errorHandler_ = nullptr; }
    bool hasErrorHandler() const { return bool(errorHandler_); }

    // Deals with an exception that escaped a handler: a SilentAbort is
    // dropped; anything else goes to the installed handler or, when there is
    // none, to the default error message box. An exception raised by the
    // handler itself is shown in the default error message box. Never throws.
    void handleException(QObject* sender, std::exception_ptr error) noexcept;

    // Describes an exception (its message text).
    static CaughtError describe(std::exception_ptr error);

    // ---- ownership
    // Takes ownership: a non-widget becomes a child; a parentless widget is
    // kept in the list of owned windows and destroyed with this object unless
    // it was destroyed before.
    void adopt(QObject* object);
    template <class T, class... Args>
    T* create(Args&&... args)
    {
        T* object = new T(std::forward<Args>(args)...);
        adopt(object);
        return object;
    }
    // The owned windows still alive, oldest first.
    QList<QWidget*> windows() const;

    // The hidden application window: created on the first call, kept after.
    QWidget* ensureApplicationWindow();
    QWidget* applicationWindow() const { return appWindow_; }

    // ---- message boxes
    MessagePresenter& messages() { return *presenter_; }
    void setMessagePresenter(std::shared_ptr<MessagePresenter> presenter);

private:
    void showDefault(const CaughtError& error) noexcept;

    ErrorHandler errorHandler_;
    QList<QPointer<QWidget>> windows_;
    QPointer<QWidget> appWindow_;
    std::shared_ptr<MessagePresenter> presenter_;
    bool handling_ = false;
};

} // namespace korva::ui
