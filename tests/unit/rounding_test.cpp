// The "Rounding Mode" offsets and roundToInt: the documented results, the
// invalid cases, and a differential check against an exact big-integer model
// of "subtract in double precision, then round half to even".
#include "convert/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp2gui {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

float floatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// ------------------------------------------------------------ exact model
//
// The difference value - offset is formed exactly as a big integer in units
// of 2^-scale (scale is large enough that both operands are whole numbers),
// rounded to 53 significant bits (nearest, ties to even), then rounded to a
// whole number (nearest, ties to even) and range-checked.

using Limbs = std::vector<std::uint32_t>;  // little-endian magnitude

void trim(Limbs& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

Limbs fromShifted(std::uint64_t value, int shift) {
    Limbs a(static_cast<std::size_t>(shift / 32) + 3, 0);
    const int bit = shift % 32;
    // value << bit spans at most three limbs.
    std::uint64_t low = value << bit;
    std::uint32_t top = bit == 0 ? 0 : static_cast<std::uint32_t>(value >> (64 - bit));
    a[static_cast<std::size_t>(shift / 32)] = static_cast<std::uint32_t>(low);
    a[static_cast<std::size_t>(shift / 32) + 1] = static_cast<std::uint32_t>(low >> 32);
    a[static_cast<std::size_t>(shift / 32) + 2] = top;
    trim(a);
    return a;
}

int compare(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

Limbs add(const Limbs& a, const Limbs& b) {
    Limbs r(std::max(a.size(), b.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        std::uint64_t s = carry;
        if (i < a.size()) s += a[i];
        if (i < b.size()) s += b[i];
        r[i] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
    }
    trim(r);
    return r;
}

Limbs subtract(const Limbs& a, const Limbs& b) {  // a >= b
    Limbs r(a.size(), 0);
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t s = static_cast<std::int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
        borrow = s < 0 ? 1 : 0;
        r[i] = static_cast<std::uint32_t>(s + (borrow << 32));
    }
    trim(r);
    return r;
}

int bitLength(const Limbs& a) {
    if (a.empty()) return 0;
    return static_cast<int>((a.size() - 1) * 32) + 32 - std::countl_zero(a.back());
}

bool testBit(const Limbs& a, int i) {
    const std::size_t limb = static_cast<std::size_t>(i / 32);
    return limb < a.size() && ((a[limb] >> (i % 32)) & 1u) != 0;
}

bool anyBitBelow(const Limbs& a, int i) {
    for (std::size_t limb = 0; limb < a.size() && static_cast<int>(limb * 32) < i; ++limb) {
        const int bitsHere = std::min(32, i - static_cast<int>(limb * 32));
        const std::uint32_t mask = bitsHere == 32 ? 0xFFFFFFFFu : (1u << bitsHere) - 1;
        if ((a[limb] & mask) != 0) return true;
    }
    return false;
}

Limbs shiftRight(const Limbs& a, int n) {
    const std::size_t words = static_cast<std::size_t>(n / 32);
    const int bits = n % 32;
    Limbs r;
    for (std::size_t i = words; i < a.size(); ++i) {
        std::uint64_t pair = a[i];
        if (i + 1 < a.size()) pair |= static_cast<std::uint64_t>(a[i + 1]) << 32;
        r.push_back(static_cast<std::uint32_t>(pair >> bits));
    }
    trim(r);
    return r;
}

Limbs shiftLeft(const Limbs& a, int n) {
    Limbs r(static_cast<std::size_t>(n / 32), 0);
    const int bits = n % 32;
    std::uint32_t carry = 0;
    for (std::uint32_t limb : a) {
        r.push_back(static_cast<std::uint32_t>(limb << bits) | carry);
        carry = bits == 0 ? 0 : limb >> (32 - bits);
    }
    r.push_back(carry);
    trim(r);
    return r;
}

// Rounds a / 2^n to a whole number, nearest, ties to even.
Limbs roundHalfEvenShift(const Limbs& a, int n) {
    if (n == 0) return a;
    Limbs q = shiftRight(a, n);
    const bool halfBit = testBit(a, n - 1);
    const bool below = anyBitBelow(a, n - 1);
    if (halfBit && (below || testBit(q, 0))) q = add(q, Limbs{1});
    return q;
}

struct Exact {
    bool negative;
    std::uint64_t mantissa;
    int exponent;  // value = mantissa * 2^exponent
};

Exact exactFloat(float f) {
    const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
    const int field = static_cast<int>((b >> 23) & 0xFF);
    const std::uint64_t frac = b & 0x7FFFFF;
    return {(b >> 31) != 0, field == 0 ? frac : frac | 0x800000, field == 0 ? -149 : field - 150};
}

Exact exactDouble(double d) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(d);
    const int field = static_cast<int>((b >> 52) & 0x7FF);
    const std::uint64_t frac = b & 0xFFFFFFFFFFFFFull;
    return {(b >> 63) != 0, field == 0 ? frac : frac | (1ull << 52), field == 0 ? -1074 : field - 1075};
}

std::int32_t modelRoundToInt(float value, double offset) {
    if (std::isnan(value) || std::isinf(value) || std::isnan(offset) || std::isinf(offset)) return kMin;
    const Exact v = exactFloat(value);
    const Exact o = exactDouble(offset);
    const int scale = std::max({0, -v.exponent, -o.exponent});
    const Limbs a = fromShifted(v.mantissa, v.exponent + scale);
    const Limbs b = fromShifted(o.mantissa, o.exponent + scale);
    // x = (+-a) - (+-b)
    Limbs magnitude;
    bool negative;
    if (v.negative != o.negative) {
        magnitude = add(a, b);
        negative = v.negative;
    } else if (compare(a, b) >= 0) {
        magnitude = subtract(a, b);
        negative = v.negative;
    } else {
        magnitude = subtract(b, a);
        negative = !v.negative;
    }
    // Nearest double.
    const int length = bitLength(magnitude);
    if (length > 53) magnitude = shiftLeft(roundHalfEvenShift(magnitude, length - 53), length - 53);
    // Nearest whole number.
    const Limbs whole = roundHalfEvenShift(magnitude, scale);
    if (bitLength(whole) > 32) return kMin;
    const std::uint64_t w = whole.empty() ? 0 : whole[0];
    if (negative) return w > 0x80000000ull ? kMin : static_cast<std::int32_t>(-static_cast<std::int64_t>(w));
    return w > 0x7FFFFFFFull ? kMin : static_cast<std::int32_t>(w);
}

// ------------------------------------------------------------ offsets

TEST(RoundingOffsetTest, OffsetsAreTheExactDoublesOfTheModes) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingOffset(0)), 0x3FDFFFFFA0000000ull);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingOffset(1)), 0xBE78000000000000ull);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingOffset(2)), 0xBFDFFFFFE0000000ull);
    EXPECT_EQ(roundingOffset(RoundingMode::RoundOff), roundingOffset(1));
    EXPECT_EQ(roundingOffset(RoundingMode::RoundUp), roundingOffset(2));
    EXPECT_EQ(roundingOffset(RoundingMode::Truncate), roundingOffset(0));
    // The cached rules carry the same offsets.
    for (std::int32_t mode = 0; mode <= 2; ++mode)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingRule(mode).offset),
                  std::bit_cast<std::uint64_t>(roundingOffset(mode)))
            << mode;
}

TEST(RoundingOffsetTest, ModeValuesOtherThanOneAndTwoMeanTruncate) {
    for (std::int32_t mode : {3, 7, -1, -2, 100, kMin, std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingOffset(mode)), 0x3FDFFFFFA0000000ull) << mode;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingRule(mode).offset), 0x3FDFFFFFA0000000ull) << mode;
        for (float x : {2.7f, 2.5f, -2.5f, 0.99999994f, -0.0000001f}) {
            EXPECT_EQ(roundToInt(x, roundingOffset(mode)), roundToInt(x, kTruncateOffset)) << mode << " " << x;
            EXPECT_EQ(roundToInt(x, roundingRule(mode)), roundToInt(x, kTruncateOffset)) << mode << " " << x;
        }
    }
}

// ------------------------------------------------------------ documented results

TEST(RoundToIntTest, DocumentedResultsForAllThreeModes) {
    struct Case {
        float input;
        std::int32_t truncate, roundOff, roundUp;
    };
    const Case cases[] = {
        {2.7f, 2, 3, 3},
        {2.5f, 2, 3, 3},
        {2.0f, 2, 2, 2},
        {1.5f, 1, 2, 2},
        {0.5f, 0, 1, 1},
        {0.0f, 0, 0, 0},
        {-0.0f, 0, 0, 0},
        {-0.5f, -1, 0, 0},
        {-1.5f, -2, -1, -1},
        {-2.5f, -3, -2, -2},
        {-2.7f, -3, -3, -2},
        {0.99999994f, 1, 1, 1},
        {0.49999991059303284f, 0, 0, 1},  // 16777213 / 2^25: Round Off lands exactly on 0.5
        {0.49999994f, 0, 1, 1},
        {0.49999997f, 0, 1, 1},
        {-0.50000006f, -1, 0, 0},
        {0x1p-25f, 0, 0, 0},
        {0.00000006f, 0, 0, 1},
        {-0.00000005f, 0, 0, 0},
        {-0.0000001f, -1, 0, 0},
        {-0x3p-25f, 0, 0, 0},  // exactly 3/2^25 below 0: Truncate lands on -0.5 and goes to 0
        {16777216.0f, 16777216, 16777216, 16777216},
        {8388609.0f, 8388609, 8388609, 8388609},
        {2147483520.0f, 2147483520, 2147483520, 2147483520},  // largest float below 2^31
        {-2147483648.0f, kMin, kMin, kMin},                   // in range
        {2147483648.0f, kMin, kMin, kMin},
        {3000000000.0f, kMin, kMin, kMin},
        {-3000000000.0f, kMin, kMin, kMin},
        {3.4e38f, kMin, kMin, kMin},
        {0x1p-149f, 0, 0, 0},  // every float in (0, 2^-25] stays 0 in Round Up
        {-0x1p-149f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundToInt(c.input, roundingOffset(0)), c.truncate) << "Truncate " << c.input;
        EXPECT_EQ(roundToInt(c.input, roundingOffset(1)), c.roundOff) << "Round Off " << c.input;
        EXPECT_EQ(roundToInt(c.input, roundingOffset(2)), c.roundUp) << "Round Up " << c.input;
        EXPECT_EQ(roundToInt(c.input, kTruncateRule), c.truncate) << "Truncate rule " << c.input;
        EXPECT_EQ(roundToInt(c.input, kRoundOffRule), c.roundOff) << "Round Off rule " << c.input;
        EXPECT_EQ(roundToInt(c.input, kRoundUpRule), c.roundUp) << "Round Up rule " << c.input;
    }
}

TEST(RoundToIntTest, NanAndInfinitiesAreInvalidInEveryMode) {
    const float inputs[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                            floatFromBits(0xFFC00000u), floatFromBits(0x7F800001u), floatFromBits(0x7FFFFFFFu),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (std::int32_t mode = -1; mode <= 3; ++mode)
        for (float x : inputs) {
            EXPECT_EQ(roundToInt(x, roundingOffset(mode)), kMin) << mode;
            EXPECT_EQ(roundToInt(x, roundingRule(mode)), kMin) << mode;
        }
    // Offsets that are not finite poison the difference too.
    EXPECT_EQ(roundToInt(1.0f, std::numeric_limits<double>::quiet_NaN()), kMin);
    EXPECT_EQ(roundToInt(1.0f, std::numeric_limits<double>::infinity()), kMin);
    EXPECT_EQ(roundToInt(1.0f, -std::numeric_limits<double>::infinity()), kMin);
}

TEST(RoundToIntTest, ModesActAsFloorHalfUpAndCeilAwayFromTheTolerances) {
    // Outside the tiny tolerances near 0, +-0.5 and 1, the three modes are
    // floor, floor(x + 0.5) and ceil for every float below 2^31 in magnitude.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mag(-2147483000.0, 2147483000.0);
    std::uniform_real_distribution<double> small(-4.0, 4.0);
    for (int i = 0; i < 20000; ++i) {
        const float x = static_cast<float>(i % 2 ? mag(rng) : small(rng));
        const double d = x;
        const bool nearTolerance = std::fabs(d) < 1e-6 || std::fabs(std::fabs(d) - 0.5) < 1e-6 ||
                                   std::fabs(d - 1.0) < 1e-6;
        if (nearTolerance) continue;
        EXPECT_EQ(roundToInt(x, kTruncateOffset), static_cast<std::int32_t>(std::floor(d))) << x;
        EXPECT_EQ(roundToInt(x, kRoundOffOffset), static_cast<std::int32_t>(std::floor(d + 0.5))) << x;
        EXPECT_EQ(roundToInt(x, kRoundUpOffset), static_cast<std::int32_t>(std::ceil(d))) << x;
    }
}

// ------------------------------------------------------------ differential

// roundToInt (for the mode offsets the fixed-point way, for others the
// general way) and the general way on its own: both are held to the model.
struct Way {
    const char* name;
    std::int32_t (*round)(float, double) noexcept;
};
constexpr Way kWays[] = {{"roundToInt", roundToInt}, {"general way", detail::roundToIntAnyOffset}};

// Every float within `radius` steps of `center` (both directions).
void addNeighbourhood(std::vector<float>& out, float center, int radius) {
    float below = center;
    float above = center;
    out.push_back(center);
    for (int i = 0; i < radius; ++i) {
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
        above = std::nextafter(above, std::numeric_limits<float>::infinity());
        out.push_back(below);
        out.push_back(above);
    }
}

std::vector<float> differentialInputs() {
    std::vector<float> xs;
    // Whole numbers and halves where the modes switch, including the
    // tolerance points k + 1 - 3/2^25 and k + 1/2^25 around small k.
    for (int k = -40; k <= 40; ++k) {
        addNeighbourhood(xs, static_cast<float>(k), 300);
        addNeighbourhood(xs, static_cast<float>(k) + 0.5f, 300);
    }
    for (float c : {0x1p-25f, -0x1p-25f, 0x3p-25f, -0x3p-25f, 0.49999991059303284f, -0.49999991059303284f,
                    0x1p22f, -0x1p22f, 0x1p23f, -0x1p23f, 0x1p24f, -0x1p24f, 0x1p30f, -0x1p30f, 0x1p31f,
                    -0x1p31f, 0x1p32f, -0x1p32f, 0x1p-126f, 1e-40f})
        addNeighbourhood(xs, c, 300);
    // Random bit patterns cover every exponent; NaNs and infinities included.
    std::mt19937 rng(12345);
    for (int i = 0; i < 100000; ++i) xs.push_back(floatFromBits(static_cast<std::uint32_t>(rng())));
    // Random values of ordinary size.
    std::uniform_real_distribution<float> ordinary(-1000.0f, 1000.0f);
    for (int i = 0; i < 50000; ++i) xs.push_back(ordinary(rng));
    return xs;
}

TEST(RoundToIntTest, MatchesExactModelForTheThreeModes) {
    const std::vector<float> xs = differentialInputs();
    int mismatches = 0;
    for (std::int32_t mode = 0; mode <= 2; ++mode) {
        const double offset = roundingOffset(mode);
        const RoundingRule rule = roundingRule(mode);
        for (float x : xs) {
            const std::int32_t expected = modelRoundToInt(x, offset);
            for (const Way& way : kWays) {
                const std::int32_t got = way.round(x, offset);
                if (got != expected && ++mismatches <= 20)
                    ADD_FAILURE() << way.name << " mode " << mode << " bits 0x" << std::hex
                                  << std::bit_cast<std::uint32_t>(x) << std::dec << " value " << x << ": got " << got
                                  << ", expected " << expected;
            }
            const std::int32_t byRule[] = {roundToInt(x, rule), detail::roundByRuleIn<true>(x, rule),
                                           detail::roundByRuleIn<false>(x, rule)};
            for (std::int32_t got : byRule)
                if (got != expected && ++mismatches <= 20)
                    ADD_FAILURE() << "cached rule (entry, 64-bit form, SSE2-lane form) mode " << mode << " bits 0x"
                                  << std::hex << std::bit_cast<std::uint32_t>(x) << std::dec << " value " << x
                                  << ": got " << got << ", expected " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << 3 * xs.size() << " cases";
}

TEST(RoundToIntTest, MatchesExactModelForArbitraryOffsets) {
    // The rule is defined for any finite offset; exercise rounding of the
    // double difference itself, cancellation and subnormal offsets.
    std::mt19937_64 rng(99);
    int mismatches = 0;
    long cases = 0;
    auto check = [&](float x, double offset) {
        ++cases;
        const std::int32_t expected = modelRoundToInt(x, offset);
        for (const Way& way : kWays) {
            const std::int32_t got = way.round(x, offset);
            if (got != expected && ++mismatches <= 20)
                ADD_FAILURE() << way.name << std::hexfloat << " value " << x << " offset " << offset << ": got "
                              << got << ", expected " << expected;
        }
    };
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 40000; ++i) {
        const float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        const double randomBits = std::bit_cast<double>(rng());
        check(x, randomBits);                                      // any double, huge or tiny
        check(static_cast<float>(unit(rng) * 4e9), unit(rng) * 4e9);  // both near the int range
        // Offsets a few double steps away from the value: massive cancellation.
        const double near = std::bit_cast<double>(std::bit_cast<std::uint64_t>(static_cast<double>(x)) +
                                                  (rng() % 9) - 4);
        check(x, near);
        // Offsets with low bits below the float's precision: the double
        // subtraction has to round, and ties to even matter.
        const float big = static_cast<float>(unit(rng) * 2147483000.0);
        check(big, 0.5 + std::ldexp(static_cast<double>(rng() % 64) - 32.0, -(int)(rng() % 30) - 20));
        check(big, std::ldexp(static_cast<double>(rng() % 2048), -11));
    }
    // Differences a hair beside a tie between two doubles next to k +- 0.5:
    // only bits of the offset far below the result's precision tell which
    // double is nearest, and that decides between two whole numbers.
    for (int magnitude = 1; magnitude <= 30; ++magnitude) {
        const double halfStep = std::ldexp(1.0, magnitude - 53);  // half a double step at 2^magnitude
        for (int i = 0; i < 100; ++i) {
            const double whole = std::ldexp(1.0, magnitude) + static_cast<double>(rng() % (1u << (magnitude - 1)));
            const float x = static_cast<float>(whole);
            const double tiny = std::ldexp(static_cast<double>(rng() % 7) - 3.0, -53 - static_cast<int>(rng() % 3));
            for (double half : {0.5 - halfStep, 0.5 + halfStep}) {
                check(x, half + tiny);
                check(x, -half + tiny);
            }
        }
    }
    // Offsets one or two steps beside a mode's offset, and the modes'
    // offsets negated, are not the modes: they round the general way.
    std::vector<float> nearModeSteps;
    for (int k = -3; k <= 3; ++k) addNeighbourhood(nearModeSteps, static_cast<float>(k) + 0.5f, 40);
    for (float c : {0x1p-25f, -0x1p-25f, 0x3p-25f, -0x3p-25f, 0x1p30f}) addNeighbourhood(nearModeSteps, c, 40);
    for (std::int32_t mode = 0; mode <= 2; ++mode) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(roundingOffset(mode));
        for (std::uint64_t beside : {bits - 2, bits - 1, bits + 1, bits + 2, bits ^ (std::uint64_t{1} << 63)})
            for (float x : nearModeSteps) check(x, std::bit_cast<double>(beside));
    }
    // 2^23 + 0.5 + 2^-30 lies halfway between two doubles; 2^-53 more must
    // round up to the upper one (which then rounds to 2^23 + 1), the exact
    // tie goes to the even double 2^23 + 0.5 (which rounds to 2^23).
    for (const Way& way : kWays) {
        EXPECT_EQ(way.round(8388608.0f, -(0.5 + 0x1p-30 + 0x1p-53)), 8388609) << way.name;
        EXPECT_EQ(way.round(8388608.0f, -(0.5 + 0x1p-30)), 8388608) << way.name;
    }
    EXPECT_EQ(mismatches, 0) << "of " << cases << " cases";
}

TEST(RoundToIntTest, MatchesHardwareDoubleArithmeticWhereItIsPlainDouble) {
    // Where doubles are computed in double precision (SSE2, not x87), the
    // ordinary subtraction and nearbyint under round-to-nearest are a second,
    // independent oracle for the rule.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
    const std::vector<float> xs = differentialInputs();
    int mismatches = 0;
    for (std::int32_t mode = 0; mode <= 2; ++mode) {
        const double offset = roundingOffset(mode);
        for (float x : xs) {
            const double d = std::nearbyint(static_cast<double>(x) - offset);
            const std::int32_t expected =
                std::isfinite(d) && d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<std::int32_t>(d) : kMin;
            if (roundToInt(x, offset) != expected && ++mismatches <= 20)
                ADD_FAILURE() << "mode " << mode << " value " << x;
        }
    }
    EXPECT_EQ(mismatches, 0);
#else
    GTEST_SKIP() << "double arithmetic here uses extended precision";
#endif
}

TEST(RoundToIntTest, ResultDoesNotDependOnTheFloatingPointRoundingMode) {
    std::vector<float> xs;
    for (int k = -3; k <= 3; ++k) {
        addNeighbourhood(xs, static_cast<float>(k), 40);
        addNeighbourhood(xs, static_cast<float>(k) + 0.5f, 40);
    }
    for (float c : {0x1p23f, 0x1p30f, -0x1p31f}) addNeighbourhood(xs, c, 40);
    std::vector<std::int32_t> expected;
    for (std::int32_t mode = 0; mode <= 2; ++mode)
        for (float x : xs) expected.push_back(modelRoundToInt(x, roundingOffset(mode)));

    for (int fpMode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        ASSERT_EQ(std::fesetround(fpMode), 0);
        std::vector<std::int32_t> got;
        for (std::int32_t mode = 0; mode <= 2; ++mode)
            for (float x : xs) got.push_back(roundToInt(x, roundingOffset(mode)));
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(got, expected) << "floating-point rounding mode " << fpMode;
    }
}

#if defined(__SSE2__)
// States audio hosts set must not change a result: denormals flushed (FTZ
// and DAZ), exceptions unmasked by a debugging host (an unmasked exception
// would stop this program at the first floating-point instruction that
// raised it), another rounding mode. Both the double offsets and the cached
// rules, and offsets that take the general way.
TEST(RoundToIntTest, ResultDoesNotDependOnTheSseControlState) {
    std::vector<float> xs;
    for (float c : {0.0f, 1e-40f, -1e-40f, 0x1p-126f, -0x1p-126f, 0.5f, -0.5f, 1.5f, 0x1p30f, 0x1p31f})
        addNeighbourhood(xs, c, 200);
    std::mt19937 rng(2468);
    for (int i = 0; i < 5000; ++i) xs.push_back(floatFromBits(static_cast<std::uint32_t>(rng())));
    std::vector<double> offsets = {roundingOffset(0), roundingOffset(1), roundingOffset(2),
                                   0x1p-1074, -0x1p-1060, 0x1p-140, -0.5};
    std::vector<std::int32_t> expected;
    for (double offset : offsets)
        for (float x : xs) expected.push_back(modelRoundToInt(x, offset));
    for (std::int32_t mode = 0; mode <= 2; ++mode)
        for (float x : xs) expected.push_back(modelRoundToInt(x, roundingOffset(mode)));

    const unsigned saved = _mm_getcsr();
    struct State {
        const char* name;
        unsigned mxcsr;
    };
    for (const State& state : {State{"FTZ and DAZ", saved | 0x8040u}, State{"exceptions unmasked", saved & ~0x1F80u},
                               State{"invalid operation unmasked", saved & ~0x0080u},
                               State{"inexact unmasked", saved & ~0x1000u},
                               State{"round down, FTZ and DAZ", (saved & ~0x6000u) | 0x2000u | 0x8040u},
                               State{"round up", (saved & ~0x6000u) | 0x4000u},
                               State{"round toward zero", saved | 0x6000u}}) {
        std::vector<std::int32_t> got;
        got.reserve(expected.size());
        _mm_setcsr(state.mxcsr);
        for (double offset : offsets)
            for (float x : xs) got.push_back(roundToInt(x, offset));
        for (std::int32_t mode = 0; mode <= 2; ++mode) {
            const RoundingRule rule = roundingRule(mode);
            for (float x : xs) got.push_back(roundToInt(x, rule));
        }
        _mm_setcsr(saved);
        EXPECT_EQ(got, expected) << state.name;
    }
}

// roundToInt does no floating-point arithmetic at all: the SSE unit's
// sticky exception flags stay clear over NaNs, infinities, subnormals,
// inexact and out-of-range results.
TEST(RoundToIntTest, RaisesNoFloatingPointException) {
    std::vector<float> xs = {std::numeric_limits<float>::quiet_NaN(), floatFromBits(0x7F800001u),
                             std::numeric_limits<float>::infinity(), 1e-40f, -0x1p-149f, 0.3f, 3e9f, -7.5f};
    std::mt19937 rng(1357);
    for (int i = 0; i < 2000; ++i) xs.push_back(floatFromBits(static_cast<std::uint32_t>(rng())));
    const double offsets[] = {roundingOffset(0), roundingOffset(1), roundingOffset(2), 0x1p-1074, 0.1, 1e300,
                              std::numeric_limits<double>::quiet_NaN()};
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved & ~0x3Fu);
    std::uint64_t total = 0;
    for (float x : xs) {
        for (double offset : offsets) total += static_cast<std::uint32_t>(roundToInt(x, offset));
        total += static_cast<std::uint32_t>(roundToInt(x, kRoundUpRule));
    }
    const unsigned flags = _mm_getcsr() & 0x3Fu;
    _mm_setcsr(saved);
    EXPECT_EQ(flags, 0u) << "sum of results " << total;
}

// The fixed-point way (through both entries, and in both its 64-bit and its
// SSE2-lane form, whichever this target uses) and the general way agree on a
// sweep over every exponent and sign (every 4099th bit pattern, NaNs and
// infinities included), for the mode offsets and for offsets that make the
// double subtraction round (there the general way alone); where doubles are
// plain double precision, the unit's own subtraction and rounding to nearest
// are an independent opinion. make exhaustive checks every pattern.
TEST(RoundToIntTest, WaysAgreeAcrossTheBitPatterns) {
    ASSERT_EQ(_mm_getcsr() & 0x7F80u, 0x1F80u) << "the test program rounds to nearest with every exception masked";
    const double offsets[] = {roundingOffset(0), roundingOffset(1), roundingOffset(2), 0.5, -0.5, 0.0,
                              0.5 + 0x1p-40, -0x1.8p-30, 1e9, 0x1p-1074};
    const RoundingRule modeRules[] = {kTruncateRule, kRoundOffRule, kRoundUpRule};
    int mismatches = 0;
    for (double offset : offsets) {
        const RoundingRule* rule = nullptr;
        for (const RoundingRule& mode : modeRules)
            if (std::bit_cast<std::uint64_t>(mode.offset) == std::bit_cast<std::uint64_t>(offset)) rule = &mode;
        for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
            const float x = floatFromBits(static_cast<std::uint32_t>(bits));
            const std::int32_t general = detail::roundToIntAnyOffset(x, offset);
            std::int32_t others[5] = {roundToInt(x, offset), general, general, general, general};
            if (rule) {
                others[1] = roundToInt(x, *rule);
                others[2] = detail::roundByRuleIn<true>(x, *rule);
                others[3] = detail::roundByRuleIn<false>(x, *rule);
            }
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
            others[4] = _mm_cvtsd_si32(_mm_set_sd(static_cast<double>(x) - offset));
#endif
            for (std::int32_t other : others)
                if (other != general && ++mismatches <= 20)
                    ADD_FAILURE() << std::hexfloat << "offset " << offset << " bits 0x" << std::hex << bits
                                  << std::dec << ": general way " << general << ", roundToInt " << others[0]
                                  << ", cached rule " << others[1] << ", 64-bit form " << others[2]
                                  << ", SSE2-lane form " << others[3] << ", SSE unit " << others[4];
        }
    }
    EXPECT_EQ(mismatches, 0);
}
#endif

}  // namespace
}  // namespace dsp2gui
