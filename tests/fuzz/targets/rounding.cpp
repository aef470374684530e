// Fuzz target: rounding a float by a mode's offset.
//
// roundToInt works on the bits with integer arithmetic: a fixed-point way for
// the three modes' offsets (also taken with a mode's cached rule) and a
// general way for any other offset. Here the same rule is computed the plain
// way with the (x86-64, SSE) double unit: subtract in double precision, round
// half to even with nearbyint, and give INT32_MIN for NaN and anything
// outside the 32-bit range. All must agree bit for bit for every float and
// every offset, the three modes' offsets included.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "convert/rounding.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

int32_t model(float value, double offset) {
    if (!std::isfinite(value) || !std::isfinite(offset)) return INT32_MIN;
    const double difference = static_cast<double>(value) - offset;
    if (std::isnan(difference)) return INT32_MIN;
    const double whole = std::nearbyint(difference);
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(whole);
}

template <class T, class Bits>
T fromBits(Bits bits) {
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t valueBits;
    std::memcpy(&valueBits, data, 4);
    const float value = fromBits<float>(valueBits);

    // The three modes and a few mode values that must fall back to Truncate.
    const int32_t modes[] = {0, 1, 2, 3, -1, INT32_MIN};
    for (int32_t mode : modes) {
        const double offset = dsp2gui::roundingOffset(mode);
        const double expectedOffset = mode == 1 ? -3.0 / 33554432.0 : mode == 2 ? -16777215.0 / 33554432.0
                                                                               : 16777213.0 / 33554432.0;
        FUZZ_CHECK(offset == expectedOffset, "offset of mode %d", mode);
        const int32_t got = dsp2gui::roundToInt(value, offset);
        FUZZ_CHECK(got == model(value, offset), "roundToInt(%a, mode %d) = %d, the rule gives %d", value, mode, got,
                   model(value, offset));
        const int32_t general = dsp2gui::detail::roundToIntAnyOffset(value, offset);
        FUZZ_CHECK(general == got, "general way (%a, mode %d) = %d, roundToInt %d", value, mode, general, got);
        const int32_t byRule = dsp2gui::roundToInt(value, dsp2gui::roundingRule(mode));
        FUZZ_CHECK(byRule == got, "cached rule (%a, mode %d) = %d, roundToInt %d", value, mode, byRule, got);
    }
    // Any offset the rest of the input spells.
    if (size >= 12) {
        uint64_t offsetBits;
        std::memcpy(&offsetBits, data + 4, 8);
        const double offset = fromBits<double>(offsetBits);
        const int32_t got = dsp2gui::roundToInt(value, offset);
        FUZZ_CHECK(got == model(value, offset), "roundToInt(%a, %a) = %d, the rule gives %d", value, offset, got,
                   model(value, offset));
        const int32_t general = dsp2gui::detail::roundToIntAnyOffset(value, offset);
        FUZZ_CHECK(general == got, "general way (%a, %a) = %d, roundToInt %d", value, offset, general, got);
    }
    return 0;
}
