// Every module's DSP part, driven through one scenario built from its own pin
// table, allocates nothing after Open.
//
// The DSP part runs on the host's audio thread, where a heap allocation can
// block on the allocator's lock and cause a dropout. The scenario knows no
// module: it reads the table plughost walked and exercises what is there —
// every DSP input with values of its type (extremes, NaN, long and null
// texts), Volts inputs streaming and constant, MIDI messages of every status
// byte, edits of the GUI-side parameters the DSP part also reads, and runs of
// several blocks between them so that process routines and deferred calls
// are reached. A module added to the build joins without edits here.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"

namespace {

using plughost::Instance;
using plughost::PinInfo;
using Kind = plughost::TraceEntry::Kind;

bool isDspInput(const PinInfo& pin) {
    return pin.dspNumber >= 0 && pin.tablePin != 0 && pin.direction != kPinOut && !(pin.flags & kPinFlagGuiSide);
}

bool isDspReadGuiPin(const PinInfo& pin) {
    return pin.dspNumber >= 0 && (pin.flags & kPinFlagGuiSide) && (pin.flags & kPinFlagAlsoDsp);
}

// Values each kind of pin is given, cycled through round by round.
const std::vector<int32_t> kIntValues = {0, 1, -1, 2, 3, 100, std::numeric_limits<int32_t>::max(),
                                         std::numeric_limits<int32_t>::min(), 65537};
const std::vector<float> kFloatValues = {0.0f,
                                         -0.0f,
                                         0.1f,
                                         40.0f,
                                         500.0f,
                                         1000.0f,
                                         -2.5f,
                                         1e10f,
                                         -3.4e38f,
                                         std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::denorm_min()};
const std::string kLongText(5000, '7');
const std::vector<const char*> kTexts = {"", "12.5", "one", "yes", "0x1F", " -3e2 ", kLongText.c_str(), nullptr};

float sineAt(int64_t clock) { return 0.8f * std::sin(0.01f * static_cast<float>(clock)); }

// Runs the scenario on one instance and remembers the step of the first
// allocation.
class Scenario {
public:
    Scenario(Instance& instance, conformance::DspAllocationWatch& watch) : instance_(instance), watch_(watch) {}

    void step(const std::string& what, const std::function<void()>& action) {
        const long before = watch_.allocations();
        action();
        if (before == 0 && watch_.allocations() > 0 && firstStep_.empty()) firstStep_ = what;
    }

    // One change of every DSP input, with the round's value of its type.
    void changeInputs(int round) {
        for (const PinInfo& pin : instance_.pins()) {
            if (!isDspInput(pin)) continue;
            const std::string name = "input '" + pin.name + "' round " + std::to_string(round);
            const int32_t number = kIntValues[static_cast<size_t>(round) % kIntValues.size()];
            switch (pin.datatype) {
                case kPinBool:
                    step(name, [&] { instance_.setInputBool(pin.tablePin, static_cast<uint8_t>(number & 0xFF)); });
                    break;
                case kPinInt:
                    step(name, [&] { instance_.setInputInt(pin.tablePin, number); });
                    break;
                case kPinEnum:
                    step(name, [&] { instance_.setInputEnum(pin.tablePin, static_cast<int16_t>(number)); });
                    break;
                case kPinFloat:
                    step(name, [&] {
                        instance_.setInputFloat(pin.tablePin, kFloatValues[static_cast<size_t>(round) % kFloatValues.size()]);
                    });
                    break;
                case kPinText:
                    step(name, [&] { instance_.setInputText(pin.tablePin, kTexts[static_cast<size_t>(round) % kTexts.size()]); });
                    break;
                case kPinVolts:
                    step(name + " streaming", [&] {
                        instance_.setInputVolts(pin.tablePin, sineAt, kPinStreaming);
                        instance_.run(3 * blockSize() + 17);
                    });
                    step(name + " constant", [&] {
                        const float level = kFloatValues[static_cast<size_t>(round) % kFloatValues.size()];
                        instance_.setInputVolts(pin.tablePin, [level](int64_t) { return level; }, kPinChanged);
                        instance_.run(blockSize() / 2);
                    });
                    step(name + " streaming again", [&] { instance_.setInputVolts(pin.tablePin, sineAt, kPinStreaming); });
                    break;
                case kPinMidi:
                    step(name, [&] {
                        for (uint32_t status = 0x80; status <= 0xFF; ++status) {
                            const uint32_t data = (status * 7u + static_cast<uint32_t>(round)) & 0x7F;
                            instance_.sendMidi(static_cast<int32_t>(status | data << 8 | (127 - data) << 16), 64);
                        }
                    });
                    break;
                default:
                    break;
            }
        }
    }

    // One edit of every GUI-side pin the DSP part also reads.
    void editParameters(int round) {
        for (const PinInfo& pin : instance_.pins()) {
            if (!isDspReadGuiPin(pin)) continue;
            const std::string name = "parameter '" + pin.name + "' round " + std::to_string(round);
            switch (pin.datatype) {
                case kPinBool:
                case kPinInt:
                case kPinEnum:
                    step(name, [&] { instance_.editInt(pin.tablePin, kIntValues[static_cast<size_t>(round) % kIntValues.size()]); });
                    break;
                case kPinFloat:
                    step(name, [&] {
                        instance_.editFloat(pin.tablePin, kFloatValues[static_cast<size_t>(round + 3) % kFloatValues.size()]);
                    });
                    break;
                case kPinText:
                    step(name, [&] { instance_.editText(pin.tablePin, kTexts[static_cast<size_t>(round) % (kTexts.size() - 1)]); });
                    break;
                default:
                    break;
            }
        }
    }

    void runBlocks(int round) {
        step("run of blocks, round " + std::to_string(round), [&] { instance_.run(2 * blockSize() + 5); });
    }

    const std::string& firstStep() const { return firstStep_; }

private:
    int64_t blockSize() const { return instance_.dspPlug() ? instance_.dspPlug()->blockSize : 1024; }

    Instance& instance_;
    conformance::DspAllocationWatch& watch_;
    std::string firstStep_;
};

struct RealTimeCase {
    std::string deliverable;
    int32_t blockSize;
};

void PrintTo(const RealTimeCase& c, std::ostream* out) { *out << c.deliverable << ", blocks of " << c.blockSize; }

std::vector<RealTimeCase> allCases() {
    std::vector<RealTimeCase> cases;
    for (const std::string& deliverable : conformance::allDeliverables())
        for (int32_t blockSize : {64, 1024}) cases.push_back({deliverable, blockSize});
    return cases;
}

class EveryModuleInRealTime : public testing::TestWithParam<RealTimeCase> {};

TEST_P(EveryModuleInRealTime, DspPartNeverAllocatesAfterOpen) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    const RealTimeCase& c = GetParam();
    Instance::Options options;
    options.blockSize = c.blockSize;
    auto instance = conformance::openInstance(c.deliverable, options);
    conformance::DspAllocationWatch watch(*instance);
    Scenario scenario(*instance, watch);

    constexpr int kRounds = 12;  // every value of the tables above at least once
    for (int round = 0; round < kRounds; ++round) {
        scenario.changeInputs(round);
        scenario.runBlocks(round);
        scenario.editParameters(round);
        scenario.changeInputs(round + 1);
        scenario.runBlocks(round);
        // The trace only grows; what matters has been counted.
        if (round == 0) {
            // The scenario reached the DSP part: it raised change notices.
            const size_t notices = instance->count(Kind::DspHostRequest, kDspHostSetPinStatus) +
                                   instance->count(Kind::DspHostRequest, kDspHostSendText);
            EXPECT_GT(notices, 0u) << c.deliverable << ": the scenario never made the DSP part relay";
            EXPECT_GT(instance->count(Kind::Event, kEventPinStatusChange) + instance->count(Kind::Event, kEventMidiData),
                      0u);
        }
        instance->clearTrace();
        instance->clearGuiWrites();
    }
    EXPECT_EQ(watch.allocations(), 0) << c.deliverable << " allocated in its DSP part; first in the entry point '"
                                      << watch.firstEntry() << "' during " << scenario.firstStep();
    EXPECT_TRUE(instance->findings().empty()) << c.deliverable << ": " << instance->findings().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryModuleInRealTime, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<RealTimeCase>& info) {
                             return info.param.deliverable + "_block" + std::to_string(info.param.blockSize);
                         });

// The watch behind these tests sees an allocation made by a module's code
// inside a DSP call, also when plughost's own answers run in between.
TEST(RealTimeWatch, CountsModuleAllocationsButNotTheHostsAnswers) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    auto instance = conformance::openInstance("int2guiint");
    conformance::DspAllocationWatch watch(*instance);
    instance->onDspEnter("process");
    instance->onDspRequestEnter();
    void* volatile hostBlock = std::malloc(40);  // the host answering a request
    instance->onDspRequestLeave();
    void* volatile moduleBlock = std::malloc(24);  // the module itself
    instance->onDspLeave("process");
    std::free(hostBlock);
    std::free(moduleBlock);
    EXPECT_EQ(watch.allocations(), 1);
    EXPECT_EQ(watch.firstEntry(), "process");
}

}  // namespace
