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

namespace detail {
// Calls a handler with the signal's arguments when it takes them, else with
// none (a handler "void()" on clicked(bool)).
template <class F, class... Args>
decltype(auto) invokeHandler(F& f, Args&&... args)
{
    if constexpr (std::is_invocable_v<F&, Args&&...>)
        return std::invoke(f, std::forward<Args>(args)...);
    else
        return std::invoke(f);
}
} // namespace detail

// Wraps a handler so that it can be connected to a signal or called from an
// event override: the wrapper takes the signal's arguments (passing them on
// when the handler takes them) and never lets an exception cross Qt's event
// loop. `sender` is what the error handler is told the error came from.
//     connect(button, &QPushButton::clicked, this, guarded(button, [this] { B_VisualizaClick(); }));
template <class F>
auto guarded(QObject* sender, F f)
{
    return [sender = QPointer<QObject>(sender), f = std::move(f)](auto&&... args) mutable noexcept {
        return runGuarded(sender.data(), [&]() -> decltype(auto) {
            return detail::invokeHandler(f, std::forward<decltype(args)>(args)...);
        });
    };
}

template <class F>
auto guarded(F f)
{
    return guarded(nullptr, std::move(f));
}

// A member function as a guarded handler, the object being the sender:
//     connect(B_Visualiza, &QPushButton::clicked, this, guarded(this, &TF_X::B_VisualizaClick));
template <class T, class R, class C, class... Params>
    requires std::is_base_of_v<C, T> && std::is_base_of_v<QObject, T>
auto guarded(T* object, R (C::*method)(Params...))
{
    return guarded(static_cast<QObject*>(object), [object, method](auto&&... args) -> R {
        if constexpr (std::is_invocable_v<R (C::*)(Params...), T*, decltype(args)...>)
            return std::invoke(method, object, std::forward<decltype(args)>(args)...);
        else
            return std::invoke(method, object);
    });
}

} // namespace korva::ui
