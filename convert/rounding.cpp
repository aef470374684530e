#include "convert/rounding.h"

#include <bit>
#include <cstdint>

namespace dsp2gui {
namespace {

// A finite nonzero operand as sign * mantissa * 2^exponent, with the mantissa
// shifted up so that bit 62 is its leading one. The 10+ free bits below a
// 53-bit mantissa are the guard bits of the subtraction.
struct Operand {
    bool negative;
    std::uint64_t mantissa;  // 0 for a zero operand
    int exponent;
};

constexpr int kLeadBit = 62;

Operand normalized(bool negative, std::uint64_t mantissa, int exponent) noexcept {
    if (mantissa == 0) return {negative, 0, 0};
    const int shift = std::countl_zero(mantissa) - (63 - kLeadBit);
    return {negative, mantissa << shift, exponent - shift};
}

// value = mantissa * 2^exponent exactly; the float's widening to double is
// exact, so the float can be used as is.
Operand unpackFloat(std::uint32_t bits) noexcept {
    const std::uint32_t field = (bits >> 23) & 0xFFu;
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    const bool negative = (bits >> 31) != 0;
    if (field == 0) return normalized(negative, fraction, -149);
    return normalized(negative, fraction | 0x800000u, static_cast<int>(field) - 150);
}

Operand unpackDouble(std::uint64_t bits) noexcept {
    const std::uint32_t field = static_cast<std::uint32_t>(bits >> 52) & 0x7FFu;
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    const bool negative = (bits >> 63) != 0;
    if (field == 0) return normalized(negative, fraction, -1074);
    return normalized(negative, fraction | 0x10000000000000ull, static_cast<int>(field) - 1075);
}

// Shifts right and keeps a sticky 1 in bit 0 when anything nonzero fell off,
// so that rounding later still sees "more than nothing" below the cut.
std::uint64_t shiftRightJam(std::uint64_t x, int count) noexcept {
    if (count == 0) return x;
    if (count >= 64) return x != 0 ? 1u : 0u;
    const std::uint64_t lost = x & ((std::uint64_t{1} << count) - 1);
    return (x >> count) | (lost != 0 ? 1u : 0u);
}

// a + b rounded to the nearest double, ties to even: the same steps as a
// hardware adder (align with sticky bit, add or subtract, normalise, round
// 10 guard bits away). The result has bit 62 set, or is zero, and its low
// 10 bits are zero.
Operand addRoundedToDouble(Operand a, Operand b) noexcept {
    if (a.mantissa == 0) return b;  // b is already a double
    if (b.mantissa == 0) return a;
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.mantissa < b.mantissa)) {
        const Operand t = a;
        a = b;
        b = t;
    }
    const std::uint64_t aligned = shiftRightJam(b.mantissa, a.exponent - b.exponent);
    std::uint64_t sum;
    int exponent = a.exponent;
    if (a.negative == b.negative) {
        sum = a.mantissa + aligned;  // < 2^64: both are below 2^63
        if ((sum >> 63) != 0) {
            sum = (sum >> 1) | (sum & 1u);
            exponent += 1;
        }
    } else {
        sum = a.mantissa - aligned;  // |a| >= |b|
        if (sum == 0) return {false, 0, 0};
        const int shift = std::countl_zero(sum) - (63 - kLeadBit);
        sum <<= shift;
        exponent -= shift;
    }
    // Keep 53 significant bits (bits 62..10). A tiny result below 2^-1022
    // would be a subnormal double, but the difference of two doubles that
    // small is always exact, so rounding at 53 bits changes nothing there.
    const std::uint64_t rest = sum & 0x3FFu;
    sum &= ~std::uint64_t{0x3FF};
    if (rest > 0x200u || (rest == 0x200u && (sum & 0x400u) != 0)) {
        sum += 0x400u;
        if ((sum >> 63) != 0) {  // carried to 2^53: still exact, renormalise
            sum >>= 1;
            exponent += 1;
        }
    }
    return {a.negative, sum, exponent};
}

// A double as the two 32-bit words 32-bit processors hold it in: taken as one
// 64-bit number, an argument there makes a trip through memory.
struct DoubleWords {
    std::uint32_t low;
    std::uint32_t high;
};

bool sameBits(DoubleWords a, double b) noexcept {
    if constexpr (sizeof(void*) >= 8) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    } else {
        const auto words = std::bit_cast<DoubleWords>(b);
        return ((a.low ^ words.low) | (a.high ^ words.high)) == 0;
    }
}

// The mode rules by the top three bits of their offset's low word (0, 5 and
// 7); the other slots hold a rule whose offset lands in slot 0, so that an
// offset is only ever matched by its own bits.
constexpr std::uint32_t ruleSlot(DoubleWords offset) noexcept { return offset.low >> 29; }

constexpr RoundingRule kRulesBySlot[8] = {kRoundOffRule, kRoundOffRule, kRoundOffRule, kRoundOffRule,
                                          kRoundOffRule, kTruncateRule, kRoundOffRule, kRoundUpRule};

static_assert(ruleSlot(std::bit_cast<DoubleWords>(kRoundOffOffset)) == 0);
static_assert(ruleSlot(std::bit_cast<DoubleWords>(kTruncateOffset)) == 5);
static_assert(ruleSlot(std::bit_cast<DoubleWords>(kRoundUpOffset)) == 7);

// What the fixed-point way rests on (see roundByRule): carryIn is exactly
// (1/2 -+ offset) * 2^32, and T = 2^32 - carryIn an odd multiple of 2^7.
constexpr bool suitsTheFixedPointWay(const RoundingRule& rule) noexcept {
    for (int sign = 0; sign < 2; ++sign) {
        const double exact = (sign == 0 ? 0.5 - rule.offset : 0.5 + rule.offset) * 4294967296.0;
        const std::uint64_t threshold = (std::uint64_t{1} << 32) - rule.carryIn[sign];
        if (static_cast<double>(rule.carryIn[sign]) != exact || threshold % 256 != 128) return false;
    }
    return true;
}

static_assert(suitsTheFixedPointWay(kTruncateRule) && suitsTheFixedPointWay(kRoundOffRule) &&
              suitsTheFixedPointWay(kRoundUpRule));

}  // namespace

// The general way, for any offset.
std::int32_t detail::roundToIntAnyOffset(float value, double offset) noexcept {
    const std::uint32_t valueBits = std::bit_cast<std::uint32_t>(value);
    const std::uint64_t offsetBits = std::bit_cast<std::uint64_t>(offset);
    // NaN or infinity on either side makes the difference NaN or infinite.
    if ((valueBits & 0x7F800000u) == 0x7F800000u) return kRoundingInvalid;
    if ((offsetBits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) return kRoundingInvalid;

    Operand subtrahend = unpackDouble(offsetBits);
    subtrahend.negative = !subtrahend.negative;
    const Operand d = addRoundedToDouble(unpackFloat(valueBits), subtrahend);
    if (d.mantissa == 0) return 0;

    // |d| = mantissa * 2^exponent with the leading one at bit 62, so
    // 2^(62 + exponent) <= |d| < 2^(63 + exponent).
    if (d.exponent >= -31) return kRoundingInvalid;  // |d| >= 2^31
    if (d.exponent <= -64) return 0;                 // |d| < 0.5 rounds to 0
    const int fractionBits = -d.exponent;            // 32 .. 63
    std::uint64_t whole = d.mantissa >> fractionBits;
    const std::uint64_t fraction = d.mantissa & ((std::uint64_t{1} << fractionBits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
    if (fraction > half || (fraction == half && (whole & 1u) != 0)) whole += 1;

    if (d.negative) {
        if (whole > 0x80000000ull) return kRoundingInvalid;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(whole));
    }
    if (whole > 0x7FFFFFFFull) return kRoundingInvalid;
    return static_cast<std::int32_t>(whole);
}

std::int32_t roundToInt(float value, double offset) noexcept {
    const auto words = std::bit_cast<DoubleWords>(offset);
    const RoundingRule& rule = kRulesBySlot[ruleSlot(words)];
    // The general way gets the offset back from the words just read: named
    // again as `offset`, GCC copies the argument through memory on 32-bit
    // processors before the test, on every call.
    if (!sameBits(words, rule.offset)) [[unlikely]]
        return detail::roundToIntAnyOffset(value, std::bit_cast<double>(words));
    return detail::roundByRule(value, rule);
}

std::int32_t roundToInt(float value, const RoundingRule& rule) noexcept { return detail::roundByRule(value, rule); }

}  // namespace dsp2gui
