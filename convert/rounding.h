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
// floating-point rounding mode, exception masks, denormal flushing, x87
// extended precision or the compiler's contraction of expressions.
//
// Where double arithmetic runs on the SSE unit (x86-64, and the 32-bit x86
// builds, which are made with SSE2 arithmetic) and the unit rounds to
// nearest with every exception masked (the default state, which hosts keep),
// its double subtraction and its conversion to a 32-bit integer do the work:
// they are the rule's two roundings, and the unit's answer for NaN and
// results out of range (0x80000000) is kRoundingInvalid. Flushing denormals
// (FTZ, DAZ), which audio hosts often turn on, changes no result: it moves
// the difference by less than 2^-126, which decides nothing unless the
// difference is far below one half anyway. This way sets the unit's sticky
// status flags (inexact, invalid) as any arithmetic does.
//
// In any other state (another rounding mode, an exception unmasked by a
// debugging host) and on other processors, the same rule is computed on the
// bits with integer arithmetic only: the three mode offsets take a short
// branch-free way in fixed point, any other offset the general way. Both
// ways are pure, allocate nothing and are safe on the audio path.
#pragma once

#include <bit>
#include <cstdint>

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

// Offset of a mode value as read from the parameter pin. Only 1 and 2 are
// special; every other value (negative, 0, above 2) means Truncate.
constexpr double roundingOffset(std::int32_t mode) noexcept {
    if (mode == static_cast<std::int32_t>(RoundingMode::RoundOff)) return kRoundOffOffset;
    if (mode == static_cast<std::int32_t>(RoundingMode::RoundUp)) return kRoundUpOffset;
    return kTruncateOffset;
}

constexpr double roundingOffset(RoundingMode mode) noexcept { return roundingOffset(static_cast<std::int32_t>(mode)); }

namespace detail {

// Offsets as whole multiples of 2^-27: the mode offsets are multiples of
// 2^-25, so these are exact and even.
constexpr int kOffsetFractionBits = 27;
constexpr std::int64_t offsetUnits(double offset) noexcept {
    return static_cast<std::int64_t>(offset * (std::int64_t{1} << kOffsetFractionBits));
}

// round-half-even(fl(value - offset)) for an offset of `units` / 2^27 with
// units even and |offset| < 1/2 (the three modes), exactly, without a branch.
//
// The value is put in the same fixed point, V = value * 2^27, truncated, with
// a sticky 1 in bit 0 when anything nonzero was cut off; below magnitude 2^-27
// V is simply +-1 (the bit patterns of tiny values and zeros all end there).
// D = V - units is then exact, or off by less than one unit on the side that
// rounding cannot tell apart: the rounding points (odd multiples of 2^26) are
// even integers, D and the true difference lie between the same two
// neighbouring integers, and a jammed D is odd.
//
// That the double subtraction of the rule rounds nothing that matters here:
// between 2^-3 and 2^24 the difference is exact in double precision (at most
// 51 significant bits); from 2^24 up the value is an even integer less than
// one half away from the difference, which both ways round to the value;
// below 2^-3 the result is -1, 0 or 1, decided by the difference against
// +-1/2, which a double rounding could only move onto +-1/2 from within 2^-54,
// closer than any float comes to offset +- 1/2 (a multiple of 2^-26).
//
// Floats of magnitude 2^31 and up, infinities and NaNs give
// kRoundingInvalid; -2^31 itself rounds to -2^31, the same bits.
constexpr std::int32_t roundWithModeOffset(float value, std::int64_t units) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    // The significand with its leading one at bit 63 (zeros and subnormals
    // get a leading one too: they end up as +-1, which rounds like them).
    const std::uint64_t significand = static_cast<std::uint64_t>((bits & 0x7FFFFFu) | 0x800000u) << 40;
    // value * 2^27 = significand >> (163 - biasedExponent); capped at 63,
    // which only tiny values reach. Values from 2^31 up shift by a few bits
    // or wrap: their result is replaced below.
    std::uint32_t shift = 163u - biasedExponent;
    shift = (shift < 63u ? shift : 63u) & 63u;
    const std::uint64_t cutOff = (significand << 1) << (63u - shift);
    const std::uint64_t magnitude = (significand >> shift) | (cutOff != 0 ? 1u : 0u);
    const std::uint64_t signMask = 0 - static_cast<std::uint64_t>(bits >> 31);
    const std::uint64_t difference = ((magnitude ^ signMask) - signMask) - static_cast<std::uint64_t>(units);
    // Nearest multiple of 2^27, a tie to the even one; the arithmetic shift
    // rounds toward minus infinity.
    constexpr std::uint64_t kBelowHalf = (std::uint64_t{1} << (kOffsetFractionBits - 1)) - 1;
    const std::uint64_t oddWhole = (difference >> kOffsetFractionBits) & 1u;
    const std::int64_t whole = static_cast<std::int64_t>(difference + kBelowHalf + oddWhole) >> kOffsetFractionBits;
    // Masked rather than branched on: random values would mispredict.
    const std::uint32_t tooLarge = 0u - static_cast<std::uint32_t>(biasedExponent >= 127u + 31u);
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(whole) & ~tooLarge) |
                                     (static_cast<std::uint32_t>(kRoundingInvalid) & tooLarge));
}

// The rule in integer arithmetic only, whatever the state of the SSE unit;
// roundToInt takes it when the unit's state is not the default one.
std::int32_t roundToIntByIntegers(float value, double offset) noexcept;

// MXCSR: rounding control (bits 13-14) and exception masks (bits 7-12), and
// their values for "round to nearest, every exception masked".
inline constexpr unsigned kSseRoundingAndMasks = 0x7F80u;
inline constexpr unsigned kSseNearestAllMasked = 0x1F80u;

}  // namespace detail

// round-half-even(value - offset), where value is widened exactly to double
// and the difference is rounded to the nearest double (ties to even) first.
// NaN, infinities (of either operand) and integers outside
// [-2147483648, 2147483647] give kRoundingInvalid. Any finite double is a
// valid offset; callers normally pass the cached roundingOffset of their mode,
// which takes the short way.
std::int32_t roundToInt(float value, double offset) noexcept;

}  // namespace dsp2gui
