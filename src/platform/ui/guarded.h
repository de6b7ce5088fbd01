#pragma once

#include "module_application.h"

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace korva::ui {

// Hands the exception being handled to the module's application object (or,
// without one, to a default error box). For use inside a catch block.
void handleCurrentException(QObject* sender) noexcept;

// Runs `f` now; an exception it raises never leaves: a SilentAbort is
// dropped, anything else goes to the application's error handler. Returns
// f's result, or a value-initialised one when it failed.
template <class F>
auto runGuarded(QObject* sender, F&& f) noexcept -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    try {
        return std::invoke(f);
    } catch (...) {
        handleCurrentException(sender);
    }
    if constexpr (!std::is_void_v<R>)
        return R{};
}

// Wraps a handler so that it can be connected to a signal or called from an
// event override: the wrapper takes whatever arguments the handler takes and
// never lets an exception cross Qt's event loop.
//     connect(button, &QPushButton::clicked, this, guarded(this, [this] { B_VisualizaClick(); }));
template <class F>
auto guarded(QObject* sender, F f)
{
    return [sender = QPointer<QObject>(sender), f = std::move(f)](auto&&... args) mutable noexcept {
        return runGuarded(sender.data(), [&]() -> decltype(auto) { return std::invoke(f, std::forward<decltype(args)>(args)...); });
    };
}

template <class F>
auto guarded(F f)
{
    return guarded(nullptr, std::move(f));
}

} // namespace korva::ui
