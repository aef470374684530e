// Reading and checking a 32-bit Windows module (a PE32 DLL) before any of it
// is placed or run: the headers and sections against the file, the import
// directory, then the assembled image's relocations, TLS directory, entry
// point and exports against the pages the image will have. Portable code
// that never runs module code, so that the i386 loader (pe_image.h) and a
// native fuzz target share it.
//
// Every refusal is one line that names the damaged field; texts taken from
// the file appear quoted, with control and non-ASCII bytes escaped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plughost::pe {

constexpr uint32_t kPage = 4096;

// Limits a sound module stays far below; past them the file is refused
// rather than read at length.
constexpr uint64_t kMaxFileSize = 64u << 20;        // bytes of a module file
constexpr uint32_t kMaxImageSize = 0x10000000;      // bytes of the image in memory
constexpr uint32_t kMaxSections = 96;
constexpr uint32_t kMaxImportDescriptors = 64;      // DLLs imported from
constexpr uint32_t kMaxImportEntries = 4096;        // functions imported, in all
constexpr uint32_t kMaxNameLength = 256;            // of a DLL, import or export name
constexpr uint32_t kMaxExports = 4096;              // named and numbered exports each

// Little-endian fields of the file; a read past the end marks it damaged.
class FileBytes {
public:
    explicit FileBytes(std::vector<uint8_t> data) : data_(std::move(data)) {}
    uint32_t u16(uint64_t offset) { return static_cast<uint32_t>(read(offset, 2)); }
    uint32_t u32(uint64_t offset) { return static_cast<uint32_t>(read(offset, 4)); }
    const uint8_t* at(uint64_t offset, uint64_t length);
    size_t size() const { return data_.size(); }
    bool damaged() const { return damaged_; }

private:
    uint64_t read(uint64_t offset, int width);
    std::vector<uint8_t> data_;
    bool damaged_ = false;
};

struct Section {
    std::string name;
    uint32_t virtualAddress, virtualSize, rawSize, rawOffset, characteristics;
    // Bytes the file holds for it; the rest of the section starts zeroed.
    uint32_t copied() const { return rawSize < virtualSize ? rawSize : virtualSize; }
};

// Data directories.
constexpr int kExportDirectory = 0, kImportDirectory = 1, kRelocationDirectory = 5, kTlsDirectory = 9,
              kImportAddressTable = 12;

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
    // One Windows PAGE_* value per page of the image as it will be
    // protected: headers read-only, each section as it asks, the rest out
    // of reach.
    std::vector<uint32_t> pageProtections;

    // Within the image: the bytes [rva, rva + length).
    bool inImage(uint32_t rva, uint32_t length) const { return rva <= size && size - rva >= length; }
    // Within the image in pages the module (and plughost) may read; in a
    // page that may be run.
    bool readable(uint32_t rva, uint32_t length) const;
    bool executable(uint32_t rva) const;
    uint32_t directoryRva(int index) const { return directories[index][0]; }
    uint32_t directorySize(int index) const { return directories[index][1]; }
};

// One import slot and what the image asks to find in it.
struct Import {
    uint32_t slotRva;
    std::string dll;
    std::string function;  // empty when imported by ordinal
    uint32_t ordinal;
};

// False with `why` when the file is not a PE32 DLL whose sections can be
// placed page by page without overlapping its headers.
bool readLayout(FileBytes& file, Layout& layout, std::string& why);

// Reads the import directory from the file through the sections that hold
// it. False with `why` when it is damaged, runs outside the image or past
// the limits, or leaves a slot of the import address table unbound.
bool readImports(FileBytes& file, const Layout& layout, std::vector<Import>& imports, std::string& why);

// The image as the loader places it, in `bytes` (layout.size bytes, zeroed):
// the headers and each section's data from the file.
void assembleImage(FileBytes& file, const Layout& layout, uint8_t* bytes);

// Adds `delta` to every address the base relocations name.
bool applyRelocations(uint8_t* bytes, const Layout& layout, uint32_t delta, uint32_t& applied, std::string& why);

// What the loader calls and reads in a checked image, as RVAs.
struct CheckedImage {
    uint32_t entryRva = 0;  // 0 without one
    // Implicit TLS: the initial data, the index variable, the zero fill and
    // the callbacks; present only with a TLS directory.
    bool hasTls = false;
    uint32_t tlsDataRva = 0, tlsDataSize = 0, tlsIndexRva = 0, tlsZeroFill = 0;
    std::vector<uint32_t> tlsCallbackRvas;
    // Exports: function RVAs by ordinal (0 for none or forwarded), names.
    uint32_t ordinalBase = 0;
    std::vector<uint32_t> functionRvas;
    std::map<std::string, uint32_t> namedRvas;
};

// Checks the assembled and relocated image placed at `base`: the TLS
// directory, the export directory with its tables and names lie in readable
// pages; the entry point, the TLS callbacks and the exports named in
// `calledExports` lie in executable pages. False with `why` otherwise.
bool checkImage(const uint8_t* bytes, const Layout& layout, uint32_t base,
                const std::vector<std::string>& calledExports, CheckedImage& checked, std::string& why);

// "0x0001a2b0".
std::string hex(uint32_t value);

}  // namespace plughost::pe
