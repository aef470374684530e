// Allocation for the objects the host creates through makeModule, and the
// host callback they keep.
//
// Both halves are created with malloc (through the nothrow form of new, so a
// failed allocation gives null instead of an exception) and delete themselves
// on Close. Class-level operators keep the C++ library's throwing allocator,
// and the exception machinery it drags in, out of the module libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "framework/abi/plugs.h"

// For a framework function that a module's entries call where it is only
// declared: nothing looks it up outside the module library, so on ELF
// targets it is hidden. 32-bit position-independent code then calls it
// directly, without loading the global offset table into a register first,
// a cost an entry would otherwise pay on every call from the host.
#if defined(__ELF__)
#define DSP2GUI_LIBRARY_LOCAL __attribute__((visibility("hidden")))
#else
#define DSP2GUI_LIBRARY_LOCAL
#endif

namespace dsp2gui {

class PlugObject {
public:
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
    static void operator delete(void* object) noexcept { std::free(object); }
    static void operator delete(void* object, const std::nothrow_t&) noexcept { std::free(object); }
    static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
    static void operator delete[](void* object) noexcept { std::free(object); }
    static void operator delete[](void* object, const std::nothrow_t&) noexcept { std::free(object); }

    // Only nothrow creation is allowed.
    static void* operator new(std::size_t) = delete;
    static void* operator new[](std::size_t) = delete;

protected:
    // The callback a part keeps: the host's, or for a host that passed none a
    // stand-in that answers every request with 0, so that no request made on
    // the audio path has to test for it.
    static HostCallback callbackOrStandIn(HostCallback callback) noexcept {
        return callback ? callback : &answerNothing;
    }

private:
    static intptr_t DSP2GUI_CALL answerNothing(void*, std::int32_t, std::int32_t, std::int32_t, void*,
                                               float) noexcept {
        return 0;
    }
};

}  // namespace dsp2gui
