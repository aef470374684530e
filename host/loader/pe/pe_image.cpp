#include "host/loader/pe/pe_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "host/loader/pe/pe_stand_ins.h"
#include "host/loader/pe/pe_thread.h"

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

uint32_t roundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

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

uint32_t sectionProtection(uint32_t characteristics) {
    const bool read = characteristics & kSectionRead, write = characteristics & kSectionWrite,
               execute = characteristics & kSectionExecute;
    if (execute) return write ? kPageExecuteReadWrite : read ? kPageExecuteRead : kPageExecute;
    if (write) return kPageReadWrite;
    return read ? kPageReadOnly : kPageNoAccess;
}

}  // namespace

// The loader's own records, named in pe_image.h.

// Little-endian fields of the file; a read past the end marks it damaged.
class FileBytes {
public:
    explicit FileBytes(std::vector<uint8_t> data) : data_(std::move(data)) {}
    uint32_t u16(uint64_t offset) { return static_cast<uint32_t>(read(offset, 2)); }
    uint32_t u32(uint64_t offset) { return static_cast<uint32_t>(read(offset, 4)); }
    const uint8_t* at(uint64_t offset, uint64_t length) {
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
        for (int i = width - 1; bytes && i >= 0; --i) value = (value << 8) | bytes[i];
        return value;
    }
    std::vector<uint8_t> data_;
    bool damaged_ = false;
};

struct Section {
    std::string name;
    uint32_t virtualAddress, virtualSize, rawSize, rawOffset, characteristics;
    // Bytes the file holds for it; the rest of the section starts zeroed.
    uint32_t copied() const { return std::min(rawSize, virtualSize); }
};

// What the headers say, checked against the file.
struct Layout {
    uint32_t entryRva = 0;
    uint32_t preferredBase = 0;
    uint32_t size = 0;  // of the image in memory
    uint32_t headersSize = 0;
    uint32_t fileCharacteristics = 0;
    uint32_t dllCharacteristics = 0;
    uint32_t directories[16][2] = {};  // RVA and size of each data directory
    std::vector<Section> sections;

    // Within the image: the bytes [rva, rva + length).
    bool inImage(uint32_t rva, uint32_t length) const { return rva <= size && size - rva >= length; }
    uint32_t directoryRva(int index) const { return directories[index][0]; }
    uint32_t directorySize(int index) const { return directories[index][1]; }
};

// An import slot and the stand-in it gets.
struct Binding {
    uint32_t slotRva;
    const void* address;
};

namespace {

std::mutex registryMutex;
std::vector<Image*>& registry() {
    static std::vector<Image*> images;
    return images;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string hex(uint32_t value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return "0x" + std::string(8 - static_cast<size_t>(end - digits), '0') + std::string(digits, end);
}

// False with `why` when the file is not a PE32 DLL whose sections can be
// placed page by page.
bool readLayout(FileBytes& file, Layout& layout, std::string& why) {
    const uint32_t pe = file.u32(0x3C);
    if (file.u16(0) != 0x5A4D || file.u32(pe) != 0x00004550 || file.u16(pe + 4) != 0x14C ||
        file.u16(pe + 24) != 0x10B) {
        why = "not a PE32 image for i386";
        return false;
    }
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
    const uint32_t directoryCount = std::min<uint32_t>(file.u32(optional + 92), 16);
    for (uint32_t i = 0; i < directoryCount && 96 + 8 * i + 8 <= optionalSize; ++i) {
        layout.directories[i][0] = file.u32(optional + 96 + 8 * i);
        layout.directories[i][1] = file.u32(optional + 100 + 8 * i);
    }
    if (file.damaged()) {
        why = "its headers are cut short";
        return false;
    }
    if (!(layout.fileCharacteristics & kFileDll)) {
        why = "it is a program, not a DLL";
        return false;
    }
    if (sectionAlignment < kPage || sectionAlignment % kPage) {
        why = "section alignment " + std::to_string(sectionAlignment) +
              " is not a multiple of the 4096-byte page, so sections cannot get their own protections";
        return false;
    }
    if (layout.size == 0 || layout.size > 0x10000000 || layout.headersSize > layout.size ||
        layout.preferredBase % 0x10000) {
        why = "its image size, header size or preferred base is impossible";
        return false;
    }
    const uint32_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint32_t at = sectionTable + 40 * i;
        const auto* name = reinterpret_cast<const char*>(file.at(at, 8));
        Section section{name ? std::string(name, strnlen(name, 8)) : "", file.u32(at + 12), file.u32(at + 8),
                        file.u32(at + 16),  file.u32(at + 20), file.u32(at + 36)};
        if (section.virtualSize == 0) section.virtualSize = section.rawSize;
        if (file.damaged() || section.virtualAddress % kPage || section.virtualAddress < layout.headersSize ||
            !layout.inImage(section.virtualAddress, section.virtualSize) || !file.at(section.rawOffset, section.copied())) {
            why = "section " + std::to_string(i) + " \"" + section.name + "\" lies outside the image or the file";
            return false;
        }
        layout.sections.push_back(section);
    }
    return true;
}

// Binds every import to its stand-in, reading the import directory from the
// file through the sections that hold it. False with `why` naming every
// function plughost does not provide, before anything is mapped.
bool resolveImports(FileBytes& file, const Layout& layout, std::vector<Binding>& bindings, std::string& why) {
    auto fileOffset = [&](uint32_t rva, uint32_t length) -> int64_t {
        if (rva + length >= rva && rva + length <= layout.headersSize) return rva;
        for (const Section& section : layout.sections)
            if (rva >= section.virtualAddress && rva - section.virtualAddress < section.copied() &&
                section.copied() - (rva - section.virtualAddress) >= length)
                return section.rawOffset + (rva - section.virtualAddress);
        return -1;
    };
    auto fileText = [&](uint32_t rva) -> std::string {
        const int64_t offset = fileOffset(rva, 1);
        std::string text;
        for (uint64_t at = static_cast<uint64_t>(offset); offset >= 0 && at < file.size() && text.size() < 512; ++at) {
            const char c = static_cast<char>(*file.at(at, 1));
            if (!c) return text;
            text += c;
        }
        return {};
    };
    std::vector<std::string> missing;
    const uint32_t directory = layout.directoryRva(kImportDirectory);
    for (uint32_t descriptor = directory; directory; descriptor += 20) {
        const int64_t at = fileOffset(descriptor, 20);
        if (at < 0) {
            why = "its import directory lies outside the image";
            return false;
        }
        const uint64_t record = static_cast<uint64_t>(at);
        const uint32_t lookup = file.u32(record), nameRva = file.u32(record + 12), slots = file.u32(record + 16);
        if (nameRva == 0 && slots == 0) break;
        const std::string dll = fileText(nameRva);
        if (dll.empty()) {
            why = "an import names no DLL";
            return false;
        }
        for (uint32_t k = 0;; ++k) {
            const int64_t entryAt = fileOffset((lookup ? lookup : slots) + 4 * k, 4);
            if (entryAt < 0 || !layout.inImage(slots + 4 * k, 4)) {
                why = "the imports from " + dll + " run outside the image";
                return false;
            }
            const uint32_t entry = file.u32(static_cast<uint64_t>(entryAt));
            if (entry == 0) break;
            if (entry & 0x80000000) {
                missing.push_back(dll + " ordinal " + std::to_string(entry & 0xFFFF));
                continue;
            }
            const std::string function = fileText(entry + 2);
            const void* standIn = function.empty() ? nullptr : findStandIn(dll, function);
            if (!standIn)
                missing.push_back(dll + " " + (function.empty() ? "(a damaged name)" : function));
            else
                bindings.push_back({slots + 4 * k, standIn});
        }
    }
    if (missing.empty()) return true;
    why = "it imports ";
    for (size_t i = 0; i < missing.size(); ++i) why += (i ? ", " : "") + missing[i];
    why += ", which plughost does not provide (" + standInSummary() + ")";
    return false;
}

// Adds `delta` to every address the base relocations name.
bool applyRelocations(uint8_t* bytes, const Layout& layout, uint32_t delta, uint32_t& applied, std::string& why) {
    const uint32_t first = layout.directoryRva(kRelocationDirectory), size = layout.directorySize(kRelocationDirectory);
    if (!first) return true;
    if (!layout.inImage(first, size)) {
        why = "its relocations lie outside the image";
        return false;
    }
    for (uint32_t block = first; block + 8 <= first + size;) {
        uint32_t page, blockSize;
        std::memcpy(&page, bytes + block, 4);
        std::memcpy(&blockSize, bytes + block + 4, 4);
        if (blockSize < 8 || blockSize > first + size - block) {
            why = "a relocation block at " + hex(block) + " has an impossible size";
            return false;
        }
        for (uint32_t at = block + 8; at + 2 <= block + blockSize; at += 2) {
            uint16_t entry;
            std::memcpy(&entry, bytes + at, 2);
            const uint32_t type = entry >> 12, target = page + (entry & 0xFFFu);
            if (type == kRelocationAbsolute) continue;
            if (type != kRelocationHighLow) {
                why = "it has a relocation of type " + std::to_string(type) + ", which a 32-bit image does not use";
                return false;
            }
            if (!layout.inImage(target, 4)) {
                why = "a relocation at " + hex(target) + " lies outside the image";
                return false;
            }
            uint32_t value;
            std::memcpy(&value, bytes + target, 4);
            value += delta;
            std::memcpy(bytes + target, &value, 4);
            ++applied;
        }
        block += blockSize;
    }
    return true;
}

}  // namespace

std::unique_ptr<Image> Image::load(const std::string& path, std::string& error) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = path + ": cannot be read";
        return nullptr;
    }
    FileBytes file(std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), {}));
    std::string why;
    Layout layout;
    std::vector<Binding> bindings;
    std::unique_ptr<Image> image;
    if (readLayout(file, layout, why) && resolveImports(file, layout, bindings, why)) {
        image.reset(new Image);
        image->path_ = path;
        if (!image->place(file, layout, bindings, why)) image.reset();
    }
    if (!image) {
        error = path + ": does not load: " + why;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        registry().push_back(image.get());
    }
    image->attached_ = true;
    if (!image->notifyAttach(kProcessAttach)) {
        error = path + ": does not load: its DllMain answered FALSE to process attach";
        return nullptr;
    }
    return image;
}

bool Image::place(FileBytes& file, const Layout& layout, const std::vector<Binding>& bindings, std::string& why) {
    // An image that allows it lies wherever the system puts it, as Windows
    // places it; any other asks for its preferred base.
    const uint32_t mappedSize = roundUp(layout.size, kPage);
    void* hint = (layout.dllCharacteristics & kDllDynamicBase) ? nullptr
                                                                : reinterpret_cast<void*>(uintptr_t{layout.preferredBase});
    void* mapping = mmap(hint, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        why = "no room for its " + std::to_string(layout.size) + " bytes";
        return false;
    }
    base_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping));
    size_ = mappedSize;
    preferredBase_ = layout.preferredBase;
    auto* bytes = static_cast<uint8_t*>(mapping);
    const uint32_t delta = base_ - layout.preferredBase;
    if (delta != 0 && (layout.fileCharacteristics & kFileRelocationsStripped)) {
        why = "it must lie at its preferred base " + hex(layout.preferredBase) + ", which is taken, and carries no relocations";
        return false;  // the destructor unmaps
    }
    const size_t headers = std::min<size_t>(layout.headersSize, file.size());
    std::memcpy(bytes, file.at(0, headers), headers);
    for (const Section& section : layout.sections)
        std::memcpy(bytes + section.virtualAddress, file.at(section.rawOffset, section.copied()), section.copied());
    if (delta != 0 && !applyRelocations(bytes, layout, delta, relocationsApplied_, why)) return false;
    for (const Binding& binding : bindings) {
        const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(binding.address));
        std::memcpy(bytes + binding.slotRva, &address, 4);
    }

    exportDirectory_ = layout.directoryRva(kExportDirectory);
    exportDirectorySize_ = layout.directorySize(kExportDirectory);
    if (exportDirectory_ && !layout.inImage(exportDirectory_, 40)) {
        why = "its export directory lies outside the image";
        return false;
    }
    if (layout.entryRva) {
        if (!layout.inImage(layout.entryRva, 1)) {
            why = "its entry point lies outside the image";
            return false;
        }
        entryPoint_ = base_ + layout.entryRva;
    }
    if (!setUpTls(bytes, layout, why)) return false;
    protectSections(layout);
    return true;
}

bool Image::setUpTls(uint8_t* bytes, const Layout& layout, std::string& why) {
    const uint32_t directory = layout.directoryRva(kTlsDirectory);
    if (!directory) return true;
    if (!layout.inImage(directory, 24)) {
        why = "its TLS directory lies outside the image";
        return false;
    }
    // Addresses, relocated: the initial data's start and end, the index
    // variable, the callbacks; then the zero fill.
    uint32_t tls[5];
    std::memcpy(tls, bytes + directory, sizeof tls);
    const uint32_t start = tls[0], end = tls[1], indexVariable = tls[2], callbacks = tls[3], zeroFill = tls[4];
    auto inside = [&](uint32_t address, uint32_t length) { return address >= base_ && layout.inImage(address - base_, length); };
    if (end < start || (start && !inside(start, end - start)) || !inside(indexVariable, 4) || end - start > 0x100000 ||
        zeroFill > 0x100000) {
        why = "its TLS directory points outside the image";
        return false;
    }
    tlsIndex_ = allocateTlsIndex(start ? bytes + (start - base_) : nullptr, end - start, zeroFill);
    if (tlsIndex_ < 0) {
        why = "all 64 TLS indices are taken";
        return false;
    }
    const uint32_t index = static_cast<uint32_t>(tlsIndex_);
    std::memcpy(bytes + (indexVariable - base_), &index, 4);
    for (uint32_t at = callbacks; at; at += 4) {
        if (!inside(at, 4)) {
            why = "its TLS callbacks run outside the image";
            return false;
        }
        uint32_t callback;
        std::memcpy(&callback, bytes + (at - base_), 4);
        if (!callback) break;
        if (!inside(callback, 1)) {
            why = "a TLS callback lies outside the image";
            return false;
        }
        tlsCallbacks_.push_back(callback);
    }
    return true;
}

void Image::protectSections(const Layout& layout) {
    // Headers read-only, each section as it asks, the rest of the image out
    // of reach.
    pageProtections_.assign(size_ / kPage, kPageNoAccess);
    for (uint32_t page = 0; page < roundUp(layout.headersSize, kPage) / kPage; ++page)
        pageProtections_[page] = kPageReadOnly;
    for (const Section& section : layout.sections) {
        const uint32_t first = section.virtualAddress / kPage;
        const uint32_t end = roundUp(section.virtualAddress + section.virtualSize, kPage) / kPage;
        for (uint32_t page = first; page < end && page < pageProtections_.size(); ++page)
            pageProtections_[page] = sectionProtection(section.characteristics);
    }
    for (uint32_t page = 0; page < pageProtections_.size(); ++page)
        mprotect(reinterpret_cast<uint8_t*>(uintptr_t{base_}) + page * kPage, kPage, unixProtection(pageProtections_[page]));
}

bool Image::notifyAttach(uint32_t reason) {
    const uint32_t arguments[3] = {base_, reason, 0};
    for (uint32_t callback : tlsCallbacks_)
        callWindowsCode(reinterpret_cast<const void*>(uintptr_t{callback}), arguments, 3);
    if (!entryPoint_) return true;
    return callWindowsCode(reinterpret_cast<const void*>(uintptr_t{entryPoint_}), arguments, 3) != 0;
}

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

const void* Image::exportByOrdinal(uint32_t ordinal) const {
    if (!exportDirectory_) return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(uintptr_t{base_});
    uint32_t fields[11];
    std::memcpy(fields, bytes + exportDirectory_, sizeof fields);
    const uint32_t ordinalBase = fields[4], functionCount = fields[5], functions = fields[7];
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
    if (names > size_ || ordinals > size_ || (size_ - names) / 4 < nameCount || (size_ - ordinals) / 2 < nameCount)
        return nullptr;
    for (uint32_t i = 0; i < nameCount; ++i) {
        uint32_t nameRva;
        uint16_t index;
        std::memcpy(&nameRva, bytes + names + 4 * i, 4);
        std::memcpy(&index, bytes + ordinals + 2 * i, 2);
        if (nameRva >= size_ || strnlen(reinterpret_cast<const char*>(bytes + nameRva), size_ - nameRva) != name.size() ||
            name.compare(reinterpret_cast<const char*>(bytes + nameRva)) != 0)
            continue;
        return exportByOrdinal(ordinalBase + index);
    }
    return nullptr;
}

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
        if (name == wanted || name.substr(0, name.rfind('.')) == wanted) return image;
    }
    return nullptr;
}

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

bool Image::protect(uint32_t address, uint32_t length, uint32_t windowsProtection, uint32_t& previous) {
    if (!knownProtection(windowsProtection) || length == 0 || address < base_ || address - base_ >= size_ ||
        size_ - (address - base_) < length)
        return false;
    const size_t first = (address - base_) / kPage, end = (address - base_ + length + kPage - 1) / kPage;
    if (mprotect(reinterpret_cast<void*>(uintptr_t{base_} + first * kPage), (end - first) * kPage,
                 unixProtection(windowsProtection)) != 0)
        return false;
    previous = pageProtections_[first];
    for (size_t page = first; page < end; ++page) pageProtections_[page] = windowsProtection;
    return true;
}

}  // namespace plughost::pe
