// Fuzz target: the conversion of a list text from UTF-16 to the code page,
// which every list module applies to whatever the host reports.
//
// For any units (unpaired surrogates included) and any capacity: nothing is
// read past the terminator or written past the capacity, the result is
// terminated within it, and each character becomes one byte: its Windows-1252
// byte, or '?' when it has none (a surrogate pair is one character).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ansi_code_page.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Windows-1252 as the code page of the Linux builds: 0x80..0x9F by table,
// five of them unassigned and kept as their C1 code points.
char expectedByte(char16_t unit) {
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i)
        if (high[i] == unit) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const size_t capacity = input.ConsumeIntegralInRange<size_t>(1, 1100);
    // The units in a buffer of exactly their length plus the terminator.
    std::vector<char16_t> wide;
    while (input.remaining_bytes() >= 2) {
        const auto unit = input.ConsumeIntegral<uint16_t>();
        if (unit) wide.push_back(unit);
    }
    wide.push_back(0);
    std::vector<char> narrow(capacity + 16, 'X');
    const size_t length = dsp2gui::wideToAnsi(wide.data(), narrow.data(), capacity);

    FUZZ_CHECK(length < capacity, "%zu bytes for a capacity of %zu", length, capacity);
    FUZZ_CHECK(narrow[length] == '\0', "not terminated at its length");
    for (size_t i = capacity; i < narrow.size(); ++i) FUZZ_CHECK(narrow[i] == 'X', "written past the capacity");

    std::string expected;
    for (size_t i = 0; wide[i] && expected.size() < capacity - 1; ++i) {
        const char16_t unit = wide[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
        expected.push_back(unit >= 0xD800 && unit <= 0xDFFF ? '?' : expectedByte(unit));
    }
    FUZZ_CHECK(std::string(narrow.data(), length) == expected, "conversion differs from Windows-1252 (%zu units)",
               wide.size() - 1);
    return 0;
}
