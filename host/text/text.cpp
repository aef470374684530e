/*
 * Converts between values and their text forms: quoted strings, shell words, numbers, and UTF-8 to
 * UTF-16. Formatting and parsing of floats are built as a pair, so that a printed float reads back
 * with the same bits, NaN payloads included. The scenario and JSON forms of quoting share one
 * loop, and JSON quoting and the UTF-16 conversion share one UTF-8 decoder. The parsers accept
 * only text they can consume to its end and report failure by returning false.
 */
#include "host/text/text.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace plughost {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// memcpy is the defined way to see a float's bits; reading it through a uint32_t pointer would
// break the aliasing rules.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The two NaNs with short spellings, "nan" and "-nan". formatFloat and parseFloat must agree on
// them.
constexpr uint32_t kQuietNan = 0x7FC00000u;
constexpr uint32_t kNegativeQuietNan = 0xFFC00000u;

// The length of the UTF-8 sequence at text[i] and its code point; 0 when
// the bytes there are no UTF-8 (overlong forms, surrogates and values past
// U+10FFFF included).
size_t utf8Sequence(std::string_view text, size_t i, uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // C0, C1 and F5 upwards are in no range, so length stays 0 and they are refused along with
    // stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    }
    if (length == 0 || i + length > text.size()) return 0;
    // Each continuation byte adds six bits. For E2 82 AC the code goes from 2 to 0x82 to 0x20AC,
    // the euro sign.
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // The smallest code point that needs this length. E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    const uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// A text in double quotes with the C escapes for quote, backslash, newline,
// tab and return. For scenarios every other byte outside printable ASCII is
// \xNN. For JSON a control byte is \u00NN, UTF-8 passes unchanged, and a
// byte that starts no UTF-8 sequence is \udcNN, the lone low surrogate that
// decoders with "surrogate escapes" turn back into the same byte.
std::string quotedWith(std::string_view text, bool json) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default: {
                uint32_t code;
                const size_t length = json && byte > 0x7F ? utf8Sequence(text, i, code) : 0;
                if (length) {
                    out.append(text.substr(i, length));
                    // The loop adds one more, so this lands on the byte after the sequence.
                    i += length - 1;
                } else if (byte < 0x20 || byte > 0x7E) {
                    out += !json ? "\\x" : byte < 0x80 ? "\\u00" : "\\udc";
                    out += kHexDigits[byte >> 4];
                    out += kHexDigits[byte & 15];
                } else {
                    out += c;
                }
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string quoted(std::string_view text) { return quotedWith(text, false); }

// Words made only of harmless characters pass unchanged; others, the empty word included, go in
// single quotes.
std::string shellWord(std::string_view word) {
    const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789/._-+,:=@%") == std::string_view::npos;
    if (plain) return std::string(word);
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string formatFloat(float value) {
    // Only NaN differs from itself. Its bits are printed when they are not one of the two plain
    // patterns, as in nan(0x7fc00001).
    if (value != value) {
        const uint32_t bits = bitsOf(value);
        if (bits == kQuietNan) return "nan";
        if (bits == kNegativeQuietNan) return "-nan";
        return "nan(" + hex32(bits) + ")";
    }
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same float,
    // independent of the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Takes decimal or 0x digits after an optional sign. The whole text must be used, and `value` is
// written only on success.
bool parseInt64(std::string_view text, int64_t& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // The negative range reaches one further: 9223372036854775808 is accepted only with a minus
    // sign.
    if (magnitude > kLimit + (negative ? 1 : 0)) return false;
    // Negating while still unsigned avoids signed overflow for the lowest value, whose magnitude
    // no int64_t can hold.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool parseInt32(std::string_view text, int32_t& value) {
    int64_t wide;
    if (!parseInt64(text, wide)) return false;
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(wide);
    return true;
}

bool parseFloat(std::string_view text, float& value) {
    if (text == "nan") return value = floatOf(kQuietNan), true;
    if (text == "-nan") return value = floatOf(kNegativeQuietNan), true;
    if (startsWith(text, "nan(") && text.size() > 5 && text.back() == ')') {
        int64_t bits;
        // Cuts off "nan(" and ")", five characters in all, leaving the bits as a number.
        if (!parseInt64(text.substr(4, text.size() - 5), bits) || bits < 0 || bits > 0xFFFFFFFFll) return false;
        value = floatOf(static_cast<uint32_t>(bits));
        // Bits that are no NaN, as in nan(0), are refused, though `value` has been overwritten by
        // then.
        return value != value;
    }
    if (text == "inf" || text == "+inf") return value = std::numeric_limits<float>::infinity(), true;
    if (text == "-inf") return value = -std::numeric_limits<float>::infinity(), true;
    bool negative = false;
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        format = std::chars_format::hex;
        digits.remove_prefix(2);
    }
    // Only digits, a point and an exponent: no second sign, no "inf" spelled
    // differently, nothing from_chars would take beyond the plain forms.
    if (digits.empty() || !((digits[0] >= '0' && digits[0] <= '9') || digits[0] == '.')) return false;
    float magnitude = 0.0f;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, format);
    // Tested before the range error, because from_chars also moves the pointer past a number that
    // is out of range. So "1e99x" fails instead of reading as infinity.
    if (result.ptr != digits.data() + digits.size()) return false;
    // Out of range: from_chars leaves the value alone; the nearest float is
    // then infinity or zero, which is what reading a too long number means.
    if (result.ec == std::errc::result_out_of_range) {
        // An exponent that large or small: decide by its sign.
        const size_t exponent = digits.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        // 1e-60 becomes zero and 1e60 infinity.
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < digits.size() &&
                          digits[exponent + 1] == '-';
        magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    } else if (result.ec != std::errc()) {
        return false;
    }
    // The sign is applied last, so "-0" and "-1e-60" both give negative zero.
    value = negative ? -magnitude : magnitude;
    return true;
}

std::string hex32(uint32_t value) {
    std::string out = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 15];
    return out;
}

std::string jsonString(std::string_view text) { return quotedWith(text, true); }

// Never fails: a byte that starts no valid sequence becomes the code unit of the same number, and
// reading resumes at the next byte.
std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t code;
        const size_t length = utf8Sequence(text, i, code);
        if (!length) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
            ++i;
            continue;
        }
        // Code points past FFFF need a surrogate pair. For U+1F600 the rest is 0xF600; its upper
        // bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

}  // namespace plughost
