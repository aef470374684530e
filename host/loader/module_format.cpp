#include "host/loader/module_format.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace plughost {

namespace {

uint32_t little(const unsigned char* bytes, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

ModuleFormat moduleFormat(const std::string& path) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), code)) return ModuleFormat::Unknown;
    std::ifstream file(path, std::ios::binary);
    if (!file) return ModuleFormat::Unreadable;
    unsigned char head[64] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    const std::streamsize got = file.gcount();
    if (got >= 5 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return head[4] == 2 ? ModuleFormat::Elf64 : ModuleFormat::Elf32;
    if (got < 2 || head[0] != 'M' || head[1] != 'Z') return ModuleFormat::Unknown;
    if (got < 64) return ModuleFormat::PeDamaged;
    // The DOS header names where the PE header starts: its signature, the
    // machine, and after the file header the optional header's magic.
    const uint32_t peOffset = little(head + 0x3C, 4);
    unsigned char pe[26] = {};
    file.clear();
    file.seekg(peOffset);
    file.read(reinterpret_cast<char*>(pe), sizeof pe);
    if (file.gcount() != sizeof pe || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
        return ModuleFormat::PeDamaged;
    const uint32_t machine = little(pe + 4, 2);
    const uint32_t magic = little(pe + 24, 2);
    if (machine == 0x14C && magic == 0x10B) return ModuleFormat::Pe32;
    if (magic == 0x20B) return ModuleFormat::Pe32Plus;
    return ModuleFormat::PeOther;
}

const char* moduleFormatDescription(ModuleFormat format) {
    switch (format) {
        case ModuleFormat::Unreadable:
            return "an unreadable file";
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
            return "a damaged Windows module (its PE header is missing or cut short)";
    }
    return "?";
}

}  // namespace plughost
