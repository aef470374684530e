// Compares parsePlainReal bit for bit with the C library's strtod (glibc's is
// correctly rounded) on generated decimal texts. strtod does not know 'd'
// exponents, so the reference reads a copy with d/D turned into e/E; the
// generator never writes the hexadecimal, infinity or NaN forms that only
// strtod would accept, so both stop at the same byte.
#include "convert/text_rules.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "tests/unit/plain_real_reference.h"

namespace dsp2gui {
namespace {

class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    std::uint64_t below(std::uint64_t n) { return rng_() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }

    std::string digits(std::size_t count, bool leadingZeros) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i) {
            s += static_cast<char>('0' + ((leadingZeros && chance(30)) ? 0 : below(10)));
        }
        return s;
    }

    // One text in the number grammar, with decorations around it.
    std::string text() {
        static constexpr const char* kJunk[] = {"", "", "", "z", "#", ",5", " 7", "..", ".5", "e", "E+", "d-",
                                                "-", "+1", "q1", "e-", "D"};
        static constexpr char kSpace[] = {' ', '\t', '\n', '\v', '\f', '\r'};
        std::string s;
        if (chance(10)) {
            for (std::uint64_t n = 1 + below(3); n > 0; --n) s += kSpace[below(sizeof kSpace)];
        }
        if (chance(30)) s += chance(50) ? '-' : '+';
        // Mostly short mantissas; sometimes around 17-20 digits where the
        // rounding gets close, sometimes long ones.
        const std::uint64_t kind = below(100);
        const std::size_t intDigits = kind < 70 ? below(8) : kind < 95 ? below(25) : below(60);
        const std::size_t fracDigits = kind < 70 ? below(8) : kind < 95 ? below(25) : below(60);
        s += digits(intDigits, true);
        if (chance(60)) s += '.';
        s += digits(fracDigits, true);
        if (chance(60)) {
            static constexpr char kLetters[] = {'e', 'E', 'd', 'D'};
            s += kLetters[below(4)];
            if (chance(60)) s += chance(50) ? '-' : '+';
            const std::uint64_t range = below(100);
            // Exponents near the ends of the double range most of the time.
            const std::uint64_t exponent = range < 40   ? below(30)
                                           : range < 90 ? 280 + below(60)
                                           : range < 97 ? below(400)
                                                        : below(100000);
            if (!chance(5)) s += std::to_string(exponent);  // sometimes the letter alone
        }
        s += kJunk[below(sizeof kJunk / sizeof kJunk[0])];
        return s;
    }

private:
    std::mt19937_64 rng_;
};

TEST(ParsePlainRealAgainstStrtod, GeneratedDecimalTexts) {
    Generator gen(0x5eed'd0c5'2024'0001);
    Comparer comparer;
    for (int i = 0; i < 300000; ++i) comparer.check(gen.text());
    EXPECT_EQ(comparer.mismatches(), 0) << "of " << comparer.checked();
}

// Points exactly halfway between neighbouring doubles, and just above and
// below them, are where a conversion that is not exact goes wrong. A 64-bit
// long double holds such a point exactly, and glibc prints it exactly.
TEST(ParsePlainRealAgainstStrtod, HalfwayPointsAndTheirNeighbours) {
    static_assert(std::numeric_limits<long double>::digits >= 64, "needs an 80-bit long double to hold halfway points");
    Generator gen(0x5eed'd0c5'2024'0002);
    Comparer comparer;
    const std::string longZeros(2000, '0');
    auto checkAround = [&](double low, double high) {
        const long double half = static_cast<long double>(low) + (static_cast<long double>(high) - low) / 2;
        char buffer[1200];
        std::snprintf(buffer, sizeof buffer, "%.780Le", half);
        std::string exact = buffer;
        const std::size_t e = exact.find('e');
        std::string mantissa = exact.substr(0, e);
        const std::string exponent = exact.substr(e);
        while (mantissa.back() == '0') mantissa.pop_back();
        comparer.check(mantissa + exponent);
        comparer.check(mantissa + "000001" + exponent);
        // Digits far past those that are kept one by one must still count,
        // and zeros there must not.
        comparer.check(mantissa + longZeros + exponent);
        comparer.check(mantissa + longZeros + "1" + exponent);
        // One unit less in the last digit (never 0 after the zeros are gone).
        std::string below = mantissa;
        if (below.back() != '.') {
            below.back() = static_cast<char>(below.back() - 1);
            comparer.check(below + "99999" + exponent);
        }
    };
    for (int i = 0; i < 6000; ++i) {
        // Random bit patterns of positive finite doubles: all binades alike,
        // subnormals included.
        const std::uint64_t bits = gen.below(0x7FF0'0000'0000'0000);
        const double low = std::bit_cast<double>(bits);
        const double high = std::nextafter(low, std::numeric_limits<double>::infinity());
        if (std::isfinite(high)) checkAround(low, high);
    }
    // The ends of the range: zero and the smallest subnormal, the largest
    // subnormal and the smallest normal, the largest double and 2^1024.
    checkAround(0.0, std::numeric_limits<double>::denorm_min());
    checkAround(std::nextafter(DBL_MIN, 0.0), DBL_MIN);
    {
        const long double top = static_cast<long double>(DBL_MAX) + 0x1p970L;
        char buffer[500];
        std::snprintf(buffer, sizeof buffer, "%.330Le", top);
        comparer.check(buffer);
        std::snprintf(buffer, sizeof buffer, "%.330Le", std::nextafter(top, 0.0L));
        comparer.check(buffer);
    }
    EXPECT_EQ(comparer.mismatches(), 0) << "of " << comparer.checked();
}

TEST(ParsePlainRealAgainstStrtod, VeryLongDigitStrings) {
#ifndef __GLIBC__
    // The Windows C library's strtod goes wrong on texts this long (it gives
    // infinity for 10^-300 written with 100000 digits), so it cannot serve as
    // the reference; the hand-checked long texts of the other test still run.
    GTEST_SKIP() << "needs glibc's strtod as the reference";
#endif
    Generator gen(0x5eed'd0c5'2024'0003);
    Comparer comparer;
    const std::string zeros(100000, '0');
    for (int i = 0; i < 12; ++i) {
        const std::string random = gen.digits(100000, false);
        comparer.check(random);
        comparer.check("0." + random);
        comparer.check(random + "e-100300");
        comparer.check("0." + zeros + random.substr(0, 1000) + "e100200");
        comparer.check("1." + zeros + gen.digits(3, false));
    }
    EXPECT_EQ(comparer.mismatches(), 0) << "of " << comparer.checked();
}

}  // namespace
}  // namespace dsp2gui
