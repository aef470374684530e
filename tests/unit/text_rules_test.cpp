/*
 * Pins down the rules for cleaning and folding text and for reading integers, reals and number
 * words from it, mostly as tables of inputs and exact answers. Word matching expects text that was
 * first cleaned and then folded, and the last test runs that whole chain. The number readers take
 * the longest leading number, ignore what follows and answer zero when there is none. Other cases
 * cover output written over its own input, views that end inside a longer text, and values at or
 * beyond the limits of the result type.
 */
#include "convert/text_rules.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace dsp2gui {
namespace {

using namespace std::string_view_literals;

// Views carry their own length, so a case written with the sv suffix can hold NUL bytes; a plain
// literal would end at the first one.
struct TextCase {
    std::string_view input;
    std::string_view expected;
};

// ---------------------------------------------------------------------------
// cleanText

TEST(CleanText, RemovesControlBytesAnywhereThenOuterSpaces) {
    // Trace of "\t a \t": dropping the tabs leaves " a ", and trimming then gives "a". Trimming
    // first would stop at the tabs and leave the spaces behind. The literal "\x1f" "a\x7f" is
    // split because a hex escape takes every hex digit after it, so an unsplit \x1fa would swallow
    // the letter.
    const TextCase cases[] = {
        {" \t Two \r\n", "Two"},
        {"a\tb", "ab"},
        {"a  b", "a  b"},                    // inner spaces stay
        {"   ", ""},
        {"", ""},
        {"\t a \t", "a"},                    // controls go first, then the spaces they uncovered
        {"a \t b", "a  b"},
        {"\x07x\x0d", "x"},                  // 7 and 13 are the ends of the removed range
        {"\x06x\x0e", "\x06x\x0e"},          // 6 and 14 stay
        {"\x1f" "a\x7f", "\x1f" "a\x7f"},
        {"\xa0x\xa0", "\xa0x\xa0"},          // no-break space is not a space here
        {"\x87\x8d", "\x87\x8d"},            // high bytes are never control bytes
        {"\0a\0"sv, "\0a\0"sv},              // NUL is an ordinary byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanText(c.input).view(), c.expected) << '"' << c.input << '"';
    }
}

TEST(CleanText, WritesIntoCallersBufferAlsoFromItself) {
    TextBuffer buffer(" \t Mixed Case \n ");
    // Input and output are the same storage here, so the function must not overwrite or release
    // bytes it has yet to read. The next call to lowerAscii relies on the same rule.
    ASSERT_TRUE(cleanText(buffer.view(), buffer));
    EXPECT_EQ(buffer.view(), "Mixed Case");
    ASSERT_TRUE(lowerAscii(buffer.view(), buffer));
    EXPECT_EQ(buffer.view(), "mixed case");

    TextBuffer other("old content");
    // The result replaces the old content; it is not appended to it.
    ASSERT_TRUE(cleanText("  new  ", other));
    EXPECT_EQ(other.view(), "new");
}

TEST(CleanText, InPlaceAnswersRangeInsideTheBytes) {
    char bytes[] = "  a\tb  ";
    // The size leaves out the literal's terminating NUL, which would otherwise count as an
    // ordinary last byte and shield the trailing spaces from trimming.
    const std::string_view cleaned = cleanTextInPlace(bytes, sizeof bytes - 1);
    EXPECT_EQ(cleaned, "ab");
    // The answer must be a part of the caller's array, not a view of some other storage; it may
    // start later than the array does.
    EXPECT_GE(cleaned.data(), bytes);
    EXPECT_LE(cleaned.data() + cleaned.size(), bytes + sizeof bytes - 1);
}

// ---------------------------------------------------------------------------
// lowerAscii

TEST(LowerAscii, FoldsOnlyTheTwentySixCapitals) {
    // '@' and '[' sit directly around A to Z, '`' and '{' directly around a to z, so a range check
    // that is off by one changes one of them.
    const TextCase cases[] = {
        {"TwEnTy", "twenty"},
        {"AZ", "az"},
        {"@[`{", "@[`{"},                    // neighbours of the capital range
        {"\xc4\xd6\xdc", "\xc4\xd6\xdc"},    // code-page capitals stay
        {"", ""},
        {" A1-B ", " a1-b "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lowerAscii(c.input).view(), c.expected) << '"' << c.input << '"';
    }
}

// Cleaning comes first, so spaces uncovered by dropped control bytes go too;
// both forms give the same text.
TEST(CleanFolded, CleansThenFolds) {
    // Trace of "\x07 TWO ": the control byte goes, the spaces it shielded are trimmed, and "TWO"
    // folds to "two".
    const TextCase cases[] = {
        {" \tHeLLo World\r\n ", "hello world"},
        {"\x07 TWO ", "two"},
        {"\xc4 X", "\xc4 x"},
        {"\n\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanFolded(c.input).view(), c.expected) << '"' << c.input << '"';
        // The in-place form writes to its bytes, so it gets a copy; c.input refers to a read-only
        // literal.
        std::string bytes(c.input);
        EXPECT_EQ(cleanFoldedInPlace(bytes.data(), bytes.size()), c.expected) << '"' << c.input << '"';
    }
}

// ---------------------------------------------------------------------------
// parsePlainInteger

struct IntegerCase {
    std::string_view input;
    std::int32_t expected;
};

TEST(ParsePlainInteger, ReadsLeadingNumberWithAutomaticBase) {
    // The sign is read first, then the prefix picks the base: 0x means 16, another leading 0 means
    // 8, anything else 10. So "-0x10" is -16, "017" is 1 * 8 + 7 = 15, and "0000000012" is 8 + 2 =
    // 10. "0x" without a hex digit still yields its zero. An expected 0 can therefore mean either
    // a zero that was read or no number at all.
    const IntegerCase cases[] = {
        {"12", 12},
        {"  -7 apples", -7},
        {"+5", 5},
        {"\t\n\v\f\r 42", 42},
        {"21st", 21},
        {"12.9", 12},
        {"1e5", 1},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", -16},
        {" 0x10", 16},
        {"017", 15},
        {"09", 0},                           // octal stops at the 9
        {"0", 0},
        {"0000000012", 10},
        {"0x", 0},
        {"0xg", 0},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},                          // no space between sign and digits
        {"+-3", 0},
        {"\xa0" "5", 0},                     // 0xA0 is no white space
        {"\x85" "5", 0},
        {"seven", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsePlainInteger(c.input), c.expected) << '"' << c.input << '"';
    }
}

TEST(ParsePlainInteger, SaturatesAtThe32BitLimits) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Hex and octal digits are magnitudes, not bit patterns: "0x80000000" is 2147483648, one above
    // the maximum, and gives kMax rather than kMin. With a minus sign the same magnitude is
    // exactly kMin. "18446744073709551617" is 2^64 + 1, which would wrap to 1 in a 64-bit
    // accumulator.
    const IntegerCase cases[] = {
        {"99999999999", kMax},
        {"-99999999999", kMin},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"-2147483647", -2147483647},
        {"-2147483648", kMin},
        {"-2147483649", kMin},
        {"4294967297", kMax},                // would wrap to 1 in 32 bits
        {"0x7FFFFFFF", kMax},
        {"0x80000000", kMax},
        {"0xFFFFFFFF", kMax},
        {"-0x80000000", kMin},
        {"0x100000000", kMax},
        {"017777777777", kMax},
        {"037777777777", kMax},
        {"-020000000000", kMin},
        {"18446744073709551617", kMax},      // beyond 64 bits as well
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsePlainInteger(c.input), c.expected) << '"' << c.input << '"';
    }
    // Once the limit is passed, the remaining digits must not bring the value back into range,
    // however many follow.
    const std::string huge(100000, '9');
    EXPECT_EQ(parsePlainInteger(huge), kMax);
    EXPECT_EQ(parsePlainInteger("-" + huge), kMin);
}

TEST(ParsePlainInteger, StopsAtTheEndOfTheView) {
    const std::string_view text = "123456";
    // The digits 456 directly follow the view in memory, so reading past its end would give
    // 123456.
    EXPECT_EQ(parsePlainInteger(text.substr(0, 3)), 123);
}

// ---------------------------------------------------------------------------
// parsePlainReal (the bulk comparison with the C library is in its own test)

struct RealCase {
    std::string_view input;
    double expected;
};

// Comparing bits tells -0.0 from 0.0, which == treats as equal, and allows no rounding error in
// the last place.
std::uint64_t bitsOf(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(ParsePlainReal, AcceptsOnlyDecimalNotation) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // An exponent counts only if it has a digit, so "1e+" is 1, and d works like e. The two
    // halfway cases are 2^53 + 1 and 2^53 + 3. Doubles there are 2 apart, so the first goes down
    // to 2^53 and the second up to 2^53 + 4, the neighbours with even mantissas.
    const RealCase cases[] = {
        {"  12.5abc", 12.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1E-x", 1.0},
        {"1d3", 1000.0},
        {"1D-2", 0.01},
        {"1e-3", 0.001},
        {"-2", -2.0},
        {"+.25", 0.25},
        {"1.2.3", 1.2},
        {"\t\n\v\f\r 7", 7.0},
        {"0.0", 0.0},
        {"false", 0.0},
        {"0x1A", 0.0},                       // ends at the x
        {"0x1p3", 0.0},
        {"inf", 0.0},
        {"-infinity", 0.0},
        {"nan", 0.0},
        {"NAN(1)", 0.0},
        {"abc", 0.0},
        {"", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"+.e1", 0.0},
        {"e5", 0.0},
        {"\xa0" "1", 0.0},
        {"1,5", 1.0},                        // the comma is never a separator
        {"1e39", 1e39},                      // finite as a double
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e99999999999999999999999999", kInf},
        {"1e-50", 1e-50},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", kInf},    // past the halfway point to 2^1024
        {"4.9406564584124654e-324", 0x1p-1074},
        {"2.4703282292062328e-324", 0x1p-1074},
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        {"2.2250738585072014e-308", 0x1p-1022},
        {"4092567e22", 0x1.0879d77071469p+95},  // rounds twice with x87 arithmetic
        {"7895892202709e18", 0x1.8ea403cba9b0dp+102},
        {"9007199254740993", 9007199254740992.0},  // halfway, ties to even
        {"9007199254740995", 9007199254740996.0},
        {"0.1", 0.1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitsOf(parsePlainReal(c.input)), bitsOf(c.expected)) << '"' << c.input << '"';
    }
}

TEST(ParsePlainReal, UnderflowGivesZeroOfTheNumbersSign) {
    // The first 17 digits decide at the bottom of the range: ...327e-324 lies below half of
    // 2^-1074 and becomes zero, while ...328e-324 in the table above rounds up to 2^-1074.
    const RealCase cases[] = {
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"2.4703282292062327e-324", 0.0},    // just below half the smallest subnormal
        {"-2.4703282292062327e-324", -0.0},
        {"1e-99999999999999999999999999", 0.0},
        {"-0", -0.0},
        {"-0.000e5", -0.0},
        {"0e999999999999", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitsOf(parsePlainReal(c.input)), bitsOf(c.expected)) << '"' << c.input << '"';
    }
}

TEST(ParsePlainReal, LongDigitStringsStayExact) {
    const std::string zeros(100000, '0');
    // 100000 zeros after the point, then 1, brought back by the exponent.
    EXPECT_EQ(parsePlainReal("0." + zeros + "1e100001"), 1.0);
    // The digits alone stand for 10^100000, far beyond a double. Overflow may be decided only
    // after the exponent has been applied, or this would give infinity instead of 1.
    EXPECT_EQ(parsePlainReal("1" + zeros + "e-100000"), 1.0);
    EXPECT_EQ(parsePlainReal("1" + zeros), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parsePlainReal("0." + zeros + "1"), 0.0);
    // Exactly halfway between 1 and the next double: ties to even gives 1;
    // any non-zero digit far behind decides for the upper neighbour.
    const std::string half = "1.00000000000000011102230246251565404236316680908203125";
    // The value is 1 + 2^-53, and doubles just above 1 are 2^-52 apart.
    EXPECT_EQ(parsePlainReal(half), 1.0);
    EXPECT_EQ(parsePlainReal(half + zeros), 1.0);
    // The deciding 1 comes after 100000 zeros, so a reader that drops late digits must still
    // remember that one of them was not zero.
    EXPECT_EQ(parsePlainReal(half + zeros + "1"), 0x1.0000000000001p0);
    EXPECT_EQ(parsePlainReal(half + zeros + "1e0"), 0x1.0000000000001p0);
    // The same past the point where digits are no longer kept one by one.
    const std::string nines(100000, '9');
    // The value is 1 - 10^-100000, much closer to 1 than to the next double below it.
    EXPECT_EQ(parsePlainReal("0." + nines), 1.0);
}

TEST(ParsePlainReal, StopsAtTheEndOfTheView) {
    const std::string_view text = "1.5e3";
    // Reading past the view would find e3 and give 1500. The four-character view ends right after
    // the e, so that exponent has no digits and is dropped.
    EXPECT_EQ(parsePlainReal(text.substr(0, 3)), 1.5);
    EXPECT_EQ(parsePlainReal(text.substr(0, 4)), 1.5);
}

// ---------------------------------------------------------------------------
// Number and ordinal words

TEST(WordTables, CountOneToTwentyInOrder) {
    // One index reads both tables, so OrdinalWords needs at least as many entries as NumberWords.
    for (std::size_t i = 0; i < NumberWords.size(); ++i) {
        EXPECT_EQ(NumberWords[i].value, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(OrdinalWords[i].value, static_cast<std::int32_t>(i + 1));
    }
}

TEST(WordTables, MatchOnlyExactCleanedFoldedWords) {
    // 0 can stand for no match because the words start at one. Matching does no cleaning or
    // folding of its own, so "One" and " one" fail, and a prefix such as "on" is not enough.
    const IntegerCase numberCases[] = {
        {"one", 1}, {"seven", 7}, {"twelve", 12}, {"nineteen", 19}, {"twenty", 20},
        {"twenty one", 0}, {"twenty-one", 0}, {"One", 0}, {" one", 0}, {"one ", 0}, {"on", 0},
        {"zero", 0}, {"first", 0}, {"", 0},
    };
    for (const auto& c : numberCases) {
        EXPECT_EQ(matchNumberWord(c.input), c.expected) << '"' << c.input << '"';
    }
    const IntegerCase ordinalCases[] = {
        {"first", 1}, {"second", 2}, {"third", 3}, {"eighth", 8}, {"ninth", 9}, {"twelfth", 12},
        {"twentieth", 20}, {"one", 0}, {"1st", 0}, {"Second", 0}, {"twenty-first", 0}, {"", 0},
    };
    for (const auto& c : ordinalCases) {
        EXPECT_EQ(matchOrdinalWord(c.input), c.expected) << '"' << c.input << '"';
    }
}

TEST(WordTables, CleanedAndFoldedInputMatches) {
    const TextBuffer prepared = lowerAscii(cleanText("  TWENTY \r\n").view());
    EXPECT_EQ(matchNumberWord(prepared.view()), 20);
    // The views point into temporary buffers, which live until the end of the full expression;
    // keeping such a view in a variable would leave it dangling.
    EXPECT_EQ(matchOrdinalWord(lowerAscii(cleanText("\tThird ").view()).view()), 3);
}

}  // namespace
}  // namespace dsp2gui
