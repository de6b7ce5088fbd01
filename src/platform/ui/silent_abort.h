#pragma once

#include <exception>

namespace korva::ui {

// Unwinds an event handler without any further message: the user has already
// been told (or needs not be). guarded(...) drops it before any error handler
// sees it.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operação abortada."; }
};

// Raises a silent abort.
[[noreturn]] inline void silentAbort()
{
    throw SilentAbort();
}

} // namespace korva::ui
