// The framework's DSP and GUI bases, driven through the test-only probe
// module, which reports what it sees on its outputs. Probe DSP numbers:
// 0 link out, 1 "Int In", 2 "Routine", 3 "Volts", 4 "Volts Out", 5 "Extra"
// (repeated when the host holds more pins). Table pins: 3 "Int Out",
// 5 "List", 7 "Volts Out", 8 "Text Out".
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/conformance/module_fixture.h"

namespace {

using conformance::edit;
using plughost::DspPin;
using plughost::Instance;
using plughost::TablePin;
using plughost::TraceEntry;
using Kind = TraceEntry::Kind;

// Positions in the probe's pin table, where GUI-only pins count too. The same pin can have another
// number on the DSP side: "Volts" is table pin 6 but DSP pin 3.
constexpr TablePin kIntOut{3}, kListPin{5}, kVoltsPin{6}, kVoltsOut{7}, kTextOut{8};
// The value the probe puts on "Int Out" when its deferred call runs. Its digits keep it apart from
// the reports of pin changes that the same pin carries.
constexpr int32_t kTick = 4242;

std::unique_ptr<Instance> probe(Instance::Options options = {}) {
    return conformance::openInstance("framework_probe", options);
}

DspEvent pinEvent(int32_t dspPin, int32_t status, int32_t time = 0) {
    // The event carries the pin number in its pointer field. Going through intptr_t first widens
    // the number to pointer size with its sign, so -1 can be sent as well as a real pin.
    return {time, kEventPinStatusChange, status, 0, reinterpret_cast<void*>(static_cast<intptr_t>(dspPin)), nullptr};
}

TEST(DspPins, NumberingSkipsGuiOnlyPins) {
    auto instance = conformance::makeInstance("framework_probe");
    std::vector<int32_t> numbers;
    for (const auto& pin : instance->pins()) numbers.push_back(plughost::indexOf(pin.dspNumber));
    // Link in, Int Out, List and Text Out are GUI-only; Routine (0x28400) is also the DSP part's.
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, -1, 1, -1, 2, -1, 3, 4, -1, 5}));
}

TEST(DspPins, StatusIsSeenByTheHandlerThenChangedResetsToIdle) {
    auto instance = probe();
    struct Step {
        int32_t dspPin;
        int32_t status;
        // A report of 119 reads as pin 1, status 1 (changed) and 9 for no earlier change; 112
        // reads as pin 1 changed while pin 5, changed before it, still has status 2 (streaming).
        int32_t report;  // pin*100 + status*10 + the previously changed pin's status now
    };
    const Step steps[] = {
        {1, kPinChanged, 119},    // no earlier change
        {5, kPinStreaming, 520},  // pin 1 is Idle again after its handler
        {1, kPinChanged, 112},    // pin 5 keeps Streaming
        {1, kPinIdle, 100},
    };
    for (const Step& step : steps) {
        // Queueing alone does not run the handler. The settle call lets the event be handled
        // before "Int Out" is read.
        instance->queueEvent(pinEvent(step.dspPin, step.status));
        instance->settle();
        EXPECT_EQ(instance->intValue(kIntOut), step.report) << "pin " << step.dspPin << " status " << step.status;
    }
}

TEST(DspPins, RepeatedLastPinFillsUpToTheHostsCount) {
    struct Case {
        int32_t hostCount;
        int32_t dspPin;
        bool exists;
    };
    // The probe builds DSP pins 0 to 5 and repeats the last one up to the host's count. A count of
    // 8 makes 6 and 7 valid and 8 not; a count of 5 cuts off pin 5 itself; a count of 0 leaves no
    // pin, not even 0.
    for (const Case& c : {Case{8, 6, true}, Case{8, 7, true}, Case{8, 8, false}, Case{5, 4, true},
                          Case{5, 5, false}, Case{6, 5, true}, Case{0, 0, false}, Case{8, -1, false}}) {
        Instance::Options options;
        options.pinCount = c.hostCount;
        auto instance = probe(options);
        // A pin change that is handled reports a positive number, so -7 surviving on "Int Out"
        // means the event was dropped.
        instance->presetInt(kIntOut, -7);
        instance->queueEvent(pinEvent(c.dspPin, kPinChanged));
        instance->settle();
        if (c.exists)
            EXPECT_EQ(instance->intValue(kIntOut), c.dspPin * 100 + 19) << "count " << c.hostCount;
        else
            EXPECT_EQ(instance->intValue(kIntOut), -7) << "count " << c.hostCount << ": pin " << c.dspPin
                                                      << " must be ignored";
    }
}

TEST(DspOpen, InstallsTheRoutineBeforeAskingForPins) {
    auto instance = conformance::makeInstance("framework_probe");
    instance->openDsp();
    std::vector<int32_t> order;
    // Keeps just the two requests whose order matters, so others may come between them without
    // breaking the test, but a second announcement would show up as an extra entry.
    for (const auto& entry : instance->trace())
        if (entry.kind == Kind::DspHostRequest &&
            (entry.request == kDspHostProcessRoutineChanged || entry.request == kDspHostGetPinCount))
            order.push_back(entry.request);
    EXPECT_EQ(order, (std::vector<int32_t>{kDspHostProcessRoutineChanged, kDspHostGetPinCount}));
}

TEST(DspOpen, RepeatedOpenKeepsWorking) {
    auto instance = probe();
    instance->dspRequest(kDspOpen);
    instance->queueEvent(pinEvent(1, kPinChanged));
    instance->settle();
    EXPECT_EQ(instance->intValue(kIntOut), 119);
}

TEST(ProcessRoutine, ChangesAreAnnouncedOnce) {
    auto instance = probe();
    const ProcessRoutine sleeping = instance->dspPlug()->process;
    instance->clearTrace();
    // Choosing the routine that is already in place must not be announced. The count therefore
    // stays 0 here, becomes 1 with the real change, and stays 1 when the same choice is repeated
    // at the end.
    edit(*instance, "Routine", 0);  // the routine already installed
    EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostProcessRoutineChanged), 0u);
    edit(*instance, "Routine", 1);
    EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostProcessRoutineChanged), 1u);
    EXPECT_NE(instance->dspPlug()->process, sleeping);
    // The request returns an address as an integer. The record found there must name the routine
    // now installed, so a record kept from before the change would fail the next check.
    const auto* info = reinterpret_cast<const ProcessRoutineInfo*>(instance->dspRequest(kDspGetProcessRoutine));
    EXPECT_EQ(info->record->routine, instance->dspPlug()->process);
    edit(*instance, "Routine", 1);
    EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostProcessRoutineChanged), 1u);
}

TEST(ProcessRoutine, SleepingPartIsNotCalledUntilAnEvent) {
    auto instance = probe();
    instance->clearTrace();
    instance->run(4096);
    EXPECT_EQ(instance->count(Kind::Process, 0), 1u) << "one call, which asks to sleep";
    EXPECT_TRUE(instance->asleep());
    // The event gets the current clock as its time, so it is due at once. It wakes the part for
    // one more process call, which makes two in total because the trace was not cleared in
    // between.
    instance->queueEvent(pinEvent(1, kPinChanged, static_cast<int32_t>(instance->clock())));
    instance->run(10);
    EXPECT_EQ(instance->count(Kind::Process, 0), 2u);
}

TEST(Events, MidiValueKeepsTheLow16Bits) {
    auto instance = probe();
    for (int32_t value : {0x12345, 0x0000FFFF, -1, 7}) {
        instance->sendMidi(0x90, value);
        // For example 0x12345 arrives as 0x2345, which is 9029, and -1 arrives as 65535: the upper
        // half is dropped and the sign is not carried over.
        EXPECT_EQ(instance->intValue(kIntOut), value & 0xFFFF) << value;
    }
}

TEST(Events, DeferredCallRunsAtItsTimeAndSplitsProcessing) {
    auto instance = probe();
    edit(*instance, "Routine", 1);  // a routine that keeps working, so process calls can be seen
    instance->run(10);
    instance->clearTrace();
    instance->setInputInt(TablePin{2}, 100);  // schedules the tick 100 samples ahead
    const int64_t due = instance->clock() + 100;
    // Stops one sample short of the due time, where the tick must not have run yet; the next two
    // samples pass it.
    instance->run(99);
    EXPECT_NE(instance->intValue(kIntOut), kTick);
    instance->run(2);
    EXPECT_EQ(instance->intValue(kIntOut), kTick);
    // The process call after the tick starts at the tick's sample.
    int64_t sample = 10;
    bool splitAtTick = false;
    for (const auto& entry : instance->trace())
        if (entry.kind == Kind::Process) {
            // Adding up the sample counts of the process calls, from the 10 samples run before the
            // trace was cleared, gives each call's start. One must start exactly at the due clock,
            // which requires the host to end the call before it there.
            if (sample == due) splitAtTick = true;
            sample += entry.value;
        }
    EXPECT_TRUE(splitAtTick);
}

TEST(Events, UnknownKindsAreIgnored) {
    auto instance = probe();
    instance->presetInt(kIntOut, -7);
    for (int32_t kind : {1, 3, 20, 22, -1}) instance->queueEvent({0, kind, 1, 2, nullptr, nullptr});
    instance->settle();
    EXPECT_EQ(instance->intValue(kIntOut), -7);
    EXPECT_TRUE(instance->findings().empty());
}

// A pin number outside the built pins names no pin: nothing reaches the hook
// and nothing is sent, whether the part's hook is called through the virtual
// table (the probe) or straight from the event entry (a relay).
TEST(Events, PinChangesNamingNoBuiltPinAreIgnored) {
    const int32_t farOutside[] = {-1, INT32_MIN, 1000, INT32_MAX};
    auto instance = probe();
    instance->presetInt(kIntOut, -7);
    for (int32_t number : farOutside) instance->queueEvent(pinEvent(number, kPinChanged));
    instance->settle();
    EXPECT_EQ(instance->intValue(kIntOut), -7);
    EXPECT_TRUE(instance->findings().empty());

    auto relay = conformance::openInstance("int2guiint");
    // Opening the relay may already have sent notices, so the count is taken first and compared
    // afterwards instead of being expected to be 0.
    const size_t notices = relay->count(Kind::DspHostRequest, kDspHostSetPinStatus);
    relay->queueEvent(pinEvent(2, kPinChanged));  // Int2GuiInt builds DSP pins 0 and 1
    for (int32_t number : farOutside) relay->queueEvent(pinEvent(number, kPinChanged));
    relay->settle();
    EXPECT_EQ(relay->count(Kind::DspHostRequest, kDspHostSetPinStatus), notices);
    EXPECT_TRUE(relay->findings().empty());
}

TEST(Volts, CurrentSampleOfTheBlock) {
    auto instance = probe();
    instance->run(100);
    // The input's value at each sample is its clock, so the number read back tells which sample
    // the part looked at: 100 after a run of 100.
    instance->setInputVolts(kVoltsPin, [](int64_t clock) { return static_cast<float>(clock); }, kPinChanged);
    EXPECT_EQ(instance->floatValue(kVoltsOut), 100.0f);
}

TEST(Volts, ReadsStayInsideTheBlock) {
    struct Case {
        int32_t skew;        // GetBufferStartClock lies by this much
        bool withBuffer;
        float expected;
    };
    // At clock 300 an honest start clock gives sample 300. A start reported 5000 too early puts
    // the position past the end, and it is held at the last sample, 1023; one reported 5000 too
    // late makes it negative, and it is held at 0. Without a buffer the part must report 0.
    for (const Case& c : {Case{0, true, 300.0f}, Case{-5000, true, 1023.0f}, Case{5000, true, 0.0f},
                          Case{0, false, 0.0f}}) {
        Instance::Options options;
        options.bufferStartSkew = c.skew;
        options.withoutVoltsBuffers = !c.withBuffer;
        auto instance = probe(options);
        instance->run(300);
        instance->setInputVolts(kVoltsPin, [](int64_t clock) { return static_cast<float>(clock); }, kPinChanged);
        EXPECT_EQ(instance->floatValue(kVoltsOut), c.expected) << "skew " << c.skew << " buffer " << c.withBuffer;
    }
}

TEST(GuiRequests, OpenFlagIsTrueOnlyForIndexOne) {
    // The probe shows 1 for an Open flag of true and 2 for false. Index 2 and -1 are there because
    // a plain test for nonzero would take them as true.
    for (auto [index, shown] : {std::pair{0, 2}, {1, 1}, {2, 2}, {-1, 2}}) {
        auto instance = conformance::makeInstance("framework_probe");
        instance->openDsp();
        instance->openGui(index);
        EXPECT_EQ(instance->intValue(kIntOut), shown) << "Open with index " << index;
    }
}

TEST(GuiRequests, ConnectionHooksGetThePin) {
    auto instance = probe();
    instance->connect(TablePin{6});
    // The probe adds 1000 to the table pin for a connection and 2000 for a disconnection, so one
    // number shows both which hook ran and which pin it was given.
    EXPECT_EQ(instance->intValue(kIntOut), 1006);
    instance->disconnect(TablePin{2});
    EXPECT_EQ(instance->intValue(kIntOut), 2002);
}

TEST(ExtraText, ConvertedToTheAnsiCodePage) {
    struct Case {
        std::u16string wide;
        std::string narrow;
    };
    const Case cases[] = {
        {u"A,B,C", "A,B,C"},
        {u"\u20AC\u00E4\u00FF", "\x80\xE4\xFF"},           // Euro sign and Latin-1 letters
        {u"x\u4E2Dy", "x?y"},                             // no equivalent: the default character
        {u"", ""},
    };
    for (const Case& c : cases) {
        auto instance = probe();
        // Setting the extra text sends no notice. The probe reads and converts the text when the
        // list pin is reported changed, hence the call that follows.
        instance->setExtraText(kListPin, c.wide);
        instance->pinChanged(kListPin);
        EXPECT_EQ(instance->textValue(kTextOut), c.narrow);
    }
}

TEST(ExtraText, LongListsAreCutInsideBothBuffers) {
    auto instance = probe();
    instance->setExtraText(kListPin, std::u16string(5000, u'a'));
    instance->pinChanged(kListPin);
    // Of the 5000 characters 999 remain, and they must still form a proper text with its end in
    // place.
    EXPECT_EQ(instance->textValue(kTextOut), std::string(999, 'a'));
}

}  // namespace
