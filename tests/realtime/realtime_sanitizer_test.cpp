// Every module's DSP part under LLVM's RealtimeSanitizer: each DSP call after
// Open runs as real-time context, where the sanitizer stops the program at
// the first call that can block — heap allocation and release, locks,
// sleeping, file and other blocking system calls. The allocation counter of
// the conformance tests stays the main check; this one also catches locks
// and system calls. The host's own answers to the DSP part's requests are
// left out, as they are by the allocation counter.
//
// Same generic scenario as the allocation check (real_time_scenario.h), so a
// module added to the build is covered without edits. On a violation the
// sanitizer prints the call and its stack, and the test names the module,
// the entry point and the step it was in.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/conformance/module_fixture.h"
#include "tests/conformance/real_time_scenario.h"

extern "C" {
void __rtsan_init();
void __rtsan_realtime_enter();
void __rtsan_realtime_exit();
}

namespace {

using conformance::RealTimeCase;

// The sanitizer ends the process at a violation, so each module runs in a
// child process (a death test) and tells its parent, through memory both
// share, where it is: the step of the scenario and the DSP entry point.
struct Where {
    char step[240];
    char entry[32];
    bool finished;
};

Where* mapWhere() {
    void* memory = mmap(nullptr, sizeof(Where), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<Where*>(memory);
}

Where* const sharedMemory = mapWhere();

Where& sharedWhere() { return *sharedMemory; }

template <std::size_t N>
void copyInto(char (&out)[N], const char* text) {
    std::strncpy(out, text, N - 1);
    out[N - 1] = '\0';
}

const bool initialised = [] {
    __rtsan_init();
    return sharedMemory != nullptr;
}();

// In the child: the scenario with every DSP call in real-time context.
[[noreturn]] void runUnderSanitizer(const RealTimeCase& c) {
    Where& where = sharedWhere();
    plughost::Instance::Options options;
    options.blockSize = c.blockSize;
    auto instance = conformance::openInstance(c.deliverable, options);
    long dspCalls = 0;
    instance->onDspEnter = [&](const char* entry) {
        copyInto(where.entry, entry);
        ++dspCalls;
        __rtsan_realtime_enter();
    };
    instance->onDspLeave = [](const char*) { __rtsan_realtime_exit(); };
    // The host's own answers to the part's requests are not real-time work.
    instance->onDspRequestEnter = [] { __rtsan_realtime_exit(); };
    instance->onDspRequestLeave = [] { __rtsan_realtime_enter(); };
    conformance::RealTimeScenario scenario(*instance, [&](const std::string& what, const std::function<void()>& action) {
        copyInto(where.step, what.c_str());
        action();
    });
    scenario.run([&](int) {
        instance->clearTrace();
        instance->clearGuiWrites();
    });
    where.finished = true;
    std::_Exit(dspCalls > 0 ? 0 : 2);  // 2: the scenario never reached the DSP part
}

class EveryModuleUnderRealtimeSanitizer : public testing::TestWithParam<RealTimeCase> {};

TEST_P(EveryModuleUnderRealtimeSanitizer, DspPartMakesNoBlockingCall) {
    ASSERT_TRUE(initialised);
    const RealTimeCase& c = GetParam();
    conformance::library(c.deliverable);  // loaded (and checked) before the child starts
    Where& where = sharedWhere();
    std::memset(&where, 0, sizeof where);
    EXPECT_EXIT(runUnderSanitizer(c), testing::ExitedWithCode(0), "");
    if (!where.finished)
        ADD_FAILURE() << c.deliverable << ": RealtimeSanitizer stopped the DSP part in its entry point '" << where.entry
                      << "' during " << where.step;
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryModuleUnderRealtimeSanitizer,
                         testing::ValuesIn(conformance::realTimeCases(conformance::allDeliverables())),
                         [](const testing::TestParamInfo<RealTimeCase>& info) {
                             return conformance::realTimeCaseName(info.param);
                         });

// The sanitizer is really active in real-time context: an allocation made
// there stops the program (checked in a child process).
TEST(RealtimeSanitizer, StopsAtAnAllocationInRealTimeContext) {
    ASSERT_TRUE(initialised);
    EXPECT_DEATH(
        {
            __rtsan_realtime_enter();
            void* volatile block = std::malloc(16);
            std::free(block);
            __rtsan_realtime_exit();
        },
        "Real-time violation");
}

}  // namespace
