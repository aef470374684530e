// Turning a decimal number, once its digits have been found in a text, into
// the nearest double (ties to even), exactly, for any number of digits.
//
// The common numbers (at most 19 significant digits: what people type and
// what the float text modules write) take the quick ways: 64-bit arithmetic
// for whole numbers, else one product with a 128-bit power of five, the
// method of Eisel and Lemire, which settles all but a few values next to an
// exact double or an exact halfway point. Those few, and longer digit
// strings that the quick ways cannot settle, are decided with big integers.
// No floating-point operation is involved anywhere, so the result is the
// same bits on every target (x87 included) and in every floating-point state.
// Nothing allocates; the big integers live on the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dsp2gui {

// A decimal number as found in a text, without its sign.
struct DecimalText {
    // The digits with at most one '.' among or after them, as they stand in
    // the text; at least one digit.
    std::string_view mantissa;
    // Every digit of the mantissa read as one integer, modulo 2^64 (exact
    // while there are at most 19 digits).
    std::uint64_t digitValue = 0;
    // Digits in the mantissa, leading zeros included.
    std::size_t digitCount = 0;
    // The power of ten that turns all the digits, read as one integer, into
    // the number: the written exponent less the digits after the point.
    std::int64_t exponent = 0;
};

// Bits of the double nearest to the number (sign bit clear): infinity beyond
// the double range, zero below half the smallest subnormal.
std::uint64_t decimalToDoubleBits(const DecimalText& number) noexcept;

}  // namespace dsp2gui
