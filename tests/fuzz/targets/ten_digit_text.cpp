// Fuzz target: a float as ten-digit text.
//
// Checks for every float: the text fits in 17 characters and is terminated
// there, it equals the slow exact model of the unit tests, it has one of the
// three forms, and a finite value read back (with the product's own decimal
// reader) gives the same float again: ten digits are more than a float needs.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/ten_digit_text.h"
#include "convert/text_rules.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/unit/ten_digit_reference.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Sign, at most ten significant digits with one point (a lone 0 before the
// point does not count), and optionally "e", a sign and three digits.
bool hasNumberForm(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    if (text.substr(i).starts_with("0.")) ++i;
    size_t digits = 0, points = 0;
    for (; i < text.size() && (isDigit(text[i]) || text[i] == '.'); ++i) (text[i] == '.' ? points : digits)++;
    if (digits == 0 || digits > 10 || points > 1) return false;
    if (i == text.size()) return true;
    return text.size() - i == 5 && text[i] == 'e' && (text[i + 1] == '+' || text[i + 1] == '-') &&
           isDigit(text[i + 2]) && isDigit(text[i + 3]) && isDigit(text[i + 4]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t bits;
    std::memcpy(&bits, data, 4);
    float value;
    std::memcpy(&value, &bits, 4);

    char out[dsp2gui::kTenDigitTextCapacity + 8];
    std::memset(out, 'X', sizeof out);
    const size_t length = dsp2gui::tenDigitText(value, out);
    FUZZ_CHECK(length <= dsp2gui::kTenDigitTextMaxLength, "text of %zu characters for %08x", length, bits);
    FUZZ_CHECK(out[length] == '\0' && std::strlen(out) == length, "text for %08x not terminated at its length", bits);
    FUZZ_CHECK(out[dsp2gui::kTenDigitTextCapacity] == 'X', "written past the capacity for %08x", bits);
    const std::string_view text(out, length);

    const std::string expected = dsp2gui::test::referenceTenDigitText(bits);
    FUZZ_CHECK(text == expected, "%08x gives \"%s\", the model \"%s\"", bits, out, expected.c_str());

    if (!std::isfinite(value)) {
        FUZZ_CHECK(text.find(".#") != std::string_view::npos, "no special form for %08x", bits);
        return 0;
    }
    if (value == 0.0f) {
        FUZZ_CHECK(text == "0.", "zero gives \"%s\"", out);
        return 0;
    }
    FUZZ_CHECK(hasNumberForm(text), "\"%s\" has neither the fixed nor the exponent form", out);
    const float back = static_cast<float>(dsp2gui::parsePlainReal(text));
    uint32_t backBits;
    std::memcpy(&backBits, &back, 4);
    FUZZ_CHECK(backBits == bits, "\"%s\" reads back as %08x, not %08x", out, backBits, bits);
    return 0;
}
