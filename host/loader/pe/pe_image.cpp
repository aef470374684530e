/*
 * Turns a PE32 DLL file into running code inside this process and takes it down again. Loading
 * goes from file bytes to layout to imports, and memory is mapped once all of these are settled;
 * the mapped image is then relocated, checked, bound and protected, in that order, before its own
 * code gets control. Loaded images stand in a registry behind one mutex, through which an address
 * or a file name leads back to its image. An image's destructor undoes whatever part of the work
 * was done, so a load that fails halfway simply drops the object. Page protections are kept twice,
 * in the kernel and as Windows values per page, and both must change together.
 */
#include "host/loader/pe/pe_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "host/activity/activity.h"
#include "host/loader/pe/pe_layout.h"
#include "host/loader/pe/pe_thread.h"
#include "host/text/text.h"

namespace plughost::pe {

namespace {

// Windows page protections (PAGE_*).
constexpr uint32_t kPageNoAccess = 0x01, kPageReadOnly = 0x02, kPageReadWrite = 0x04, kPageWriteCopy = 0x08,
                   kPageExecute = 0x10, kPageExecuteRead = 0x20, kPageExecuteReadWrite = 0x40,
                   kPageExecuteWriteCopy = 0x80;

// File characteristics and DLL characteristics.
constexpr uint32_t kFileRelocationsStripped = 0x0001;
// Tested in place() to choose between letting the system pick the address and asking for the
// preferred base.
constexpr uint32_t kDllDynamicBase = 0x0040;

// DllMain and TLS callback reasons.
constexpr uint32_t kProcessDetach = 0, kProcessAttach = 1;

// The sum is taken in 32 bits, so `value` must lie well below 4 GB. With 4096-byte pages, 0x2345
// becomes (0x2345 + 0xFFF) / 0x1000 = 3 pages, 0x3000.
uint32_t roundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

// Compares the low byte alone, so modifier bits above it do not matter. Copy-on-write maps to
// plain writing because the image's pages are a private mapping already.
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

// Needed beside unixProtection, which gives PROT_NONE both for PAGE_NOACCESS and for a value it
// does not know; protect() must refuse the latter.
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

}  // namespace

// An import slot and the stand-in it gets.
struct Binding {
    // Relative to the image's start, since the bindings are found before it is known where the
    // image will lie.
    uint32_t slotRva;
    const void* address;
};

namespace {

// Guards the registry. It is not recursive and module code may come back into containing() or
// named(), so it must not be held while the image's code runs.
std::mutex registryMutex;
// Holds plain pointers and owns nothing: load() adds an image, its destructor takes it out.
std::vector<Image*>& registry() {
    static std::vector<Image*> images;
    return images;
}

// Changes ASCII letters only, whatever the locale, which is enough to compare module file names.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Finds every import's provided function. False with `why` naming every
// function that is not provided, before anything is mapped.
bool bindImports(const std::vector<Import>& imports, const ImportProvider& provider, std::vector<Binding>& bindings,
                 std::string& why) {
    // Collected over the whole list instead of stopping at the first, so that one refusal tells
    // all that is lacking.
    std::vector<std::string> missing;
    for (const Import& import : imports) {
        // An empty function name marks an import by ordinal. The provider looks up by name, so
        // such an import counts as missing without being asked for.
        const void* standIn = import.function.empty() ? nullptr : provider.find(import.dll, import.function);
        if (standIn)
            bindings.push_back({import.slotRva, standIn});
        else if (import.function.empty())
            missing.push_back(plughost::quoted(import.dll) + " ordinal " + std::to_string(import.ordinal));
        else
            missing.push_back(plughost::quoted(import.dll) + " " + plughost::quoted(import.function));
    }
    if (missing.empty()) return true;
    why = "it imports ";
    for (size_t i = 0; i < missing.size(); ++i) why += (i ? ", " : "") + missing[i];
    why += ", which plughost does not provide (" + provider.summary() + ")";
    return false;
}

}  // namespace

// Any failure gives null with `error` set. The steps before place() touch the file's bytes alone;
// place() maps memory, and the module's code runs last, once the image is registered.
std::unique_ptr<Image> Image::load(const std::string& path, const ImportProvider& provider, std::string& error,
                                   const std::vector<std::string>& calledExports) {
    std::string why;
    std::error_code code;
    // The form with an error code does not throw, and asking for the size first keeps an oversized
    // file from being read into memory.
    const auto fileSize = std::filesystem::file_size(std::filesystem::path(path), code);
    if (code) {
        error = path + ": cannot be read";
        return nullptr;
    }
    if (fileSize > kMaxFileSize) {
        error = path + ": does not load: its " + std::to_string(fileSize) + " bytes are more than a module file holds (" +
                std::to_string(kMaxFileSize) + " at most)";
        return nullptr;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = path + ": cannot be read";
        return nullptr;
    }
    FileBytes file(std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), {}));
    Layout layout;
    std::vector<Import> imports;
    std::vector<Binding> bindings;
    std::unique_ptr<Image> image;
    // The order matters: each step uses what the one before it filled in, and the first to fail
    // leaves its reason in `why` and stops the rest.
    if (readLayout(file, layout, why) && readImports(file, layout, imports, why) && bindImports(imports, provider, bindings, why)) {
        image.reset(new Image);
        image->path_ = path;
        if (!image->place(file, layout, bindings, calledExports, why)) image.reset();
    }
    if (!image) {
        error = path + ": does not load: " + why;
        return nullptr;
    }
    {
        // Registered before its code runs, so that a lookup of the image from within its own
        // DllMain finds it. The lock ends with this block, before the attach call, because such a
        // lookup takes it again.
        std::lock_guard<std::mutex> lock(registryMutex);
        registry().push_back(image.get());
    }
    // Set before the call, not after it: when DllMain answers FALSE, returning null destroys the
    // image, and the destructor then still sends the process detach.
    image->attached_ = true;
    if (!image->notifyAttach(kProcessAttach)) {
        error = path + ": does not load: its DllMain answered FALSE to process attach";
        return nullptr;
    }
    return image;
}

// Fills the object as it goes, so that on false the destructor knows what to release. All writing
// into the image happens while its pages are still readable and writable; the protections come
// last.
bool Image::place(FileBytes& file, const Layout& layout, const std::vector<Binding>& bindings,
                  const std::vector<std::string>& calledExports, std::string& why) {
    // An image that allows it lies wherever the system puts it, as Windows
    // places it; any other asks for its preferred base.
    const uint32_t mappedSize = roundUp(layout.size, kPage);
    // Without MAP_FIXED the address is a wish: the kernel may place the mapping elsewhere, and the
    // delta below shows whether it did.
    void* hint = (layout.dllCharacteristics & kDllDynamicBase) ? nullptr
                                                                : reinterpret_cast<void*>(uintptr_t{layout.preferredBase});
    void* mapping = mmap(hint, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        why = "no room for its " + std::to_string(layout.size) + " bytes";
        return false;
    }
    // Addresses fit in 32 bits in an i386 process. Setting base_ and size_ at once hands the
    // mapping to the destructor for every return that follows.
    base_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping));
    size_ = mappedSize;
    preferredBase_ = layout.preferredBase;
    auto* bytes = static_cast<uint8_t*>(mapping);
    // Taken modulo 2^32, so a move downwards works too: from 0x10000000 to 0x08000000 the delta is
    // 0xF8000000, and adding it to 0x10001000 wraps round to 0x08001000.
    const uint32_t delta = base_ - layout.preferredBase;
    if (delta != 0 && (layout.fileCharacteristics & kFileRelocationsStripped)) {
        why = "it must lie at its preferred base " + hex(layout.preferredBase) + ", which is taken, and carries no relocations";
        return false;  // the destructor unmaps
    }
    assembleImage(file, layout, bytes);
    // Must come before checkImage, which reads the addresses in the TLS directory as already
    // relocated.
    if (delta != 0 && !applyRelocations(bytes, layout, delta, relocationsApplied_, why)) return false;
    // Everything it will call and everything read from it is checked while
    // the image is still only plughost's memory.
    CheckedImage checked;
    if (!checkImage(bytes, layout, base_, calledExports, checked, why)) return false;
    // Overwrites each slot with its function's address. This has to precede mprotect, as the slots
    // may lie in a read-only section, and it uses memcpy because a slot need not be aligned.
    for (const Binding& binding : bindings) {
        const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(binding.address));
        std::memcpy(bytes + binding.slotRva, &address, 4);
    }
    if (checked.entryRva) entryPoint_ = base_ + checked.entryRva;
    ordinalBase_ = checked.ordinalBase;
    functionRvas_ = std::move(checked.functionRvas);
    namedRvas_ = std::move(checked.namedRvas);
    // The index is allocated first, then written into the image's own index variable, where its
    // compiled code looks for it. This too needs the pages still writable.
    if (checked.hasTls) {
        tlsIndex_ = allocateTlsIndex(checked.tlsDataRva ? bytes + checked.tlsDataRva : nullptr, checked.tlsDataSize,
                                     checked.tlsZeroFill);
        if (tlsIndex_ < 0) {
            why = "all 64 TLS indices are taken";
            return false;
        }
        const uint32_t index = static_cast<uint32_t>(tlsIndex_);
        std::memcpy(bytes + checked.tlsIndexRva, &index, 4);
        // Kept as addresses rather than RVAs, ready for notifyAttach to call.
        for (uint32_t rva : checked.tlsCallbackRvas) tlsCallbacks_.push_back(base_ + rva);
    }
    // One entry per page of the mapping, since both are the image size rounded up to pages. From
    // here on protection() and protect() work on this copy.
    pageProtections_ = layout.pageProtections;
    for (uint32_t page = 0; page < pageProtections_.size(); ++page)
        mprotect(bytes + page * kPage, kPage, unixProtection(pageProtections_[page]));
    return true;
}

// Runs at attach and at detach alike. The three arguments are those of DllMain: the module's base,
// the reason and the reserved value; TLS callbacks take the same three and their answers are
// ignored.
bool Image::notifyAttach(uint32_t reason) {
    const ModuleCodeMark running;
    const uint32_t arguments[3] = {base_, reason, 0};
    for (uint32_t callback : tlsCallbacks_)
        callWindowsCode(reinterpret_cast<const void*>(uintptr_t{callback}), arguments, 3);
    // An image without an entry point has nobody to refuse, so it counts as attached.
    if (!entryPoint_) return true;
    return callWindowsCode(reinterpret_cast<const void*>(uintptr_t{entryPoint_}), arguments, 3) != 0;
}

Image::~Image() {
    // Windows follows a FALSE from process attach with a process detach too.
    if (attached_) notifyAttach(kProcessDetach);
    {
        // Taken out before the memory is unmapped, so that containing() cannot lead to an image
        // whose pages are gone. An image that failed in place() was never registered, and the
        // erase then removes nothing.
        std::lock_guard<std::mutex> lock(registryMutex);
        auto& images = registry();
        images.erase(std::remove(images.begin(), images.end(), this), images.end());
    }
    // Comes after the detach call, whose code may still use its thread-local data. -1 means that
    // no index was allocated.
    if (tlsIndex_ >= 0) releaseTlsIndex(tlsIndex_);
    if (base_) munmap(reinterpret_cast<void*>(uintptr_t{base_}), size_);
}

// With an ordinal base of 5, ordinal 7 is index 2. An ordinal below the base wraps to a huge
// index, hence the separate comparison. RVA 0 stands for an unused or forwarded entry.
const void* Image::exportByOrdinal(uint32_t ordinal) const {
    const uint32_t index = ordinal - ordinalBase_;
    if (ordinal < ordinalBase_ || index >= functionRvas_.size() || functionRvas_[index] == 0) return nullptr;
    return reinterpret_cast<const void*>(uintptr_t{base_} + functionRvas_[index]);
}

const void* Image::exportByName(const std::string& name) const {
    const auto found = namedRvas_.find(name);
    if (found == namedRvas_.end() || found->second == 0) return nullptr;
    return reinterpret_cast<const void*>(uintptr_t{base_} + found->second);
}

// Subtracting before comparing avoids base_ + size_, which could wrap at the top of the address
// space. The lock covers the search, not the pointer returned: that lasts as long as the image's
// owner keeps it.
Image* Image::containing(uint32_t address) {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (Image* image : registry())
        if (address >= image->base_ && address - image->base_ < image->size_) return image;
    return nullptr;
}

// Accepts the name with or without its extension: for "/dir/X.sem" both "x.sem" and "x" match.
// Among images of the same name the one loaded first wins.
Image* Image::named(const std::string& fileName) {
    std::string wanted = lower(fileName);
    std::lock_guard<std::mutex> lock(registryMutex);
    for (Image* image : registry()) {
        std::string name = lower(image->path_.substr(image->path_.find_last_of('/') + 1));
        if (name == wanted || name.substr(0, name.rfind('.')) == wanted) return image;
    }
    return nullptr;
}

// The region starts at the page holding `address`, not where the run of equal pages begins. For
// pages 02 20 20 20 04 an address in page 2 gives a region of two pages, 2 and 3.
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
    // The length is compared with what is left after `address`, so address + length is never
    // formed and cannot wrap.
    if (!knownProtection(windowsProtection) || length == 0 || address < base_ || address - base_ >= size_ ||
        size_ - (address - base_) < length)
        return false;
    // Each page touched counts whole: offset 0x1FF0 with length 0x20 gives first = 1 and end =
    // 0x300F / 0x1000 = 3, so pages 1 and 2 change.
    const size_t first = (address - base_) / kPage, end = (address - base_ + length + kPage - 1) / kPage;
    if (mprotect(reinterpret_cast<void*>(uintptr_t{base_} + first * kPage), (end - first) * kPage,
                 unixProtection(windowsProtection)) != 0)
        return false;
    // The old protection of the first page alone, as VirtualProtect reports it, even when the
    // pages differed. The record changes only after mprotect has succeeded, so the two stay in
    // step.
    previous = pageProtections_[first];
    for (size_t page = first; page < end; ++page) pageProtections_[page] = windowsProtection;
    return true;
}

}  // namespace plughost::pe
