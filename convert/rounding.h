// The "Rounding Mode" rule shared by every module that turns a float into a
// whole number (Float2GuiInt, Volts2GuiInt, Float2GuiList, Volts2GuiList).
//
// Each mode is a fixed offset that is subtracted from the value in double
// precision; the difference is then rounded to the nearest integer, an exact
// half going to the even one. The offsets sit a few multiples of 2^-25 away
// from one half, so the modes act as round-down, round-half-up and round-up
// with tiny, exactly known tolerances.
//
// roundToInt gives the same result on every target, whatever the
// floating-point rounding mode, exception masks (it never raises a
// floating-point exception, so an unmasked one cannot stop the program),
// denormal flushing, x87 extended precision or the compiler's contraction of
// expressions: it computes the rule on the bits with integer arithmetic only
// and reads no floating-point state.
//
// The three mode offsets take a short branch-free way (see roundByRule
// below): the value's magnitude in 32.32 fixed point, one addition of a
// per-mode, per-sign constant, and the carry into the integer part is the
// rounding. Modules cache the RoundingRule of their mode; roundToInt with a
// double offset recognises the mode offsets by a small table and takes the
// general way (an exact software subtraction and rounding) for any other.
// Both ways are pure, allocate nothing and are safe on the audio path.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp2gui {

// Values of the "Rounding Mode" parameter ("Truncate=0,Round Off,Round Up").
enum class RoundingMode : std::int32_t {
    Truncate = 0,
    RoundOff = 1,
    RoundUp = 2,
};

// Offsets of the three modes; all are exact doubles (k / 2^25).
inline constexpr double kTruncateOffset = 16777213.0 / 33554432.0;   // +0.4999999105930328369140625
inline constexpr double kRoundOffOffset = -3.0 / 33554432.0;         // -0.0000000894069671630859375
inline constexpr double kRoundUpOffset = -16777215.0 / 33554432.0;   // -0.4999999701976776123046875

// Result for NaN, infinities and results outside the 32-bit range.
inline constexpr std::int32_t kRoundingInvalid = INT32_MIN;

// A mode's rule in the form the fixed-point way uses: with the value's
// magnitude as a 32.32 fixed-point number x, (x - 1) + carryIn carries into
// the integer part exactly when rounding takes the magnitude up to the next
// whole number. Modules keep the rule of their current mode.
struct RoundingRule {
    double offset;             // the mode's offset, as roundingOffset gives it
    std::uint32_t carryIn[2];  // [0] for values with the sign bit clear: (1/2 - offset) * 2^32;
                               // [1] for values with it set: (1/2 + offset) * 2^32
};

namespace detail {

constexpr RoundingRule ruleOfOffset(double offset) noexcept {
    constexpr double kScale = 4294967296.0;  // 2^32; the products are exact
    return {offset,
            {static_cast<std::uint32_t>((0.5 - offset) * kScale), static_cast<std::uint32_t>((0.5 + offset) * kScale)}};
}

}  // namespace detail

inline constexpr RoundingRule kTruncateRule = detail::ruleOfOffset(kTruncateOffset);
inline constexpr RoundingRule kRoundOffRule = detail::ruleOfOffset(kRoundOffOffset);
inline constexpr RoundingRule kRoundUpRule = detail::ruleOfOffset(kRoundUpOffset);

// The rule of a mode value as read from the parameter pin. Only 1 and 2 are
// special; every other value (negative, 0, above 2) means Truncate.
constexpr RoundingRule roundingRule(std::int32_t mode) noexcept {
    if (mode == static_cast<std::int32_t>(RoundingMode::RoundOff)) return kRoundOffRule;
    if (mode == static_cast<std::int32_t>(RoundingMode::RoundUp)) return kRoundUpRule;
    return kTruncateRule;
}

constexpr RoundingRule roundingRule(RoundingMode mode) noexcept {
    return roundingRule(static_cast<std::int32_t>(mode));
}

// Offset of a mode value as read from the parameter pin: its rule's offset.
constexpr double roundingOffset(std::int32_t mode) noexcept { return roundingRule(mode).offset; }

constexpr double roundingOffset(RoundingMode mode) noexcept { return roundingRule(mode).offset; }

namespace detail {

// round-half-even(fl(value - rule.offset)) for the three mode offsets,
// exactly, without a branch and in integer arithmetic only.
//
// With x = |value| * 2^32 = n * 2^32 + f (n whole, 0 <= f < 2^32) and the
// mode's T = 2^32 - carryIn for the value's sign, the rounded magnitude is n
// plus one exactly when f > T; the result then takes the value's sign. A tie
// (f == T) goes to n: T is an odd multiple of 2^7 (the offsets are odd
// multiples of 2^-25), so only a float with a bit at 2^-25 can lie on it,
// and with 24 significant bits such a float is below 1/2, where n is 0, the
// even neighbour. "f > T" is the carry out of the low half of
// (x - 1) + carryIn, so the magnitude is its top half (T is never 0 or
// 2^32). Below 2^-9 x has a fractional part; there n is 0 and x is taken
// rounded up, which decides "f > T" the same way because T is whole.
//
// That the double subtraction of the rule rounds nothing that matters here:
// between 2^-3 and 2^24 the difference is exact in double precision (at most
// 51 significant bits); from 2^24 up the value is an even integer less than
// one half away from the difference, which both ways round to the value;
// below 2^-3 the result is -1, 0 or 1, decided by the difference against
// +-1/2, which a double rounding could only move onto +-1/2 from within 2^-54,
// closer than any float comes to offset +- 1/2 (a multiple of 2^-25). Zeros,
// subnormals and everything below 2^-31 give 0 (x is taken as 1 or 2).
//
// Floats of magnitude 2^31 and up, infinities and NaNs give
// kRoundingInvalid; -2^31 itself rounds to -2^31, the same bits.
//
// The step "(x - 1) + carryIn" takes one 64-bit shift and addition where
// registers are 64 bits wide. On 32-bit processors (the shipped files) it
// runs in the 64-bit integer lanes of an SSE2 register: there a shift by a
// count held in a register is one instruction, without the branch on the
// count (that is, on the value) a compiler may make of a 64-bit shift in
// 32-bit registers, and a count of 64 or more gives 0. Integer lanes raise no
// floating-point exception and read no floating-point state.
template <bool kWideRegisters>
inline std::int32_t roundByRuleIn(float value, const RoundingRule& rule) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    const std::uint32_t negative = bits >> 31;
    // The significand with its leading one at bit 31 (zeros and subnormals
    // get a leading one too, which leaves them tiny); the exponent bits
    // shifted out.
    const std::uint32_t significand = (bits << 8) | 0x80000000u;
    // x = significand * 2^32 >> (158 - biasedExponent), taken rounded up.
    // Below 2^-32 the shift is 64 or more: the SSE2 lanes give 0 for it, the
    // 64-bit registers cap it at 63 and give 1; either way the sum's top half
    // is 0 (carryIn + 1 < 2^32). From 2^31 up the shift wraps or is 0: those
    // results are replaced below.
    const std::uint32_t shift = 158u - biasedExponent;
    const std::uint32_t carryIn = rule.carryIn[negative];
    std::uint32_t magnitude;
    if constexpr (kWideRegisters) {
        const std::uint32_t count = shift < 63u ? shift : 63u;
        const std::uint64_t belowX = ((static_cast<std::uint64_t>(significand) << 32) - 1) >> count;
        magnitude = static_cast<std::uint32_t>((belowX + carryIn) >> 32);
    } else {
#if defined(__SSE2__)
        // significand * 2^32 - 1 is the word significand - 1 above a word of
        // ones.
        const __m128i x = _mm_or_si128(_mm_slli_epi64(_mm_cvtsi32_si128(static_cast<int>(significand - 1)), 32),
                                       _mm_cvtsi32_si128(-1));
        const __m128i belowX = _mm_srl_epi64(x, _mm_cvtsi32_si128(static_cast<int>(shift)));
        const __m128i sum = _mm_add_epi64(belowX, _mm_cvtsi32_si128(static_cast<int>(carryIn)));
        magnitude = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(sum, 32)));
#else
        static_assert(kWideRegisters, "the narrow form runs in SSE2 lanes");
#endif
    }
    const std::uint32_t signMask = 0u - negative;
    const std::uint32_t result = (magnitude ^ signMask) - signMask;
    // Selected, not branched on (a conditional move): random values would
    // mispredict.
    return biasedExponent >= 158u ? kRoundingInvalid : static_cast<std::int32_t>(result);
}

// A 32-bit build without SSE2 takes the 64-bit form, which is right there
// too, only slower.
#if defined(__SSE2__)
inline constexpr bool kRoundInWideRegisters = sizeof(void*) >= 8;
#else
inline constexpr bool kRoundInWideRegisters = true;
#endif

inline std::int32_t roundByRule(float value, const RoundingRule& rule) noexcept {
    return roundByRuleIn<kRoundInWideRegisters>(value, rule);
}

// The general way, exact for any offset: the difference rounded to the
// nearest double as the hardware adder would, then to the nearest integer.
std::int32_t roundToIntAnyOffset(float value, double offset) noexcept;

}  // namespace detail

// round-half-even(value - offset), where value is widened exactly to double
// and the difference is rounded to the nearest double (ties to even) first.
// NaN, infinities (of either operand) and integers outside
// [-2147483648, 2147483647] give kRoundingInvalid. Any finite double is a
// valid offset; the three modes' offsets take the fixed-point way.
std::int32_t roundToInt(float value, double offset) noexcept;

// The same for a mode's cached rule: roundToInt(value, rule.offset).
std::int32_t roundToInt(float value, const RoundingRule& rule) noexcept;

}  // namespace dsp2gui
