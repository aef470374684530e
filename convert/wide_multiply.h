// The full 128-bit product of two 64-bit numbers, also where the compiler
// has no 128-bit integer type (the 32-bit targets: i386, i686).
#pragma once

#include <cstdint>

namespace dsp2gui {

struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

constexpr Wide multiplyWide(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
    __extension__ using Product = unsigned __int128;
    const Product product = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    const std::uint64_t aLow = a & 0xFFFF'FFFF, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFF'FFFF, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFF'FFFF) + (highLow & 0xFFFF'FFFF);
    return {aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), middle << 32 | (lowLow & 0xFFFF'FFFF)};
#endif
}

}  // namespace dsp2gui
