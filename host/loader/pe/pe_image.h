// A 32-bit Windows module (a PE32 DLL) loaded into the i386 Linux plughost
// the way the Windows loader loads it into a 32-bit host, so that the very
// files users install run in the tests:
//
// - headers and sections mapped with the protections their sections ask for;
// - base relocations applied: an image that allows it (dynamic base) is
//   always placed where the system puts it, away from its preferred base;
//   other images get their preferred base or are relocated if it is taken;
// - imports bound to the functions its loader provides (plughost's
//   stand-ins for the KERNEL32 and msvcrt functions the modules use,
//   pe_stand_ins.h), and nothing else: an image that imports anything more
//   is refused before any of its code runs;
// - its implicit TLS and thread information block set up, its TLS
//   callbacks and DllMain run on load (process attach) and on unload
//   (process detach); a DllMain that answers FALSE means it does not load.
//
// Every call into the image goes through callWindowsCode (pe_thread.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plughost::pe {

class FileBytes;
struct Layout;
struct Binding;

// What an image's imports are bound to. The stand-ins look loaded images up
// (GetModuleHandle, GetProcAddress, VirtualQuery...), so the image is handed
// them rather than knowing them.
struct ImportProvider {
    // The function provided for `function` of `dll` (the DLL's name in any
    // case), or null.
    const void* (*find)(const std::string& dll, const std::string& function);
    // What is provided, in words, for refusals.
    std::string (*summary)();
};

class Image {
public:
    // Null with `error` ("does not load: ...") when the file is not a PE32
    // DLL this loader can place, is damaged (pe_layout.h), imports what
    // `provider` does not provide, or its DllMain answers FALSE. The exports
    // in `calledExports` must lie in executable sections.
    static std::unique_ptr<Image> load(const std::string& path, const ImportProvider& provider, std::string& error,
                                       const std::vector<std::string>& calledExports = {});
    // Process detach, then the image is unmapped.
    ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // An exported function by name; null when there is none (or it is
    // forwarded to another DLL).
    const void* exportByName(const std::string& name) const;
    const void* exportByOrdinal(uint32_t ordinal) const;

    const std::string& path() const { return path_; }
    uint32_t base() const { return base_; }
    uint32_t preferredBase() const { return preferredBase_; }
    uint32_t size() const { return size_; }
    // Base relocations applied when it was placed.
    uint32_t relocationsApplied() const { return relocationsApplied_; }

    // The loaded image that holds `address`, or null; and the one loaded from
    // a file of this name ("x.sem", any case), or null.
    static Image* containing(uint32_t address);
    static Image* named(const std::string& fileName);

    // Page protections as the Windows memory functions see them, for
    // VirtualQuery and VirtualProtect on the image's pages. False when
    // [address, address + length) is not inside the image.
    bool protection(uint32_t address, uint32_t& windowsProtection, uint32_t& regionStart,
                    uint32_t& regionSize) const;
    bool protect(uint32_t address, uint32_t length, uint32_t windowsProtection, uint32_t& previous);

private:
    Image() = default;
    // Maps, relocates, checks and binds the image, sets up its TLS and
    // protections.
    bool place(FileBytes& file, const Layout& layout, const std::vector<Binding>& bindings,
               const std::vector<std::string>& calledExports, std::string& why);
    // TLS callbacks, then DllMain, with `reason`; DllMain's answer.
    bool notifyAttach(uint32_t reason);

    std::string path_;
    uint32_t base_ = 0;
    uint32_t size_ = 0;
    uint32_t preferredBase_ = 0;
    uint32_t entryPoint_ = 0;          // DllMain's address, 0 without one
    // The exports, read once while the image was checked: RVAs by ordinal
    // (0 for none or forwarded) and by name.
    uint32_t ordinalBase_ = 0;
    std::vector<uint32_t> functionRvas_;
    std::map<std::string, uint32_t> namedRvas_;
    std::vector<uint32_t> tlsCallbacks_;
    int32_t tlsIndex_ = -1;
    uint32_t relocationsApplied_ = 0;
    std::vector<uint32_t> pageProtections_;  // one Windows PAGE_* value per page
    bool attached_ = false;
};

}  // namespace plughost::pe
