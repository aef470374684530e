// parsePlainReal on numbers of at most 19 digits, which it reads without big
// integers: with 64-bit arithmetic when the power of ten is small (at most 13
// decimals, exponents up to 27), otherwise with a 128-bit power of five that
// settles all but a few values next to an exact double or an exact halfway
// point. Bit for bit the same as the C library's correctly rounded strtod,
// right at the edges of those ways, on exact halfway points and on exact
// values the 128-bit way must leave to the big integers.
#include "convert/text_rules.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/unit/plain_real_reference.h"

namespace dsp2gui {
namespace {

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(PlainRealShortNumbers, KnownValues) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"12.5", 12.5},
        {"-0.001", -0.001},
        {"440", 440.0},
        {"0.1", 0.1},
        {"1.234560013", 1.234560013},
        {"0.0000000000001", 1e-13},                          // 13 decimals
        {"0.00000000000001", 1e-14},                         // 14: the general way
        {"9007199254740993", 9007199254740992.0},            // 2^53 + 1: halfway, to even (down)
        {"9007199254740995", 9007199254740996.0},            // halfway, to even (up)
        {"9007199254740993.0000000000001", 9007199254740994.0},  // just above halfway (20+ digits)
        {"9999999999999999999", 1e19},                       // 19 digits
        {"18446744073709551615", 18446744073709551616.0},    // 20 digits
        {"3689348814741910323e1", 36893488147419103230.0},   // the product still fits in 64 bits
        {"3689348814741910324e1", 36893488147419103240.0},   // it does not
        {"1e27", 1e27},
        {"1e28", 1e28},
        {"4.5e-13", 4.5e-13},
        {"0.5", 0.5},
        {"5e-1", 0.5},
        // Exact powers of two past 13 decimals: the 128-bit power of five
        // lies just below, so only the big integers can say they are exact.
        {"6103515625e-14", 0x1p-14},
        {"7450580596923828125e-27", 0x1p-27},
        {"1e22", 1e22},
        {"1e23", 1e23},
        {"17976931348623157e292", 1.7976931348623157e308},  // the largest double
        {"4.9406564584124654e-324", 0x1p-1074},             // the smallest subnormal
        {"2.4703282292062328e-324", 0x1p-1074},             // just above half of it
        {"2.4703282292062327e-324", 0.0},                   // just below
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitsOf(parsePlainReal(c.text)), bitsOf(c.value)) << c.text;
}

// Every combination of digit count, decimals and exponent around the bounds,
// with random digits, against strtod.
TEST(PlainRealShortNumbers, AgainstStrtodAroundTheBounds) {
    std::mt19937_64 random(0x5eed'5407'0001);
    Comparer comparer;
    for (int digits = 1; digits <= 21; ++digits) {
        for (int decimals = 0; decimals <= 16 && decimals <= digits; ++decimals) {
            for (int exponent = -4; exponent <= 30; exponent += 2) {
                for (int n = 0; n < 12; ++n) {
                    std::string text;
                    for (int i = 0; i < digits; ++i) {
                        if (i == digits - decimals && decimals > 0) text += '.';
                        text += static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10));
                    }
                    if (exponent != 0) {
                        text += 'e';
                        text += std::to_string(exponent);
                    }
                    comparer.check(text);
                }
            }
        }
    }
    EXPECT_EQ(comparer.mismatches(), 0) << "of " << comparer.checked();
}

// Halfway points between neighbouring doubles that short texts can write:
// m * 2^j with m odd and of 54 bits lies exactly halfway; for j from -4 to 9
// its exact decimal text has at most 19 digits.
TEST(PlainRealShortNumbers, HalfwayPointsAgainstStrtod) {
    std::mt19937_64 random(0x5eed'5407'0002);
    Comparer comparer;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t m = (std::uint64_t{1} << 53) | (random() & ((std::uint64_t{1} << 53) - 1)) | 1;
        const int j = static_cast<int>(random() % 14) - 4;
        std::string text;
        if (j >= 0) {
            text = std::to_string(m << j);
        } else {
            // The fraction bits over 2^-j, written with -j decimals.
            std::uint64_t scaled = m & ((std::uint64_t{1} << -j) - 1);
            for (int k = 0; k < -j; ++k) scaled *= 5;
            std::string decimals = std::to_string(scaled);
            decimals.insert(0, static_cast<std::size_t>(-j) - decimals.size(), '0');
            text = std::to_string(m >> -j) + "." + decimals;
        }
        comparer.check(text);
    }
    EXPECT_EQ(comparer.mismatches(), 0);
}

// Halfway points c * 5^E * 2^a (c odd, c * 5^E of 54 bits) written as
// "d" "e" "E" with d = c * 2^a: once D * 5^E no longer fits in 64 bits the
// 128-bit way finds them exact and must leave the tie to the big integers.
TEST(PlainRealShortNumbers, HalfwayPointsPastSixtyFourBitsAgainstStrtod) {
    Comparer comparer;
    for (int e = 1; e <= 23; ++e) {
        std::uint64_t power = 1;
        for (int i = 0; i < e; ++i) power *= 5;
        for (std::uint64_t c = 1; c < 40 && power * c < (std::uint64_t{1} << 54); c += 2) {
            if (power * c < (std::uint64_t{1} << 53)) continue;
            for (std::uint64_t d = c; d <= 9'999'999'999'999'999'999u / 2; d *= 2) {
                if (d <= UINT64_MAX / power) continue;  // the 64-bit way takes it
                for (std::uint64_t text : {d - 1, d, d + 1}) {
                    comparer.check(std::to_string(text) + "e" + std::to_string(e));
                }
            }
        }
    }
    EXPECT_GT(comparer.checked(), 100);
    EXPECT_EQ(comparer.mismatches(), 0) << "of " << comparer.checked();
}

// Doubles of every binade written with 16 to 19 significant digits, those
// with the last digit one up and one down, and random 19-digit numbers times
// any power of ten that can give a finite non-zero double.
TEST(PlainRealShortNumbers, UpToNineteenDigitsOverTheWholeRange) {
    std::mt19937_64 random(0x5eed'5407'0003);
    Comparer comparer;
    auto check = [&](const std::string& text) { comparer.check(text); };
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random() % 0x7FF0'0000'0000'0000;
        for (int decimals = 15; decimals <= 18; ++decimals) {
            std::snprintf(buffer, sizeof buffer, "%.*e", decimals, std::bit_cast<double>(bits));
            std::string text = buffer;
            check(text);
            const std::size_t last = text.find('e') - 1;
            if (text[last] < '9') check(text.substr(0, last) + static_cast<char>(text[last] + 1) + text.substr(last + 1));
            if (text[last] > '0') check(text.substr(0, last) + static_cast<char>(text[last] - 1) + text.substr(last + 1));
        }
        const std::uint64_t digits = 1'000'000'000'000'000'000 + random() % 9'000'000'000'000'000'000;
        check(std::to_string(digits) + "e" + std::to_string(static_cast<int>(random() % 670) - 360));
    }
    EXPECT_EQ(comparer.mismatches(), 0) << "of " << comparer.checked();
}

}  // namespace
}  // namespace dsp2gui
