// Fuzz target: the PE32 reader and checker the i386 plughost runs on a module
// file before placing it (host/pe_layout.h), on any bytes: the headers and
// sections, the import directory, the assembled image's relocations, TLS
// directory and exports. Native code on plughost's own copy of the image;
// no module code runs. Whatever it accepts must keep its promises: every
// address it would call lies in an executable page, every import slot inside
// the image.
#include <cstdint>
#include <string>
#include <vector>

#include "host/loader/pe/pe_layout.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Images past this size are read but not assembled, to keep runs fast.
constexpr uint32_t kMaxAssembled = 16u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plughost::pe;
    FileBytes file(std::vector<uint8_t>(data, data + size));
    Layout layout;
    std::vector<Import> imports;
    std::string why;
    if (!readLayout(file, layout, why) || !readImports(file, layout, imports, why)) {
        FUZZ_CHECK(!why.empty() && why.find('\n') == std::string::npos, "a refusal is one line: %s", why.c_str());
        return 0;
    }
    for (const Import& import : imports) FUZZ_CHECK(layout.inImage(import.slotRva, 4), "slot %x", import.slotRva);
    FUZZ_CHECK(imports.size() <= kMaxImportEntries, "%zu imports", imports.size());
    if (layout.size > kMaxAssembled) return 0;
    std::vector<uint8_t> image(layout.size);
    assembleImage(file, layout, image.data());
    // Placed 16 MB above its preferred base, as a relocated image is.
    const uint32_t base = layout.preferredBase + 0x01000000;
    uint32_t applied = 0;
    if (!applyRelocations(image.data(), layout, base - layout.preferredBase, applied, why)) return 0;
    CheckedImage checked;
    if (!checkImage(image.data(), layout, base, {"getModuleProperties", "makeModule"}, checked, why)) {
        FUZZ_CHECK(why.find('\n') == std::string::npos, "a refusal is one line: %s", why.c_str());
        return 0;
    }
    FUZZ_CHECK(!checked.entryRva || layout.executable(checked.entryRva), "entry %x", checked.entryRva);
    for (uint32_t callback : checked.tlsCallbackRvas) FUZZ_CHECK(layout.executable(callback), "callback %x", callback);
    for (const char* name : {"getModuleProperties", "makeModule"}) {
        const auto found = checked.namedRvas.find(name);
        FUZZ_CHECK(found == checked.namedRvas.end() || !found->second || layout.executable(found->second), "%s", name);
    }
    for (uint32_t rva : checked.functionRvas) FUZZ_CHECK(!rva || layout.inImage(rva, 1), "export %x", rva);
    return 0;
}
