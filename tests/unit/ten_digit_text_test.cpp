// tenDigitText: documented texts, special values, form switches, and a
// differential run over more than a million floats of every exponent against
// a slow exact decimal expansion (tests/unit/ten_digit_reference.h).
#include "convert/ten_digit_text.h"

#include "tests/unit/ten_digit_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace dsp2gui {
namespace {

std::string text(float x) {
    char buffer[kTenDigitTextCapacity];
    const std::size_t length = tenDigitText(x, buffer);
    EXPECT_EQ(length, std::strlen(buffer));
    return std::string(buffer, length);
}

std::string textOfBits(std::uint32_t bits) { return text(std::bit_cast<float>(bits)); }

std::string hexBits(std::uint32_t bits) {
    static const char* hex = "0123456789abcdef";
    std::string s = "0x";
    for (int i = 28; i >= 0; i -= 4) s += hex[(bits >> i) & 0xF];
    return s;
}

TEST(TenDigitTextTest, DocumentedTexts) {
    struct Case {
        float input;
        const char* expected;
    };
    const Case cases[] = {
        {0.0f, "0."},
        {-0.0f, "0."},
        {5.0f, "5."},
        {100.0f, "100."},
        {0.5f, "0.5"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1000000015"},
        {1.1f, "1.100000024"},
        {0.12345678f, "0.1234567836"},
        {3.14159265f, "3.141592741"},
        {12345.678f, "12345.67773"},
        {99999.99f, "99999.99219"},
        {123456.03125f, "123456.0313"},  // the 11th digit is an exact 5: rounds up
        {16777216.0f, "16777216."},
        {1234567890.0f, "1234567936"},  // ten integer digits: no point
        {3000000000.0f, "3000000000"},
        {10000000000.0f, "1.e+010"},
        {1e20f, "1.00000002e+020"},
        {3.4e38f, "3.399999952e+038"},
        {0.09f, "9.000000358e-002"},
        {0.05f, "5.000000075e-002"},
        {-0.001f, "-1.000000047e-003"},  // the longest form: 17 characters
        {0.00001f, "9.999999747e-006"},
        {1.4e-45f, "1.401298464e-045"},
        {std::numeric_limits<float>::infinity(), "1.#INF"},
        {-std::numeric_limits<float>::infinity(), "-1.#INF"},
        {std::bit_cast<float>(0xFFC00000u), "-1.#IND"},  // the default NaN
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.input), c.expected) << c.input;
    EXPECT_EQ(text(-0.001f).size(), kTenDigitTextMaxLength);
}

TEST(TenDigitTextTest, SpecialClassesByBitPattern) {
    struct Case {
        std::uint32_t bits;
        const char* expected;
    };
    const Case cases[] = {
        {0x00000000u, "0."},
        {0x80000000u, "0."},
        {0x7F800000u, "1.#INF"},
        {0xFF800000u, "-1.#INF"},
        {0xFFC00000u, "-1.#IND"},
        // Every other NaN, quiet or signalling, of either sign.
        {0x7FC00000u, "1.#QNAN"},  // sign clear: not the default NaN
        {0xFFC00001u, "-1.#QNAN"},
        {0xFFE00000u, "-1.#QNAN"},
        {0x7FFFFFFFu, "1.#QNAN"},
        {0xFFFFFFFFu, "-1.#QNAN"},
        {0x7F800001u, "1.#QNAN"},
        {0xFF800001u, "-1.#QNAN"},
        {0x7FA00000u, "1.#QNAN"},
        // Denormals and the ends of the finite range.
        {0x00000001u, "1.401298464e-045"},
        {0x80000001u, "-1.401298464e-045"},
        {0x00000003u, "4.203895393e-045"},
        {0x007FFFFFu, "1.175494211e-038"},  // largest denormal
        {0x00800000u, "1.175494351e-038"},  // smallest normal
        {0x7F7FFFFFu, "3.402823466e+038"},  // largest float
        {0xFF7FFFFFu, "-3.402823466e+038"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOfBits(c.bits), c.expected) << hexBits(c.bits);
}

TEST(TenDigitTextTest, FormSwitchesAtPowersOfTen) {
    struct Case {
        std::uint32_t bits;
        const char* expected;
    };
    const Case cases[] = {
        {0x3DCCCCCCu, "9.999999404e-002"},  // just below 0.1: exponent form
        {0x3DCCCCCDu, "0.1000000015"},      // nearest float to 0.1: fixed form
        {0x3F7FFFFFu, "0.9999999404"},
        {0x3F800000u, "1."},
        {0x41200000u, "10."},
        {0x4E6E6B27u, "999999936."},
        {0x4E6E6B28u, "1000000000"},  // 10^9: ten integer digits
        {0x501502F8u, "9999998976"},  // largest float below 10^10
        {0x501502F9u, "1.e+010"},     // 10^10 exactly
        {0xD01502F9u, "-1.e+010"},
        {0xBDCCCCCDu, "-0.1000000015"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOfBits(c.bits), c.expected) << hexBits(c.bits);

    // Every float within 300 steps of each power of ten, 1e-45 .. 1e38.
    int mismatches = 0;
    for (int p = -45; p <= 38; ++p) {
        const float center = std::strtof(("1e" + std::to_string(p)).c_str(), nullptr);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(center);
        for (std::uint32_t b = bits > 300 ? bits - 300 : 0; b <= bits + 300 && b < 0x7F800000u; ++b) {
            const std::string expected = test::referenceTenDigitText(b);
            if (textOfBits(b) != expected && ++mismatches <= 10)
                ADD_FAILURE() << hexBits(b) << ": got " << textOfBits(b) << ", expected " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TenDigitTextTest, RoundsToSeventeenDigitsBeforeTen) {
    // Floats whose 11th to 17th digits are 4999999 with an 18th digit of 5
    // or more: rounding to 17 digits first carries into the 11th digit, which
    // then rounds the 10th up. Rounding straight to ten digits would not.
    // (130 of the 2^32 patterns behave like this; these are some of them.)
    struct Case {
        std::uint32_t bits;
        const char* expected;  // exact digits in the comment
    };
    const Case cases[] = {
        {0x0127D9F4u, "3.082942942e-038"},   // 3082942941 4999999 647...
        {0x8127D9F4u, "-3.082942942e-038"},
        {0x0D36A8FDu, "5.628649223e-031"},   // 5628649222 4999999 960...
        {0x1149F7CAu, "1.59324601e-028"},    // 1593246009 4999999 738...: carries on into the 9th digit
        {0x6143688Eu, "2.252905659e+020"},   // 2252905658 4999999 897...
        {0x67397039u, "8.75707942e+023"},    // 8757079419 4999999 620...
        {0x68849A29u, "5.00956903e+024"},    // 5009569029 4999999 536...: an 18th digit of exactly 5
        {0x7E2FD239u, "5.842660943e+037"},   // 5842660942 4999999 926...
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOfBits(c.bits), c.expected) << hexBits(c.bits);
        EXPECT_EQ(test::referenceTenDigitText(c.bits), c.expected) << hexBits(c.bits);
    }
}

TEST(TenDigitTextTest, MatchesExactExpansionOverEveryExponent) {
    // For each exponent field: the lowest and highest mantissas and random
    // ones, with random signs; NaNs and infinities included.
    std::mt19937 rng(20240611);
    std::vector<std::uint32_t> patterns;
    for (std::uint32_t field = 0; field <= 255; ++field) {
        for (std::uint32_t m = 0; m < 16; ++m) {
            patterns.push_back(field << 23 | m);
            patterns.push_back(field << 23 | (0x7FFFFFu - m));
        }
        for (int i = 0; i < 3968; ++i) patterns.push_back(field << 23 | (rng() & 0x7FFFFFu));
    }
    for (std::uint32_t& p : patterns)
        if (rng() & 1u) p |= 0x80000000u;

    int mismatches = 0;
    for (std::uint32_t bits : patterns) {
        // Canary bytes behind the buffer show any write past its end.
        char buffer[kTenDigitTextCapacity + 8];
        std::memset(buffer, '#', sizeof buffer);
        const std::size_t length = writeTenDigitText(std::bit_cast<float>(bits), buffer);
        const std::string got(buffer, length);
        const std::string expected = test::referenceTenDigitText(bits);
        const bool bufferOk = length <= kTenDigitTextMaxLength && buffer[length] == '\0' &&
                              std::strlen(buffer) == length &&
                              std::memcmp(buffer + kTenDigitTextCapacity, "########", 8) == 0;
        if ((got != expected || !bufferOk) && ++mismatches <= 20)
            ADD_FAILURE() << hexBits(bits) << ": got \"" << got << "\", expected \"" << expected << "\"";
    }
    EXPECT_EQ(mismatches, 0) << "of " << patterns.size() << " floats";
    EXPECT_GE(patterns.size(), 1000000u);
}

TEST(TenDigitTextTest, IndependentOfTheFloatingPointEnvironment) {
    std::vector<std::uint32_t> patterns;
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) patterns.push_back(static_cast<std::uint32_t>(rng()));
    for (std::uint32_t b = 1; b < 200; ++b) patterns.push_back(b);  // denormals
    std::vector<std::string> expected;
    for (std::uint32_t b : patterns) expected.push_back(test::referenceTenDigitText(b));
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        std::vector<std::string> got;
        for (std::uint32_t b : patterns) got.push_back(textOfBits(b));
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(got, expected) << "rounding mode " << mode;
    }
}

}  // namespace
}  // namespace dsp2gui
