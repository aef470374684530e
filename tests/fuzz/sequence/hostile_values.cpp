/*
 * Turns the fuzzer's byte stream into single arguments: floats, 32-bit integers, narrow texts and
 * UTF-16 list texts. Each picker first draws a small number that selects a strategy, then draws
 * what that strategy needs, so the same bytes and the same order of calls give the same values.
 * The provider is the only state that moves between calls. Once it has run dry, a range draw
 * answers its lower bound, which leads to the first strategy and the first table entry.
 */
#include "tests/fuzz/sequence/hostile_values.h"

#include <cstring>
#include <limits>

namespace sequence {

namespace {

// Copies the bit pattern, because a NaN with a chosen payload such as 0x7FC00001 has no decimal
// literal and a numeric cast would convert the value.
float fromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Texts that mean something to one rule or another: numbers at and past
// every limit, words, lists, and the spellings other readers accept.
const char* const kMeaningfulTexts[] = {
    "", "0", "-0", "1", "-1", "12 apples", "  -7 apples", "0x1F", "0X7fffffff", "-0x80000000", "017", "09",
    "2147483647", "2147483648", "-2147483649", "99999999999", "1e308", "1e309", "-1e309", "1e-400", "4.9e-324",
    "2.4703282292062327e-324", "3.4028235e38", "3.4028236e38", "1.17549435e-38", "1.4e-45", "0.5", "2.5", "-2.5",
    ".5", "5.", ".", "-", "+", "e5", "1e", "1e+", "1d3", "1D-3", "nan", "NaN", "inf", "-inf", "infinity", "0x1p3",
    "one", "TWENTY", "twenty one", "first", "twentieth", "true", "yes", "On", "false", "no", "off",
    "a=1,b,c", ",,a=3,,b", "x=1,x=2", "a=0x10,b", "a=010,b", "=5,b", "a=b=c", "  One = 1 , two=2 ",
    "Truncate=0,Round Off,Round Up", "None=0,Timing,System", "A=32767,B,C", "A=-32768,B", "A=70000,B",
    "A=2147483647,B,C", " \t Two \r\n", "\x07\x08\x09\x0a\x0b\x0c\x0d", "\xa0x\xa0", "\xff\xfe\x80\x81",
    "\xc3\xa4\xc3\xb6\xc3\xbc", "\xe2\x82\xac 100", "Ch:1|St:NoteOn", "%s%n%x", "\\\"'`",
};

}  // namespace

float pickFloat(FuzzedDataProvider& input) {
    // 2147483520 is the largest float below 2^31, so it still fits an int32_t while its neighbour
    // 2147483648 does not. 2^24 + 1 has no float of its own, so that literal lands on a neighbour.
    static const float kEdges[] = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.5f, -2.5f, 0.99999994f, 0.49999994f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::signaling_NaN(), fromBits(0xFFC00000u), fromBits(0x7FC00001u),
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
        2147483648.0f, -2147483648.0f, 2147483520.0f, 3.0e9f, -3.0e9f, 16777216.0f, 16777217.0f, 1.0e10f,
        0.1f, 1.0e-10f, 1.0e38f,
    };
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            return kEdges[input.ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)];
        case 1:
            return fromBits(input.ConsumeIntegral<uint32_t>());
        default:
            // Eighths are exact in binary: a draw of 20 gives 2.5, and the whole range is -25 to
            // 25, with many exact halves to exercise rounding.
            return static_cast<float>(input.ConsumeIntegralInRange<int32_t>(-200, 200)) / 8.0f;
    }
}

int32_t pickInt(FuzzedDataProvider& input) {
    static const int32_t kEdges[] = {0, 1, -1, 2, 3, 127, 128, 255, 256, 32767, 32768, -32768, -32769, 65535,
                                     65536, 70000, 16777216, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            return kEdges[input.ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)];
        case 1:
            return input.ConsumeIntegral<int32_t>();
        default:
            // Small values get a strategy of their own, since a full 32-bit draw would almost
            // never land near zero.
            return input.ConsumeIntegralInRange<int32_t>(-20, 20);
    }
}

std::string pickText(FuzzedDataProvider& input) {
    std::string text;
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            text = kMeaningfulTexts[input.ConsumeIntegralInRange<size_t>(0, std::size(kMeaningfulTexts) - 1)];
            break;
        case 1:
        case 2:
            text = input.ConsumeRandomLengthString(200);
            break;
        case 3: {
            // A long text: a piece repeated up to 100 000 bytes.
            std::string piece = input.ConsumeRandomLengthString(16);
            // An empty piece would keep the loop below from ever reaching its length.
            if (piece.empty()) piece = input.ConsumeBool() ? "9" : "a,";
            const size_t length = input.ConsumeIntegralInRange<size_t>(1000, 100000);
            while (text.size() < length) text += piece;
            // Cuts the overshoot of the last piece: 16 bytes repeated towards 1000 stop at 1008.
            text.resize(length);
            break;
        }
        case 4: {
            // A list of many words, with and without values.
            const size_t count = input.ConsumeIntegralInRange<size_t>(1, 3000);
            for (size_t i = 0; i < count; ++i) {
                if (i) text += ',';
                text += "w" + std::to_string(i);
                // The product is cut to its low 32 bits, which spreads the values over both signs:
                // entry 3 reads w3=-626627309 and entry 10 reads w10=774553834.
                if (i % 7 == 3) text += "=" + std::to_string(static_cast<int32_t>(i * 2654435761u));
            }
            break;
        }
        default: {
            // A meaningful text with control bytes, blanks or high bytes around and inside it.
            text = kMeaningfulTexts[input.ConsumeIntegralInRange<size_t>(0, std::size(kMeaningfulTexts) - 1)];
            const char junk[] = {' ', '\t', '\r', '\n', '\x07', '\x0d', '\x7f', '\xa0', '\xff', ',', '='};
            const size_t inserts = input.ConsumeIntegralInRange<size_t>(1, 8);
            for (size_t i = 0; i < inserts; ++i) {
                // The upper bound is the current size, so a byte may also go at the end, and an
                // empty text works too.
                const size_t at = input.ConsumeIntegralInRange<size_t>(0, text.size());
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at),
                            junk[input.ConsumeIntegralInRange<size_t>(0, std::size(junk) - 1)]);
            }
            break;
        }
    }
    // The host's texts end at their first NUL.
    const size_t nul = text.find('\0');
    // The cut applies to every strategy, so a repeated piece that holds a NUL ends up far shorter
    // than the length drawn for it.
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

std::u16string pickListText(FuzzedDataProvider& input) {
    std::u16string text;
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            const std::string narrow = pickText(input);
            // Going through unsigned char keeps byte 0xE4 at U+00E4; a signed char would be
            // extended to 0xFFE4. Bytes are widened one by one, not decoded as UTF-8.
            for (unsigned char c : narrow) text.push_back(c);
            break;
        }
        case 1: {
            // Random units: surrogates (paired or not), characters outside the code page.
            const size_t count = input.ConsumeIntegralInRange<size_t>(0, 300);
            // Stops once the input is used up, as further draws would only give zeros, which are
            // skipped below.
            for (size_t i = 0; i < count && input.remaining_bytes(); ++i) {
                const auto unit = input.ConsumeIntegral<uint16_t>();
                if (unit) text.push_back(static_cast<char16_t>(unit));
            }
            break;
        }
        default: {
            // An enumeration list over 1000 units, entries of characters outside the code page.
            const size_t count = input.ConsumeIntegralInRange<size_t>(1, 800);
            // The two surrogate halves are separate elements, so each lands in an entry of its own
            // and stays unpaired.
            const char16_t wide[] = {u'\u4e2d', u'\u00e4', u'\u20ac', u'\u0416', 0xD83D, 0xDE00, u'a', u'Z', u' '};
            for (size_t i = 0; i < count; ++i) {
                if (i) text.push_back(u',');
                text.push_back(wide[i % std::size(wide)]);
                text.push_back(static_cast<char16_t>(u'0' + i % 10));
                // Every fifth entry gets a value, which is therefore 0 or 5. With it, 295 entries
                // make 1002 units, the first count to pass 1000.
                if (i % 5 == 0) text += u"=" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
            }
            break;
        }
    }
    return text;
}

}  // namespace sequence
