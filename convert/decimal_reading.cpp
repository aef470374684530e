// Decimal to double, exactly.
//
// A decimal number is held as an integer D and a power of ten E. Its value
// D * 10^E = (D * 5^E) * 2^E is rounded from a binary fraction of it that is
// known to be exact, or known to be close enough to decide the rounding.
// Numbers of at most 19 significant digits take the quick ways: 64-bit
// arithmetic when D * 5^E is a 64-bit integer, else a 128-bit power of five
// (Eisel-Lemire), which answers for all but a few values next to an exact
// double or halfway point; of those, the dyadic ones (D divisible by 5^-E)
// are whole numbers times a power of two again. Longer digit strings try
// their first 19 digits and the next number up: if both round alike, so does
// everything between. What is left is turned into a quotient of two big
// integers A / B (A = D * 5^E for E >= 0, else B = 5^-E), scaled by a power
// of two so that the integer quotient has 63 or 64 bits; those bits plus "was
// there a remainder" decide the rounding exactly. That way is rare and is
// built for size rather than speed.
//
// Digits beyond kMaxSignificantDigits are not kept: they are replaced by one
// digit 1 when any of them is non-zero. Every double and every point halfway
// between two neighbouring doubles (also at the subnormal and overflow ends)
// has at most 768 significant digits, so such a point is a multiple of the
// unit of the last kept digit and cannot lie strictly between the true value
// and the shortened one: both round to the same double.
#include "convert/decimal_reading.h"

#include <array>
#include <bit>

#include "convert/wide_multiply.h"

namespace dsp2gui {

namespace {

constexpr std::size_t kMaxSignificantDigits = 800;

// Decimal magnitudes m (the value lies in [10^(m-1), 10^m)) outside which the
// result is known without computing: above 309 the value is at least 10^309
// and overflows; below -324 it is under 10^-325, less than half the smallest
// subnormal (4.94e-324), and becomes zero.
constexpr std::int64_t kOverflowMagnitude = 309;
constexpr std::int64_t kUnderflowMagnitude = -324;

// Unsigned big integer, 32-bit limbs, least significant first. Within the
// magnitudes let through above its values stay below 2^2700 (D below 10^801,
// 5^1125 below 2^2613, plus the 63-bit scaling), well inside the capacity;
// `ok` still guards every growth so that no input can write out of bounds.
class BigUint {
public:
    static constexpr std::size_t kLimbs = 96;

    constexpr bool ok() const noexcept { return ok_; }
    constexpr bool isZero() const noexcept { return size_ == 0; }

    constexpr void mulAdd(std::uint32_t factor, std::uint32_t addend) noexcept {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t product = static_cast<std::uint64_t>(limb_[i]) * factor + carry;
            limb_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) pushLimb(static_cast<std::uint32_t>(carry));
    }

    constexpr void mulPow5(std::int64_t exponent) noexcept {
        constexpr std::uint32_t kPow5_13 = 1'220'703'125;  // the largest power of 5 in 32 bits
        for (; exponent >= 13 && ok_; exponent -= 13) mulAdd(kPow5_13, 0);
        std::uint32_t rest = 1;
        for (; exponent > 0; --exponent) rest *= 5;
        mulAdd(rest, 0);
    }

    constexpr void shiftLeft(std::uint64_t bits) noexcept {
        if (size_ == 0 || bits == 0) return;
        const std::uint64_t limbShift = bits / 32;
        const unsigned bitShift = static_cast<unsigned>(bits % 32);
        if (limbShift + size_ + 1 > kLimbs) {
            ok_ = false;
            return;
        }
        const std::size_t whole = static_cast<std::size_t>(limbShift);
        limb_[size_ + whole] = 0;
        for (std::size_t i = size_; i-- > 0;) {
            const std::uint64_t wide = static_cast<std::uint64_t>(limb_[i]) << bitShift;
            limb_[i + whole + 1] |= static_cast<std::uint32_t>(wide >> 32);
            limb_[i + whole] = static_cast<std::uint32_t>(wide);
        }
        for (std::size_t i = 0; i < whole; ++i) limb_[i] = 0;
        size_ += whole + 1;
        trim();
    }

    constexpr void shiftRightOne() noexcept {
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint32_t high = (i + 1 < size_) ? limb_[i + 1] : 0;
            limb_[i] = (limb_[i] >> 1) | (high << 31);
        }
        trim();
    }

    // The 64 bits from bit `from` up (bits past the top read as zero).
    constexpr std::uint64_t bits64(std::uint64_t from) const noexcept {
        const std::size_t first = static_cast<std::size_t>(from / 32);
        const unsigned offset = static_cast<unsigned>(from % 32);
        std::uint64_t window[3] = {};
        for (std::size_t i = 0; i < 3; ++i) window[i] = first + i < size_ ? limb_[first + i] : 0;
        const std::uint64_t low = (window[0] | window[1] << 32) >> offset;
        return offset == 0 ? low : low | window[2] << (64 - offset);
    }

    constexpr std::uint64_t bitLength() const noexcept {
        if (size_ == 0) return 0;
        return (size_ - 1) * std::uint64_t{32} + static_cast<std::uint64_t>(std::bit_width(limb_[size_ - 1]));
    }

    friend constexpr int compare(const BigUint& a, const BigUint& b) noexcept {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (std::size_t i = a.size_; i-- > 0;) {
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
        }
        return 0;
    }

    // this -= other; the caller makes sure that this >= other.
    constexpr void subtract(const BigUint& other) noexcept {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t take = (i < other.size_ ? other.limb_[i] : 0) + borrow;
            const std::uint64_t have = limb_[i];
            limb_[i] = static_cast<std::uint32_t>(have - take);
            borrow = have < take ? 1 : 0;
        }
        trim();
    }

private:
    constexpr void pushLimb(std::uint32_t value) noexcept {
        if (size_ == kLimbs) {
            ok_ = false;
            return;
        }
        limb_[size_++] = value;
    }

    constexpr void trim() noexcept {
        while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
    }

    std::uint32_t limb_[kLimbs] = {};
    std::size_t size_ = 0;
    bool ok_ = true;
};

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kInfinityBits = 0x7FF0'0000'0000'0000;

// Rounds (q + f) * 2^binaryExponent to the nearest double, ties to even, where
// q has its top bit at position 62 or 63 and 0 <= f < 1 is non-zero exactly
// when `inexact` is set.
[[gnu::cold]] std::uint64_t roundToDoubleBitsAtTheEnds(std::uint64_t q, bool inexact,
                                                        std::int64_t binaryExponent) noexcept {
    const int top = std::bit_width(q) - 1;
    const std::int64_t exponent = top + binaryExponent;  // value lies in [2^exponent, 2^(exponent+1))
    if (exponent > 1023) return kInfinityBits;
    // Bits of q that survive: 53 for a normal double; for a subnormal those
    // down to the weight 2^-1074.
    const std::int64_t keep = exponent >= -1022 ? 53 : exponent + 1075;
    if (keep < 0) return 0;  // below 2^-1075: rounds to zero
    const unsigned drop = static_cast<unsigned>(top + 1 - keep);  // 10..64
    std::uint64_t mantissa = 0;
    std::uint64_t rest = q;
    std::uint64_t half = kSignBit;
    if (drop < 64) {
        mantissa = q >> drop;
        rest = q & ((std::uint64_t{1} << drop) - 1);
        half = std::uint64_t{1} << (drop - 1);
    }
    if (rest > half || (rest == half && (inexact || (mantissa & 1) != 0))) ++mantissa;
    if (exponent < -1022) {
        // Subnormal: the bits are the mantissa itself; a carry into bit 52
        // yields the smallest normal number, which has exactly that encoding.
        return mantissa;
    }
    // mantissa lies in [2^52, 2^53]; adding it carries its leading bit (and a
    // rounding carry) into the exponent field.
    const std::uint64_t bits = (static_cast<std::uint64_t>(exponent + 1022) << 52) + mantissa;
    return bits >= kInfinityBits ? kInfinityBits : bits;
}

// The same; here a normal result (the usual case) is rounded in line and
// only subnormal, overflowing and top-binade results go the general way.
// q has its top bit at position 62 or 63.
inline std::uint64_t roundToDoubleBits(std::uint64_t q, bool inexact, std::int64_t binaryExponent) noexcept {
    const int top = 63 - std::countl_zero(q);
    const std::int64_t exponent = top + binaryExponent;
    if (exponent < -1022 || exponent > 1022) return roundToDoubleBitsAtTheEnds(q, inexact, binaryExponent);
    const int drop = top - 52;  // 10 or 11
    std::uint64_t mantissa = q >> drop;
    const std::uint64_t rest = q & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (inexact || (mantissa & 1) != 0))) ++mantissa;
    // A carry out of 53 bits moves into the exponent field, as it should.
    return (static_cast<std::uint64_t>(exponent + 1022) << 52) + mantissa;
}

// Powers of five that fit in 64 bits.
constexpr std::array<std::uint64_t, 28> kPow5 = [] {
    std::array<std::uint64_t, 28> powers{};
    std::uint64_t p = 1;
    for (std::uint64_t& power : powers) {
        power = p;
        p *= 5;
    }
    return powers;
}();

// 5^E to 128 bits for every 27th E: T * 2^t <= 5^E < (T + 1) * 2^t with T in
// [2^127, 2^128). Made exactly with big integers when this file is compiled.
struct PowerOfFive {
    std::uint64_t high;  // T
    std::uint64_t low;
    std::int32_t binaryExponent;  // t
};

constexpr std::int64_t kPowerStep = 27;  // 5^27 < 2^63: any 5^E is a table entry times one 64-bit kPow5
constexpr std::int64_t kFirstStep = -13;  // 5^-351
constexpr std::int64_t kLastStep = 12;    // 5^324 .. 5^350

constexpr PowerOfFive powerOfFive(std::int64_t exponent) noexcept {
    BigUint power;
    power.mulAdd(1, 1);
    power.mulPow5(exponent < 0 ? -exponent : exponent);
    const std::uint64_t n = power.bitLength();
    if (exponent >= 0) {
        // The top 128 bits, cut off below.
        if (n < 128) power.shiftLeft(128 - n);
        const std::uint64_t from = n < 128 ? 0 : n - 128;
        return {power.bits64(from + 64), power.bits64(from), static_cast<std::int32_t>(n) - 128};
    }
    // floor(2^k / 5^-E) with k = n + 127 lies in [2^127, 2^128): 128 quotient
    // bits by binary long division.
    const std::uint64_t k = n + 127;
    BigUint dividend;
    dividend.mulAdd(1, 1);
    dividend.shiftLeft(k);
    BigUint divisor = power;
    divisor.shiftLeft(127);
    std::uint64_t high = 0, low = 0;
    for (int bit = 127; bit >= 0; --bit) {
        if (compare(dividend, divisor) >= 0) {
            dividend.subtract(divisor);
            if (bit >= 64)
                high |= std::uint64_t{1} << (bit - 64);
            else
                low |= std::uint64_t{1} << bit;
        }
        divisor.shiftRightOne();
    }
    return {high, low, -static_cast<std::int32_t>(k)};
}

constexpr std::array<PowerOfFive, kLastStep - kFirstStep + 1> kPowersOfFive = [] {
    std::array<PowerOfFive, kLastStep - kFirstStep + 1> table{};
    for (std::int64_t step = kFirstStep; step <= kLastStep; ++step)
        table[static_cast<std::size_t>(step - kFirstStep)] = powerOfFive(step * kPowerStep);
    return table;
}();

// A number of at most 19 digits by a 128-bit power of five (Eisel-Lemire):
//   5^E = (T + theta) * 2^t, 0 <= theta < 3, T in [2^127, 2^128): for one
//   to 27 decimals a table entry (theta < 1), else an entry times kPow5[r],
//   cut to 128 bits. The entry's cut (under one unit of
//   the entry) becomes under two units of T, as 5^r < 2^(shift + 1); cutting
//   the product to T loses under one more.
//   D' = D * 2^z in [2^63, 2^64). The 192-bit X = D' * T is exact and lies
//   below D' * 5^E / 2^t by less than 3 * 2^64 < 2^66.
// X's top 64 bits and "some lower bit is set" decide the rounding of the true
// value, as in roundToDoubleBits, unless that shortfall could carry into the
// top bits (the lower 128 bits lie within 2^66 of 2^128) or the lower bits are
// all zero (the true value may end right there, as halfway points do). Then,
// rarely, the answer is false and the exact way decides.
// The powers the common texts need, 5^-1 .. 5^-27 (one to 27 decimals),
// straight from a table of their own.
constexpr std::int64_t kDirectPowers = 27;
constexpr std::array<PowerOfFive, kDirectPowers> kNegativePowersOfFive = [] {
    std::array<PowerOfFive, kDirectPowers> table{};
    for (std::int64_t k = 1; k <= kDirectPowers; ++k) table[static_cast<std::size_t>(k - 1)] = powerOfFive(-k);
    return table;
}();

// 5^E cut to 128 bits from the table of every 27th power, for E within it.
PowerOfFive steppedPowerOfFive(std::int64_t e10) noexcept {
    const std::int64_t step = (e10 - kFirstStep * kPowerStep) / kPowerStep + kFirstStep;  // floor(e10 / 27)
    const PowerOfFive& base = kPowersOfFive[static_cast<std::size_t>(step - kFirstStep)];
    const std::uint64_t factor = kPow5[static_cast<std::size_t>(e10 - step * kPowerStep)];
    // M = base * factor in 192 bits, cut to its top 128: T.
    const Wide lowPart = multiplyWide(base.low, factor);
    const Wide highPart = multiplyWide(base.high, factor);
    const std::uint64_t m0 = lowPart.low;
    const std::uint64_t m1 = lowPart.high + highPart.low;
    const std::uint64_t m2 = highPart.high + (m1 < lowPart.high ? 1 : 0);
    const int shift = std::bit_width(m2);
    return {shift == 0 ? m1 : m2 << (64 - shift) | m1 >> shift, shift == 0 ? m0 : m1 << (64 - shift) | m0 >> shift,
            base.binaryExponent + shift};
}

// D * 10^E with `power` = T * 2^t standing for 5^E as above; 0 < D < 2^64.
[[gnu::always_inline]] inline bool nearestByPowerOfFive(std::uint64_t d, std::int64_t e10, PowerOfFive power,
                                                        std::uint64_t& bits) noexcept {
    const std::uint64_t tHigh = power.high;
    const std::uint64_t tLow = power.low;
    const std::int64_t t = power.binaryExponent;
    const int z = std::countl_zero(d);
    const std::uint64_t normalized = d << z;
    const Wide xLow = multiplyWide(normalized, tLow);
    const Wide xHigh = multiplyWide(normalized, tHigh);
    const std::uint64_t x0 = xLow.low;
    const std::uint64_t x1 = xLow.high + xHigh.low;
    const std::uint64_t x2 = xHigh.high + (x1 < xLow.high ? 1 : 0);  // top bit at 62 or 63

    constexpr std::uint64_t kCarryZone = 0xFFFF'FFFF'FFFF'FFFC;  // (2^128 - 2^66) / 2^64
    if ((x1 | x0) == 0 || x1 >= kCarryZone) return false;
    bits = roundToDoubleBits(x2, true, 128 + t + e10 - z);
    return true;
}

// At most this many significant digits fit D in 64 bits.
constexpr std::size_t kQuickDigits = 19;

// Answer of the quick ways when the exact way must decide (the sign bit is
// never set in an answer).
constexpr std::uint64_t kUndecided = ~std::uint64_t{0};

// The quick ways for 0 < D < 2^64: the bits, or kUndecided.
[[gnu::noinline]] std::uint64_t quickDecimalToDoubleBits(std::uint64_t d, std::int64_t e10) noexcept {
    std::uint64_t bits;
    constexpr auto kPow5Count = static_cast<std::int64_t>(kPow5.size());
    PowerOfFive power;
    if (e10 < 0) {
        if (e10 >= -kDirectPowers) {
            power = kNegativePowersOfFive[static_cast<std::size_t>(-e10 - 1)];
        } else if (e10 >= kFirstStep * kPowerStep) {
            power = steppedPowerOfFive(e10);
        } else {
            return 0;  // below 2^64 * 10^-352: under half the smallest subnormal
        }
    } else {
        if (e10 < kPow5Count) {
            // A whole number: D * 5^E, if it fits, times 2^E.
            std::uint64_t n;
            if (!__builtin_mul_overflow(d, kPow5[static_cast<std::size_t>(e10)], &n)) {
                const int shift = std::countl_zero(n);
                return roundToDoubleBits(n << shift, false, e10 - shift);
            }
        }
        if (e10 >= (kLastStep + 1) * kPowerStep) {
            return kInfinityBits;  // at least 10^351
        }
        power = steppedPowerOfFive(e10);
    }
    if (nearestByPowerOfFive(d, e10, power, bits)) return bits;
    // Next to an exact double: D / 10^k is one when 5^k divides D, and then
    // it is the whole number D / 5^k times 2^-k.
    if (e10 < 0 && -e10 < kPow5Count && d % kPow5[static_cast<std::size_t>(-e10)] == 0) {
        const std::uint64_t n = d / kPow5[static_cast<std::size_t>(-e10)];
        const int shift = std::countl_zero(n);
        return roundToDoubleBits(n << shift, false, e10 - shift);
    }
    return kUndecided;
}

// D * 10^E with D given as its significant digits (the first one non-zero),
// by big integers. D * 10^E lies within the magnitudes let through.
[[gnu::cold]] std::uint64_t bigDecimalToDoubleBits(const char* digits, std::size_t count, std::int64_t e10) noexcept {
    BigUint a;
    for (std::size_t i = 0; i < count;) {
        std::uint32_t chunk = 0;
        std::uint32_t scale = 1;
        for (int n = 0; n < 9 && i < count; ++n, ++i) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i] - '0');
            scale *= 10;
        }
        a.mulAdd(scale, chunk);
    }
    BigUint b;
    b.mulAdd(1, 1);
    if (e10 >= 0) {
        a.mulPow5(e10);
    } else {
        b.mulPow5(-e10);
    }
    // Scale so that the quotient a / b has 63 or 64 bits.
    const std::int64_t shift = static_cast<std::int64_t>(b.bitLength()) - static_cast<std::int64_t>(a.bitLength()) + 63;
    if (shift >= 0) {
        a.shiftLeft(static_cast<std::uint64_t>(shift));
    } else {
        b.shiftLeft(static_cast<std::uint64_t>(-shift));
    }
    // Binary long division for the 64 quotient bits.
    BigUint divisor = b;
    divisor.shiftLeft(63);
    if (!a.ok() || !divisor.ok()) return 0;  // not reachable within the magnitudes let through
    std::uint64_t q = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (compare(a, divisor) >= 0) {
            a.subtract(divisor);
            q |= std::uint64_t{1} << bit;
        }
        divisor.shiftRightOne();
    }
    return roundToDoubleBits(q, !a.isZero(), e10 - shift);
}

// Every digit of the number, the exact way.
[[gnu::cold]] [[gnu::noinline]] std::uint64_t exactDecimalToDoubleBits(const DecimalText& number) noexcept {
    char digits[kMaxSignificantDigits + 1];
    std::size_t kept = 0;
    bool droppedNonZero = false;
    std::int64_t e10 = number.exponent;
    for (const char c : number.mantissa) {
        if (c == '.' || (kept == 0 && c == '0')) continue;
        if (kept < kMaxSignificantDigits) {
            digits[kept++] = c;
        } else {
            if (c != '0') droppedNonZero = true;
            ++e10;
        }
    }
    if (kept == 0) return 0;
    if (droppedNonZero) {
        digits[kept++] = '1';
        --e10;
    }
    const std::int64_t magnitude = static_cast<std::int64_t>(kept) + e10;  // value < 10^magnitude
    if (magnitude > kOverflowMagnitude) return kInfinityBits;
    if (magnitude < kUnderflowMagnitude) return 0;
    return bigDecimalToDoubleBits(digits, kept, e10);
}

// More than 19 digits: the first 19 significant ones, D, at the power of ten
// of the last of them. If no non-zero digit follows, D is the number; else the
// number lies strictly between D and D + 1, and when both round to the same
// double, so does the number.
[[gnu::cold]] [[gnu::noinline]] std::uint64_t longDecimalToDoubleBits(const DecimalText& number) noexcept {
    std::uint64_t d = 0;
    std::size_t kept = 0;
    std::int64_t e10 = number.exponent;
    bool tail = false;
    for (const char c : number.mantissa) {
        if (c == '.' || (kept == 0 && c == '0')) continue;
        if (kept < kQuickDigits) {
            d = d * 10 + static_cast<std::uint64_t>(c - '0');
            ++kept;
        } else {
            if (c != '0') tail = true;
            ++e10;
        }
    }
    if (d == 0) return 0;
    const std::uint64_t bits = quickDecimalToDoubleBits(d, e10);
    if (bits != kUndecided && (!tail || quickDecimalToDoubleBits(d + 1, e10) == bits)) return bits;
    return exactDecimalToDoubleBits(number);
}

}  // namespace

std::uint64_t decimalToDoubleBits(const DecimalText& number) noexcept {
    if (number.digitCount > kQuickDigits) return longDecimalToDoubleBits(number);
    if (number.digitValue == 0) return 0;
    const std::uint64_t bits = quickDecimalToDoubleBits(number.digitValue, number.exponent);
    return bits != kUndecided ? bits : exactDecimalToDoubleBits(number);
}

}  // namespace dsp2gui
