// The PE32 reader's limits on a small image made here: one readable section
// holding an import directory whose descriptors may share one lookup table,
// as a file made to exhaust a loader does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "host/loader/pe/pe_layout.h"

namespace {

using plughost::pe::FileBytes;
using plughost::pe::Import;
using plughost::pe::Layout;

constexpr uint32_t kSection = 0x1000;  // RVA and file offset of the one section

void put32(std::vector<uint8_t>& file, uint32_t at, uint32_t value) { std::memcpy(&file[at], &value, 4); }
void put16(std::vector<uint8_t>& file, uint32_t at, uint16_t value) { std::memcpy(&file[at], &value, 2); }

// A DLL of headers and one section (read and write) of `sectionSize` bytes
// with `descriptors` import descriptors, all naming KERNEL32.dll and one
// lookup table of `entries` imports of GetTickCount.
std::vector<uint8_t> importingImage(uint32_t descriptors, uint32_t entries) {
    const uint32_t names = kSection + 20 * (descriptors + 1);        // "KERNEL32.dll", then hint and "GetTickCount"
    const uint32_t lookup = (names + 32 + 3) / 4 * 4;
    const uint32_t slots = lookup + 4 * (entries + 1);
    const uint32_t end = slots + 4 * (entries + 1);
    const uint32_t sectionSize = (end - kSection + 0xFFF) / 0x1000 * 0x1000;
    std::vector<uint8_t> file(kSection + sectionSize, 0);
    file[0] = 'M';
    file[1] = 'Z';
    const uint32_t pe = 0x80, optional = pe + 24;
    put32(file, 0x3C, pe);
    put32(file, pe, 0x00004550);
    put16(file, pe + 4, 0x14C);
    put16(file, pe + 6, 1);                   // sections
    put16(file, pe + 20, 224);                // optional header size
    put16(file, pe + 22, 0x2102);             // a DLL
    put16(file, optional, 0x10B);
    put32(file, optional + 28, 0x10000000);   // preferred base
    put32(file, optional + 32, 0x1000);       // section alignment
    put32(file, optional + 36, 0x200);        // file alignment
    put32(file, optional + 56, kSection + sectionSize);
    put32(file, optional + 60, 0x400);        // header size
    put32(file, optional + 92, 16);
    put32(file, optional + 96 + 8, kSection);  // import directory
    put32(file, optional + 96 + 12, 20 * (descriptors + 1));
    const uint32_t section = optional + 224;
    std::memcpy(&file[section], ".idata", 6);
    put32(file, section + 8, sectionSize);
    put32(file, section + 12, kSection);
    put32(file, section + 16, sectionSize);
    put32(file, section + 20, kSection);
    put32(file, section + 36, 0xC0000040);    // initialised data, read, write
    for (uint32_t d = 0; d < descriptors; ++d) {
        put32(file, kSection + 20 * d, lookup);
        put32(file, kSection + 20 * d + 12, names);
        put32(file, kSection + 20 * d + 16, slots);
    }
    std::memcpy(&file[names], "KERNEL32.dll", 12);
    std::memcpy(&file[names + 16], "GetTickCount", 12);  // after a two-byte hint at names + 14
    for (uint32_t k = 0; k < entries; ++k) put32(file, lookup + 4 * k, names + 14);
    return file;
}

TEST(PeLayout, ImportsPastTheLimitsAreRefusedAtOnce) {
    struct Case {
        uint32_t descriptors, entries;
        const char* refusal;  // empty: read
    };
    const Case cases[] = {
        {1, 8, ""},
        {plughost::pe::kMaxImportDescriptors, 2, ""},
        {plughost::pe::kMaxImportDescriptors + 1, 2, "its import directory (RVA 0x00001000) holds more than 64 descriptors"},
        {1, plughost::pe::kMaxImportEntries + 1, "it imports more than 4096 functions"},
        // A thousand descriptors sharing one table of ten thousand entries.
        {1000, 10000, "it imports more than 4096 functions"},
        {1000, 4, "holds more than 64 descriptors"},
        {60, 1000, "it imports more than 4096 functions"},
    };
    for (const Case& c : cases) {
        FileBytes file(importingImage(c.descriptors, c.entries));
        Layout layout;
        std::vector<Import> imports;
        std::string why;
        ASSERT_TRUE(plughost::pe::readLayout(file, layout, why)) << why;
        const auto started = std::chrono::steady_clock::now();
        const bool read = plughost::pe::readImports(file, layout, imports, why);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(seconds, 2.0) << c.descriptors << " x " << c.entries;
        if (*c.refusal) {
            EXPECT_FALSE(read) << c.descriptors << " x " << c.entries;
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        } else {
            EXPECT_TRUE(read) << why;
            EXPECT_EQ(imports.size(), c.descriptors * c.entries);
            EXPECT_EQ(imports.front().function, "GetTickCount");
        }
    }
}

}  // namespace
