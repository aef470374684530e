/*
 * Reads the structure of a PE32 DLL, lays its bytes out as an image, and refuses in words whatever
 * does not add up. Two kinds of position run through the code: file offsets, resolved by
 * FileBytes, which remembers any read past the end, and RVAs, judged by Layout against the image
 * size and the page protections. readLayout comes first, as its checks are what the other
 * functions build on; readImports then works on the file alone. After assembleImage has copied the
 * parts into memory, applyRelocations adjusts the addresses there and checkImage examines the
 * result. A false answer leaves the outputs partly filled, to be thrown away.
 */
#include "host/loader/pe/pe_layout.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "host/text/text.h"

namespace plughost::pe {

namespace {

// Windows page protections (PAGE_*), as pe_image.cpp sets them.
constexpr uint32_t kPageNoAccess = 0x01, kPageReadOnly = 0x02, kPageReadWrite = 0x04, kPageExecute = 0x10,
                   kPageExecuteRead = 0x20, kPageExecuteReadWrite = 0x40;

// Section characteristics and file characteristics.
constexpr uint32_t kSectionExecute = 0x20000000, kSectionRead = 0x40000000, kSectionWrite = 0x80000000;
// Tells a DLL from a program; readLayout refuses an image without it.
constexpr uint32_t kFileDll = 0x2000;

// Base relocation types of 32-bit images.
constexpr uint32_t kRelocationAbsolute = 0, kRelocationHighLow = 3;

// The most TLS callbacks and bytes of TLS data an image may ask for.
constexpr uint32_t kMaxTlsCallbacks = 64, kMaxTlsBytes = 0x100000;

// The sum is formed in 64 bits so that it cannot wrap before the division. 0x2001 rounded to
// 0x1000 gives 0x3000 / 0x1000 = 3 pages, 0x3000.
uint32_t roundUp(uint32_t value, uint32_t to) { return static_cast<uint32_t>((uint64_t{value} + to - 1) / to * to); }

// Pages have no write-only kind, so writing brings reading with it. For characteristics 0x60000020
// the execute and read bits are set and the write bit is not, which gives kPageExecuteRead.
uint32_t sectionProtection(uint32_t characteristics) {
    const bool read = characteristics & kSectionRead, write = characteristics & kSectionWrite,
               execute = characteristics & kSectionExecute;
    if (execute) return write ? kPageExecuteReadWrite : read ? kPageExecuteRead : kPageExecute;
    if (write) return kPageReadWrite;
    return read ? kPageReadOnly : kPageNoAccess;
}

// Execute-only pages do not count as readable. The copy-on-write kinds are absent because
// sectionProtection does not produce them.
bool readableProtection(uint32_t protection) {
    return protection == kPageReadOnly || protection == kPageReadWrite || protection == kPageExecuteRead ||
           protection == kPageExecuteReadWrite;
}

bool executableProtection(uint32_t protection) {
    return protection == kPageExecute || protection == kPageExecuteRead || protection == kPageExecuteReadWrite;
}

std::string number(uint64_t value) { return std::to_string(value); }

// "the export directory (RVA 0x00012000, 40 bytes)".
std::string field(const std::string& name, uint32_t rva, uint64_t length) {
    return name + " (RVA " + hex(rva) + ", " + number(length) + (length == 1 ? " byte)" : " bytes)");
}

// Checks nothing: the caller must have made sure that all four bytes lie in the image. memcpy,
// because an RVA taken from the file may be unaligned.
uint32_t load32(const uint8_t* bytes, uint32_t rva) {
    uint32_t value;
    std::memcpy(&value, bytes + rva, 4);
    return value;
}

uint16_t load16(const uint8_t* bytes, uint32_t rva) {
    uint16_t value;
    std::memcpy(&value, bytes + rva, 2);
    return value;
}

// A name of at most kMaxNameLength bytes, ended by a zero byte, all in
// readable pages; false when there is none.
bool readName(const uint8_t* bytes, const Layout& layout, uint32_t rva, std::string& name) {
    name.clear();
    // Runs one step past the limit so that a name of exactly kMaxNameLength bytes still finds its
    // terminator.
    for (uint32_t i = 0; i <= kMaxNameLength; ++i) {
        // Each byte is checked before it is read, so a name may cross into the next page but stops
        // where readable pages end. The first test keeps rva + i from wrapping to the start of the
        // image.
        if (rva > UINT32_MAX - i || !layout.readable(rva + i, 1)) return false;
        const char c = static_cast<char>(bytes[rva + i]);
        if (!c) return true;
        name += c;
    }
    return false;
}

}  // namespace

// Compares `length` with what is left after `offset`, so the two are never added and cannot wrap.
// The damage flag stays set once raised, which lets callers read several fields and ask about it
// once.
const uint8_t* FileBytes::at(uint64_t offset, uint64_t length) {
    if (offset > data_.size() || data_.size() - offset < length) {
        damaged_ = true;
        return nullptr;
    }
    return data_.data() + offset;
}

// Builds the value from the last byte down, as the file is little-endian: the bytes 4D 5A give
// 0x5A4D. A read outside the file gives 0 and raises the damage flag, so 0 alone proves nothing.
uint64_t FileBytes::read(uint64_t offset, int width) {
    const uint8_t* bytes = at(offset, static_cast<uint64_t>(width));
    uint64_t value = 0;
    for (int i = width - 1; bytes && i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Judges by the protections the pages are to get, not by what the memory allows at the moment.
// Each page touched counts: RVA 0xFFE with length 4 ends at 0x1001, so pages 0 and 1 must both be
// readable.
bool Layout::readable(uint32_t rva, uint32_t length) const {
    if (!inImage(rva, length)) return false;
    // An empty range has no last byte; without this return, length - 1 below would reach before
    // its start.
    if (length == 0) return true;
    const uint64_t last = (uint64_t{rva} + length - 1) / kPage;
    for (uint64_t page = rva / kPage; page <= last; ++page)
        if (page >= pageProtections.size() || !readableProtection(pageProtections[page])) return false;
    return true;
}

// Looks at the single byte where a call would land, not at how far the code extends.
bool Layout::executable(uint32_t rva) const {
    return inImage(rva, 1) && rva / kPage < pageProtections.size() &&
           executableProtection(pageProtections[rva / kPage]);
}

// Padded to eight digits: 0x14c has three, so five zeros go before them and the result is
// "0x0000014c".
std::string hex(uint32_t value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return "0x" + std::string(8 - static_cast<size_t>(end - digits), '0') + std::string(digits, end);
}

// Works through the headers in file order and then the section table, and builds the page
// protections at the end from sections that have passed. Until then layout.readable() and
// layout.executable() have nothing to go by.
bool readLayout(FileBytes& file, Layout& layout, std::string& why) {
    // "MZ" read as a little-endian number. An empty file ends here as well, since a failed read
    // gives 0.
    if (file.u16(0) != 0x5A4D) {
        why = "its DOS header does not start with \"MZ\"";
        return false;
    }
    const uint32_t pe = file.u32(0x3C);
    if (file.damaged()) {
        why = "its DOS header is cut short";
        return false;
    }
    // The signature is "PE" and two zero bytes. The offset comes from the file and may point
    // anywhere; a read beyond the end is caught by the same test.
    if (file.u32(pe) != 0x00004550 || file.damaged()) {
        why = "no PE signature at the offset its DOS header names (e_lfanew " + hex(pe) + ")";
        return false;
    }
    // The file header follows the four signature bytes and starts with the machine.
    if (const uint32_t machine = file.u16(pe + 4); machine != 0x14C) {
        why = "its machine " + hex(machine) + " is not i386 (0x014c)";
        return false;
    }
    // The optional header begins at 24: four bytes of signature and twenty of file header.
    if (const uint32_t magic = file.u16(pe + 24); magic != 0x10B) {
        why = "its optional header magic " + hex(magic) + " is not PE32's (0x010b)";
        return false;
    }
    // These fields are read without a test after each one; a file that ends among them is caught
    // by the single damaged() test after the directories.
    const uint32_t sectionCount = file.u16(pe + 6);
    const uint32_t optionalSize = file.u16(pe + 20);
    const uint32_t optional = pe + 24;
    layout.fileCharacteristics = file.u16(pe + 22);
    layout.entryRva = file.u32(optional + 16);
    layout.preferredBase = file.u32(optional + 28);
    const uint32_t sectionAlignment = file.u32(optional + 32);
    layout.size = file.u32(optional + 56);
    layout.headersSize = file.u32(optional + 60);
    layout.dllCharacteristics = file.u16(optional + 70);
    // Capped at 16, the number of directories the format has, whatever count the file claims.
    const uint32_t directoryCount = std::min<uint32_t>(file.u32(optional + 92), 16);
    // A directory is taken only if it fits in the optional header's stated size. With a size of
    // 112, entries 0 and 1 end at 104 and 112 and are read; entry 2 would end at 120 and is not.
    for (uint32_t i = 0; i < directoryCount && 96 + 8 * i + 8 <= optionalSize; ++i) {
        layout.directories[i][0] = file.u32(optional + 96 + 8 * i);
        layout.directories[i][1] = file.u32(optional + 100 + 8 * i);
    }
    if (file.damaged()) {
        why = "its headers are cut short";
        return false;
    }
    // 96 bytes is the fixed part, up to where the directories begin.
    if (optionalSize < 96) {
        why = "its optional header size " + number(optionalSize) + " is too small for a PE32 image (96 or more)";
        return false;
    }
    if (!(layout.fileCharacteristics & kFileDll)) {
        why = "it is a program, not a DLL (file characteristics " + hex(layout.fileCharacteristics) + ")";
        return false;
    }
    // The first comparison also catches 0, which the remainder alone would let through.
    if (sectionAlignment < kPage || sectionAlignment % kPage) {
        why = "section alignment " + number(sectionAlignment) +
              " is not a multiple of the 4096-byte page, so sections cannot get their own protections";
        return false;
    }
    // Sets the bound that later range checks and the size of the mapping rest on.
    if (layout.size == 0 || layout.size > kMaxImageSize) {
        why = "its image size " + hex(layout.size) + " is impossible";
        return false;
    }
    // Keeps both the header copy in assembleImage and the header pages marked below within the
    // image.
    if (layout.headersSize > layout.size) {
        why = "its header size " + hex(layout.headersSize) + " exceeds its image size " + hex(layout.size);
        return false;
    }
    // Windows places images on 64 KB boundaries, so another base cannot come from a sound file.
    if (layout.preferredBase % 0x10000) {
        why = "its preferred base " + hex(layout.preferredBase) + " is not a multiple of 64 KB";
        return false;
    }
    if (sectionCount > kMaxSections) {
        why = "its section count " + number(sectionCount) + " exceeds " + number(kMaxSections);
        return false;
    }
    // Found through the size the header states, not a fixed one, as an image may carry fewer
    // directories.
    const uint32_t sectionTable = optional + optionalSize;
    // No section's data may lie over the headers, the section table included.
    const uint64_t headersEnd = std::max<uint64_t>(layout.headersSize, uint64_t{sectionTable} + 40 * sectionCount);
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint32_t at = sectionTable + 40 * i;
        const auto* name = reinterpret_cast<const char*>(file.at(at, 8));
        // Each section header takes 40 bytes. A name of eight characters has no terminator, hence
        // strnlen; the null test covers a table that runs past the end of the file, which is
        // reported just below.
        Section section{name ? std::string(name, strnlen(name, 8)) : "", file.u32(at + 12), file.u32(at + 8),
                        file.u32(at + 16),  file.u32(at + 20), file.u32(at + 36)};
        // Without a virtual size the section would span no pages, so the size of its data in the
        // file stands in.
        if (section.virtualSize == 0) section.virtualSize = section.rawSize;
        const std::string which = "section " + number(i) + " " + plughost::quoted(section.name);
        if (file.damaged()) {
            why = "its section table is cut short at " + which;
            return false;
        }
        // Starting on a page boundary is what lets the section have protections of its own, and
        // starting past the headers keeps it from covering them in memory.
        if (section.virtualAddress % kPage || section.virtualAddress < layout.headersSize ||
            !layout.inImage(section.virtualAddress, section.virtualSize)) {
            why = which + " (RVA " + hex(section.virtualAddress) + ", " + number(section.virtualSize) +
                  " bytes) lies outside the image or over its headers";
            return false;
        }
        // Asked here for the answer alone. assembleImage asks for the same range later and uses
        // the pointer without a test, relying on this one.
        if (!file.at(section.rawOffset, section.copied())) {
            why = which + "'s raw data (file offset " + hex(section.rawOffset) + ", " + number(section.copied()) +
                  " bytes) lies outside the file";
            return false;
        }
        // Sections that take nothing from the file are exempt, because their raw offset has no
        // meaning and may well be 0.
        if (section.copied() > 0 && section.rawOffset < headersEnd) {
            why = which + "'s raw data (file offset " + hex(section.rawOffset) + ") overlaps the headers";
            return false;
        }
        layout.sections.push_back(section);
    }
    // Pages start without access, so gaps between headers and sections stay closed. The headers
    // are opened for reading next, then each section sets its own pages.
    layout.pageProtections.assign(roundUp(layout.size, kPage) / kPage, kPageNoAccess);
    for (uint32_t page = 0; page < roundUp(layout.headersSize, kPage) / kPage; ++page)
        layout.pageProtections[page] = kPageReadOnly;
    // A section at 0x1000 of 0x1801 bytes ends at 0x2801, rounded up to 0x3000, so pages 1 and 2
    // take its protection.
    for (const Section& section : layout.sections) {
        const uint32_t first = section.virtualAddress / kPage;
        const uint32_t end = roundUp(section.virtualAddress + section.virtualSize, kPage) / kPage;
        for (uint32_t page = first; page < end && page < layout.pageProtections.size(); ++page)
            layout.pageProtections[page] = sectionProtection(section.characteristics);
    }
    return true;
}

bool readImports(FileBytes& file, const Layout& layout, std::vector<Import>& imports, std::string& why) {
    // Where the file holds the bytes [rva, rva + length) of a readable part of
    // the image; -1 when it does not.
    auto fileOffset = [&](uint64_t rva, uint32_t length) -> int64_t {
        // The RVA arrives in 64 bits so that callers may add to a 32-bit value from the file
        // without wrapping; anything past 4 GB is turned away here.
        if (rva > UINT32_MAX || !layout.readable(static_cast<uint32_t>(rva), length)) return -1;
        // The headers are copied to the very start of the image, so offset and RVA are the same
        // there.
        if (rva + length <= layout.headersSize) return static_cast<int64_t>(rva);
        // The range must lie wholly in the part copied from the file; a section's zero-filled tail
        // has no file offset. For a section at RVA 0x2000 with raw offset 0x600, RVA 0x2010 is at
        // 0x610.
        for (const Section& section : layout.sections)
            if (rva >= section.virtualAddress && rva - section.virtualAddress < section.copied() &&
                section.copied() - (rva - section.virtualAddress) >= length)
                return section.rawOffset + static_cast<int64_t>(rva - section.virtualAddress);
        return -1;
    };
    // Resolves each character's offset anew, so the name ends at the edge of the section's data at
    // the latest. Unlike readName it refuses an empty name, which in an Import would mean an
    // import by ordinal.
    auto fileName = [&](uint64_t rva, std::string& name) {
        name.clear();
        for (uint32_t i = 0; i <= kMaxNameLength; ++i) {
            const int64_t offset = fileOffset(rva + i, 1);
            const uint8_t* byte = offset < 0 ? nullptr : file.at(static_cast<uint64_t>(offset), 1);
            if (!byte) return false;
            if (!*byte) return !name.empty();
            name += static_cast<char>(*byte);
        }
        return false;
    };
    const uint32_t directory = layout.directoryRva(kImportDirectory);
    uint32_t entries = 0;
    // The directory's stated size is not used: the list ends at its empty descriptor. Without a
    // directory the loop does not start, and the check of the address table below still takes
    // place.
    for (uint32_t d = 0; directory; ++d) {
        const uint64_t descriptor = uint64_t{directory} + 20 * d;
        const int64_t at = fileOffset(descriptor, 20);
        if (at < 0) {
            why = field("import descriptor " + number(d), static_cast<uint32_t>(descriptor), 20) +
                  " lies outside the readable data of the image";
            return false;
        }
        const uint64_t record = static_cast<uint64_t>(at);
        // The descriptor's fields at 0, 12 and 16: the lookup table, the DLL's name and the slots
        // to be filled.
        const uint32_t lookup = file.u32(record), nameRva = file.u32(record + 12), slots = file.u32(record + 16);
        if (nameRva == 0 && slots == 0) break;
        // Tested after the terminator, so a list of exactly kMaxImportDescriptors followed by its
        // empty descriptor still passes.
        if (d == kMaxImportDescriptors) {
            why = "its import directory (RVA " + hex(directory) + ") holds more than " +
                  number(kMaxImportDescriptors) + " descriptors";
            return false;
        }
        std::string dll;
        if (!fileName(nameRva, dll)) {
            why = "import descriptor " + number(d) + "'s DLL name (RVA " + hex(nameRva) +
                  ") is not a name of 1 to " + number(kMaxNameLength) + " bytes in the image";
            return false;
        }
        for (uint32_t k = 0;; ++k) {
            // Without a lookup table the slots themselves hold the entries in the file. The k-th
            // entry describes what goes into the k-th slot either way.
            const uint64_t entryRva = uint64_t{lookup ? lookup : slots} + 4 * uint64_t{k};
            const uint64_t slotRva = uint64_t{slots} + 4 * uint64_t{k};
            const int64_t entryAt = fileOffset(entryRva, 4);
            // The entry is read from the file and must be there. The slot is written later, in
            // memory, so it need only lie in the image.
            if (entryAt < 0 || slotRva > UINT32_MAX || !layout.inImage(static_cast<uint32_t>(slotRva), 4)) {
                why = "the imports from " + plughost::quoted(dll) + " (lookup table " + hex(lookup) + ", slots " + hex(slots) +
                      ") run outside the image";
                return false;
            }
            const uint32_t entry = file.u32(static_cast<uint64_t>(entryAt));
            if (entry == 0) break;
            // Counts over all DLLs together, not for each one.
            if (++entries > kMaxImportEntries) {
                why = "it imports more than " + number(kMaxImportEntries) + " functions";
                return false;
            }
            Import import{static_cast<uint32_t>(slotRva), dll, "", 0};
            // The top bit marks an import by ordinal: 0x80000011 is ordinal 17. Otherwise the
            // entry is the RVA of a two-byte hint with the name after it, hence the + 2.
            if (entry & 0x80000000) {
                import.ordinal = entry & 0xFFFF;
            } else if (!fileName(uint64_t{entry} + 2, import.function)) {
                why = "an import from " + plughost::quoted(dll) + " (RVA " + hex(entry) + ") has no name of 1 to " +
                      number(kMaxNameLength) + " bytes in the image";
                return false;
            }
            imports.push_back(std::move(import));
        }
    }
    // Every slot of the import address table must be bound: a slot no
    // descriptor names would hold a file offset where code expects a
    // function (an emptied or cut import directory).
    const uint32_t table = layout.directoryRva(kImportAddressTable), tableSize = layout.directorySize(kImportAddressTable);
    // An image without this directory skips the check, since there is then no table to compare the
    // bound slots with.
    if (table && tableSize) {
        // Room for every allowed import and one terminating zero for each descriptor.
        if (!layout.inImage(table, tableSize) || tableSize / 4 > kMaxImportEntries + kMaxImportDescriptors) {
            why = field("its import address table", table, tableSize) + " lies outside the image or is too large";
            return false;
        }
        std::vector<uint32_t> bound;
        for (const Import& import : imports) bound.push_back(import.slotRva);
        // Sorted for the binary search in the loop below.
        std::sort(bound.begin(), bound.end());
        for (uint32_t slot = table; slot + 4 <= uint64_t{table} + tableSize; slot += 4) {
            // Zero slots are the terminators between the DLLs' runs and are passed over; a slot
            // with no bytes in the file counts as zero too.
            const int64_t at = fileOffset(slot, 4);
            const uint32_t value = at < 0 ? 0 : file.u32(static_cast<uint64_t>(at));
            if (value != 0 && !std::binary_search(bound.begin(), bound.end(), slot)) {
                why = "import slot " + hex(slot) + " of its import address table is named by no import descriptor" +
                      (directory ? "" : " (it has no import directory)");
                return false;
            }
        }
    }
    return true;
}

// Expects `bytes` to point at writable, zeroed memory of the image's size: whatever is not copied,
// such as the tail of a section longer than its data, keeps its zeros. readLayout must have
// accepted the layout, as no range is tested here.
void assembleImage(FileBytes& file, const Layout& layout, uint8_t* bytes) {
    const size_t headers = std::min<size_t>(layout.headersSize, file.size());
    if (headers) std::memcpy(bytes, file.at(0, headers), headers);
    for (const Section& section : layout.sections)
        if (section.copied())
            std::memcpy(bytes + section.virtualAddress, file.at(section.rawOffset, section.copied()), section.copied());
}

// Adds `delta` to each address the relocation blocks name, writing straight into `bytes`. A
// failure may come after some addresses have been moved, so the image is of no use after false.
bool applyRelocations(uint8_t* bytes, const Layout& layout, uint32_t delta, uint32_t& applied, std::string& why) {
    const uint32_t first = layout.directoryRva(kRelocationDirectory), size = layout.directorySize(kRelocationDirectory);
    // Without a relocation directory there is nothing listed to move; that counts as success, and
    // `applied` stays as it was.
    if (!first) return true;
    if (!layout.readable(first, size)) {
        why = field("its relocation directory", first, size) + " lies outside the readable pages of the image";
        return false;
    }
    for (uint32_t block = first; block + 8 <= first + size;) {
        const uint32_t page = load32(bytes, block), blockSize = load32(bytes, block + 4);
        // A block counts its own 8-byte header in its size. The lower limit also keeps the outer
        // loop moving, as a size of 0 would hold it at the same block for good.
        if (blockSize < 8 || blockSize > first + size - block) {
            why = "the relocation block at " + hex(block) + " has an impossible size " + number(blockSize);
            return false;
        }
        for (uint32_t at = block + 8; at + 2 <= block + blockSize; at += 2) {
            const uint16_t entry = load16(bytes, at);
            // The top four bits are the type, the other twelve the offset in the block's page:
            // entry 0x3124 with page 0x5000 is type 3 at RVA 0x5124.
            const uint32_t type = entry >> 12, target = page + (entry & 0xFFFu);
            // These entries pad a block to a multiple of four bytes and name no address.
            if (type == kRelocationAbsolute) continue;
            if (type != kRelocationHighLow) {
                why = "the relocation at " + hex(at) + " is of type " + number(type) +
                      ", which a 32-bit image does not use";
                return false;
            }
            // The page RVA comes from the file, so the four bytes to be changed are checked before
            // they are touched.
            if (!layout.inImage(target, 4)) {
                why = "the relocation at " + hex(at) + " names " + hex(target) + ", outside the image";
                return false;
            }
            // The addition may wrap, as a downward move needs. With delta 0xE7000000, the address
            // 0x10003000 becomes 0xF7003000.
            const uint32_t moved = load32(bytes, target) + delta;
            std::memcpy(bytes + target, &moved, 4);
            ++applied;
        }
        block += blockSize;
    }
    return true;
}

namespace {

// The TLS directory holds addresses, not RVAs. They were moved with the image, so `base` must be
// where it really lies; each one is checked to be no lower than that before `base` is taken off.
bool checkTls(const uint8_t* bytes, const Layout& layout, uint32_t base, CheckedImage& checked, std::string& why) {
    const uint32_t directory = layout.directoryRva(kTlsDirectory);
    if (!directory) return true;
    if (!layout.readable(directory, 24)) {
        why = field("its TLS directory", directory, 24) + " lies outside the readable pages of the image";
        return false;
    }
    // Addresses, relocated: the initial data's start and end, the index
    // variable, the callbacks; then the zero fill.
    const uint32_t start = load32(bytes, directory), end = load32(bytes, directory + 4),
                   indexVariable = load32(bytes, directory + 8), callbacks = load32(bytes, directory + 12),
                   zeroFill = load32(bytes, directory + 16);
    // The tests build on their order: end - start has meaning once end is known not to lie before
    // start, and start - base once start is not below the base. A start of 0 means no initial
    // data.
    if (end < start || end - start > kMaxTlsBytes || zeroFill > kMaxTlsBytes ||
        (start && (start < base || !layout.readable(start - base, end - start)))) {
        why = "its TLS data (" + hex(start) + " to " + hex(end) + ", zero fill " + number(zeroFill) +
              ") lies outside the readable pages of the image or is too large";
        return false;
    }
    // The loader writes this variable while the image's memory is still open to writing, so it
    // need only lie in the image, whatever its page allows later.
    if (indexVariable < base || !layout.inImage(indexVariable - base, 4)) {
        why = "its TLS index variable " + hex(indexVariable) + " lies outside the image";
        return false;
    }
    checked.hasTls = true;
    // 0 stands for no initial data; place() passes a null pointer for it.
    checked.tlsDataRva = start ? start - base : 0;
    checked.tlsDataSize = end - start;
    checked.tlsIndexRva = indexVariable - base;
    checked.tlsZeroFill = zeroFill;
    // The list is an array of addresses ended by a zero; an address of 0 for the list itself means
    // there are no callbacks.
    for (uint32_t k = 0; callbacks; ++k) {
        const uint64_t at = uint64_t{callbacks} + 4 * k;
        if (at < base || at - base > UINT32_MAX || !layout.readable(static_cast<uint32_t>(at - base), 4)) {
            why = "its TLS callback list (" + hex(callbacks) + ") runs outside the readable pages of the image";
            return false;
        }
        const uint32_t callback = load32(bytes, static_cast<uint32_t>(at - base));
        if (!callback) break;
        // Tested after the terminator, so 64 callbacks and the zero after them pass, while a 65th
        // is refused.
        if (k == kMaxTlsCallbacks) {
            why = "it has more than " + number(kMaxTlsCallbacks) + " TLS callbacks";
            return false;
        }
        // These are called at attach and detach, so each must land on a page that may be executed.
        if (callback < base || !layout.executable(callback - base)) {
            why = "its TLS callback " + number(k) + " (" + hex(callback) + ") lies outside the executable sections";
            return false;
        }
        checked.tlsCallbackRvas.push_back(callback - base);
    }
    return true;
}

// Reads the export tables once into `checked`, so that later lookups by name or ordinal use those
// copies and not the image, which its own code may have changed by then.
bool checkExports(const uint8_t* bytes, const Layout& layout, const std::vector<std::string>& calledExports,
                  CheckedImage& checked, std::string& why) {
    const uint32_t directory = layout.directoryRva(kExportDirectory), size = layout.directorySize(kExportDirectory);
    // An image without exports passes even when `calledExports` names some: whether a missing
    // export matters is not decided here.
    if (!directory) return true;
    if (!layout.readable(directory, 40)) {
        why = field("its export directory", directory, 40) + " lies outside the readable pages of the image";
        return false;
    }
    const uint32_t ordinalBase = load32(bytes, directory + 16), functionCount = load32(bytes, directory + 20),
                   nameCount = load32(bytes, directory + 24), functions = load32(bytes, directory + 28),
                   names = load32(bytes, directory + 32), ordinals = load32(bytes, directory + 36);
    // The counts are limited before they are multiplied into table lengths below.
    if (functionCount > kMaxExports || nameCount > kMaxExports) {
        why = "its export directory counts " + number(functionCount) + " functions and " + number(nameCount) +
              " names, more than " + number(kMaxExports);
        return false;
    }
    const struct {
        const char* name;
        uint32_t rva, length;
    } tables[] = {{"its export address table", functions, 4 * functionCount},
                  {"its export name table", names, 4 * nameCount},
                  {"its export ordinal table", ordinals, 2 * nameCount}};
    // Once a table is found readable in full, the loops below can load its entries without a test
    // for each. An empty table passes whatever its RVA.
    for (const auto& table : tables)
        if (table.length && !layout.readable(table.rva, table.length)) {
            why = field(table.name, table.rva, table.length) + " lies outside the readable pages of the image";
            return false;
        }
    checked.ordinalBase = ordinalBase;
    for (uint32_t i = 0; i < functionCount; ++i) {
        const uint32_t rva = load32(bytes, functions + 4 * i);
        // An address inside the export directory forwards to another DLL.
        const bool forwarded = rva >= directory && rva - directory < size;
        // 0 marks an ordinal without a function. Other exports need only lie in the image, not in
        // executable pages, because data can be exported too.
        if (rva != 0 && !forwarded && !layout.inImage(rva, 1)) {
            why = "its export " + number(uint64_t{ordinalBase} + i) + " (RVA " + hex(rva) + ") lies outside the image";
            return false;
        }
        // Unused and forwarded entries are kept as 0, so that the position stays ordinal minus
        // base. With a directory at 0x8000 of 0x200 bytes, RVA 0x8120 is a forwarder and is stored
        // as 0.
        checked.functionRvas.push_back(forwarded ? 0 : rva);
    }
    for (uint32_t i = 0; i < nameCount; ++i) {
        // The name and ordinal tables run in parallel. Despite its name, an ordinal table entry is
        // the index into the address table, without the ordinal base added.
        const uint32_t nameRva = load32(bytes, names + 4 * i), index = load16(bytes, ordinals + 2 * i);
        std::string name;
        if (!readName(bytes, layout, nameRva, name)) {
            why = "its export name " + number(i) + " (RVA " + hex(nameRva) + ") is not a name of at most " +
                  number(kMaxNameLength) + " bytes in the readable pages of the image";
            return false;
        }
        // Must precede the lookup in functionRvas below, which has functionCount entries and
        // checks no index itself.
        if (index >= functionCount) {
            why = "its export " + plughost::quoted(name) + " names function " + number(index) + " of " + number(functionCount);
            return false;
        }
        // If a name comes twice, emplace keeps the first.
        checked.namedRvas.emplace(name, checked.functionRvas[index]);
    }
    // Stricter for the exports the host is going to call: these must be executable. One that is
    // absent or forwarded passes here and is found as null by exportByName.
    for (const std::string& name : calledExports) {
        const auto found = checked.namedRvas.find(name);
        if (found != checked.namedRvas.end() && found->second && !layout.executable(found->second)) {
            why = "its export " + name + " (RVA " + hex(found->second) + ") lies outside the executable sections";
            return false;
        }
    }
    return true;
}

}  // namespace

// Changes nothing in the image. It must run after the relocations, as the TLS addresses are
// compared with the real `base`, and before the imports are bound or any of the image's code runs.
bool checkImage(const uint8_t* bytes, const Layout& layout, uint32_t base,
                const std::vector<std::string>& calledExports, CheckedImage& checked, std::string& why) {
    // An entry RVA of 0 means that the image has no DllMain, which is allowed.
    if (layout.entryRva && !layout.executable(layout.entryRva)) {
        why = "its entry point (RVA " + hex(layout.entryRva) + ") lies outside the executable sections";
        return false;
    }
    checked.entryRva = layout.entryRva;
    return checkTls(bytes, layout, base, checked, why) && checkExports(bytes, layout, calledExports, checked, why);
}

}  // namespace plughost::pe
