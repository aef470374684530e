// The i386 plughost on 32-bit Windows files: the shipped modules and modules
// of the tests built for Windows, each showing one thing the loader does.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/command/commands.h"
#include "host/instance.h"
#include "host/module_library.h"
#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"

namespace {

using plughost::Instance;
using plughost::ModuleLibrary;

std::string testModule(const std::string& name) { return std::string(DSP2GUI_TEST_MODULE_DIR) + "/" + name + ".sem"; }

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
        EXPECT_NE(image->base(), image->preferredBase()) << deliverable;
        EXPECT_GT(image->relocationsApplied(), 0u) << deliverable;
        // The texts the module hands over lie in the relocated image.
        ModuleProperties properties{};
        EXPECT_EQ(library->getModuleProperties(0, &properties), 1) << deliverable;
        const auto text = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(properties.identifier));
        EXPECT_TRUE(text >= image->base() && text - image->base() < image->size()) << deliverable;
        EXPECT_EQ(std::string(properties.identifier).rfind("VEK ", 0), 0u) << deliverable;
    }
}

TEST(WindowsModules, FixedBaseImageIsRelocatedWhenItsBaseIsTaken) {
    const std::string path = testModule("raw_fixed_base");
    uint32_t preferred = 0, size = 0;
    {
        auto library = load(path);
        ASSERT_TRUE(library);
        preferred = library->windowsImage()->preferredBase();
        size = library->windowsImage()->size();
        EXPECT_EQ(library->windowsImage()->base(), preferred) << "free, so it lies where it asks";
        EXPECT_EQ(library->windowsImage()->relocationsApplied(), 0u);
    }
    void* taken = mmap(reinterpret_cast<void*>(uintptr_t{preferred}), size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_EQ(taken, reinterpret_cast<void*>(uintptr_t{preferred}));
    {
        auto library = load(path);
        ASSERT_TRUE(library);
        EXPECT_NE(library->windowsImage()->base(), preferred);
        EXPECT_GT(library->windowsImage()->relocationsApplied(), 0u);
        // Pin names and function addresses come from relocated pointers.
        Instance instance(*library);
        ASSERT_TRUE(instance.create());
        instance.open();
        ASSERT_EQ(instance.pins().size(), 4u);
        EXPECT_EQ(instance.pin(0).name, "DSP 2 GUI - Out");
        EXPECT_EQ(instance.pin(3).name, "Int");
        instance.setInputInt(2, 42);
        instance.settle();
        EXPECT_EQ(instance.intValue(3), 42);
    }
    munmap(taken, size);
}

uint32_t callbackAlignments = 0;  // bit n: the host callback was entered with the stack at n mod 16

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
    auto* dsp = static_cast<DspPlug*>(library->makeModule(0, kMakeDspPart, &recordAlignment, nullptr));
    ASSERT_TRUE(dsp);
    library->call(dsp->dispatch, dsp, kDspOpen, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(callbackAlignments, 1u);
    EXPECT_EQ(library->call(dsp->dispatch, dsp, kDspClose, 0, 0, nullptr, 0.0f), 1);
}

TEST(WindowsModules, AllocationWatchCountsTheRuntimesMallocAndFree) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    struct Case {
        const char* module;
        bool allocates;
    };
    for (const Case& c : {Case{"raw_allocating", true}, Case{"raw_fixed_base", false}}) {
        auto library = load(testModule(c.module));
        ASSERT_TRUE(library);
        Instance instance(*library);
        ASSERT_TRUE(instance.create());
        instance.open();
        conformance::DspAllocationWatch watch(instance);
        instance.setInputInt(2, 7);
        instance.settle();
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
        {"raw_foreign_import", "does not load: it imports KERNEL32.dll GetTickCount, which plughost does not provide"},
        {"raw_failing_dllmain", "does not load: its DllMain answered FALSE to process attach"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"info"}, {"run"}, {"check", "--checks", "load"}}) {
            std::vector<std::string> arguments = command;
            arguments.push_back(testModule(c.module));
            std::istringstream input("open\n");
            std::ostringstream out, err;
            plughost::command::Environment environment;
            environment.input = &input;
            const int code = plughost::command::runCommand(arguments, out, err, environment);
            const bool checking = command[0] == "check";
            EXPECT_EQ(code, checking ? 1 : 3) << c.module << " " << command[0];
            EXPECT_TRUE(contains(checking ? out.str() : err.str(), c.message))
                << c.module << " " << command[0] << ":\n" << out.str() << err.str();
        }
    }
}

}  // namespace
