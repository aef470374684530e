/*
 * Lists the names a shared library exports by parsing the file itself, without loading it.
 * readExportTable reads the whole file into a Bytes object, picks the ELF or PE reader by the
 * first bytes, and sorts the names found. Bytes checks each access and remembers any that ran past
 * the end, so the readers follow offsets from the file freely, stop their loops once the damage
 * mark is set, and test it before they report success. On failure the error text says why, and the
 * table may hold part of the names.
 */
#include "host/command/check/export_table.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace plughost::command {

namespace {

// Little-endian fields of a file held in memory; reads past the end give 0
// and mark the file as damaged.
class Bytes {
public:
    explicit Bytes(std::vector<unsigned char> data) : data_(std::move(data)) {}

    uint64_t read(uint64_t offset, int width) {
        // Compares by subtraction because offset + width could wrap around for a huge offset. With
        // 10 bytes, reading 2 at offset 9 leaves 1 and fails.
        if (offset > data_.size() || data_.size() - offset < static_cast<uint64_t>(width)) {
            damaged_ = true;
            return 0;
        }
        uint64_t value = 0;
        // Goes from the highest byte down, so the bytes 50 45 00 00 give 0x00004550 on any host.
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | data_[static_cast<size_t>(offset) + static_cast<size_t>(i)];
        return value;
    }
    uint32_t u16(uint64_t offset) { return static_cast<uint32_t>(read(offset, 2)); }
    uint32_t u32(uint64_t offset) { return static_cast<uint32_t>(read(offset, 4)); }
    uint64_t u64(uint64_t offset) { return read(offset, 8); }
    std::string text(uint64_t offset) {
        std::string out;
        while (offset < data_.size() && data_[static_cast<size_t>(offset)] != 0 && out.size() < 4096)
            out += static_cast<char>(data_[static_cast<size_t>(offset++)]);
        // A string that runs into the end of the file without its null counts as damage. One
        // longer than 4096 characters is just cut there.
        if (offset >= data_.size()) damaged_ = true;
        return out;
    }
    size_t size() const { return data_.size(); }
    bool damaged() const { return damaged_; }

private:
    std::vector<unsigned char> data_;
    bool damaged_ = false;
};

constexpr uint32_t kSectionDynamicSymbols = 11;

bool readElf(Bytes& file, ExportTable& table, std::string& error) {
    // Byte 4 of an ELF file gives its class, where 2 is 64-bit, and byte 5 its byte order, where 1
    // is little-endian. The class decides the field offsets used from here on.
    const bool wide = file.read(4, 1) == 2;
    if (file.read(5, 1) != 1) {
        error = "big-endian ELF files are not read";
        return false;
    }
    table.format = wide ? "ELF 64-bit" : "ELF 32-bit";
    const uint64_t sectionTable = wide ? file.u64(0x28) : file.u32(0x20);
    const uint32_t sectionSize = file.u16(wide ? 0x3A : 0x2E);
    const uint32_t sectionCount = file.u16(wide ? 0x3C : 0x30);
    // Widened before multiplying so the product cannot wrap. With the table at 0x1000 and 64-byte
    // headers, section 3 is at 0x10C0.
    auto section = [&](uint32_t index) { return sectionTable + static_cast<uint64_t>(index) * sectionSize; };
    auto sectionOffset = [&](uint32_t index) { return wide ? file.u64(section(index) + 0x18) : file.u32(section(index) + 0x10); };
    auto sectionBytes = [&](uint32_t index) { return wide ? file.u64(section(index) + 0x20) : file.u32(section(index) + 0x14); };
    // For a dynamic symbol table the link field is the index of the section that holds its
    // strings.
    auto sectionLink = [&](uint32_t index) { return file.u32(section(index) + (wide ? 0x28 : 0x18)); };
    auto sectionEntry = [&](uint32_t index) { return wide ? file.u64(section(index) + 0x38) : file.u32(section(index) + 0x24); };

    for (uint32_t i = 0; i < sectionCount && !file.damaged(); ++i) {
        if (file.u32(section(i) + 4) != kSectionDynamicSymbols) continue;
        const uint64_t symbols = sectionOffset(i);
        // An entry size of 0 falls back to the standard one, which also keeps the division below
        // from dividing by zero.
        const uint64_t entrySize = sectionEntry(i) ? sectionEntry(i) : (wide ? 24 : 16);
        const uint64_t count = sectionBytes(i) / entrySize;
        const uint64_t strings = sectionOffset(sectionLink(i));
        // Entry 0 is the reserved null symbol. A count far beyond the file ends at the first read
        // that goes out of range.
        for (uint64_t k = 1; k < count && !file.damaged(); ++k) {
            const uint64_t symbol = symbols + k * entrySize;
            const uint32_t name = file.u32(symbol);
            const uint32_t info = static_cast<uint32_t>(file.read(symbol + (wide ? 4 : 12), 1));
            const uint32_t other = static_cast<uint32_t>(file.read(symbol + (wide ? 5 : 13), 1));
            const uint32_t sectionIndex = file.u16(symbol + (wide ? 6 : 14));
            // Two fields are packed in one byte: 0x12 splits into binding 1, global, and type 2, a
            // function.
            const uint32_t binding = info >> 4, type = info & 15, visibility = other & 3;
            // Defined, visible to other objects, and a thing rather than a
            // section or file marker.
            const bool global = binding == 1 || binding == 2 || binding == 10;
            // 0 is default and 3 is protected visibility; the other two, internal and hidden,
            // cannot be reached from outside the library.
            const bool visible = visibility == 0 || visibility == 3;
            // Section index 0 marks a symbol that the library imports and does not define.
            if (sectionIndex == 0 || !global || !visible || type == 3 || type == 4) continue;
            const std::string text = file.text(strings + name);
            if (!text.empty()) table.names.push_back(text);
        }
    }
    if (file.damaged()) {
        error = "the ELF file is damaged";
        return false;
    }
    return true;
}

bool readPe(Bytes& file, ExportTable& table, std::string& error) {
    // The DOS header keeps the offset of the PE header at 0x3C.
    const uint64_t header = file.u32(0x3C);
    if (file.u32(header) != 0x00004550) {
        error = "an MZ file without a PE header";
        return false;
    }
    const uint32_t sectionCount = file.u16(header + 6);
    const uint32_t optionalSize = file.u16(header + 20);
    // Skips the 4-byte signature and the 20-byte file header.
    const uint64_t optional = header + 24;
    const uint32_t magic = file.u16(optional);
    if (magic != 0x10B && magic != 0x20B) {
        error = "a PE file of unknown kind";
        return false;
    }
    table.format = magic == 0x20B ? "PE32+" : "PE32";
    // PE32+ has wider fields ahead of the directories, hence the different offsets. The export
    // directory is the first entry.
    const uint64_t directories = optional + (magic == 0x20B ? 112 : 96);
    const uint32_t directoryCount = file.u32(optional + (magic == 0x20B ? 108 : 92));
    // An image without exports is valid and gives an empty table.
    if (directoryCount == 0) return true;
    const uint32_t exportRva = file.u32(directories);
    if (exportRva == 0) return true;

    const uint64_t sections = optional + optionalSize;
    // Turns an address in the loaded image into a file offset through the section that covers it.
    // With a section at 0x1000 stored at 0x400, 0x1234 becomes 0x634.
    auto offsetOf = [&](uint32_t rva) -> uint64_t {
        for (uint32_t i = 0; i < sectionCount; ++i) {
            const uint64_t entry = sections + static_cast<uint64_t>(i) * 40;
            const uint32_t virtualSize = file.u32(entry + 8), address = file.u32(entry + 12);
            const uint32_t rawSize = file.u32(entry + 16), raw = file.u32(entry + 20);
            if (rva >= address && rva - address < std::max(virtualSize, rawSize)) return raw + (rva - address);
        }
        return file.size();  // outside every section: reads as damaged
    };
    const uint64_t directory = offsetOf(exportRva);
    const uint32_t functions = file.u32(directory + 20);
    const uint32_t namedCount = file.u32(directory + 24);
    const uint64_t addresses = offsetOf(file.u32(directory + 28));
    const uint64_t names = offsetOf(file.u32(directory + 32));
    // Both counts come from the file, so they are bounded before the loops below rely on them.
    if (functions > 65536 || namedCount > functions) {
        error = "the PE export table is damaged";
        return false;
    }
    for (uint32_t i = 0; i < namedCount && !file.damaged(); ++i)
        table.names.push_back(file.text(offsetOf(file.u32(names + 4ull * i))));
    uint32_t used = 0;
    // Empty slots are gaps in the ordinals and do not count. With 5 slots used and 3 names, 2
    // exports are reachable by ordinal only.
    for (uint32_t i = 0; i < functions && !file.damaged(); ++i) used += file.u32(addresses + 4ull * i) != 0;
    table.unnamed = used > namedCount ? static_cast<int>(used - namedCount) : 0;
    if (file.damaged()) {
        error = "the PE file is damaged";
        return false;
    }
    return true;
}

}  // namespace

bool readExportTable(const std::string& path, ExportTable& table, std::string& error) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot read " + path;
        return false;
    }
    Bytes file(std::vector<unsigned char>(std::istreambuf_iterator<char>(stream), {}));
    // Cleared only once the file is open, so a path that cannot be read leaves the caller's table
    // as it was.
    table = ExportTable{};
    bool ok = false;
    // The signature bytes 7F 45 4C 46, read little-endian; 0x5A4D below is "MZ" read the same way.
    if (file.read(0, 4) == 0x464C457F)
        ok = readElf(file, table, error);
    else if (file.u16(0) == 0x5A4D)
        ok = readPe(file, table, error);
    else
        error = "neither an ELF shared object nor a PE image";
    std::sort(table.names.begin(), table.names.end());
    return ok;
}

}  // namespace plughost::command
