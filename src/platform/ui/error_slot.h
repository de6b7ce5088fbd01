#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace korva::ui {

// An exception that escaped an event handler of a module window.
struct CaughtError {
    QString message;              // its message text (what() as UTF-8; a fixed text for unknown ones)
    std::exception_ptr exception; // the exception itself: rethrow it to look at its type
    QString userText;             // what a user is shown: the module's errors keep technical
                                  // detail (a statement) out of it; else the message text
};

// The module application's error-handler slot, without any window: where
// guarded(...) hands the exceptions that escape a handler. ModuleApplication
// adds the default error message box (showDefault).
class ErrorSlot {
public:
    using ErrorHandler = std::function<void(QObject* sender, const CaughtError& error)>;

    virtual ~ErrorSlot() = default;

    // Empty until somebody installs one.
    void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }
    void clearErrorHandler() { errorHandler_ = nullptr; }
    bool hasErrorHandler() const { return bool(errorHandler_); }

    // Deals with an exception that escaped a handler: a SilentAbort is
    // dropped; anything else goes to the installed handler or, when there is
    // none, to showDefault. An exception raised by the handler itself (or one
    // escaping while the handler runs) goes to showDefault. Never throws.
    void handleException(QObject* sender, std::exception_ptr error) noexcept;

    // Describes an exception (its message text and the text for a user).
    static CaughtError describe(std::exception_ptr error);
    // The title of the box that shows an error nobody else showed (its texts
    // are the module's own, in Portuguese).
    static QString defaultErrorTitle() { return QStringLiteral("Erro"); }
    // True when the exception is a silent abort (which is never shown).
    static bool isSilentAbort(std::exception_ptr error) noexcept;

protected:
    // Shows an error nobody handled. Must not throw.
    virtual void showDefault(const CaughtError& error) noexcept = 0;

private:
    ErrorHandler errorHandler_;
    bool handling_ = false;
};

} // namespace korva::ui
