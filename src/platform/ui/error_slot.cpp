/*
 * Delivers an escaped exception to one receiver. handleException() drops silent aborts, has
 * describe() turn the rest into texts, and passes them to the installed handler or to
 * showDefault(). While the handler runs handling_ is set, so an error arriving then cannot
 * re-enter it.
 */
#include "error_slot.h"
#include "silent_abort.h"

#include <platform/error/error.h>

namespace korva::ui {

CaughtError ErrorSlot::describe(std::exception_ptr error)
{
    CaughtError out{QString(), error, QString()};
    if (!error)
        return out;
    try {
        std::rethrow_exception(error);
    } catch (const korva::Error& e) {
        out.message = e.message();
        out.userText = e.userMessage();
    } catch (const std::exception& e) {
        out.message = QString::fromUtf8(e.what());
    } catch (...) {
        out.message = QStringLiteral("Erro desconhecido.");
    }
    // Only the korva::Error branch fills userText; after the other two the user sees the message
    // itself.
    if (out.userText.isEmpty())
        out.userText = out.message;
    return out;
}

bool ErrorSlot::isSilentAbort(std::exception_ptr error) noexcept
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort&) {
        return true;
    } catch (...) {
    }
    return false;
}

void ErrorSlot::handleException(QObject* sender, std::exception_ptr error) noexcept
{
    if (!error || isSilentAbort(error))
        return;
    const CaughtError caught = describe(error);
    if (!errorHandler_ || handling_) {
        // No handler yet, or an error while the handler itself runs (a
        // modal dialog of the handler dispatching events): the default box.
        showDefault(caught);
        return;
    }
    handling_ = true;
    try {
        errorHandler_(sender, caught);
    } catch (const SilentAbort&) {
    } catch (...) {
        showDefault(describe(std::current_exception()));
    }
    // Reached after a throwing handler too; left set, the flag would send later errors past the
    // handler to showDefault().
    handling_ = false;
}

} // namespace korva::ui
