// A 32-bit float as text with ten significant digits, as the float and voltage
// text modules show it.
//
// The value is widened exactly to double; its exact decimal expansion is
// rounded half up to 17 significant digits (which fixes the decimal exponent)
// and those 17 digits are rounded half up to 10. Forms:
//   fixed     0.1000000015  5.  -2.5  1234567936        (0.1 <= |x| < 1e10)
//   exponent  9.000000358e-002  1.e+010  -1.000000047e-003  (otherwise)
//   special   1.#INF  -1.#INF  -1.#IND (the default NaN)  1.#QNAN  -1.#QNAN
// Zero of either sign is "0.". Trailing zeros of the ten digits are dropped;
// the point stays. The point is always '.', the exponent letter always 'e'.
//
// The conversion is exact for every float, uses integer arithmetic only (no
// locale, no C library formatting, no floating-point environment), does not
// allocate and runs in bounded time, so the DSP half may call it on the audio
// path.
#pragma once

#include <cstddef>

namespace dsp2gui {

// Longest text: a sign, ten digits, the point and "e-045" ("-1.000000047e-003").
inline constexpr std::size_t kTenDigitTextMaxLength = 17;
// Buffer size needed, including the terminating NUL.
inline constexpr std::size_t kTenDigitTextCapacity = kTenDigitTextMaxLength + 1;

// Writes the text and a terminating NUL to out, which must have room for
// kTenDigitTextCapacity characters, and returns the length (without the NUL).
std::size_t writeTenDigitText(float value, char* out) noexcept;

// Same, with the buffer size checked at compile time.
template <std::size_t N>
std::size_t tenDigitText(float value, char (&out)[N]) noexcept {
    static_assert(N >= kTenDigitTextCapacity, "tenDigitText needs room for 17 characters and the NUL");
    return writeTenDigitText(value, out);
}

}  // namespace dsp2gui
