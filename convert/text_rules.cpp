#include "convert/text_rules.h"

#include <bit>
#include <cstring>

#include "convert/decimal_reading.h"

namespace dsp2gui {

namespace {

// Bytes are read as signed 8-bit values where the rules compare them with
// numbers; 0x80..0xFF then count as negative and fall outside every range
// tested here, exactly as they would if read unsigned.
constexpr bool isControlToDrop(char c) noexcept {
    const auto v = static_cast<signed char>(c);
    return v >= 7 && v <= 13;
}

constexpr bool isWhiteSpace(char c) noexcept {
    const auto v = static_cast<signed char>(c);
    return v == ' ' || (v >= 9 && v <= 13);
}

constexpr bool isDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Value of a byte as a digit of any base up to 16; 99 for every other byte.
constexpr std::array<std::uint8_t, 256> kDigitValue = [] {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = 99;
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<std::uint8_t>(10 + i);
        table['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return table;
}();

// The run of decimal digits at `p` appended to `value` (modulo 2^64); `p`
// moves past them. With `byEight`, eight digits at a time while eight bytes
// remain (worth it for long runs, such as decimals): a byte is a digit when
// its high nibble is 3 and adding 6 keeps it there.
template <bool byEight>
[[gnu::always_inline]] inline std::uint64_t readDigits(const char*& p, const char* end, std::uint64_t value) noexcept {
    if constexpr (byEight && std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101;
        while (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, sizeof chunk);
            const std::uint64_t highNibbles = (chunk & (0xF0 * kOnes)) | (((chunk + 6 * kOnes) & (0xF0 * kOnes)) >> 4);
            if (highNibbles != 0x33 * kOnes) break;
            // Pairs, then fours, then all eight: first digit in the lowest byte.
            chunk -= '0' * kOnes;
            chunk = chunk * 10 + (chunk >> 8);
            constexpr std::uint64_t kLowBytes = 0x0000'00FF'0000'00FF;
            chunk = ((chunk & kLowBytes) * (100 + (std::uint64_t{1000000} << 32)) +
                     ((chunk >> 16) & kLowBytes) * (1 + (std::uint64_t{10000} << 32))) >> 32;
            value = value * 100'000'000 + chunk;
            p += 8;
        }
    }
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    return value;
}

std::int32_t matchWord(const std::array<NumberWord, 20>& table, std::string_view text) noexcept {
    for (const NumberWord& entry : table) {
        if (entry.word == text) return entry.value;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string_view cleanTextInPlace(char* bytes, std::size_t size) noexcept {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (!isControlToDrop(bytes[i])) bytes[kept++] = bytes[i];
    }
    std::size_t first = 0;
    while (first < kept && bytes[first] == ' ') ++first;
    while (kept > first && bytes[kept - 1] == ' ') --kept;
    return {bytes + first, kept - first};
}

bool cleanText(std::string_view text, TextBuffer& out) noexcept {
    if (!out.assign(text)) return false;
    if (out.empty()) return true;
    // The cleaned text lies inside the buffer; assign moves it to the front.
    return out.assign(cleanTextInPlace(out.data(), out.size()));
}

TextBuffer cleanText(std::string_view text) noexcept {
    TextBuffer out;
    cleanText(text, out);
    return out;
}

void lowerAsciiInPlace(char* bytes, std::size_t size) noexcept {
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<char>(bytes[i] + ('a' - 'A'));
    }
}

TextBuffer cleanFolded(std::string_view text) noexcept {
    TextBuffer out = cleanText(text);
    lowerAsciiInPlace(out.data(), out.size());
    return out;
}

std::string_view cleanFoldedInPlace(char* bytes, std::size_t size) noexcept {
    const std::string_view cleaned = cleanTextInPlace(bytes, size);
    char* start = bytes + (cleaned.data() - bytes);
    lowerAsciiInPlace(start, cleaned.size());
    return {start, cleaned.size()};
}

bool lowerAscii(std::string_view text, TextBuffer& out) noexcept {
    if (!out.assign(text)) return false;
    lowerAsciiInPlace(out.data(), out.size());
    return true;
}

TextBuffer lowerAscii(std::string_view text) noexcept {
    TextBuffer out;
    lowerAscii(text, out);
    return out;
}

std::int32_t parsePlainInteger(std::string_view text) noexcept {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < n && text[i] == '0') {
        if (i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else {
            base = 8;  // the 0 itself is read as an octal digit
        }
    }
    // The magnitude is gathered in 64 bits and stops growing once it is past
    // the limit, so the result does not depend on the width of long.
    const std::uint64_t limit = negative ? std::uint64_t{2147483648u} : std::uint64_t{2147483647u};
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const unsigned digit = kDigitValue[static_cast<unsigned char>(text[i])];
        if (digit >= base) break;
        if (magnitude <= limit) magnitude = magnitude * base + digit;
    }
    if (magnitude > limit) magnitude = limit;
    if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    return static_cast<std::int32_t>(magnitude);
}

double parsePlainReal(std::string_view text) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && isWhiteSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // Digits with at most one '.', read in one go as a single integer; the
    // conversion goes back to the text itself when there are more than fit.
    const char* const start = p;
    std::uint64_t value = readDigits<false>(p, end, 0);
    std::size_t digits = static_cast<std::size_t>(p - start);
    std::size_t fractionDigits = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        value = readDigits<true>(p, end, value);
        fractionDigits = static_cast<std::size_t>(p - fraction);
        digits += fractionDigits;
    }
    if (digits == 0) return 0.0;
    const std::string_view mantissa(start, static_cast<std::size_t>(p - start));

    std::int64_t exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
        const char* q = p + 1;
        bool exponentNegative = false;
        if (q != end && (*q == '+' || *q == '-')) {
            exponentNegative = *q == '-';
            ++q;
        }
        // Read up to a cap: anything larger already lies far outside the range
        // that digits in memory could bring back.
        constexpr std::int64_t kExponentCap = 100'000'000'000'000'000;
        for (; q != end && isDecimalDigit(*q); ++q) {
            if (exponent < kExponentCap) exponent = exponent * 10 + (*q - '0');
        }
        if (exponentNegative) exponent = -exponent;
    }
    std::uint64_t bits = decimalToDoubleBits({.mantissa = mantissa,
                                              .digitValue = value,
                                              .digitCount = digits,
                                              .exponent = exponent - static_cast<std::int64_t>(fractionDigits)});
    if (negative) bits |= std::uint64_t{1} << 63;
    return std::bit_cast<double>(bits);
}

std::int32_t matchNumberWord(std::string_view cleanedFolded) noexcept { return matchWord(NumberWords, cleanedFolded); }

std::int32_t matchOrdinalWord(std::string_view cleanedFolded) noexcept {
    return matchWord(OrdinalWords, cleanedFolded);
}

}  // namespace dsp2gui
