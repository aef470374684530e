/*
 * Sorts files by their header bytes and finds the sanitizer runtime an ELF file names among its
 * needed libraries. moduleFormat looks at the first 64 bytes and, if they are all there, at 26
 * more where they point; sanitizerRuntimeNeeded instead takes the whole file into memory and
 * follows its tables by offset. Both parse the bytes without loading or running the file, and
 * report a file they cannot open through the return value.
 */
#include "host/loader/module_format.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace plughost {

namespace {

// Starts at the highest byte, so the result is the same on a host of either byte order: 4C 01 with
// width 2 gives 0x01, then 0x014C. Four bytes fill the result, so no caller may ask for more.
uint32_t little(const unsigned char* bytes, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

ModuleFormat moduleFormat(const std::string& path) {
    std::error_code code;
    if (std::filesystem::is_directory(std::filesystem::path(path), code)) return ModuleFormat::Folder;
    // Only a regular file is read to learn its format: a pipe or FIFO given
    // as a scenario keeps every byte for the command that reads it.
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), code);
    // A missing path does not count as existing, so it passes this test and becomes Unreadable
    // when the open fails.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return ModuleFormat::Unknown;
    std::ifstream file(path, std::ios::binary);
    if (!file) return ModuleFormat::Unreadable;
    unsigned char head[64] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    const std::streamsize got = file.gcount();
    // The fifth byte is the ELF class, hence at least five bytes: 2 means 64-bit, and other values
    // are taken as 32-bit.
    if (got >= 5 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return head[4] == 2 ? ModuleFormat::Elf64 : ModuleFormat::Elf32;
    const bool dosSignature = got >= 2 && head[0] == 'M' && head[1] == 'Z';
    // The PE offset fills bytes 0x3C to 0x3F, the last four of these 64, so a shorter file cannot
    // name a PE header.
    if (got < 64) return dosSignature ? ModuleFormat::PeDamaged : ModuleFormat::Unknown;
    // The DOS header names where the PE header starts: its signature, the
    // machine, and after the file header the optional header's magic. A
    // Windows file whose "MZ" was damaged is still known by its PE header.
    const uint32_t peOffset = little(head + 0x3C, 4);
    // 4 bytes of signature, 20 of file header and 2 of optional header magic make 26.
    unsigned char pe[26] = {};
    file.clear();
    file.seekg(peOffset);
    file.read(reinterpret_cast<char*>(pe), sizeof pe);
    // An offset past the end of the file reads nothing, and the count then rules the signature
    // out.
    const bool peSignature = file.gcount() >= 4 && pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0;
    if (!dosSignature) return peSignature ? ModuleFormat::PeDamaged : ModuleFormat::Unknown;
    if (!peSignature || file.gcount() != sizeof pe) return ModuleFormat::PeDamaged;
    const uint32_t machine = little(pe + 4, 2);
    const uint32_t magic = little(pe + 24, 2);
    if (machine == 0x14C && magic == 0x10B) return ModuleFormat::Pe32;
    // The magic alone decides here, whatever the machine; a PE32 image for a machine other than
    // i386 falls through to PeOther.
    if (magic == 0x20B) return ModuleFormat::Pe32Plus;
    return ModuleFormat::PeOther;
}

std::string sanitizerRuntimeNeeded(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 52 bytes is the size of a 32-bit ELF header. A file that could not be opened leaves the
    // vector empty and ends here too.
    if (bytes.size() < 52 || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F') return {};
    const bool wide = bytes[4] == 2;
    // Fields of the ELF header and of the section headers, by class.
    auto field = [&](uint64_t offset, int width) -> uint64_t {
        // In a file cut short, a field beyond the end reads as 0, and a tag of 0 ends the entry
        // loop below.
        if (offset + static_cast<uint64_t>(width) > bytes.size()) return 0;
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[offset + static_cast<uint64_t>(i)];
        return value;
    };
    const int word = wide ? 8 : 4;
    const uint64_t sectionTable = field(wide ? 0x28 : 0x20, word);
    const uint64_t sectionSize = field(wide ? 0x3A : 0x2E, 2);
    const uint64_t sectionCount = field(wide ? 0x3C : 0x30, 2);
    auto section = [&](uint64_t index, int at, int width) {
        return field(sectionTable + index * sectionSize + static_cast<uint64_t>(at), width);
    };
    const int typeAt = 4, offsetAt = wide ? 0x18 : 0x10, sizeAt = wide ? 0x20 : 0x14, linkAt = wide ? 0x28 : 0x18;
    // With a header size of 0 each index would land on the same header, so such a table is not
    // walked.
    for (uint64_t index = 0; index < sectionCount && sectionSize > 0; ++index) {
        if (section(index, typeAt, 4) != 6) continue;  // SHT_DYNAMIC
        // The link field holds the index of the section with the names, so the inner call finds
        // that section and the outer one its file offset.
        const uint64_t strings = section(section(index, linkAt, 4), offsetAt, word);
        const uint64_t start = section(index, offsetAt, word);
        const uint64_t end = start + section(index, sizeAt, word);
        // An entry is a tag and a value of one word each, and only whole entries are read: 40
        // bytes in a 64-bit file give two entries of 16, and the last 8 are left.
        for (uint64_t entry = start; entry + 2 * static_cast<uint64_t>(word) <= end; entry += 2 * word) {
            const uint64_t tag = field(entry, word);
            if (tag == 0) break;
            if (tag != 1) continue;  // DT_NEEDED
            std::string name;
            // The entry's value is an offset into the string table; the name runs to its zero byte
            // or the end of the file.
            for (uint64_t at = strings + field(entry + word, word); at < bytes.size() && bytes[at]; ++at)
                name += static_cast<char>(bytes[at]);
            // A prefix test, so a versioned name such as libasan.so.8 matches as well. The first
            // match in the list wins.
            if (name.rfind("libasan.so", 0) == 0) return "AddressSanitizer";
            if (name.rfind("libtsan.so", 0) == 0) return "ThreadSanitizer";
            if (name.rfind("libubsan.so", 0) == 0) return "UndefinedBehaviorSanitizer";
        }
    }
    return {};
}

const char* moduleFormatDescription(ModuleFormat format) {
    switch (format) {
        case ModuleFormat::Unreadable:
            return "an unreadable file";
        case ModuleFormat::Folder:
            return "a folder, not a module file";
        case ModuleFormat::Unknown:
            return "not a module library";
        case ModuleFormat::Elf32:
            return "a 32-bit Linux module (ELF)";
        case ModuleFormat::Elf64:
            return "a 64-bit Linux module (ELF)";
        case ModuleFormat::Pe32:
            return "a 32-bit Windows module (PE32)";
        case ModuleFormat::Pe32Plus:
            return "a 64-bit Windows module (PE32+)";
        case ModuleFormat::PeOther:
            return "a Windows module for another processor";
        case ModuleFormat::PeDamaged:
            return "a damaged Windows module (its DOS or PE header is damaged or cut short)";
    }
    return "?";
}

}  // namespace plughost
