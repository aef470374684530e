// Allocation for the objects the host creates through makeModule.
//
// Both halves are created with malloc (through the nothrow form of new, so a
// failed allocation gives null instead of an exception) and delete themselves
// on Close. Class-level operators keep the C++ library's throwing allocator,
// and the exception machinery it drags in, out of the module libraries.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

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
};

}  // namespace dsp2gui
