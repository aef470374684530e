// plughost wherever it is installed: a module named by its deliverable name
// is found in PLUGHOST_MODULE_PATH, the current folder, the build tree and
// the installed modules; a module only the i386 plughost loads goes to it,
// found by name as by path, a mixed check split between the two; every
// wrong kind of file says what it is and what to do, naming it once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/loader/module_format.h"
#include "tests/command/plughost_call.h"

namespace {

namespace fs = std::filesystem;
using commandtest::Outcome;
using commandtest::plughost;
using commandtest::plughostAs;
using commandtest::ScopedVariable;
using commandtest::shipped;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Steps on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A fresh folder of this test's own under the test temporary folder.
std::string freshFolder(const std::string& name) {
    // Whatever an earlier run left is deleted, so each test needs a name of its own. Forward
    // slashes in the result let tests append "/..." and compare paths with plughost's output.
    const fs::path folder = fs::path(testing::TempDir()) / ("plughost_lookup_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.generic_string();
}

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // Binary mode keeps the bytes as given on every platform. The unnamed stream closes at the end
    // of the statement, so the file is complete before plughost is started on it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void copyModule(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    // Without overwrite_existing, copy_file reports an error when the target is already there.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The headers alone tell the kind of file.
std::string pe32Header() {
    // The field at 0x3C of the 0x40-byte DOS header points to the PE signature right behind it.
    // Six bytes of signature and machine plus 18 zeros fill the signature and COFF header, and the
    // optional header's magic 0x010B follows. The explicit length 6 keeps the nulls inside the
    // literal.
    std::string header(0x40, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    header[0x3C] = 0x40;
    return header + std::string("PE\0\0\x4c\x01", 6) + std::string(18, '\0') + "\x0b\x01";
}

// "\x7f" stands apart from "ELF" because E is a hexadecimal digit and would be taken into the
// escape. 7 + 57 gives 64 bytes, and the byte after "ELF" is 1 for 32-bit where elf64Needing() has
// 2.
std::string elf32Header() { return std::string("\x7f" "ELF\x01\x01\x01", 7) + std::string(57, '\0'); }

// An ELF64 file whose dynamic section needs `library`, as a module built
// with a sanitizer needs its runtime: the header, the names, the dynamic
// entries and three section headers (none, the names, the dynamic section).
std::string elf64Needing(const std::string& library) {
    std::string file(64, '\0');
    // Writes `width` bytes, lowest first, growing the file when needed: put(0x3A, 64, 2) stores 40
    // 00 in hexadecimal.
    const auto put = [&](size_t at, uint64_t value, int width) {
        if (file.size() < at + static_cast<size_t>(width)) file.resize(at + static_cast<size_t>(width), '\0');
        for (int i = 0; i < width; ++i) file[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    file.replace(0, 7, std::string("\x7f" "ELF\x02\x01\x01", 7));
    // The leading null is the empty name at offset 0, which puts the library's name at offset 1.
    const std::string names = std::string(1, '\0') + library + std::string(1, '\0');
    // The names have bytes 64 to 127 to themselves, so a library name over 62 characters would run
    // into the dynamic entries. Those take 32 bytes, from 128 up to the section headers at 160.
    const size_t namesAt = 64, dynamicAt = 128, sectionsAt = 160;
    file.resize(namesAt);
    file += names;
    put(dynamicAt, 1, 8);  // DT_NEEDED, the name at offset 1
    put(dynamicAt + 8, 1, 8);
    put(dynamicAt + 16, 0, 8);  // DT_NULL
    put(dynamicAt + 24, 0, 8);
    // The file header's view of the sections: where their headers start, 64 bytes for each, three
    // of them.
    put(0x28, sectionsAt, 8);
    put(0x3A, 64, 2);
    put(0x3C, 3, 2);
    // Writing the last byte grows the file to 160 + 192 = 352 bytes, so all three headers are
    // whole and the first stays all zeros.
    put(sectionsAt + 64 * 3 - 1, 0, 1);
    put(sectionsAt + 64 + 4, 3, 4);  // SHT_STRTAB
    put(sectionsAt + 64 + 0x18, namesAt, 8);
    put(sectionsAt + 64 + 0x20, names.size(), 8);
    put(sectionsAt + 128 + 4, 6, 4);  // SHT_DYNAMIC
    put(sectionsAt + 128 + 0x18, dynamicAt, 8);
    put(sectionsAt + 128 + 0x20, 32, 8);
    // The link to section 1 closes the chain: a reader goes from the dynamic section to the names
    // at 64, adds the entry's offset 1 and finds the library.
    put(sectionsAt + 128 + 0x28, 1, 4);  // its names
    return file;
}

// Changes the current folder for a scope and restores it at the end, also when the scope is left
// early. The folder belongs to the whole process, so relative paths resolve differently while one
// of these lives.
class CurrentFolder {
public:
    // The initializer saves the old folder before the body changes it; the order matters.
    explicit CurrentFolder(const std::string& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

#if !defined(_WIN32) && !defined(PLUGHOST_LOADS_WINDOWS_MODULES)
// Guarded by the same condition as the one case that uses it.
const char kTarget[] = "linux-x64";
#endif
#ifdef _WIN32
const char kSeparator[] = ";";
#else
const char kSeparator[] = ":";
#endif

TEST(Lookup, ADeliverableNameIsFoundWhereverPlughostIsInstalled) {
    const std::string root = freshFolder("names");
    const std::string prefix = root + "/prefix";
    const std::string program = prefix + "/bin/plughost";
    // A null value means no variable, so a setting from the developer's own shell cannot sway the
    // result.
    const ScopedVariable noI386("PLUGHOST_I386", nullptr);
    struct Case {
        const char* where;
        std::string file;        // where the module lies
        std::string searchPath;  // PLUGHOST_MODULE_PATH, or none
    };
    // The first search path begins with a folder that is never created, so the search has to go on
    // past it to the second entry.
    const Case cases[] = {
        {"a folder of PLUGHOST_MODULE_PATH", root + "/mine/int2guitext.sem", root + "/elsewhere" + kSeparator + root + "/mine"},
        {"the current folder", root + "/int2guitext.sem", ""},
#if !defined(_WIN32) && !defined(PLUGHOST_LOADS_WINDOWS_MODULES)
        {"the installed modules", prefix + "/lib/dsp2gui/modules/" + kTarget + "/int2guitext.sem", ""},
#endif
    };
    for (const Case& c : cases) {
        // Removes the copy of the case before, which could otherwise be found in this one's stead.
        // The previous CurrentFolder is gone by now, so the process no longer stands in the folder
        // being deleted.
        fs::remove_all(root);
        fs::create_directories(root);
        copyModule(shipped("int2guitext"), c.file);
        const ScopedVariable path("PLUGHOST_MODULE_PATH", c.searchPath.empty() ? nullptr : c.searchPath.c_str());
        const CurrentFolder here(root);
        const Outcome result = plughostAs(program, {"info", "int2guitext"});
        EXPECT_EQ(result.code, 0) << c.where << "\n" << result.err;
        EXPECT_TRUE(contains(result.out, "identifier  \"VEK Int2GuiText\"")) << c.where << "\n" << result.out;
    }
}

TEST(Lookup, AMissingModuleIsNamedOnceWithWhatToDo) {
    const std::string root = freshFolder("missing");
    const ScopedVariable path("PLUGHOST_MODULE_PATH", nullptr);
    // The folder is empty, so neither the bare name nor the relative build path can be found from
    // here.
    const CurrentFolder here(root);
    struct Case {
        std::string argument;
        const char* advice;
    };
    // The advice follows the form of the argument: a bare name, a path in the build tree, whose
    // preset and target reappear in the cmake command, and any other path.
    const Case cases[] = {
        {"int2guitext", "give the file's path, or name its folder in PLUGHOST_MODULE_PATH"},
        {"build/linux-x64-release/modules/int2guitext.sem",
         "build it (cmake --preset linux-x64-release && cmake --build --preset linux-x64-release --target "
         "int2guitext)"},
        {root + "/int2guitext.sem", "no such file"},
    };
    for (const Case& c : cases)
        for (const char* command : {"info", "run", "doc"}) {
            // The input "open" is a scenario for `run`; the three commands are called alike so
            // that one loop covers them.
            const Outcome result = plughostAs(root + "/bin/plughost", {command, c.argument}, "open\n");
            EXPECT_EQ(result.code, 3) << command << " " << c.argument << "\n" << result.err;
            EXPECT_TRUE(contains(result.err, c.advice)) << result.err;
            // The whole argument is counted, so "--target int2guitext" in the advice is no second
            // mention of the build path.
            EXPECT_EQ(occurrences(result.err, c.argument), 1u) << "named once: " << result.err;
        }
}

TEST(FileKinds, EachWrongKindOfFileSaysWhatItIsAndWhatToDo) {
    const std::string root = freshFolder("kinds");
    // No i386 plughost anywhere near this program.
    const std::string program = root + "/bin/plughost";
    const ScopedVariable noI386("PLUGHOST_I386", nullptr);
    fs::create_directories(root + "/modules");
    writeFile(root + "/pe32.sem", pe32Header());
    writeFile(root + "/elf32.sem", elf32Header());
    writeFile(root + "/tsan.sem", elf64Needing("libtsan.so.2"));
    struct Case {
        const char* argument;
        const char* message;
    };
    const Case cases[] = {
        {"modules", "modules: does not load here: it is a folder, not a module file"},
#if !defined(_WIN32) && !defined(PLUGHOST_LOADS_WINDOWS_MODULES)
        {"pe32.sem", "a 32-bit Windows module (PE32), which the i386 plughost loads, and there is none: `make "
                     "install` puts it in PREFIX/libexec/dsp2gui/plughost-i386"},
        {"elf32.sem", "a 32-bit Linux module (ELF), which the i386 plughost loads, and there is none"},
        {"tsan.sem", "a module built with ThreadSanitizer, which only a plughost built with it loads: run the "
                     "plughost of the module's own build"},
#endif
    };
    // The cases name their files relative to this folder, which keeps the expected messages free
    // of the temporary path.
    const CurrentFolder here(root);
    for (const Case& c : cases) {
        const Outcome result = plughostAs(program, {"info", c.argument});
        // A file of the wrong kind ends with 3, the same code as a missing one in the test above.
        EXPECT_EQ(result.code, 3) << c.argument;
        EXPECT_TRUE(contains(result.err, c.message)) << result.err;
        EXPECT_EQ(occurrences(result.err, c.argument), 1u) << "named once: " << result.err;
    }
}

#if !defined(_WIN32) && !defined(PLUGHOST_LOADS_WINDOWS_MODULES)

// Each library name goes through elf64Needing() into the same file, which is rewritten every time.
// libstdc++ is the counterexample: a needed library that is no sanitizer runtime gives the empty
// string.
TEST(FileKinds, TheSanitizerRuntimeAModuleNeedsIsReadFromItsDynamicSection) {
    const std::string root = freshFolder("needed");
    const struct {
        const char* library;
        const char* sanitizer;
    } cases[] = {{"libasan.so.8", "AddressSanitizer"},
                 {"libtsan.so.2", "ThreadSanitizer"},
                 {"libubsan.so.1", "UndefinedBehaviorSanitizer"},
                 {"libstdc++.so.6", ""}};
    for (const auto& c : cases) {
        writeFile(root + "/module.sem", elf64Needing(c.library));
        EXPECT_EQ(plughost::sanitizerRuntimeNeeded(root + "/module.sem"), c.sanitizer) << c.library;
    }
#if defined(__SANITIZE_ADDRESS__)
    // In an AddressSanitizer build the shipped module needs that runtime itself, so the expected
    // answer changes with the build.
    EXPECT_EQ(plughost::sanitizerRuntimeNeeded(shipped("int2guitext")), "AddressSanitizer") << "this build's modules";
#else
    EXPECT_EQ(plughost::sanitizerRuntimeNeeded(shipped("int2guitext")), "");
#endif
}

// A stand-in for the i386 plughost: says what it was given, echoes a
// scenario from its input, and ends with its own exit code.
std::string installFakeI386Plughost(const std::string& prefix) {
    const std::string path = prefix + "/libexec/dsp2gui/plughost-i386";
    // Only `run` copies its input, which shows that the scenario was passed on. Exit code 7
    // differs from the 0, 2 and 3 these tests expect of plughost itself, so a 7 can only come from
    // the script.
    writeFile(path, "#!/bin/sh\necho \"i386 plughost: $*\"\nif [ \"$1\" = run ]; then cat; fi\nexit 7\n");
    // A file written through a stream is not executable; the script could not be started without
    // this.
    chmod(path.c_str(), 0755);
    return path;
}

TEST(HandOver, ModulesOnlyTheI386PlughostLoadsGoToItByNameAsByPath) {
    const std::string root = freshFolder("handover");
    const std::string program = root + "/bin/plughost";
    installFakeI386Plughost(root);
    const std::string win32 = root + "/win32";
    writeFile(win32 + "/pe32.sem", pe32Header());
    const std::string pe32 = fs::path(win32 + "/pe32.sem").generic_string();
    const ScopedVariable path("PLUGHOST_MODULE_PATH", win32.c_str());
    const ScopedVariable noI386("PLUGHOST_I386", nullptr);
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string handed;  // what the i386 plughost prints
    };
    // The bare name reaches the script as the full path. Options keep their place before it, and
    // `run` gains a "-" for the scenario on standard input.
    const Case cases[] = {
        {{"info", "pe32"}, "", "i386 plughost: info " + pe32 + "\n"},
        {{"info", pe32}, "", "i386 plughost: info " + pe32 + "\n"},
        {{"run", "pe32"}, "open\n", "i386 plughost: run " + pe32 + " -\nopen\n"},
        {{"doc", "--notes", root, "pe32"}, "", "i386 plughost: doc --notes " + root + " " + pe32 + "\n"},
        {{"check", "--time", "0", "pe32"}, "", "i386 plughost: check --time 0 " + pe32 + "\n"},
    };
    for (const Case& c : cases) {
        const Outcome result = plughostAs(program, c.arguments, c.input);
        EXPECT_EQ(result.code, 7) << c.handed << result.err;
        // Comparing the whole output shows that plughost adds nothing of its own around the
        // script's.
        EXPECT_EQ(result.out, c.handed) << result.err;
    }
}

TEST(HandOver, AMixedCheckGoesToBothPlughostsEachWithItsOwnFiles) {
    const std::string root = freshFolder("mixed");
    const std::string program = root + "/bin/plughost";
    installFakeI386Plughost(root);
    writeFile(root + "/pe32.sem", pe32Header());
    const std::string pe32 = root + "/pe32.sem";
    const ScopedVariable noI386("PLUGHOST_I386", nullptr);
    const Outcome result = plughostAs(program, {"check", "--checks", "load", pe32, shipped("int2guitext")});
    // The shipped module passes its check and the script ends with 7, so 7 has to win over 0.
    EXPECT_EQ(result.code, 7) << "the worse of the two: " << result.err;
    EXPECT_TRUE(contains(result.out, shipped("int2guitext") + "\n  passed   load")) << result.out;
    EXPECT_TRUE(contains(result.out, "check: 1 module, 1 passed")) << result.out;
    EXPECT_TRUE(contains(result.out, "i386 plughost: check --checks load " + pe32 + "\n")) << result.out;
    // The path must end the script's line; a space after it would mean that a second file was
    // handed over too.
    EXPECT_FALSE(contains(result.out, "i386 plughost: check --checks load " + pe32 + " ")) << "its own files only";

    // With either option a mix of the two kinds is refused with code 2 instead of being split as
    // above.
    for (const char* option : {"--json", "--record"}) {
        std::vector<std::string> arguments = {"check", option};
        // --record takes a file name, which has to come before the modules.
        if (std::string(option) == "--record") arguments.push_back(root + "/record.txt");
        arguments.insert(arguments.end(), {pe32, shipped("int2guitext")});
        const Outcome refused = plughostAs(program, arguments);
        EXPECT_EQ(refused.code, 2) << option;
        EXPECT_TRUE(contains(refused.err, "in a check of their own")) << refused.err;
    }
    // `doc` refuses the same mix without any option.
    const Outcome doc = plughostAs(program, {"doc", pe32, shipped("int2guitext")});
    EXPECT_EQ(doc.code, 2);
    EXPECT_TRUE(contains(doc.err, "in a doc of their own")) << doc.err;
}

// A PLUGHOST_I386 that names no program is an error of its own: code 2 with the bad path in the
// message, not the 3 of a module that does not load. `check` and `doc`, given a single file here,
// answer the same way as `info` and `run`.
TEST(HandOver, ABadPlughostI386IsAnError) {
    const std::string root = freshFolder("bad_i386");
    writeFile(root + "/pe32.sem", pe32Header());
    const ScopedVariable bad("PLUGHOST_I386", (root + "/no-such-plughost").c_str());
    for (const char* command : {"info", "run", "check", "doc"}) {
        const Outcome result = plughostAs(root + "/bin/plughost", {command, root + "/pe32.sem"}, "open\n");
        EXPECT_EQ(result.code, 2) << command << "\n" << result.err << result.out;
        EXPECT_TRUE(contains(result.err, "PLUGHOST_I386 names " + root + "/no-such-plughost, which is no program"))
            << result.err;
    }
}

#endif

}  // namespace
