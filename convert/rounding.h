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
// floating-point rounding mode, x87 extended precision or the compiler's
// contraction of expressions: the SSE unit computes it where its state makes
// its two roundings this rule's (round to nearest, exceptions masked: checked
// on every call), integer arithmetic on the bits of the operands everywhere
// else. Both functions are pure, allocate nothing and are safe on the audio
// path.
#pragma once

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

// round-half-even(value - offset), where value is widened exactly to double
// and the difference is rounded to the nearest double (ties to even) first.
// NaN, infinities (of either operand) and integers outside
// [-2147483648, 2147483647] give kRoundingInvalid. Any finite double is a
// valid offset; callers normally pass the cached roundingOffset of their mode.
std::int32_t roundToInt(float value, double offset) noexcept;

}  // namespace dsp2gui
