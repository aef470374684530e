// Conversion of UTF-16 text to the system's ANSI code page, for the extra
// texts (enumeration lists) the host hands over as wide text.
#pragma once

#include <cstddef>

namespace dsp2gui {

// Converts the NUL-terminated `wide` into `narrow` (capacity bytes,
// terminator included), characters without an equivalent becoming the code
// page's default character. Stops before a character that would not fit
// whole; always terminates. Answers the number of bytes written before the
// terminator. On Windows this is the system's ANSI code page; elsewhere
// Windows-1252 with '?' as the default character.
std::size_t wideToAnsi(const char16_t* wide, char* narrow, std::size_t capacity) noexcept;

}  // namespace dsp2gui
