// Nothing may unwind into the host. Every function the host calls runs its
// body through guarded(): when the module is built with exceptions, anything
// thrown is caught and the call answers its neutral result; modules are
// normally built without exceptions, where nothing can be thrown at all.
#pragma once

#include <utility>

namespace dsp2gui {

template <typename Result, typename Body>
Result guarded(Result onFailure, Body&& body) noexcept {
#if defined(__cpp_exceptions)
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onFailure;
    }
#else
    (void)onFailure;
    return std::forward<Body>(body)();
#endif
}

template <typename Body>
void guarded(Body&& body) noexcept {
#if defined(__cpp_exceptions)
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
#else
    std::forward<Body>(body)();
#endif
}

}  // namespace dsp2gui
