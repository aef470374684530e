// Fuzz target: the text rules every text module reads its input with.
//
// Each rule is checked against a plain model written here from the rule
// itself (the number readers against the C library's strtol and strtod in
// the "C" locale), and the in-place, aliasing and owned forms must agree.
// The input arrives in a buffer of exactly its size, so a reader that looks
// one byte past the end of its text is caught by AddressSanitizer.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/text_rules.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using dsp2gui::TextBuffer;

std::string cleanModel(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (!(c >= 7 && c <= 13)) kept.push_back(c);
    const size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = kept.find_last_not_of(' ');
    return kept.substr(first, last - first + 1);
}

std::string lowerModel(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// strtol reads the same grammar (automatic base, C-locale white space); its
// result only needs clamping to 32 bits.
int32_t integerModel(const std::string& text) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number by the rule (exponent letters e, E, d, D),
// rewritten in the form strtod reads, which rounds correctly.
double realModel(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13))) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number.push_back(text[i]);
    }
    if (!digit) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) exponent.push_back(text[j++]);
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

uint64_t bitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void checkClean(std::string_view text) {
    const std::string expected = cleanModel(text);
    const TextBuffer owned = dsp2gui::cleanText(text);
    FUZZ_CHECK(owned.view() == expected, "cleanText differs from the rule (input %zu bytes)", text.size());
    FUZZ_CHECK(owned.c_str()[owned.size()] == '\0', "cleanText result not terminated");

    TextBuffer aliased(text);
    FUZZ_CHECK(dsp2gui::cleanText(aliased.view(), aliased), "cleanText into itself failed");
    FUZZ_CHECK(aliased.view() == expected, "cleanText into its own buffer differs");

    std::string bytes(text);
    const std::string_view inPlace = dsp2gui::cleanTextInPlace(bytes.data(), bytes.size());
    FUZZ_CHECK(inPlace == expected, "cleanTextInPlace differs");
    FUZZ_CHECK(inPlace.data() >= bytes.data() && inPlace.data() + inPlace.size() <= bytes.data() + bytes.size(),
               "cleanTextInPlace answers bytes outside its range");
    FUZZ_CHECK(dsp2gui::cleanText(owned.view()).view() == owned.view(), "cleanText is not idempotent");
}

void checkLower(std::string_view text) {
    const std::string expected = lowerModel(text);
    FUZZ_CHECK(dsp2gui::lowerAscii(text).view() == expected, "lowerAscii differs from the rule");
    TextBuffer aliased(text);
    FUZZ_CHECK(dsp2gui::lowerAscii(aliased.view(), aliased) && aliased.view() == expected,
               "lowerAscii into its own buffer differs");
    std::string bytes(text);
    dsp2gui::lowerAsciiInPlace(bytes.data(), bytes.size());
    FUZZ_CHECK(bytes == expected, "lowerAsciiInPlace differs");
}

void checkWords(std::string_view text) {
    const TextBuffer prepared = dsp2gui::lowerAscii(dsp2gui::cleanText(text).view());
    const int32_t number = dsp2gui::matchNumberWord(prepared.view());
    const int32_t ordinal = dsp2gui::matchOrdinalWord(prepared.view());
    FUZZ_CHECK(number >= 0 && number <= 20 && ordinal >= 0 && ordinal <= 20, "word value out of 0..20");
    if (number) FUZZ_CHECK(dsp2gui::NumberWords[number - 1].word == prepared.view(), "number word mismatch");
    if (ordinal) FUZZ_CHECK(dsp2gui::OrdinalWords[ordinal - 1].word == prepared.view(), "ordinal word mismatch");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkClean(text);
    checkLower(text);
    checkWords(text);

    const std::string terminated(text);
    const int32_t integer = dsp2gui::parsePlainInteger(text);
    // A text with a NUL inside reads up to it, like the C text the host hands over.
    const int32_t expectedInteger = integerModel(terminated);
    FUZZ_CHECK(integer == expectedInteger, "parsePlainInteger gives %d, the rule %d", integer, expectedInteger);

    const double real = dsp2gui::parsePlainReal(text);
    const double expectedReal = realModel(std::string_view(terminated.c_str()));
    FUZZ_CHECK(bitsOf(real) == bitsOf(expectedReal), "parsePlainReal gives %a, the rule %a", real, expectedReal);
    return 0;
}
