#include "convert/text_rules.h"

#include "convert/wide_multiply.h"

#include <bit>
#include <cstring>

namespace dsp2gui {

namespace {

// Bytes are read as signed 8-bit values where the rules compare them with
// numbers; 0x80..0xFF then count as negative and fall outside every range
// tested here, exactly as they would if read unsigned.
constexpr bool isControlToDrop(char c) noexcept {
    const auto v = static_cast<signed char>(c);
    return v >= 7 && v <= 13;
}

constexpr bool isWhiteSpace(char c) noexcept {
    const auto v = static_cast<signed char>(c);
    return v == ' ' || (v >= 9 && v <= 13);
}

constexpr bool isDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Value of a byte as a digit of any base up to 16; 99 for every other byte.
constexpr std::array<std::uint8_t, 256> kDigitValue = [] {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = 99;
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<std::uint8_t>(10 + i);
        table['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return table;
}();

std::int32_t matchWord(const std::array<NumberWord, 20>& table, std::string_view text) noexcept {
    for (const NumberWord& entry : table) {
        if (entry.word == text) return entry.value;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Exact decimal to double conversion.
//
// A decimal number is held as a digit string D (first digit non-zero) and a
// power of ten E. Its value D * 10^E = (D * 5^E) * 2^E is turned into a
// quotient of two big integers A / B (A = D * 5^E for E >= 0, else B = 5^-E),
// scaled by a power of two so that the integer quotient has 63 or 64 bits;
// those bits plus "was there a remainder" decide the rounding exactly. No
// floating-point operation is involved, so x87 builds cannot round twice.
// Numbers of at most 19 digits take one of two shorter ways first, each exact
// or declining to answer: 64-bit arithmetic for small powers of ten, and a
// 128-bit power of five for the others.
//
// Digits beyond kMaxSignificantDigits are not kept: they are replaced by one
// digit 1 when any of them is non-zero. Every double and every point halfway
// between two neighbouring doubles (also at the subnormal and overflow ends)
// has at most 768 significant digits, so such a point is a multiple of the
// unit of the last kept digit and cannot lie strictly between the true value
// and the shortened one: both round to the same double.

constexpr std::size_t kMaxSignificantDigits = 800;

// Decimal magnitudes m (the value lies in [10^(m-1), 10^m)) outside which the
// result is known without computing: above 309 the value is at least 10^309
// and overflows; below -324 it is under 10^-325, less than half the smallest
// subnormal (4.94e-324), and becomes zero.
constexpr std::int64_t kOverflowMagnitude = 309;
constexpr std::int64_t kUnderflowMagnitude = -324;

// Explicit exponents are read up to this size; anything larger already lies
// far outside the range that digits in memory could bring back.
constexpr std::int64_t kExponentCap = 100'000'000'000'000'000;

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
std::uint64_t roundToDoubleBits(std::uint64_t q, bool inexact, std::int64_t binaryExponent) noexcept {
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

// The numbers people type and the texts modules write ("12.5", "0.001",
// "1.234560013", "440"): D of at most 19 digits, so it fits in 64 bits, and a
// power of ten small enough for 64-bit arithmetic. Exact, like the general
// way below, only without big integers:
//   E >= 0:  D * 5^E is an integer (checked to fit): round it, times 2^E.
//   E <  0:  D / 5^k with 5^k below 2^32 (k <= 13): D is shifted up so that
//            the quotient has 63 or 64 bits, divided limb by limb, and the
//            remainder says whether anything was cut off.
// Answers false when the number is outside these bounds.
bool smallDecimalToDoubleBits(std::uint64_t d, std::int64_t e10, std::uint64_t& bits) noexcept {
    constexpr std::int64_t kMaxFractionDigits = 13;  // 5^13 < 2^31
    if (e10 < -kMaxFractionDigits || e10 >= static_cast<std::int64_t>(kPow5.size())) return false;
    if (e10 >= 0) {
        std::uint64_t n;
        if (__builtin_mul_overflow(d, kPow5[static_cast<std::size_t>(e10)], &n)) return false;
        const int shift = std::countl_zero(n);  // n > 0: the first digit is not zero
        bits = roundToDoubleBits(n << shift, false, e10 - shift);
        return true;
    }
    const std::int64_t k = -e10;
    const auto divisor = static_cast<std::uint32_t>(kPow5[static_cast<std::size_t>(k)]);
    // D * 2^s lies in [2^(62 + b), 2^(63 + b)) for a divisor of b bits, so the
    // quotient lies in [2^62, 2^64); the dividend has at most 94 bits.
    const int s = 63 - std::bit_width(d) + std::bit_width(divisor);
    std::uint64_t high, low;
    if (s < 64) {
        low = d << s;
        high = s == 0 ? 0 : d >> (64 - s);
    } else {
        low = 0;
        high = d << (s - 64);
    }
    const std::uint32_t limbs[3] = {static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(low >> 32),
                                    static_cast<std::uint32_t>(low)};
    std::uint64_t remainder = 0;
    std::uint64_t quotient = 0;
    for (std::uint32_t limb : limbs) {
        const std::uint64_t current = remainder << 32 | limb;  // below divisor * 2^32 < 2^63
        const std::uint64_t digit = current / divisor;         // below 2^32
        quotient = quotient << 32 | digit;
        remainder = current - digit * divisor;
    }
    bits = roundToDoubleBits(quotient, remainder != 0, -s - k);
    return true;
}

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

// Any other number of at most 19 digits, with a 128-bit power of five:
//   5^E = (T + theta) * 2^t, 0 <= theta < 3, T in [2^127, 2^128): a table
//   entry times kPow5[r], cut to 128 bits. The entry's cut (under one unit of
//   the entry) becomes under two units of T, as 5^r < 2^(shift + 1); cutting
//   the product to T loses under one more.
//   D' = D * 2^z in [2^63, 2^64). The 192-bit X = D' * T is exact and lies
//   below D' * 5^E / 2^t by less than 3 * 2^64 < 2^66.
// X's top 64 bits and "some lower bit is set" decide the rounding of the true
// value, as in roundToDoubleBits, unless that shortfall could carry into the
// top bits (the lower 128 bits lie within 2^66 of 2^128) or the lower bits are
// all zero (the true value may end right there, as halfway points do). Then,
// rarely, the answer is false and the exact way decides.
bool nineteenDigitToDoubleBits(std::uint64_t d, std::int64_t e10, std::uint64_t& bits) noexcept {
    if (e10 < kFirstStep * kPowerStep || e10 >= (kLastStep + 1) * kPowerStep) return false;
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
    const std::uint64_t tHigh = shift == 0 ? m1 : m2 << (64 - shift) | m1 >> shift;
    const std::uint64_t tLow = shift == 0 ? m0 : m1 << (64 - shift) | m0 >> shift;
    const std::int64_t t = base.binaryExponent + shift;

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

// D * 10^E as double bits (without sign); D is given as decimal digits, the
// first one non-zero, and D * 10^E lies within the magnitudes let through.
// `leading` is D itself when there are at most 19 digits.
std::uint64_t decimalToDoubleBits(const char* digits, std::size_t count, std::uint64_t leading,
                                  std::int64_t e10) noexcept {
    if (count <= 19) {
        std::uint64_t bits;
        if (smallDecimalToDoubleBits(leading, e10, bits) || nineteenDigitToDoubleBits(leading, e10, bits)) return bits;
    }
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

}  // namespace

// ---------------------------------------------------------------------------

std::string_view cleanTextInPlace(char* bytes, std::size_t size) noexcept {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (!isControlToDrop(bytes[i])) bytes[kept++] = bytes[i];
    }
    std::size_t first = 0;
    while (first < kept && bytes[first] == ' ') ++first;
    while (kept > first && bytes[kept - 1] == ' ') --kept;
    return {bytes + first, kept - first};
}

bool cleanText(std::string_view text, TextBuffer& out) noexcept {
    if (!out.assign(text)) return false;
    if (out.empty()) return true;
    // The cleaned text lies inside the buffer; assign moves it to the front.
    return out.assign(cleanTextInPlace(out.data(), out.size()));
}

TextBuffer cleanText(std::string_view text) noexcept {
    TextBuffer out;
    cleanText(text, out);
    return out;
}

void lowerAsciiInPlace(char* bytes, std::size_t size) noexcept {
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<char>(bytes[i] + ('a' - 'A'));
    }
}

TextBuffer cleanFolded(std::string_view text) noexcept {
    TextBuffer out = cleanText(text);
    lowerAsciiInPlace(out.data(), out.size());
    return out;
}

std::string_view cleanFoldedInPlace(char* bytes, std::size_t size) noexcept {
    const std::string_view cleaned = cleanTextInPlace(bytes, size);
    char* start = bytes + (cleaned.data() - bytes);
    lowerAsciiInPlace(start, cleaned.size());
    return {start, cleaned.size()};
}

bool lowerAscii(std::string_view text, TextBuffer& out) noexcept {
    if (!out.assign(text)) return false;
    lowerAsciiInPlace(out.data(), out.size());
    return true;
}

TextBuffer lowerAscii(std::string_view text) noexcept {
    TextBuffer out;
    lowerAscii(text, out);
    return out;
}

std::int32_t parsePlainInteger(std::string_view text) noexcept {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < n && text[i] == '0') {
        if (i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else {
            base = 8;  // the 0 itself is read as an octal digit
        }
    }
    // The magnitude is gathered in 64 bits and stops growing once it is past
    // the limit, so the result does not depend on the width of long.
    const std::uint64_t limit = negative ? std::uint64_t{2147483648u} : std::uint64_t{2147483647u};
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const unsigned digit = kDigitValue[static_cast<unsigned char>(text[i])];
        if (digit >= base) break;
        if (magnitude <= limit) magnitude = magnitude * base + digit;
    }
    if (magnitude > limit) magnitude = limit;
    if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    return static_cast<std::int32_t>(magnitude);
}

double parsePlainReal(std::string_view text) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && isWhiteSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // Significant digits (from the first non-zero one) and the power of ten
    // that turns them, read as an integer, into the number.
    char digits[kMaxSignificantDigits + 1];
    std::size_t kept = 0;
    std::uint64_t leading = 0;  // the first 19 of them as a number
    bool droppedNonZero = false;
    std::int64_t e10 = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (isDecimalDigit(c)) {
            anyDigit = true;
            if (kept == 0 && c == '0') {
                if (seenPoint) --e10;
            } else if (kept < kMaxSignificantDigits) {
                if (kept < 19) leading = leading * 10 + static_cast<std::uint64_t>(c - '0');
                digits[kept++] = c;
                if (seenPoint) --e10;
            } else {
                if (c != '0') droppedNonZero = true;
                if (!seenPoint) ++e10;
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return 0.0;

    if (p != end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
        const char* q = p + 1;
        bool exponentNegative = false;
        if (q != end && (*q == '+' || *q == '-')) {
            exponentNegative = *q == '-';
            ++q;
        }
        if (q != end && isDecimalDigit(*q)) {
            std::int64_t exponent = 0;
            for (; q != end && isDecimalDigit(*q); ++q) {
                if (exponent < kExponentCap) exponent = exponent * 10 + (*q - '0');
            }
            e10 += exponentNegative ? -exponent : exponent;
        }
    }

    std::uint64_t bits = 0;
    if (kept > 0) {
        if (droppedNonZero) {
            digits[kept++] = '1';
            --e10;
        }
        const std::int64_t magnitude = static_cast<std::int64_t>(kept) + e10;  // value < 10^magnitude
        if (magnitude > kOverflowMagnitude) {
            bits = kInfinityBits;
        } else if (magnitude >= kUnderflowMagnitude) {
            bits = decimalToDoubleBits(digits, kept, leading, e10);
        }
    }
    if (negative) bits |= kSignBit;
    return std::bit_cast<double>(bits);
}

std::int32_t matchNumberWord(std::string_view cleanedFolded) noexcept { return matchWord(NumberWords, cleanedFolded); }

std::int32_t matchOrdinalWord(std::string_view cleanedFolded) noexcept {
    return matchWord(OrdinalWords, cleanedFolded);
}

}  // namespace dsp2gui
