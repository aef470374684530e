// The shared rules by which the text modules read free text: cleaning and
// case folding before a text is compared with words, the plain integer and
// decimal number that a text begins with, and the built-in number and ordinal
// words.
//
// Texts are byte strings in whatever single-byte code page the host uses. No
// byte is ever converted or interpreted through the C locale: a byte counts
// as a control character, a space, a digit or a capital letter only by its
// value, so every platform reads a text the same way.
//
// These functions run in the GUI halves. The two number readers and the word
// matchers never allocate; cleanText and lowerAscii produce an owned text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/text_buffer.h"

namespace dsp2gui {

// ---------------------------------------------------------------------------
// Cleaning and folding

// Removes every byte 7..13 (BEL, BS, TAB, LF, VT, FF, CR) wherever it stands,
// then the spaces (0x20 only) at both ends. Inner spaces and every other
// byte, 0xA0 included, stay. An empty result is the empty text, also when
// memory runs out.
TextBuffer cleanText(std::string_view text) noexcept;
// The same into a caller's buffer; `text` may be a view of `out` itself.
// False (and `out` empty) when memory runs out.
bool cleanText(std::string_view text, TextBuffer& out) noexcept;
// The same on writable bytes: compacts [bytes, bytes + size) and answers the
// cleaned text, which lies inside that range.
std::string_view cleanTextInPlace(char* bytes, std::size_t size) noexcept;

// Folds 'A'..'Z' to 'a'..'z'; every other byte, 0x80..0xFF included, stays.
TextBuffer lowerAscii(std::string_view text) noexcept;
// The same into a caller's buffer; `text` may be a view of `out` itself.
bool lowerAscii(std::string_view text, TextBuffer& out) noexcept;
void lowerAsciiInPlace(char* bytes, std::size_t size) noexcept;

// Cleaned, then folded: the form in which typed words are compared.
TextBuffer cleanFolded(std::string_view text) noexcept;
// The same on writable bytes, answering the result inside them.
std::string_view cleanFoldedInPlace(char* bytes, std::size_t size) noexcept;

// ---------------------------------------------------------------------------
// Plain numbers (read from the text as it arrived, neither cleaned nor folded)

// The integer a text begins with: leading white space (0x20, 0x09..0x0D), an
// optional sign, then "0x"/"0X" for hexadecimal, a leading 0 for octal, else
// decimal; the longest run of digits of that base, the rest ignored. 0 when
// there is no digit. A magnitude beyond the 32-bit range gives 2147483647, or
// -2147483648 with a minus sign. The same on every platform.
std::int32_t parsePlainInteger(std::string_view text) noexcept;

// The decimal number a text begins with, correctly rounded to the nearest
// double: leading white space, an optional sign, digits with at most one '.'
// (at least one digit), then an optional exponent 'e', 'E', 'd' or 'D' with an
// optional sign and at least one digit (a letter without digits ends the
// number before the letter). The point is the separator whatever the system's
// settings. No infinity, NaN or hexadecimal forms: they read as 0.0. A value
// beyond the double range gives plus or minus infinity, one below half the
// smallest subnormal gives a zero of the number's sign. Texts of any length
// are read exactly; the conversion uses integer arithmetic only, so an x87
// build gives the same bits as any other.
double parsePlainReal(std::string_view text) noexcept;

// ---------------------------------------------------------------------------
// Number and ordinal words

struct NumberWord {
    std::string_view word;
    std::int32_t value;
};

// Matched in this order. Only single words: there is nothing beyond twenty and
// no compound such as "twenty one".
inline constexpr std::array<NumberWord, 20> NumberWords{{
    {"one", 1},       {"two", 2},        {"three", 3},     {"four", 4},      {"five", 5},
    {"six", 6},       {"seven", 7},      {"eight", 8},     {"nine", 9},      {"ten", 10},
    {"eleven", 11},   {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15},
    {"sixteen", 16},  {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},
}};

// Each gives the 1-based position it names.
inline constexpr std::array<NumberWord, 20> OrdinalWords{{
    {"first", 1},        {"second", 2},       {"third", 3},         {"fourth", 4},
    {"fifth", 5},        {"sixth", 6},        {"seventh", 7},       {"eighth", 8},
    {"ninth", 9},        {"tenth", 10},       {"eleventh", 11},     {"twelfth", 12},
    {"thirteenth", 13},  {"fourteenth", 14},  {"fifteenth", 15},    {"sixteenth", 16},
    {"seventeenth", 17}, {"eighteenth", 18},  {"nineteenth", 19},   {"twentieth", 20},
}};

// Exact comparison of an already cleaned and folded text with the tables, in
// table order: 1..20 on a match, 0 otherwise.
std::int32_t matchNumberWord(std::string_view cleanedFolded) noexcept;
std::int32_t matchOrdinalWord(std::string_view cleanedFolded) noexcept;

}  // namespace dsp2gui
