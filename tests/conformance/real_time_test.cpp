// Every module's DSP part allocates and releases nothing after Open, whatever
// it is given.
//
// The DSP part runs on the host's audio thread, where a heap allocation can
// block on the allocator's lock and cause a dropout. Each module is driven
// through the generic scenario of real_time_scenario.h with the allocation
// watch around every DSP call (allocations and releases); a module added to the build joins without
// edits here.
#include <cstdlib>
#include <string>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"
#include "tests/conformance/real_time_scenario.h"

namespace {

using conformance::RealTimeCase;
using plughost::Instance;
using Kind = plughost::TraceEntry::Kind;

class EveryModuleInRealTime : public testing::TestWithParam<RealTimeCase> {};

TEST_P(EveryModuleInRealTime, DspPartNeverAllocatesAfterOpen) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    const RealTimeCase& c = GetParam();
    Instance::Options options;
    options.blockSize = c.blockSize;
    auto instance = conformance::openInstance(c.deliverable, options);
    conformance::DspAllocationWatch watch(*instance);

    std::string firstStep;
    conformance::RealTimeScenario scenario(*instance, [&](const std::string& what, const std::function<void()>& action) {
        const long before = watch.allocations() + watch.releases();
        action();
        if (before == 0 && watch.allocations() + watch.releases() > 0 && firstStep.empty()) firstStep = what;
    });
    scenario.run([&](int round) {
        if (round == 0) {
            // The scenario reached the DSP part: it raised change notices.
            const size_t notices = instance->count(Kind::DspHostRequest, kDspHostSetPinStatus) +
                                   instance->count(Kind::DspHostRequest, kDspHostSendText);
            EXPECT_GT(notices, 0u) << c.deliverable << ": the scenario never made the DSP part relay";
        }
        // The trace only grows; what matters has been counted.
        instance->clearTrace();
        instance->clearGuiWrites();
    });
    EXPECT_EQ(watch.allocations(), 0) << c.deliverable << " allocated in its DSP part; first in the entry point '"
                                      << watch.firstEntry() << "' during " << firstStep;
    EXPECT_EQ(watch.releases(), 0) << c.deliverable << " released memory in its DSP part; first in the entry point '"
                                   << watch.firstEntry() << "' during " << firstStep;
    EXPECT_TRUE(instance->findings().empty()) << c.deliverable << ": " << instance->findings().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryModuleInRealTime,
                         testing::ValuesIn(conformance::realTimeCases(conformance::allDeliverables())),
                         [](const testing::TestParamInfo<RealTimeCase>& info) {
                             return conformance::realTimeCaseName(info.param);
                         });

// The watch behind these tests sees an allocation and a release made by a
// module's code inside a DSP call, also when plughost's own answers run in
// between, and nothing the host does outside.
TEST(RealTimeWatch, CountsModuleHeapCallsButNotTheHostsAnswers) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    auto instance = conformance::openInstance("int2guiint");
    conformance::DspAllocationWatch watch(*instance);
    void* volatile early = std::malloc(16);  // the host, before the call
    instance->onDspEnter("process");
    instance->onDspRequestEnter();
    void* volatile hostBlock = std::malloc(40);  // the host answering a request
    std::free(hostBlock);
    instance->onDspRequestLeave();
    void* volatile moduleBlock = std::malloc(24);  // the module itself
    std::free(early);
    instance->onDspLeave("process");
    std::free(moduleBlock);
    EXPECT_EQ(watch.allocations(), 1);
    EXPECT_EQ(watch.releases(), 1);
    EXPECT_EQ(watch.firstEntry(), "process");
}

}  // namespace
