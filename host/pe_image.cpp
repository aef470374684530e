/*
 * Maps a 32-bit Windows DLL into this Linux process, does the work of the Windows loader on it and
 * answers questions about it afterwards. Image::load checks headers, sections and imports against
 * the bytes of the file before it maps anything, then copies, relocates, binds imports, sets up
 * TLS, sets page protections and finally runs the module's own start-up code. That order matters:
 * the steps that write to the image need it still writable, and the module's code needs all of
 * them done. A registry of loaded images, guarded by one mutex, serves lookups by address or file
 * name. The destructor undoes the steps, starting with the detach notice.
 */
#include "host/pe_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "host/pe_stand_ins.h"
#include "host/pe_thread.h"

namespace plughost::pe {

namespace {

constexpr uint32_t kPage = 4096;

// Windows page protections (PAGE_*).
constexpr uint32_t kPageNoAccess = 0x01, kPageReadOnly = 0x02, kPageReadWrite = 0x04, kPageWriteCopy = 0x08,
                   kPageExecute = 0x10, kPageExecuteRead = 0x20, kPageExecuteReadWrite = 0x40,
                   kPageExecuteWriteCopy = 0x80;

// Section characteristics, file characteristics and DLL characteristics.
constexpr uint32_t kSectionExecute = 0x20000000, kSectionRead = 0x40000000, kSectionWrite = 0x80000000;
constexpr uint32_t kFileRelocationsStripped = 0x0001, kFileDll = 0x2000;
constexpr uint32_t kDllDynamicBase = 0x0040;

// Data directories.
constexpr int kExportDirectory = 0, kImportDirectory = 1, kRelocationDirectory = 5, kTlsDirectory = 9;

// Base relocation types of 32-bit images.
constexpr uint32_t kRelocationAbsolute = 0, kRelocationHighLow = 3;

// DllMain and TLS callback reasons.
constexpr uint32_t kProcessDetach = 0, kProcessAttach = 1;

// Rounds up to a multiple of `to`: 4097 with 4096 gives 8192, and 4096 stays 4096. The sum must
// not overflow, which load ensures by its limit on the image size.
uint32_t roundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

// Only the low byte selects the access; modifier bits above it, such as PAGE_GUARD, are dropped.
// Write-copy becomes plain writable because the mapping is private anyway. An unknown value gives
// no access, so protect asks knownProtection first.
int unixProtection(uint32_t windows) {
    switch (windows & 0xFF) {
        case kPageReadOnly:
            return PROT_READ;
        case kPageReadWrite:
        case kPageWriteCopy:
            return PROT_READ | PROT_WRITE;
        case kPageExecute:
            return PROT_EXEC;
        case kPageExecuteRead:
            return PROT_READ | PROT_EXEC;
        case kPageExecuteReadWrite:
        case kPageExecuteWriteCopy:
            return PROT_READ | PROT_WRITE | PROT_EXEC;
        default:
            return PROT_NONE;
    }
}

bool knownProtection(uint32_t windows) {
    switch (windows & 0xFF) {
        case kPageNoAccess:
        case kPageReadOnly:
        case kPageReadWrite:
        case kPageWriteCopy:
        case kPageExecute:
        case kPageExecuteRead:
        case kPageExecuteReadWrite:
        case kPageExecuteWriteCopy:
            return true;
        default:
            return false;
    }
}

// Windows has no write-only pages, so write implies read here. Characteristics 0x60000000, execute
// and read, give 0x20, PAGE_EXECUTE_READ; 0xC0000000, read and write, give 0x04, PAGE_READWRITE.
uint32_t sectionProtection(uint32_t characteristics) {
    const bool read = characteristics & kSectionRead, write = characteristics & kSectionWrite,
               execute = characteristics & kSectionExecute;
    if (execute) return write ? kPageExecuteReadWrite : read ? kPageExecuteRead : kPageExecute;
    if (write) return kPageReadWrite;
    return read ? kPageReadOnly : kPageNoAccess;
}

// Little-endian fields of the file; a read past the end marks it damaged.
class FileBytes {
public:
    explicit FileBytes(std::vector<uint8_t> data) : data_(std::move(data)) {}
    // A read beyond the end answers 0 and sets the damaged mark, which stays set. A caller can
    // therefore read a run of fields and ask damaged() once at the end.
    uint32_t u16(uint64_t offset) { return static_cast<uint32_t>(read(offset, 2)); }
    uint32_t u32(uint64_t offset) { return static_cast<uint32_t>(read(offset, 4)); }
    const uint8_t* at(uint64_t offset, uint64_t length) {
        // The length is compared with what remains after the offset, not added to it, so a huge
        // offset or length cannot wrap around and pass.
        if (offset > data_.size() || data_.size() - offset < length) {
            damaged_ = true;
            return nullptr;
        }
        return data_.data() + offset;
    }
    size_t size() const { return data_.size(); }
    bool damaged() const { return damaged_; }

private:
    uint64_t read(uint64_t offset, int width) {
        const uint8_t* bytes = at(offset, static_cast<uint64_t>(width));
        uint64_t value = 0;
        // Goes from the last byte to the first, so the bytes 4C 01 give 0x014C. The test of
        // `bytes` leaves the value 0 when the range was refused.
        for (int i = width - 1; bytes && i >= 0; --i) value = (value << 8) | bytes[i];
        return value;
    }
    std::vector<uint8_t> data_;
    bool damaged_ = false;
};

struct Section {
    std::string name;
    uint32_t virtualAddress, virtualSize, rawSize, rawOffset, characteristics;
};

// Guards the registry, whose pointers do not own their images: load adds an image and the
// destructor removes it. The mutex is not recursive, so it must not be held while module code
// runs, since that code may lead back to a lookup.
std::mutex registryMutex;
std::vector<Image*>& registry() {
    static std::vector<Image*> images;
    return images;
}

// Changes ASCII letters only and so does not depend on the process's locale.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// std::to_chars writes no leading zeros, so they are put in front: 0x1000 becomes "0x00001000".
// Eight digits hold any 32-bit value, so the conversion cannot run out of room.
std::string hex(uint32_t value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return "0x" + std::string(8 - static_cast<size_t>(end - digits), '0') + std::string(digits, end);
}

}  // namespace

std::unique_ptr<Image> Image::load(const std::string& path, std::string& error) {
    const std::string refused = path + ": does not load: ";
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = path + ": cannot be read";
        return nullptr;
    }
    FileBytes file(std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), {}));

    // ---- headers
    const uint32_t pe = file.u32(0x3C);
    // Fields beyond the end read as 0, which matches none of these signatures, so a file too short
    // to hold them is refused here as well.
    if (file.u16(0) != 0x5A4D || file.u32(pe) != 0x00004550 || file.u16(pe + 4) != 0x14C ||
        file.u16(pe + 24) != 0x10B) {
        error = refused + "not a PE32 image for i386";
        return nullptr;
    }
    const uint32_t sectionCount = file.u16(pe + 6);
    const uint32_t optionalSize = file.u16(pe + 20);
    const uint32_t fileCharacteristics = file.u16(pe + 22);
    const uint32_t optional = pe + 24;
    const uint32_t entryRva = file.u32(optional + 16);
    const uint32_t preferredBase = file.u32(optional + 28);
    const uint32_t sectionAlignment = file.u32(optional + 32);
    const uint32_t size = file.u32(optional + 56);
    const uint32_t headersSize = file.u32(optional + 60);
    const uint32_t dllCharacteristics = file.u16(optional + 70);
    const uint32_t directoryCount = file.u32(optional + 92);
    // Within the image: the bytes [rva, rva + length).
    const auto inImage = [size](uint32_t rva, uint32_t length) { return rva <= size && size - rva >= length; };
    // Answers 0 for both values when the image does not have the directory. The entry must lie
    // within the declared count and within the optional header: the import directory, index 1,
    // takes bytes 104 to 111 and so needs an optional header of at least 112 bytes.
    auto directory = [&](int index, uint32_t& rva, uint32_t& length) {
        rva = length = 0;
        if (static_cast<uint32_t>(index) < directoryCount && 96 + 8u * static_cast<uint32_t>(index) + 8 <= optionalSize) {
            rva = file.u32(optional + 96 + 8 * static_cast<uint32_t>(index));
            length = file.u32(optional + 100 + 8 * static_cast<uint32_t>(index));
        }
    };
    // One check covers the header fields read above, because the damaged mark stays set.
    if (file.damaged()) {
        error = refused + "its headers are cut short";
        return nullptr;
    }
    if (!(fileCharacteristics & kFileDll)) {
        error = refused + "it is a program, not a DLL";
        return nullptr;
    }
    if (sectionAlignment < kPage || sectionAlignment % kPage) {
        error = refused + "section alignment " + std::to_string(sectionAlignment) +
                " is not a multiple of the 4096-byte page, so sections cannot get their own protections";
        return nullptr;
    }
    // The upper limit of 256 MB also keeps the later rounding to whole pages from overflowing.
    // Windows places images on 64 KB boundaries, so another preferred base cannot be genuine.
    if (size == 0 || size > 0x10000000 || headersSize > size || preferredBase % 0x10000) {
        error = refused + "its image size, header size or preferred base is impossible";
        return nullptr;
    }
    std::vector<Section> sections;
    const uint32_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint32_t at = sectionTable + 40 * i;
        const uint8_t* name = file.at(at, 8);
        // A section name fills 8 bytes and has no terminating zero when it uses all of them, hence
        // strnlen.
        Section section{name ? std::string(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), 8)) : "",
                        file.u32(at + 12), file.u32(at + 8), file.u32(at + 16), file.u32(at + 20), file.u32(at + 36)};
        // A virtual size of 0 means that the size in the file counts.
        if (section.virtualSize == 0) section.virtualSize = section.rawSize;
        // Raw size is padded to the file alignment and may exceed the virtual size; only the
        // smaller of the two is ever copied, so only that much has to be in the file.
        const uint32_t copied = std::min(section.rawSize, section.virtualSize);
        if (file.damaged() || section.virtualAddress % kPage || section.virtualAddress < headersSize ||
            !inImage(section.virtualAddress, section.virtualSize) || !file.at(section.rawOffset, copied)) {
            error = refused + "section " + std::to_string(i) + " \"" + section.name + "\" lies outside the image or the file";
            return nullptr;
        }
        sections.push_back(section);
    }

    // ---- imports, checked before anything is mapped. The import directory
    // is read from the file through the sections that hold it.
    auto fileOffset = [&](uint32_t rva, uint32_t length) -> int64_t {
        // The headers are mapped as they lie in the file, so there an RVA is also the file offset.
        // The first comparison catches a sum that wraps around.
        if (rva + length >= rva && rva + length <= headersSize) return rva;
        for (const Section& section : sections)
            if (rva >= section.virtualAddress && rva - section.virtualAddress < std::min(section.rawSize, section.virtualSize) &&
                std::min(section.rawSize, section.virtualSize) - (rva - section.virtualAddress) >= length)
                return section.rawOffset + (rva - section.virtualAddress);
        // Also the answer for the part of a section that exists only in memory: with a raw size of
        // 0x200 and a virtual size of 0x1000, an RVA 0x300 into the section has no bytes in the
        // file.
        return -1;
    };
    // Reads a zero-terminated name. Empty stands for every failure: an RVA outside the file's
    // data, no terminator before the end of the file, or 512 characters without one.
    auto fileText = [&](uint32_t rva) -> std::string {
        const int64_t offset = fileOffset(rva, 1);
        if (offset < 0) return {};
        std::string text;
        for (uint64_t at = static_cast<uint64_t>(offset); at < file.size() && text.size() < 512; ++at) {
            const char c = static_cast<char>(*file.at(at, 1));
            if (!c) return text;
            text += c;
        }
        return {};
    };
    // An import slot and the function to go into it, kept until the image is mapped and relocated.
    struct Binding {
        uint32_t slotRva;
        const void* address;
    };
    std::vector<Binding> bindings;
    // Collects every import that cannot be met, so that one refusal names them all and not just
    // the first.
    std::vector<std::string> missing;
    uint32_t importRva, importSize;
    directory(kImportDirectory, importRva, importSize);
    // The list ends at an empty descriptor, not at the directory's size. Without an import
    // directory importRva is 0 and the loop does not start.
    for (uint32_t descriptor = importRva; importRva; descriptor += 20) {
        const int64_t at = fileOffset(descriptor, 20);
        if (at < 0) {
            error = refused + "its import directory lies outside the image";
            return nullptr;
        }
        const uint32_t lookup = file.u32(static_cast<uint64_t>(at)), nameRva = file.u32(static_cast<uint64_t>(at) + 12),
                       slots = file.u32(static_cast<uint64_t>(at) + 16);
        if (nameRva == 0 && slots == 0) break;
        const std::string dll = fileText(nameRva);
        if (dll.empty()) {
            error = refused + "an import names no DLL";
            return nullptr;
        }
        for (uint32_t k = 0;; ++k) {
            // Some linkers leave out the lookup table; the slots themselves then hold the same
            // entries in the file until they are bound.
            const uint32_t table = lookup ? lookup : slots;
            const int64_t entryAt = fileOffset(table + 4 * k, 4);
            // The entry is read from the file, but the slot is written in memory later, so each is
            // checked in its own place.
            if (entryAt < 0 || !inImage(slots + 4 * k, 4)) {
                error = refused + "the imports from " + dll + " run outside the image";
                return nullptr;
            }
            const uint32_t entry = file.u32(static_cast<uint64_t>(entryAt));
            if (entry == 0) break;
            if (entry & 0x80000000) {
                missing.push_back(dll + " ordinal " + std::to_string(entry & 0xFFFF));
                continue;
            }
            // A 2-byte hint precedes the name and is skipped.
            const std::string function = fileText(entry + 2);
            const void* standIn = function.empty() ? nullptr : findStandIn(dll, function);
            if (!standIn)
                missing.push_back(dll + " " + (function.empty() ? "(a damaged name)" : function));
            else
                bindings.push_back({slots + 4 * k, standIn});
        }
    }
    if (!missing.empty()) {
        std::string list;
        for (size_t i = 0; i < missing.size(); ++i) list += (i ? ", " : "") + missing[i];
        error = refused + "it imports " + list + ", which plughost does not provide (" + standInSummary() + ")";
        return nullptr;
    }

    // ---- placement
    const uint32_t mappedSize = roundUp(size, kPage);
    // The preferred base is only a hint, as MAP_FIXED is not given: if the range is taken, the
    // kernel picks another place and does not replace what lies there. An image marked for a
    // dynamic base leaves the choice to the kernel from the start.
    void* hint = (dllCharacteristics & kDllDynamicBase) ? nullptr : reinterpret_cast<void*>(uintptr_t{preferredBase});
    void* mapping = mmap(hint, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        error = refused + "no room for its " + std::to_string(size) + " bytes";
        return nullptr;
    }
    // Every failure from here on is undone by the destructor, so each resource has to be recorded
    // in the image as soon as it is obtained.
    std::unique_ptr<Image> image(new Image);
    image->path_ = path;
    image->base_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping));
    image->size_ = mappedSize;
    image->preferredBase_ = preferredBase;
    auto* bytes = static_cast<uint8_t*>(mapping);
    const uint32_t base = image->base_;
    // Unsigned, so that a lower base works too: loaded at 0x0F000000 instead of 0x10000000 the
    // delta is 0xFF000000, and adding it to 0x10001234 wraps around to 0x0F001234.
    const uint32_t delta = base - preferredBase;
    if (delta != 0 && (fileCharacteristics & kFileRelocationsStripped)) {
        error = refused + "it must lie at its preferred base " + hex(preferredBase) +
                ", which is taken, and carries no relocations";
        return nullptr;  // the destructor unmaps
    }
    std::memcpy(bytes, file.at(0, std::min<uint64_t>(headersSize, file.size())), std::min<size_t>(headersSize, file.size()));
    // The section loop above has already checked these ranges against file and image. What lies
    // beyond the raw size stays zero from the anonymous mapping, as uninitialised data requires.
    for (const Section& section : sections)
        std::memcpy(bytes + section.virtualAddress, file.at(section.rawOffset, std::min(section.rawSize, section.virtualSize)),
                    std::min(section.rawSize, section.virtualSize));

    // ---- base relocations
    uint32_t relocationRva, relocationSize;
    directory(kRelocationDirectory, relocationRva, relocationSize);
    // At the preferred base the addresses in the image are already right, and relocationsApplied_
    // is not touched.
    if (delta != 0 && relocationRva) {
        if (!inImage(relocationRva, relocationSize)) {
            error = refused + "its relocations lie outside the image";
            return nullptr;
        }
        for (uint32_t block = relocationRva; block + 8 <= relocationRva + relocationSize;) {
            uint32_t page, blockSize;
            std::memcpy(&page, bytes + block, 4);
            std::memcpy(&blockSize, bytes + block + 4, 4);
            // A block includes its own 8-byte header. A smaller size, 0 above all, could keep the
            // loop from moving on.
            if (blockSize < 8 || blockSize > relocationRva + relocationSize - block) {
                error = refused + "a relocation block at " + hex(block) + " has an impossible size";
                return nullptr;
            }
            for (uint32_t at = block + 8; at + 2 <= block + blockSize; at += 2) {
                uint16_t entry;
                std::memcpy(&entry, bytes + at, 2);
                // The top 4 bits are the type and the low 12 the offset in the page: entry 0x3A10
                // in the block for page 0x1000 is type 3 at RVA 0x1A10.
                const uint32_t type = entry >> 12, target = page + (entry & 0xFFFu);
                // Padding that brings a block to a multiple of 4 bytes; it changes nothing.
                if (type == kRelocationAbsolute) continue;
                if (type != kRelocationHighLow) {
                    error = refused + "it has a relocation of type " + std::to_string(type) +
                            ", which a 32-bit image does not use";
                    return nullptr;
                }
                if (!inImage(target, 4)) {
                    error = refused + "a relocation at " + hex(target) + " lies outside the image";
                    return nullptr;
                }
                uint32_t value;
                std::memcpy(&value, bytes + target, 4);
                value += delta;
                std::memcpy(bytes + target, &value, 4);
                ++image->relocationsApplied_;
            }
            block += blockSize;
        }
    }

    // ---- imports bound
    for (const Binding& binding : bindings) {
        const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(binding.address));
        std::memcpy(bytes + binding.slotRva, &address, 4);
    }

    // ---- exports, entry point, TLS
    directory(kExportDirectory, image->exportDirectory_, image->exportDirectorySize_);
    if (image->exportDirectory_ && !inImage(image->exportDirectory_, 40)) {
        error = refused + "its export directory lies outside the image";
        return nullptr;
    }
    // An entry RVA of 0 means that the DLL has no DllMain; entryPoint_ is then not set and
    // notifyAttach takes the start as successful.
    if (entryRva) {
        if (!inImage(entryRva, 1)) {
            error = refused + "its entry point lies outside the image";
            return nullptr;
        }
        image->entryPoint_ = base + entryRva;
    }
    uint32_t tlsRva, tlsSize;
    directory(kTlsDirectory, tlsRva, tlsSize);
    if (tlsRva) {
        if (!inImage(tlsRva, 24)) {
            error = refused + "its TLS directory lies outside the image";
            return nullptr;
        }
        uint32_t tls[6];  // start, end, index address, callbacks address, zero fill, characteristics
        // The directory holds absolute addresses, not RVAs. It is read from the mapped image after
        // relocation, so they already fit the actual base, which is subtracted to get back to an
        // offset.
        std::memcpy(tls, bytes + tlsRva, sizeof tls);
        auto inside = [&](uint32_t address, uint32_t length) { return address >= base && inImage(address - base, length); };
        if (tls[1] < tls[0] || (tls[0] && !inside(tls[0], tls[1] - tls[0])) || !inside(tls[2], 4) ||
            tls[1] - tls[0] > 0x100000 || tls[4] > 0x100000) {
            error = refused + "its TLS directory points outside the image";
            return nullptr;
        }
        image->tlsIndex_ = allocateTlsIndex(tls[0] ? bytes + (tls[0] - base) : nullptr, tls[1] - tls[0], tls[4]);
        if (image->tlsIndex_ < 0) {
            error = refused + "all 64 TLS indices are taken";
            return nullptr;
        }
        const uint32_t index = static_cast<uint32_t>(image->tlsIndex_);
        // The module's compiled code reads its TLS index from this variable and uses it to find
        // its block in the thread's array.
        std::memcpy(bytes + (tls[2] - base), &index, 4);
        // Walks a zero-terminated array of absolute addresses. Each entry is checked before it is
        // read and each callback before it is kept, because notifyAttach calls them unchecked.
        for (uint32_t at = tls[3]; at; at += 4) {
            if (!inside(at, 4)) {
                error = refused + "its TLS callbacks run outside the image";
                return nullptr;
            }
            uint32_t callback;
            std::memcpy(&callback, bytes + (at - base), 4);
            if (!callback) break;
            if (!inside(callback, 1)) {
                error = refused + "a TLS callback lies outside the image";
                return nullptr;
            }
            image->tlsCallbacks_.push_back(callback);
        }
    }

    // ---- protections: headers read-only, each section as it asks, the rest
    // of the image out of reach.
    image->pageProtections_.assign(mappedSize / kPage, kPageNoAccess);
    // Headers come first and sections after them; the two cannot overlap, as a section that starts
    // below headersSize has been refused.
    for (uint32_t page = 0; page < roundUp(headersSize, kPage) / kPage; ++page)
        image->pageProtections_[page] = kPageReadOnly;
    for (const Section& section : sections) {
        // `end` is one past the last page: a section at 0x1000 with 0x1234 bytes ends at 0x2234,
        // rounded up to 0x3000, and so covers pages 1 and 2.
        const uint32_t first = section.virtualAddress / kPage, end = roundUp(section.virtualAddress + section.virtualSize, kPage) / kPage;
        for (uint32_t page = first; page < end && page < image->pageProtections_.size(); ++page)
            image->pageProtections_[page] = sectionProtection(section.characteristics);
    }
    // Comes after the last write of the loader, which would fault on pages that are now read-only.
    // pageProtections_ keeps the Windows values for protection and protect to answer from.
    for (uint32_t page = 0; page < image->pageProtections_.size(); ++page)
        mprotect(bytes + page * kPage, kPage, unixProtection(image->pageProtections_[page]));

    {
        // Registered before the module's code first runs, so that lookups made during DllMain find
        // the image. The lock ends with this block and is free again by then.
        std::lock_guard<std::mutex> lock(registryMutex);
        registry().push_back(image.get());
    }
    // Set before the call, so that a FALSE from DllMain still leads to the detach notice in the
    // destructor.
    image->attached_ = true;
    if (!image->notifyAttach(kProcessAttach)) {
        error = refused + "its DllMain answered FALSE to process attach";
        return nullptr;
    }
    return image;
}

// Calls the TLS callbacks first and then DllMain, as Windows does at attach, all with the image's
// base as module handle, the reason and a reserved 0. Only DllMain's answer counts; TLS callbacks
// return nothing.
bool Image::notifyAttach(uint32_t reason) {
    const uint32_t arguments[3] = {base_, reason, 0};
    for (uint32_t callback : tlsCallbacks_)
        callWindowsCode(reinterpret_cast<const void*>(uintptr_t{callback}), arguments, 3);
    if (!entryPoint_) return true;
    return callWindowsCode(reinterpret_cast<const void*>(uintptr_t{entryPoint_}), arguments, 3) != 0;
}

// The detach runs while the image is still registered, its TLS block present and its memory
// mapped, because the module's code may use all three. Unmapping comes last. Addresses taken from
// the image are invalid afterwards.
Image::~Image() {
    // Windows follows a FALSE from process attach with a process detach too.
    if (attached_) notifyAttach(kProcessDetach);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto& images = registry();
        images.erase(std::remove(images.begin(), images.end(), this), images.end());
    }
    if (tlsIndex_ >= 0) releaseTlsIndex(tlsIndex_);
    if (base_) munmap(reinterpret_cast<void*>(uintptr_t{base_}), size_);
}

// Null when there is no such export, when its table entry lies outside the image, or when it is a
// forwarder.
const void* Image::exportByOrdinal(uint32_t ordinal) const {
    if (!exportDirectory_) return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(uintptr_t{base_});
    uint32_t fields[11];
    std::memcpy(fields, bytes + exportDirectory_, sizeof fields);
    const uint32_t ordinalBase = fields[4], functionCount = fields[5], functions = fields[7];
    // An ordinal below the base wraps to a large index, which the next test refuses. With base 1,
    // ordinal 3 is entry 2 of the function table.
    const uint32_t index = ordinal - ordinalBase;
    if (ordinal < ordinalBase || index >= functionCount || functions > size_ || (size_ - functions) / 4 <= index)
        return nullptr;
    uint32_t rva;
    std::memcpy(&rva, bytes + functions + 4 * index, 4);
    // An address inside the export directory forwards to another DLL.
    if (rva == 0 || rva >= size_ || (rva >= exportDirectory_ && rva - exportDirectory_ < exportDirectorySize_))
        return nullptr;
    return bytes + rva;
}

const void* Image::exportByName(const std::string& name) const {
    if (!exportDirectory_) return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(uintptr_t{base_});
    uint32_t fields[11];
    std::memcpy(fields, bytes + exportDirectory_, sizeof fields);
    const uint32_t ordinalBase = fields[4], nameCount = fields[6], names = fields[8], ordinals = fields[9];
    // Both tables are checked whole, 4 bytes per name and 2 per ordinal, so the loop can read them
    // without further checks. Dividing what remains avoids an overflow from multiplying nameCount.
    if (names > size_ || ordinals > size_ || (size_ - names) / 4 < nameCount || (size_ - ordinals) / 2 < nameCount)
        return nullptr;
    for (uint32_t i = 0; i < nameCount; ++i) {
        uint32_t nameRva;
        uint16_t index;
        std::memcpy(&nameRva, bytes + names + 4 * i, 4);
        std::memcpy(&index, bytes + ordinals + 2 * i, 2);
        // strnlen stops at the end of the image, and the length is compared first, so the
        // comparison runs only on a name known to end inside it.
        if (nameRva >= size_ || strnlen(reinterpret_cast<const char*>(bytes + nameRva), size_ - nameRva) != name.size() ||
            name.compare(reinterpret_cast<const char*>(bytes + nameRva)) != 0)
            continue;
        // The ordinal table holds indices without the base; the base is added because
        // exportByOrdinal subtracts it again.
        return exportByOrdinal(ordinalBase + index);
    }
    return nullptr;
}

// The pointer is returned after the lock is released and is good only as long as the image's owner
// keeps it.
Image* Image::containing(uint32_t address) {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (Image* image : registry())
        if (address >= image->base_ && address - image->base_ < image->size_) return image;
    return nullptr;
}

Image* Image::named(const std::string& fileName) {
    std::string wanted = lower(fileName);
    std::lock_guard<std::mutex> lock(registryMutex);
    for (Image* image : registry()) {
        std::string name = lower(image->path_.substr(image->path_.find_last_of('/') + 1));
        // The name matches with or without its extension and in any case: an image loaded from
        // "/work/X.sem" is found as "x.sem" and as "X".
        if (name == wanted || name.substr(0, name.rfind('.')) == wanted) return image;
    }
    return nullptr;
}

// Describes the run of equally protected pages from the page of `address` upwards, not from where
// the run begins. With base 0x10000000 and pages 1 to 3 alike, 0x10002010 gives start 0x10002000
// and size 0x2000. False for an address outside the image, with the outputs untouched.
bool Image::protection(uint32_t address, uint32_t& windowsProtection, uint32_t& regionStart,
                       uint32_t& regionSize) const {
    if (address < base_ || address - base_ >= size_) return false;
    const size_t page = (address - base_) / kPage;
    windowsProtection = pageProtections_[page];
    size_t end = page;
    while (end < pageProtections_.size() && pageProtections_[end] == windowsProtection) ++end;
    regionStart = base_ + static_cast<uint32_t>(page) * kPage;
    regionSize = static_cast<uint32_t>(end - page) * kPage;
    return true;
}

// Changes every page the range touches: 2 bytes at offset 0xFFF change pages 0 and 1. A range that
// is empty or leaves the image is refused.
bool Image::protect(uint32_t address, uint32_t length, uint32_t windowsProtection, uint32_t& previous) {
    if (!knownProtection(windowsProtection) || length == 0 || address < base_ || address - base_ >= size_ ||
        size_ - (address - base_) < length)
        return false;
    const size_t first = (address - base_) / kPage, end = (address - base_ + length + kPage - 1) / kPage;
    if (mprotect(reinterpret_cast<void*>(uintptr_t{base_} + first * kPage), (end - first) * kPage,
                 unixProtection(windowsProtection)) != 0)
        return false;
    // Only the first page's old protection is reported, as VirtualProtect does. The record is
    // updated after mprotect has succeeded, so a refusal by the kernel leaves it as it was.
    previous = pageProtections_[first];
    for (size_t page = first; page < end; ++page) pageProtections_[page] = windowsProtection;
    return true;
}

}  // namespace plughost::pe
