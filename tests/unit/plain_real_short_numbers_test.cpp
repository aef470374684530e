// parsePlainReal on short numbers (at most 19 digits, at most 13 decimals,
// exponents up to 27), which it reads with 64-bit arithmetic instead of big
// integers: bit for bit the same as the C library's correctly rounded strtod,
// right at the edges of that way (19 and 20 digits, 13 and 14 decimals, a
// product just inside and just past 64 bits) and on exact halfway points.
#include "convert/text_rules.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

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
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitsOf(parsePlainReal(c.text)), bitsOf(c.value)) << c.text;
}

// Every combination of digit count, decimals and exponent around the bounds,
// with random digits, against strtod.
TEST(PlainRealShortNumbers, AgainstStrtodAroundTheBounds) {
    std::mt19937_64 random(0x5eed'5407'0001);
    long mismatches = 0, checked = 0;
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
                    ++checked;
                    const double want = std::strtod(text.c_str(), nullptr);
                    if (bitsOf(parsePlainReal(text)) != bitsOf(want) && ++mismatches <= 10)
                        ADD_FAILURE() << text << ": got " << std::hexfloat << parsePlainReal(text) << ", strtod " << want;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << checked;
}

// Halfway points between neighbouring doubles that short texts can write:
// m * 2^j with m odd and of 54 bits lies exactly halfway; for j from -4 to 9
// its exact decimal text has at most 19 digits.
TEST(PlainRealShortNumbers, HalfwayPointsAgainstStrtod) {
    std::mt19937_64 random(0x5eed'5407'0002);
    long mismatches = 0;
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
        const double want = std::strtod(text.c_str(), nullptr);
        if (bitsOf(parsePlainReal(text)) != bitsOf(want) && ++mismatches <= 10)
            ADD_FAILURE() << text << ": got " << std::hexfloat << parsePlainReal(text) << ", strtod " << want;
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace dsp2gui
