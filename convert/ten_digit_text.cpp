#include "convert/ten_digit_text.h"

#include <array>
#include <bit>
#include <cstdint>

#include "convert/wide_multiply.h"

namespace dsp2gui {
namespace {

// ---------------------------------------------------------------- overview
//
// A finite nonzero float is m * 2^e with m < 2^24. Shifting m up to
// [2^23, 2^24) (denormals included) gives e in [-172, 104] and the value lies
// in [2^b, 2^(b+1)) with b = e + 23. Its decimal exponent p = floor(log10 |x|)
// is either floor(b * log10 2) or one more.
//
// All that the two roundings (half up to 17 digits, then half up to 10) need
// is the first 18 significant digits, truncated. With k = 17 - floor(b log10 2)
// the integer N = floor(|x| * 10^k) has 18 or 19 digits; one truncating
// division by 10 leaves the 18 wanted ones. N is computed exactly from one
// multi-limb product:
//
//   k >= 0:  |x| * 10^k = m * 5^k * 2^(e + k)         (5^k exact, k <= 62)
//   k <  0:  |x| / 10^j = m * 2^(e - j) / 5^j, j = -k (j <= 21)
//            = m * C * 2^(e - j - 160) - err, with C = ceil(2^160 / 5^j).
//
// In the second case the true quotient is A / 5^j for an integer A, so its
// distance below the next integer is at least 1 / 5^j, and the error that the
// rounded-up C adds is below m * 2^(e - j - 160) < 2^(e - j - 136). Over the
// float range (e <= 104 for j = 21, fewer for smaller j) this stays below
// 1 / 5^j with a margin of 2^4, so the floor of the product is exact.

constexpr int kMinPower = -21;  // k for the largest floats (3.4e38)
constexpr int kMaxPower = 62;   // k for the smallest denormal (1.4e-45)
constexpr int kReciprocalBits = 160;
constexpr int kLimbs = 5;

struct Multiplier {
    std::uint32_t limb[kLimbs];  // little-endian
    int exponent;                // value of the multiplier is limbs * 2^exponent
    int used;                    // limbs below this index hold all nonzero ones
};

using MultiplierTable = std::array<Multiplier, kMaxPower - kMinPower + 1>;

// limbs *= factor; returns what carries out of the top limb.
constexpr std::uint32_t multiplySmall(std::uint32_t* limbs, int count, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t t = static_cast<std::uint64_t>(limbs[i]) * factor + carry;
        limbs[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return static_cast<std::uint32_t>(carry);
}

// limbs = ceil(limbs / divisor).
constexpr void divideSmallRoundingUp(std::uint32_t* limbs, int count, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = count - 1; i >= 0; --i) {
        const std::uint64_t t = (remainder << 32) | limbs[i];
        limbs[i] = static_cast<std::uint32_t>(t / divisor);
        remainder = t % divisor;
    }
    if (remainder != 0) {
        for (int i = 0; i < count; ++i)
            if (++limbs[i] != 0) break;
    }
}

constexpr int usedLimbs(const std::uint32_t* limbs) {
    int used = kLimbs;
    while (used > 1 && limbs[used - 1] == 0) --used;
    return used;
}

// Multipliers for k = kMinPower .. kMaxPower, and whether every one fits in
// kLimbs limbs.
struct BuiltTable {
    MultiplierTable table{};
    bool fits = true;
};

constexpr BuiltTable buildMultipliers() {
    BuiltTable built;
    std::uint32_t power[kLimbs + 1] = {1, 0, 0, 0, 0, 0};  // 5^k
    for (int k = 0; k <= kMaxPower; ++k) {
        Multiplier& entry = built.table[static_cast<std::size_t>(k - kMinPower)];
        for (int i = 0; i < kLimbs; ++i) entry.limb[i] = power[i];
        entry.exponent = k;
        entry.used = usedLimbs(entry.limb);
        if (power[kLimbs] != 0) built.fits = false;
        if (multiplySmall(power, kLimbs + 1, 5) != 0) built.fits = false;
    }
    std::uint32_t reciprocal[kLimbs + 1] = {0, 0, 0, 0, 0, 1};  // 2^160, then ceil(2^160 / 5^j)
    static_assert(kReciprocalBits == 32 * kLimbs);
    for (int j = 1; j <= -kMinPower; ++j) {
        divideSmallRoundingUp(reciprocal, kLimbs + 1, 5);  // ceil(ceil(a/b)/c) == ceil(a/(b*c))
        Multiplier& entry = built.table[static_cast<std::size_t>(-j - kMinPower)];
        for (int i = 0; i < kLimbs; ++i) entry.limb[i] = reciprocal[i];
        entry.exponent = -j - kReciprocalBits;
        entry.used = usedLimbs(entry.limb);
        if (reciprocal[kLimbs] != 0) built.fits = false;
    }
    return built;
}

constexpr BuiltTable kBuilt = buildMultipliers();
static_assert(kBuilt.fits, "a multiplier does not fit in its limbs");
constexpr const MultiplierTable& kMultipliers = kBuilt.table;

// floor(n / 10) for every 64-bit n.
inline std::uint64_t divideBy10(std::uint64_t n) noexcept { return multiplyWide(n, 0xCCCCCCCCCCCCCCCDull).high >> 3; }

// floor(n / 10^9) for n < 2^60: the multiplier is ceil(2^90 / 10^9), less
// than 1 above 2^90 / 10^9, so the quotient comes out at most n / 2^90 < 2^-30
// too high; n / 10^9 is at least 10^-9 below the next integer, so the floor
// is unchanged.
inline std::uint64_t divideBy1e9(std::uint64_t n) noexcept { return multiplyWide(n, 0x112E0BE826D694B3ull).high >> 26; }

constexpr std::uint32_t k1e8 = 100000000u;
constexpr std::uint32_t k1e9 = 1000000000u;
constexpr std::uint64_t k1e18 = 1000000000000000000ull;

// The ten digits of the result and the position of the decimal point:
// |x| ~ 0.D1...D10 * 10^pointPosition.
struct TenDigits {
    std::uint32_t leading;   // D1..D9 as a number, 10^8 <= leading < 10^9
    std::uint32_t tenth;     // D10
    int pointPosition;
};

// First 18 significant digits of m * 2^e (truncated) and floor(log10).
// m is in [2^23, 2^24).
TenDigits roundedDigits(std::uint32_t m, int e) noexcept {
    const int binaryExponent = e + 23;
    // floor(b * log10 2); this fixed-point form is exact for every b in [-149, 127].
    int decimalExponent = (binaryExponent * 78913) >> 18;
    const Multiplier& mult = kMultipliers[static_cast<std::size_t>(17 - decimalExponent - kMinPower)];

    // product = m * multiplier, kLimbs + 1 limbs, plus a zero limb so that a
    // 64-bit window can always read three limbs.
    std::uint32_t product[kLimbs + 2] = {};
    std::uint64_t carry = 0;
    for (int i = 0; i < mult.used; ++i) {
        const std::uint64_t t = static_cast<std::uint64_t>(mult.limb[i]) * m + carry;
        product[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    product[mult.used] = static_cast<std::uint32_t>(carry);

    std::uint64_t n;
    const int shift = e + mult.exponent;
    if (shift >= 0) {
        // Only for k >= 0 with a whole-number product; it is below 10^19.
        n = (static_cast<std::uint64_t>(product[1]) << 32 | product[0]) << shift;
    } else {
        const int drop = -shift;  // 1 .. 124 over the float range
        const int index = drop >> 5;
        const int bit = drop & 31;
        std::uint32_t low = product[index];
        std::uint32_t high = product[index + 1];
        if (bit != 0) {
            low = (low >> bit) | (high << (32 - bit));
            high = (high >> bit) | (product[index + 2] << (32 - bit));
        }
        n = static_cast<std::uint64_t>(high) << 32 | low;
    }
    if (n >= k1e18) {  // 19 digits: the value was at or above the next power of ten
        n = divideBy10(n);
        decimalExponent += 1;
    }

    // n = leading * 10^9 + rest: D1..D9 and D10..D18.
    std::uint32_t leading = static_cast<std::uint32_t>(divideBy1e9(n));
    const std::uint32_t rest = static_cast<std::uint32_t>(n) - leading * k1e9;  // exact modulo 2^32
    int pointPosition = decimalExponent + 1;

    // A carry out of the leading nine digits turns 999999999 into 10^9,
    // which is 100000000 one place further left.
    auto carryIntoLeading = [&]() noexcept {
        if (++leading == k1e9) {
            leading = k1e8;
            pointPosition += 1;
        }
    };

    // Half up to 17 digits: the 18th digit decides. D10..D17 as a number.
    std::uint32_t middle = rest / 10;
    if (rest % 10 >= 5) {
        if (++middle == k1e8) {
            middle = 0;
            carryIntoLeading();
        }
    }
    // Half up to 10 digits: the 11th digit (of the 17) decides.
    std::uint32_t tenth = middle / 10000000u;
    if ((middle / 1000000u) % 10 >= 5) {
        if (++tenth == 10) {
            tenth = 0;
            carryIntoLeading();
        }
    }
    return {leading, tenth, pointPosition};
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the nine digits of 10^8 <= v < 10^9.
void writeNineDigits(std::uint32_t v, char* out) noexcept {
    const std::uint32_t top = v / 10000u;  // five digits
    std::uint32_t low = v - top * 10000u;  // four digits
    out[0] = static_cast<char>('0' + top / 10000u);
    std::uint32_t t = top % 10000u;
    out[1] = kDigitPairs[2 * (t / 100)];
    out[2] = kDigitPairs[2 * (t / 100) + 1];
    out[3] = kDigitPairs[2 * (t % 100)];
    out[4] = kDigitPairs[2 * (t % 100) + 1];
    out[5] = kDigitPairs[2 * (low / 100)];
    out[6] = kDigitPairs[2 * (low / 100) + 1];
    low %= 100;
    out[7] = kDigitPairs[2 * low];
    out[8] = kDigitPairs[2 * low + 1];
}

char* copyText(char* out, const char* text) noexcept {
    while (*text != '\0') *out++ = *text++;
    return out;
}

}  // namespace

std::size_t writeTenDigitText(float value, char* out) noexcept {
    // Work on the bits: no floating-point operation, so denormals-are-zero or
    // flush-to-zero settings of the audio thread cannot touch the value.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t field = (bits >> 23) & 0xFFu;
    std::uint32_t m = bits & 0x7FFFFFu;
    char* o = out;

    if (field == 0xFFu) {
        // The default NaN of x86 arithmetic (sign set, quiet bit only) is
        // "indefinite"; every other NaN is a quiet-NaN text.
        if (negative) *o++ = '-';
        const char* marker = m == 0 ? "1.#INF" : bits == 0xFFC00000u ? "1.#IND" : "1.#QNAN";
        o = copyText(o, marker);
        *o = '\0';
        return static_cast<std::size_t>(o - out);
    }
    if (field == 0 && m == 0) {  // both zeros, without a sign
        o = copyText(o, "0.");
        *o = '\0';
        return static_cast<std::size_t>(o - out);
    }

    int e;
    if (field == 0) {
        e = -149;
    } else {
        m |= 0x800000u;
        e = static_cast<int>(field) - 150;
    }
    const int normalise = std::countl_zero(m) - 8;
    m <<= normalise;
    e -= normalise;

    const TenDigits d = roundedDigits(m, e);
    char digits[10];
    writeNineDigits(d.leading, digits);
    digits[9] = static_cast<char>('0' + d.tenth);
    int significant = 10;
    while (significant > 1 && digits[significant - 1] == '0') --significant;

    if (negative) *o++ = '-';
    const int point = d.pointPosition;
    if (point >= 0 && point <= 10) {
        // Fixed form: 0.1 <= |x| < 10^10.
        if (point == 0) *o++ = '0';
        for (int i = 0; i < point; ++i) *o++ = digits[i];
        if (point < 10) {
            *o++ = '.';
            for (int i = point; i < significant; ++i) *o++ = digits[i];
        }
    } else {
        // Exponent form: d.ddddddddde+xxx with a three-digit exponent.
        *o++ = digits[0];
        *o++ = '.';
        for (int i = 1; i < significant; ++i) *o++ = digits[i];
        *o++ = 'e';
        int exponent = point - 1;
        *o++ = exponent < 0 ? '-' : '+';
        if (exponent < 0) exponent = -exponent;
        *o++ = static_cast<char>('0' + exponent / 100);
        *o++ = kDigitPairs[2 * (exponent % 100)];
        *o++ = kDigitPairs[2 * (exponent % 100) + 1];
    }
    *o = '\0';
    return static_cast<std::size_t>(o - out);
}

}  // namespace dsp2gui
