// Every module run the way the host runs it: two audio threads with three
// instances each drive the DSP parts block by block with random input
// changes, while the user-interface thread takes the relayed values off the
// queue and makes random edits. Built with ThreadSanitizer (linux-x64-tsan),
// a data race anywhere in a module fails the run.
#include <gtest/gtest.h>

#include <string>

#include "host/engine/threaded_host.h"
#include "tests/conformance/module_fixture.h"

namespace {

class ThreadedHost : public testing::TestWithParam<std::string> {};

TEST_P(ThreadedHost, HalvesOnTheirOwnThreadsAndEveryRelayArrives) {
    const std::string& deliverable = GetParam();
    plughost::ThreadedRunOptions options;
    options.audioThreads = 2;
    options.instancesPerGroup = 3;
    options.blocks = 300;
    options.blockSize = 64;
    const plughost::ThreadedRunReport report = plughost::runThreaded(conformance::library(deliverable), options);
    ASSERT_TRUE(report.error.empty()) << report.error;
    ASSERT_EQ(report.instances.size(), 6u);
    for (size_t i = 0; i < report.instances.size(); ++i) {
        const plughost::ThreadedInstanceReport& instance = report.instances[i];
        const std::string where = deliverable + " instance " + std::to_string(i) + " (audio thread " +
                                  std::to_string(instance.group) + ")";
        std::string findings;
        for (const std::string& finding : instance.findings) findings += finding + "; ";
        EXPECT_TRUE(instance.findings.empty()) << where << ": " << findings;
        EXPECT_GT(instance.inputChanges, 20u) << where;
        EXPECT_GT(instance.relaysSent, 0u) << where;
        // Nothing is lost or made up on the way between the threads.
        EXPECT_EQ(instance.relaysReceived, instance.relaysSent) << where;
        EXPECT_GT(instance.guiWrites, 0u) << where;
        EXPECT_GT(instance.guiEdits, 0u) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ThreadedHost, testing::ValuesIn(conformance::allDeliverables()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
