// Every module under allocations that fail: makeModule answers null and
// leaves nothing behind; a failure inside any later request (Open's pin
// array, a GUI text, a parsed list) leaves a part that answers everything
// afterwards, writes nothing the host would object to, and frees all it
// holds on Close.
//
// Each scenario is run once to count the module's own allocations in each
// phase, then once for every one of them failing in turn (and once with it
// and all later ones failing).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/protocol/instance.h"
#include "host/loader/module_library.h"
#include "tests/fuzz/reliability/failing_allocator.h"

namespace {

namespace fa = failing_allocator;
using plughost::Instance;
using plughost::kLinkInTablePin;
using plughost::PinInfo;
using plughost::TablePin;

// Cuts the build's comma-separated list into names: "a,b" gives "a" and "b". An empty list gives
// no names at all, and a trailing comma adds no empty one, because the loop ends once `start`
// reaches the size.
std::vector<std::string> deliverables() {
    std::vector<std::string> names;
    const std::string list = DSP2GUI_ALL_MODULES;
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(',', start);
        // After the last comma the rest of the list is the name; `start` then becomes size + 1,
        // which ends the loop.
        if (comma == std::string::npos) comma = list.size();
        names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// Loads each library once per process and keeps it in a static map, so the returned reference
// stays valid for later tests. A failed load aborts, since there would be no object to refer to.
const plughost::ModuleLibrary& library(const std::string& deliverable) {
    static std::map<std::string, std::unique_ptr<plughost::ModuleLibrary>> loaded;
    auto& slot = loaded[deliverable];
    if (!slot) {
        std::string error;
        slot = plughost::ModuleLibrary::load(plughost::modulePath(DSP2GUI_MODULE_DIR, deliverable), error);
        if (!slot) {
            ADD_FAILURE() << error;
            std::abort();
        }
        // The allocator recognises the module's calls by address, so the ranges are read again
        // after each load. Without this the new library's allocations would be neither counted nor
        // made to fail.
        fa::findModuleLibraries();
    }
    return *slot;
}

// A host reduced to the minimum: it reports four pins and answers 0 to every other request, so
// creation is tested without an Instance around it.
intptr_t silentHost(void*, int32_t request, int32_t, int32_t, void*, float) {
    return request == kDspHostGetPinCount ? 4 : 0;
}

class UnderFailingAllocation : public testing::TestWithParam<std::string> {
protected:
    // Runs even when an ASSERT leaves a test early, so that an armed failure or the tracking does
    // not carry over into the next test.
    void TearDown() override {
        fa::failModuleAllocation(-1);
        fa::stopTracking();
    }
};

TEST_P(UnderFailingAllocation, MakeModuleAnswersNullAndLeavesNothing) {
    const auto& module = library(GetParam());
    for (const int32_t type : {kMakeDspPart, kMakeGuiPart}) {
        // Disarming also sets the counter to zero, so the count read below covers makeModule
        // alone.
        fa::failModuleAllocation(-1);
        fa::startTracking();
        void* plug = module.makeModule(0, type, &silentHost, nullptr);
        const long allocations = fa::moduleAllocations();
        ASSERT_NE(plug, nullptr);
        ASSERT_GE(allocations, 1) << "the part itself is allocated";
        // The dispatch sits at another offset in the two plugs.
        auto close = [type](void* part) {
            if (type == kMakeDspPart)
                static_cast<DspPlug*>(part)->dispatch(part, kDspClose, 0, 0, nullptr, 0.0f);
            else
                static_cast<GuiPlug*>(part)->dispatch(part, kGuiClose, 0, 0, nullptr, 0.0f);
        };
        close(plug);
        EXPECT_EQ(fa::liveModuleBlocks(), 0u) << "type " << type;

        // With three allocations counted this makes six attempts: numbers 0, 1 and 2, each once
        // failing alone and once with all later ones failing too.
        for (long failing = 0; failing < allocations; ++failing) {
            for (const bool allAfter : {false, true}) {
                fa::startTracking();
                fa::failModuleAllocation(failing, allAfter);
                void* failed = module.makeModule(0, type, &silentHost, nullptr);
                // Disarmed before the result is examined, so that the close of an unexpected part
                // runs with working allocations.
                fa::failModuleAllocation(-1);
                EXPECT_EQ(failed, nullptr) << "type " << type << ", allocation " << failing;
                if (failed) close(failed);
                EXPECT_EQ(fa::liveModuleBlocks(), 0u) << "type " << type << ", allocation " << failing;
            }
        }
    }
}

// A typical life of an instance, in phases; each phase is a host action.
using Phase = std::function<void(Instance&)>;

// Builds the script that the counting run and the failing runs share. The order matters: Open of
// the DSP part has to stay first, because the test checks `counts[0]` for it. The lambdas capture
// the pin by value, since they outlive the loop variable.
std::vector<Phase> phasesOf(const std::vector<PinInfo>& pins) {
    std::vector<Phase> phases;
    phases.push_back([](Instance& host) { host.openDsp(); });
    phases.push_back([](Instance& host) { host.openGui(0); });
    for (const PinInfo& pin : pins) {
        const plughost::TablePin p = pin.tablePin;
        // Every DSP input gets one value of its own type; a type without a case here adds no
        // phase.
        if (pin.hasDspPin() && pin.direction != kPinOut) {
            switch (pin.datatype) {
                case kPinBool:
                    phases.push_back([p](Instance& host) { host.setInputBool(p, 1); });
                    break;
                case kPinInt:
                    phases.push_back([p](Instance& host) { host.setInputInt(p, 1234); });
                    break;
                case kPinFloat:
                    phases.push_back([p](Instance& host) { host.setInputFloat(p, 2.5f); });
                    break;
                case kPinEnum:
                    phases.push_back([p](Instance& host) { host.setInputEnum(p, 1); });
                    break;
                case kPinText:
                    phases.push_back([p](Instance& host) { host.setInputText(p, "  Twelve apples, 12 pears \t"); });
                    break;
                case kPinVolts:
                    phases.push_back([p](Instance& host) {
                        // A ramp that repeats every 100 samples: clock 0 gives 0.0, clock 57 gives
                        // 5.7, clock 99 gives 9.9, and clock 100 starts again at 0.0.
                        host.setInputVolts(p, [](int64_t clock) { return static_cast<float>(clock % 100) / 10.0f; },
                                           kPinStreaming);
                    });
                    break;
                default:
                    break;
            }
        }
        // Independent of the block above, so a pin with both a DSP and a GUI side adds two phases.
        if ((pin.flags & kPinFlagGuiSide) && p > plughost::kLinkInTablePin) {
            switch (pin.datatype) {
                case kPinText:
                    phases.push_back([p](Instance& host) { host.editText(p, "one=1,two,three=30, four"); });
                    break;
                case kPinFloat:
                    phases.push_back([p](Instance& host) { host.editFloat(p, 0.5f); });
                    break;
                case kPinEnum:
                    phases.push_back([p](Instance& host) {
                        // List and selection form one phase, so the allocations of both share one
                        // numbering.
                        host.setExtraText(p, u"Alpha=3,Beta,Gamma=10,Delta");
                        host.editInt(p, 4);
                    });
                    break;
                default:
                    phases.push_back([p](Instance& host) { host.editInt(p, 1); });
                    break;
            }
        }
    }
    // The first MIDI byte is the lowest: 0x90, 0x3C, 0x64 is a note-on for key 60 with velocity
    // 100.
    phases.push_back([](Instance& host) { host.sendMidi(0x643C90); });
    phases.push_back([](Instance& host) { host.run(2500); });
    phases.push_back([](Instance& host) {
        host.connect(TablePin{3});
        host.pinChanged(TablePin{3});
        host.disconnect(TablePin{3});
        host.pinChanged(kLinkInTablePin);
    });
    return phases;
}

// After the failure, everything the host may still ask of the part.
void driveAfterwards(Instance& host) {
    // Goes one below and two past the real pins: with 5 DSP pins the numbers are -1 to 6. The
    // number travels in the event's pointer field.
    for (int32_t number = -1; number < host.dspPinCount() + 2; ++number) {
        const DspEvent event{static_cast<int32_t>(host.clock()), kEventPinStatusChange, kPinChanged, 0,
                             reinterpret_cast<void*>(static_cast<intptr_t>(number)), nullptr};
        host.queueEvent(event);
    }
    host.settle();
    host.sendMidi(0x7F40B1);
    host.run(700);
    // Codes 0 to 15 are all tried except Close, because the part still has to answer the calls
    // that follow.
    for (int32_t request = 0; request < 16; ++request)
        if (request != kDspClose) host.dspRequest(request, 1, 0, nullptr, 0.0f);
    for (const PinInfo& pin : host.pins()) host.pinChanged(pin.tablePin);
    host.openDsp();
    host.openGui(1);
}

// Runs the script once without failures to learn how many allocations each phase makes, then
// replays it on a fresh instance for every single one of them. This relies on the module
// allocating identically in each run, so that a number names the same allocation every time.
TEST_P(UnderFailingAllocation, EveryRequestAfterAFailureIsSafe) {
    const auto& module = library(GetParam());
    std::vector<PinInfo> pins;
    {
        // The probe lives in its own scope and is gone before tracking starts; only the copied pin
        // list survives.
        Instance probe(module);
        ASSERT_TRUE(probe.create());
        pins = probe.pins();
    }
    const std::vector<Phase> phases = phasesOf(pins);

    // How many allocations the module makes in each phase when none fails.
    std::vector<long> counts;
    {
        fa::startTracking();
        auto host = std::make_unique<Instance>(module);
        ASSERT_TRUE(host->create());
        for (const Phase& phase : phases) {
            // The counter restarts for each phase, so `counts[i]` belongs to phase i alone.
            fa::failModuleAllocation(-1);
            phase(*host);
            counts.push_back(fa::moduleAllocations());
        }
        EXPECT_TRUE(host->findings().empty()) << host->findings().front();
        // The instance has to be destroyed before the blocks are counted, as a live part still
        // holds memory.
        host.reset();
        EXPECT_EQ(fa::liveModuleBlocks(), 0u) << "without failures";
    }
    // The DSP part's Open allocates its pin array: the failures below reach it.
    ASSERT_GE(counts[0], 1);

    // Counts of 1, 2 and 0 would give six replays: three allocations, two modes each, and nothing
    // for the last phase.
    for (size_t failingPhase = 0; failingPhase < phases.size(); ++failingPhase) {
        for (long failing = 0; failing < counts[failingPhase]; ++failing) {
            for (const bool allAfter : {false, true}) {
                SCOPED_TRACE("phase " + std::to_string(failingPhase) + ", allocation " + std::to_string(failing) +
                             (allAfter ? " and all after it" : ""));
                fa::startTracking();
                auto host = std::make_unique<Instance>(module);
                ASSERT_TRUE(host->create());
                for (size_t phase = 0; phase < phases.size(); ++phase) {
                    // Armed immediately before the phase, which restarts the numbering at 0 just
                    // as in the counting run.
                    if (phase == failingPhase) fa::failModuleAllocation(failing, allAfter);
                    phases[phase](*host);
                    if (phase == failingPhase) {
                        // Proves that the chosen allocation was really reached. It must be read
                        // before the next line, because disarming clears the flag.
                        EXPECT_TRUE(fa::failed());
                        fa::failModuleAllocation(-1);
                    }
                }
                driveAfterwards(*host);
                // Findings are read while the instance exists; the message with front() is
                // evaluated only when the list is not empty.
                EXPECT_TRUE(host->findings().empty()) << host->findings().front();
                host.reset();
                EXPECT_EQ(fa::liveModuleBlocks(), 0u) << "blocks left after Close";
            }
        }
    }
}

// The deliverable's name becomes part of the test's name, so GoogleTest needs it to be non-empty,
// unique, and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shipped, UnderFailingAllocation, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
