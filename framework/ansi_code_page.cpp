#include "framework/ansi_code_page.h"

#include <cstdint>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace dsp2gui {

namespace {

bool isHighSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }

std::size_t wideLength(const char16_t* wide) noexcept {
    std::size_t n = 0;
    while (wide[n]) ++n;
    return n;
}

#ifndef _WIN32
// Windows-1252 bytes 0x80..0x9F and the characters they stand for; the five
// unassigned bytes keep their C1 code points, as Windows maps them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char windows1252(char16_t unit) noexcept {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == unit) return static_cast<char>(0x80 + i);
    return '?';
}
#endif

}  // namespace

std::size_t wideToAnsi(const char16_t* wide, char* narrow, std::size_t capacity) noexcept {
    if (!narrow || capacity == 0) return 0;
    narrow[0] = '\0';
    if (!wide) return 0;
    const std::size_t room = capacity - 1;
    std::size_t units = wideLength(wide);
#ifdef _WIN32
    // A character may take more than one byte in the ANSI code page: shrink
    // the input until its conversion fits, never splitting a surrogate pair.
    while (units > 0) {
        const int need = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(wide),
                                             static_cast<int>(units), nullptr, 0, nullptr, nullptr);
        if (need > 0 && static_cast<std::size_t>(need) <= room) {
            const int written = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(wide),
                                                    static_cast<int>(units), narrow, static_cast<int>(room),
                                                    nullptr, nullptr);
            const std::size_t length = written > 0 ? static_cast<std::size_t>(written) : 0;
            narrow[length] = '\0';
            return length;
        }
        std::size_t drop = 1;
        if (need > 0) {
            const std::size_t excess = static_cast<std::size_t>(need) - room;
            drop = excess / 4 > 1 ? excess / 4 : 1;  // no character takes more than four bytes
        }
        units = drop < units ? units - drop : 0;
        if (units > 0 && isHighSurrogate(wide[units - 1])) --units;
    }
    return 0;
#else
    std::size_t out = 0;
    for (std::size_t i = 0; i < units && out < room; ++i) {
        // A surrogate pair is one character outside the code page.
        if (isHighSurrogate(wide[i]) && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
        narrow[out++] = (wide[i] >= 0xD800 && wide[i] <= 0xDFFF) ? '?' : windows1252(wide[i]);
    }
    narrow[out] = '\0';
    return out;
#endif
}

}  // namespace dsp2gui
