// The i386 plughost on 32-bit Windows files: the shipped modules and modules
// of the tests built for Windows, each showing one thing the loader does.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/command/commands.h"
#include "host/protocol/instance.h"
#include "host/loader/module_library.h"
#include "host/loader/pe/pe_stand_ins.h"
#include "host/loader/pe/pe_thread.h"
#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"

namespace {

using plughost::Instance;
using plughost::ModuleLibrary;

std::string testModule(const std::string& name) { return std::string(DSP2GUI_TEST_MODULE_DIR) + "/" + name + ".sem"; }

// A failed load is recorded with the loader's message and a null pointer comes back. EXPECT is
// used because ASSERT cannot leave a function that returns a value, so callers assert the result
// before they dereference it.
std::unique_ptr<ModuleLibrary> load(const std::string& path) {
    std::string error;
    auto library = ModuleLibrary::load(path, error);
    EXPECT_TRUE(library) << error;
    return library;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WindowsModules, ShippedFilesLieAwayFromTheirPreferredBaseAndAreRelocated) {
    for (const std::string& deliverable : conformance::allDeliverables()) {
        auto library = load(plughost::modulePath(DSP2GUI_MODULE_DIR, deliverable));
        ASSERT_TRUE(library);
        const auto* image = library->windowsImage();
        ASSERT_TRUE(image) << deliverable << " was not loaded as a Windows image";
        // Base and relocation count are checked together: an image that lies elsewhere with no
        // relocation applied would still hold absolute addresses into its preferred range.
        EXPECT_NE(image->base(), image->preferredBase()) << deliverable;
        EXPECT_GT(image->relocationsApplied(), 0u) << deliverable;
        // The texts the module hands over lie in the relocated image.
        ModuleProperties properties{};
        EXPECT_EQ(library->getModuleProperties(0, &properties), 1) << deliverable;
        // Nothing is lost in the cast, since pointers have 32 bits in the i386 plughost. The check
        // below compares with the base first, so the subtraction cannot wrap, and it needs no base
        // + size, which could overflow.
        const auto text = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(properties.identifier));
        EXPECT_TRUE(text >= image->base() && text - image->base() < image->size()) << deliverable;
        // rfind with start position 0 can match nowhere but at the front, so this tests for a
        // prefix.
        EXPECT_EQ(std::string(properties.identifier).rfind("VEK ", 0), 0u) << deliverable;
    }
}

TEST(WindowsModules, FixedBaseImageIsRelocatedWhenItsBaseIsTaken) {
    const std::string path = testModule("raw_fixed_base");
    uint32_t preferred = 0, size = 0;
    {
        // This first load learns the preferred base and the size. The inner block destroys the
        // library again, which has to happen before the same range can be taken below.
        auto library = load(path);
        ASSERT_TRUE(library);
        preferred = library->windowsImage()->preferredBase();
        size = library->windowsImage()->size();
        EXPECT_EQ(library->windowsImage()->base(), preferred) << "free, so it lies where it asks";
        EXPECT_EQ(library->windowsImage()->relocationsApplied(), 0u);
    }
    // Without MAP_FIXED the address is a request that the kernel may answer with another place.
    // The assertion after it therefore proves that the range is really occupied before the second
    // load. PROT_NONE is enough, as the range has to be reserved but not used.
    void* taken = mmap(reinterpret_cast<void*>(uintptr_t{preferred}), size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_EQ(taken, reinterpret_cast<void*>(uintptr_t{preferred}));
    {
        auto library = load(path);
        ASSERT_TRUE(library);
        EXPECT_NE(library->windowsImage()->base(), preferred);
        EXPECT_GT(library->windowsImage()->relocationsApplied(), 0u);
        // Pin names and function addresses come from relocated pointers.
        Instance instance(*library);
        // The instance refers to the library and is declared after it, so it is destroyed first
        // when the block ends.
        ASSERT_TRUE(instance.create());
        instance.open();
        ASSERT_EQ(instance.pins().size(), 4u);
        EXPECT_EQ(instance.pin(0).name, "DSP 2 GUI - Out");
        EXPECT_EQ(instance.pin(3).name, "Int");
        // The value set on pin 2 has to come out on pin 3 once the module has settled, so this
        // also runs code at the relocated address, not just reads data from it.
        instance.setInputInt(2, 42);
        instance.settle();
        EXPECT_EQ(instance.intValue(3), 42);
    }
    // Unmapped after the inner block, when the second library is gone.
    munmap(taken, size);
}

// The masks of several calls add up: entries at 0 and at 12 would give 1 + 4096 = 4097. It lives
// outside the test because the callback is a plain function that cannot capture.
uint32_t callbackAlignments = 0;  // bit n: the host callback was entered with the stack at n mod 16

// Stands in for the host callback. The i386 C convention passes arguments on the stack, so the
// address of the first one shows the alignment: 0xFFFFD00C would set bit 12, 0xFFFFD000 sets bit
// 0. Any request is answered with 0.
intptr_t recordAlignment(void* plug, int32_t, int32_t, int32_t, void*, float) {
    // The first argument lies where the stack pointer was at the call.
    callbackAlignments |= 1u << (reinterpret_cast<uintptr_t>(&plug) & 15);
    return 0;
}

TEST(WindowsModules, ModuleIsCalledOnA4ByteAlignedStackAndCallsBackSafely) {
    auto library = load(testModule("raw_stack_probe"));
    ASSERT_TRUE(library);
    ModuleProperties properties{};
    library->getModuleProperties(0, &properties);
    EXPECT_EQ(properties.flags, 4) << "the module reports the stack at its call modulo 16";
    // Open calls back from a stack 4 more than a multiple of 16, then as
    // the compiler aligns it; the host sees a 16-byte aligned stack each time.
    callbackAlignments = 0;
    // The mask is cleared before makeModule, so callbacks made while the part is being built count
    // as well as those from Open.
    auto* dsp = static_cast<DspPlug*>(library->makeModule(0, kMakeDspPart, &recordAlignment, nullptr));
    ASSERT_TRUE(dsp);
    library->call(dsp->dispatch, dsp, kDspOpen, 0, 0, nullptr, 0.0f);
    // Comparing with exactly 1 demands two things: at least one callback came, as none would leave
    // 0, and none came at another alignment, as that would set a higher bit.
    EXPECT_EQ(callbackAlignments, 1u);
    EXPECT_EQ(library->call(dsp->dispatch, dsp, kDspClose, 0, 0, nullptr, 0.0f), 1);
}

TEST(WindowsModules, AllocationWatchCountsTheRuntimesMallocAndFree) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    struct Case {
        const char* module;
        bool allocates;
    };
    // The second module is the counter-check: a watch that reported activity regardless of the
    // module would pass with the first one and fail here.
    for (const Case& c : {Case{"raw_allocating", true}, Case{"raw_fixed_base", false}}) {
        auto library = load(testModule(c.module));
        ASSERT_TRUE(library);
        Instance instance(*library);
        ASSERT_TRUE(instance.create());
        instance.open();
        // Set up after create() and open(), so that the input change and the settling are what it
        // observes. Being declared after the instance, it is also destroyed before it.
        conformance::DspAllocationWatch watch(instance);
        instance.setInputInt(2, 7);
        instance.settle();
        // Whether anything was counted has to equal the expectation; the exact number is left
        // open.
        EXPECT_EQ(watch.allocations() > 0, c.allocates) << c.module;
        EXPECT_EQ(watch.releases() > 0, c.allocates) << c.module;
    }
}

TEST(WindowsModules, RefusedModulesAreReportedBeforeAnythingRuns) {
    struct Case {
        const char* module;
        const char* message;
    };
    const Case cases[] = {
        {"raw_foreign_import", "does not load: it imports \"KERNEL32.dll\" \"GetTickCount\", which plughost does not provide"},
        {"raw_failing_dllmain", "does not load: its DllMain answered FALSE to process attach"},
    };
    // Two modules through three commands make six runs, and each has to give the same exit code
    // and reason.
    for (const Case& c : cases) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"info"}, {"run"}, {"check", "--checks", "load"}}) {
            // The elements of the initializer list are const, so the command is copied before the
            // path goes on its end, as in "check --checks load <path>".
            std::vector<std::string> arguments = command;
            arguments.push_back(testModule(c.module));
            std::istringstream input("open\n");
            std::ostringstream out, err;
            plughost::command::Environment environment;
            environment.input = &input;
            const int code = plughost::command::runCommand(arguments, out, err, environment);
            // The check command is expected to put the reason into its output, while info and run
            // write it to the error stream.
            const bool checking = command[0] == "check";
            EXPECT_EQ(code, 3) << c.module << " " << command[0];
            EXPECT_TRUE(contains(checking ? out.str() : err.str(), c.message))
                << c.module << " " << command[0] << ":\n" << out.str() << err.str();
        }
    }
}

// A shipped file with one field damaged, as the loader finds it: where its
// headers, sections and data directories lie.
class DamagedFile {
public:
    // Reads the whole file into memory, so the shipped file itself is never changed. Offset 0x3C
    // of the DOS header holds the file offset of the PE signature.
    explicit DamagedFile(const std::string& deliverable) {
        std::ifstream file(plughost::modulePath(DSP2GUI_MODULE_DIR, deliverable), std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(file), {});
        pe_ = u32(0x3C);
    }
    // Copied with memcpy because a field need not be aligned. PE fields are little-endian, as is
    // the i386 running the test. The four bytes from `offset` on must lie within the file.
    uint32_t u32(uint32_t offset) const {
        uint32_t value;
        std::memcpy(&value, bytes_.data() + offset, 4);
        return value;
    }
    void set32(uint32_t offset, uint32_t value) { std::memcpy(bytes_.data() + offset, &value, 4); }
    void set8(uint32_t offset, uint8_t value) { bytes_[offset] = value; }
    // The optional header starts 24 bytes after the PE signature: 4 for the signature and 20 for
    // the file header. In the 32-bit format the entry point lies 16 bytes into it.
    uint32_t entryField() const { return pe_ + 24 + 16; }
    // The preferred image base, 28 bytes into the 32-bit optional header.
    uint32_t baseField() const { return pe_ + 24 + 28; }
    // Data directories start 96 bytes into the optional header, each an RVA followed by a size.
    // The tests use 0 for exports, 1 for imports, 5 for base relocations and 9 for TLS; index 5
    // lies at pe_ + 24 + 96 + 40 = pe_ + 160.
    uint32_t directoryField(int index) const { return pe_ + 24 + 96 + 8 * index; }
    // The header of the section named `name` (its first eight bytes).
    uint32_t section(const std::string& name) const {
        // The section count and the size of the optional header are 16-bit fields, put together
        // from bytes. The section headers follow the optional header, 40 bytes each. A name that
        // fills all eight bytes has no terminator, hence strnlen with a limit of 8.
        const uint32_t count = bytes_[pe_ + 6] | bytes_[pe_ + 7] << 8, optionalSize = bytes_[pe_ + 20] | bytes_[pe_ + 21] << 8;
        for (uint32_t i = 0, at = pe_ + 24 + optionalSize; i < count; ++i, at += 40)
            if (name == std::string(reinterpret_cast<const char*>(&bytes_[at]), strnlen(reinterpret_cast<const char*>(&bytes_[at]), 8)))
                return at;
        ADD_FAILURE() << "no section " << name;
        return 0;
    }
    // The file offset of an RVA inside a section.
    uint32_t fileOffset(uint32_t rva) const {
        // In a section header, offset 12 holds the RVA, 16 the size of the raw data and 20 its
        // file offset. With a section at RVA 0x3000 whose raw data starts at 0x800, RVA 0x3010
        // gives 0x810. The limit is the raw size, so an address in a zero-filled tail that the
        // file does not store is not found.
        const uint32_t count = bytes_[pe_ + 6] | bytes_[pe_ + 7] << 8, optionalSize = bytes_[pe_ + 20] | bytes_[pe_ + 21] << 8;
        for (uint32_t i = 0, at = pe_ + 24 + optionalSize; i < count; ++i, at += 40)
            if (rva >= u32(at + 12) && rva - u32(at + 12) < u32(at + 16)) return u32(at + 20) + rva - u32(at + 12);
        ADD_FAILURE() << "no section holds " << rva;
        return 0;
    }
    // The RVA of the file offset `at`, inside a section's raw data.
    uint32_t rvaOf(uint32_t at) const {
        // The inverse of fileOffset: with the same section, file offset 0x810 gives RVA 0x3010. A
        // section without raw data cannot match, as no difference is below a size of 0.
        const uint32_t count = bytes_[pe_ + 6] | bytes_[pe_ + 7] << 8, optionalSize = bytes_[pe_ + 20] | bytes_[pe_ + 21] << 8;
        for (uint32_t i = 0, section = pe_ + 24 + optionalSize; i < count; ++i, section += 40)
            if (at >= u32(section + 20) && at - u32(section + 20) < u32(section + 16))
                return u32(section + 12) + at - u32(section + 20);
        ADD_FAILURE() << "no section holds file offset " << at;
        return 0;
    }
    // The file offset of the first 4-byte aligned word holding `value`.
    uint32_t find32(uint32_t value) const {
        // Steps by whole words and stops at the first match, so the value searched for should be
        // one that does not turn up earlier by chance.
        for (uint32_t at = 0; at + 4 <= bytes_.size(); at += 4)
            if (u32(at) == value) return at;
        ADD_FAILURE() << "no word holds " << value;
        return 0;
    }
    // The file offset of `text` with its terminator.
    uint32_t findText(const std::string& text) const {
        // The length of size + 1 takes in the terminating NUL, so a longer text that merely begins
        // with `text` does not match.
        const std::string bytes(bytes_.begin(), bytes_.end());
        const size_t at = bytes.find(std::string(text.c_str(), text.size() + 1));
        EXPECT_NE(at, std::string::npos) << "no text " << text;
        return static_cast<uint32_t>(at);
    }
    // Takes the word at `at` out of the base relocations: it then keeps its
    // value wherever the image is loaded.
    void unrelocate(uint32_t at) {
        // The relocation table is a chain of blocks, each with a page RVA, its own size in bytes
        // and then 16-bit entries. The size in the directory bounds the walk.
        const uint32_t rva = rvaOf(at), table = fileOffset(u32(directoryField(5))), size = u32(directoryField(5) + 4);
        // A block size below the 8 bytes of its header ends the walk; a size of 0 would otherwise
        // keep it on the same block for ever.
        for (uint32_t block = table; block < table + size && u32(block + 4) >= 8; block += u32(block + 4))
            for (uint32_t entry = block + 8; entry < block + u32(block + 4); entry += 2) {
                // The top four bits are the type, the low twelve the offset in the page. Type 3
                // adds the load distance to a 32-bit word: entry 0x3010 in the block of page
                // 0x3000 stands for RVA 0x3010.
                const uint32_t word = bytes_[entry] | bytes_[entry + 1] << 8;
                if (word >> 12 == 3 && u32(block) + (word & 0xFFF) == rva) {
                    // An entry of 0 has type 0, which is padding that loaders pass over.
                    // Overwriting it in place keeps the block's size and the other entries valid.
                    bytes_[entry] = bytes_[entry + 1] = 0;
                    return;
                }
            }
        ADD_FAILURE() << "no base relocation for RVA " << rva;
    }
    std::string write(const std::string& name) const {
        const std::string path = ::testing::TempDir() + name + ".sem";
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete before the path is returned. A file of the same name is replaced.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes_.data()),
                                                    static_cast<std::streamsize>(bytes_.size()));
        return path;
    }

private:
    std::vector<uint8_t> bytes_;
    // File offset of the PE signature, read once by the constructor. Damage to the field at 0x3C
    // does not change it, so the other offsets keep working.
    uint32_t pe_ = 0;
};

// Access bits of a section's characteristics, the word at offset 36 of its header.
constexpr uint32_t kSectionExecute = 0x20000000, kSectionRead = 0x40000000;

// Each damage is refused before any of the module's code runs, with one line
// of printable ASCII that names the damaged field; none crashes plughost.
TEST(WindowsModules, DamagedFilesAreRefusedNamingTheField) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing and work on the file
        // they are given.
        void (*damage)(DamagedFile&);
        // A part of the expected error, not the whole text.
        const char* message;
    };
    const Case cases[] = {
        {"export directory without read rights",
         [](DamagedFile& f) { f.set32(f.section(".edata") + 36, f.u32(f.section(".edata") + 36) & ~kSectionRead); },
         "its export directory (RVA 0x00006000, 40 bytes) lies outside the readable pages"},
        {"export directory running past the image",
         [](DamagedFile& f) { f.set32(f.directoryField(0), f.u32(f.section(".reloc") + 12) + 0x1000 - 8); },
         "its export directory"},
        {"export name table outside the image",
         [](DamagedFile& f) { f.set32(f.fileOffset(f.u32(f.directoryField(0))) + 32, 0xFFFFFF00); },
         "its export name table (RVA 0xffffff00, 8 bytes) lies outside"},
        {"export name outside the image",
         [](DamagedFile& f) {
             // Read from the inside out: data directory 0 leads to the export directory, its word
             // at offset 32 to the name table, and the first entry there is the RVA of name 0,
             // which is overwritten.
             f.set32(f.fileOffset(f.u32(f.fileOffset(f.u32(f.directoryField(0))) + 32)), 0xFFFFFFF0);
         },
         "its export name 0 (RVA 0xfffffff0) is not a name"},
        {"export in data", [](DamagedFile& f) {
             // Offset 28 of the export directory leads to the table of function RVAs, four bytes
             // each, so functions + 4 below is the second export, makeModule.
             const uint32_t functions = f.fileOffset(f.u32(f.fileOffset(f.u32(f.directoryField(0))) + 28));
             // The start of .data lies inside the image, so a check of the image's bounds alone
             // would let it through; the section's rights have to be looked at.
             f.set32(functions + 4, f.u32(f.section(".data") + 12));
         },
         "its export makeModule (RVA 0x00003000) lies outside the executable sections"},
        {"entry point in the headers", [](DamagedFile& f) { f.set32(f.entryField(), 0x7F); },
         "its entry point (RVA 0x0000007f) lies outside the executable sections"},
        {"code without execute rights",
         [](DamagedFile& f) { f.set32(f.section(".text") + 36, f.u32(f.section(".text") + 36) & ~kSectionExecute); },
         "its entry point"},
        {"raw data over the headers", [](DamagedFile& f) { f.set32(f.section(".text") + 20, 0); },
         "section 0 \".text\"'s raw data (file offset 0x00000000) overlaps the headers"},
        {"import directory emptied", [](DamagedFile& f) { f.set32(f.directoryField(1), 0); },
         "of its import address table is named by no import descriptor (it has no import directory)"},
        {"first import descriptor emptied",
         [](DamagedFile& f) {
             // An import descriptor has 20 bytes, and one that is all zero ends the list. Clearing
             // the first hides those after it too, while the import address table still has its
             // entries.
             const uint32_t first = f.fileOffset(f.u32(f.directoryField(1)));
             for (uint32_t k = 0; k < 20; k += 4) f.set32(first + k, 0);
         },
         "is named by no import descriptor"},
        {"control bytes in an imported DLL's name",
         [](DamagedFile& f) {
             // Offset 12 of the first import descriptor is the RVA of the DLL's name.
             const uint32_t name = f.fileOffset(f.u32(f.fileOffset(f.u32(f.directoryField(1))) + 12));
             // One control byte and one byte above ASCII: the message has to show both as \x
             // escapes to pass the printable check in the loop below.
             f.set8(name, 0x07);
             f.set8(name + 1, 0xE9);
         },
         "it imports \"\\x07\\xe9"},
        {"TLS callback outside the code",
         [](DamagedFile& f) {
             // The TLS directory holds virtual addresses rather than RVAs. Its word at offset 12
             // points to the callback list, so the preferred base is subtracted to find the list
             // in the file and added again for the new callback. With base 0x400000 and .data at
             // RVA 0x3000, the callback becomes 0x403000.
             const uint32_t directory = f.fileOffset(f.u32(f.directoryField(9))), base = f.u32(f.baseField());
             f.set32(f.fileOffset(f.u32(directory + 12) - base), base + f.u32(f.section(".data") + 12));
         },
         "its TLS callback 0"},
        {"no PE signature", [](DamagedFile& f) { f.set32(0x3C, 0x7FFFFFF0); },
         "no PE signature at the offset its DOS header names (e_lfanew 0x7ffffff0)"},
        {"section count past the limit", [](DamagedFile& f) { f.set8(f.u32(0x3C) + 6, 200); },
         "its section count 200 exceeds 96"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damages do not add up and the message belongs to one
        // field.
        DamagedFile file("int2guiint");
        c.damage(file);
        std::string error;
        const auto library = ModuleLibrary::load(file.write("damaged"), error);
        EXPECT_FALSE(library) << c.name;
        EXPECT_TRUE(contains(error, c.message)) << c.name << ": " << error;
        // A damaged Windows file must not be explained in terms of ELF, even when its PE signature
        // is not found.
        EXPECT_FALSE(contains(error, "ELF")) << c.name << ": " << error;
        // A line break is 0x0A and so below 0x20: this loop also makes sure that the message is a
        // single line.
        for (const char ch : error)
            ASSERT_TRUE(ch >= 0x20 && ch <= 0x7E) << c.name << ": not one line of printable ASCII: " << error;
    }
}

// A file whose damage the checks cannot see (its data made read-only, so
// its start-up code faults writing it) crashes in a child process: plughost
// reports the crash as the module's, with what it was doing.
TEST(WindowsModules, AModuleThatFaultsWhileLoadingIsReportedAsItsCrash) {
    DamagedFile file("int2guiint");
    // 0x80000000 is the write bit of the section's characteristics; the other bits stay as they
    // are.
    file.set32(file.section(".data") + 36, file.u32(file.section(".data") + 36) & ~0x80000000u);
    const std::string path = file.write("read_only_data");
    std::ostringstream out, err;
    plughost::command::Environment environment;
    const int code = plughost::command::runCommand({"info", path}, out, err, environment);
    EXPECT_EQ(code, 3);
    // The text is compared up to "during: ", leaving open which step the module was in when it
    // faulted.
    EXPECT_TRUE(contains(err.str(), path + " crashed with SIGSEGV in the module's code, during: "))
        << err.str();
}

// Damage in a module's data gives pointers into no memory: here the pin
// table's pointer to pin 0's name. plughost names the text it cannot read
// instead of faulting on it.
TEST(WindowsModules, APinNameThatCannotBeReadIsAModuleProblem) {
    DamagedFile file("int2guiint");
    // Before relocation, a pointer in the file holds the preferred base plus the target's RVA.
    // With base 0x400000 and the text at RVA 0x3010, the word searched for is 0x403010.
    const uint32_t pointer = file.find32(file.u32(file.baseField()) + file.rvaOf(file.findText("DSP 2 GUI - Out")));
    file.set32(pointer, 0x1000);
    // If the word stayed in the relocations, the load distance would be added to 0x1000 and the
    // message would name another address. The entry is found by the pointer's place, not its
    // value, so overwriting the value first does no harm.
    file.unrelocate(pointer);
    const std::string path = file.write("wild_pin_name");
    std::ostringstream out, err;
    plughost::command::Environment environment;
    EXPECT_EQ(plughost::command::runCommand({"info", path}, out, err, environment), 3);
    // The whole error text is compared, so any additional line would fail the test.
    EXPECT_EQ(err.str(), "plughost info: " + path + ": pin 0's name cannot be read: 0x1000 is no readable memory\n");
}

// What the runtime's start-up lock reads: the block's own address at FS:0x18
// and the thread's stack base at offset 4.
TEST(WindowsThread, InformationBlockIsReachableThroughFs) {
    const plughost::pe::ThreadInformationBlock& block = plughost::pe::currentThreadBlock();
    uint32_t self = 0, stackBase = 0;
    // Read through the segment register instead of the C++ reference, since this is the way
    // Windows code gets at the block.
    asm volatile("movl %%fs:0x18, %0" : "=r"(self));
    asm volatile("movl %%fs:0x04, %0" : "=r"(stackBase));
    EXPECT_EQ(self, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&block)));
    EXPECT_EQ(stackBase, block.stackBase);
    // The address of a local variable stands for the current stack position. The stack grows
    // downwards, so the limit is the lower end and the base the upper one.
    const auto here = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&self));
    EXPECT_TRUE(block.stackLimit < here && here < block.stackBase) << "this frame lies on the stack it names";
    // 0xFFFFFFFF marks the end of the chain of exception handlers, so here no handler is
    // registered.
    EXPECT_EQ(block.exceptionList, 0xFFFFFFFFu);
}

// ---- the stand-ins, called as Windows code calls them

#define STDCALL __attribute__((stdcall))
using VirtualQueryFunction = uint32_t(STDCALL*)(const void*, uint32_t*, uint32_t);
using VirtualProtectFunction = int32_t(STDCALL*)(void*, uint32_t, uint32_t, uint32_t*);
using WideCharToMultiByteFunction = int32_t(STDCALL*)(uint32_t, uint32_t, const char16_t*, int32_t, char*, int32_t,
                                                      const char*, int32_t*);
using GetLastErrorFunction = uint32_t(STDCALL*)();

template <class Function>
Function kernel32(const char* name) {
    const void* found = plughost::pe::findStandIn("KERNEL32.dll", name);
    EXPECT_TRUE(found) << name;
    return reinterpret_cast<Function>(const_cast<void*>(found));
}

// What the runtime's start-up does before it patches its own code: asks
// for a page's protection and changes it for a while.
TEST(WindowsStandIns, MemoryQueryAndProtectionOfAnImage) {
    auto library = load(plughost::modulePath(DSP2GUI_MODULE_DIR, "int2guitext"));
    ASSERT_TRUE(library);
    const uint32_t base = library->windowsImage()->base();
    const auto query = kernel32<VirtualQueryFunction>("VirtualQuery");
    const auto protect = kernel32<VirtualProtectFunction>("VirtualProtect");
    auto* code = reinterpret_cast<uint8_t*>(uintptr_t{base} + 0x1000);  // .text
    uint32_t info[7];  // base, allocation base, allocation protection, size, state, protection, type
    // The result is the number of bytes filled in, seven words of four. The address asked for is 5
    // bytes into the page, and the answer has to be rounded down to the page's start.
    ASSERT_EQ(query(code + 5, info, sizeof info), 28u);
    EXPECT_EQ(info[0], base + 0x1000);
    EXPECT_EQ(info[1], base);
    EXPECT_GE(info[3], 0x1000u);
    EXPECT_EQ(info[5], 0x20u) << "code is execute-read";
    ASSERT_EQ(query(reinterpret_cast<void*>(uintptr_t{base}), info, sizeof info), 28u);
    EXPECT_EQ(info[5], 0x02u) << "headers are read-only";

    uint32_t previous = 0;
    // 0x40 is execute-read-write. The old protection comes back in `previous`, which is what the
    // caller needs to restore it later.
    ASSERT_EQ(protect(code, 16, 0x40, &previous), 1);
    EXPECT_EQ(previous, 0x20u);
    query(code, info, sizeof info);
    EXPECT_EQ(info[5], 0x40u);
    // Writes back the value it reads, so the module's code stays the same.
    code[0] = code[0];  // writable now
    // Back to execute-read; the old value reported now has to be the one set by the call before.
    ASSERT_EQ(protect(code, 16, 0x20, &previous), 1);
    EXPECT_EQ(previous, 0x40u);

    int outside = 0;
    // A variable on the test's own stack belongs to no loaded image: the query fills in 0 bytes
    // and the change of protection answers FALSE.
    EXPECT_EQ(query(&outside, info, sizeof info), 0u);
    EXPECT_EQ(protect(&outside, 4, 0x04, &previous), 0);
}

TEST(WindowsStandIns, WideCharToMultiByteConvertsForCodePage1252) {
    const auto convert = kernel32<WideCharToMultiByteFunction>("WideCharToMultiByte");
    const auto lastError = kernel32<GetLastErrorFunction>("GetLastError");
    struct Case {
        std::u16string wide;
        int32_t count;  // -1: up to and with the terminating NUL
        // A std::string with its own length, because the case with count -1 expects a NUL as part
        // of the result: "ab" gives 3 bytes.
        std::string narrow;
        bool usedDefault;
    };
    const Case cases[] = {
        {u"A\u20AC\u00E4\u00FF", 4, "A\x80\xE4\xFF", false},  // Euro sign and Latin-1 letters
        {u"x\u4E2Dy", 3, "x?y", true},                        // no equivalent: the default character
        {u"a\U0001F600b", 4, "a?b", true},                     // a surrogate pair is one character
        {{u'a', char16_t{0xD800}, u'b'}, 3, "a?b", true},      // so is a lone surrogate
        {u"ab", -1, std::string("ab\0", 3), false},
    };
    for (const Case& c : cases) {
        // With no buffer and size 0 the call just reports the bytes needed, and the real
        // conversion below must return the same number. For the surrogate pair, 4 UTF-16 units go
        // in and 3 bytes come out.
        EXPECT_EQ(convert(0, 0, c.wide.c_str(), c.count, nullptr, 0, nullptr, nullptr),
                  static_cast<int32_t>(c.narrow.size()));
        char buffer[16] = {};
        // Starts at -1, which counts as true, so the cases that expect false pass only if the call
        // really stores 0.
        int32_t used = -1;
        ASSERT_EQ(convert(0, 0, c.wide.c_str(), c.count, buffer, sizeof buffer, nullptr, &used),
                  static_cast<int32_t>(c.narrow.size()));
        EXPECT_EQ(std::string(buffer, c.narrow.size()), c.narrow);
        EXPECT_EQ(used != 0, c.usedDefault);
    }
    char buffer[4] = {};
    // The caller's own default character replaces the usual question mark, and the pointer for the
    // used flag may be null.
    EXPECT_EQ(convert(1252, 0, u"\u4E2D", 1, buffer, sizeof buffer, "#", nullptr), 1);
    EXPECT_EQ(buffer[0], '#');
    // Three bytes do not fit into a buffer of two: the call answers 0. The error code is read
    // right after it, before another failure can replace it.
    EXPECT_EQ(convert(0, 0, u"abc", 3, buffer, 2, nullptr, nullptr), 0);
    EXPECT_EQ(lastError(), 122u) << "ERROR_INSUFFICIENT_BUFFER";
    EXPECT_EQ(convert(65001, 0, u"abc", 3, buffer, sizeof buffer, nullptr, nullptr), 0);
    EXPECT_EQ(lastError(), 87u) << "ERROR_INVALID_PARAMETER: only the ANSI code page 1252";
}

}  // namespace
