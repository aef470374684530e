// Text forms the plughost command reads and prints: pin values, quoted
// texts, numbers, JSON strings. Every form is exact and the same on every
// platform, so transcripts of one scenario can be compared byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plughost {

// A narrow text in double quotes; quote, backslash, control bytes and bytes
// above 0x7E escaped (\" \\ \n \t \r \xNN).
std::string quoted(std::string_view text);

// A word of a command line to paste into a POSIX shell: as it is when it
// holds only letters, digits and /._-+,:=@%, else in single quotes.
std::string shellWord(std::string_view word);

// The shortest decimal that reads back as the same float; "-0", "inf",
// "-inf"; "nan" and "-nan" for the default quiet NaNs, "nan(0x7fc00001)"
// with the bit pattern for any other.
std::string formatFloat(float value);

// Decimal or 0x hexadecimal, optional sign; false unless the whole text is
// a number in the range.
bool parseInt64(std::string_view text, int64_t& value);
bool parseInt32(std::string_view text, int32_t& value);
// A decimal or 0x hexadecimal float, "inf", "-inf", "nan", "-nan" or
// "nan(0xBITS)"; rounded to nearest. False unless the whole text is one.
bool parseFloat(std::string_view text, float& value);

// Hexadecimal of a 32-bit pattern: "0x5345504c".
std::string hex32(uint32_t value);

// A JSON string literal written as UTF-8: UTF-8 in the text passes
// unchanged; a byte that is no UTF-8 (a module text in its ANSI code page,
// such as Windows-1252) becomes \udcNN, so that it reads back as the same
// byte where surrogate escapes are understood.
std::string jsonString(std::string_view text);

// The bytes of a UTF-8 text as UTF-16; a byte that starts no valid sequence
// stands for the Latin-1 character of that value.
std::u16string utf8ToUtf16(std::string_view text);

// True when `text` starts with `prefix`.
inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace plughost
