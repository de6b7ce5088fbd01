#pragma once

#include <new>
#include <utility>

namespace korva::ui {

// A value kept in storage of its own and never destroyed: for a function's
// static that code running while the library unloads (a window closed after
// the library's statics have gone) may still reach. Unlike a `new` that is
// never deleted, nothing of it is left on the heap once the library is
// unloaded. Its destructor is trivial, so a static of this type registers
// nothing to run at exit or at unload.
//
// Keep it a function's static in a .cpp (never in an inline function or a
// template's static member): a unique symbol would keep the library from
// ever unloading.
template <class T>
class NeverDestroyed {
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args)
    {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

} // namespace korva::ui
