// What every module library shows the host before and at creation: the two
// exports, the properties record, the plug records and the dispatchers'
// answers to requests they do not know. Checked on every shipped module.
#include <cstring>
#include <vector>

#include "tests/conformance/module_fixture.h"

namespace {

using conformance::library;

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// modules it picks out differ in the properties call: they set flags, and they write the interface
// version for index 0 only.
bool isVoltageModule(const std::string& deliverable) { return deliverable.rfind("volts", 0) == 0; }

// A host callback that only counts what it is asked.
int callbackRequests = 0;
// Answers 0 to everything, so a plug can be made without a real host behind it.
intptr_t countingCallback(void*, int32_t, int32_t, int32_t, void*, float) {
    ++callbackRequests;
    return 0;
}

// The parameter is the deliverable's name; each test below runs once for every name in the list
// given at the end.
class EveryModule : public testing::TestWithParam<std::string> {};

TEST_P(EveryModule, PropertiesForIndexZero) {
    const std::string deliverable = GetParam();
    ModuleProperties properties;
    // The fill makes untouched fields visible: a 32-bit field the module does not write still
    // reads 0x5A5A5A5A.
    std::memset(&properties, 0x5A, sizeof properties);
    ASSERT_EQ(library(deliverable).getModuleProperties(0, &properties), 1);
    ASSERT_NE(properties.identifier, nullptr);
    EXPECT_EQ(properties.identifier, properties.name) << "identifier and name are the same pointer";
    EXPECT_EQ(std::string(properties.identifier).rfind("VEK ", 0), 0u) << properties.identifier;
    ASSERT_NE(properties.about, nullptr);
    EXPECT_EQ(std::string(properties.about).rfind("VEK ", 0), 0u);
    EXPECT_EQ(properties.interfaceVersion, 2230);
    EXPECT_EQ(properties.reserved, 0x5A5A5A5A) << "reserved is never written";
    // Only the voltage modules write flags; for the others the fill has to survive.
    EXPECT_EQ(properties.flags, isVoltageModule(deliverable) ? 0x40 : 0x5A5A5A5A);
}

TEST_P(EveryModule, PropertiesForOtherIndexes) {
    const std::string deliverable = GetParam();
    for (int32_t index : {1, 2, -1}) {
        ModuleProperties properties;
        std::memset(&properties, 0x5A, sizeof properties);
        // The expected record starts as the same fill and gets the one field that may change, so
        // comparing all the bytes catches a write to anything else.
        ModuleProperties untouched = properties;
        EXPECT_EQ(library(deliverable).getModuleProperties(index, &properties), 0);
        if (!isVoltageModule(deliverable)) untouched.interfaceVersion = 2230;  // written whatever the index
        EXPECT_EQ(std::memcmp(&properties, &untouched, sizeof properties), 0) << "index " << index;
    }
}

TEST_P(EveryModule, MakeModuleCreatesPlugsOnlyForIndexZeroAndKnownTypes) {
    const auto& module = library(GetParam());
    int hostData = 0;
    struct Case {
        int32_t index;
        int32_t type;
        bool creates;
    };
    // Type 1 asks for the DSP plug and type 2 for the GUI plug. Other types, and a known type with
    // an index other than 0, must give null.
    for (const Case& c : {Case{0, 1, true}, Case{0, 2, true}, Case{0, 3, false}, Case{0, 0, false},
                          Case{1, 1, false}, Case{1, 2, false}, Case{-1, 1, false}}) {
        void* plug = module.makeModule(c.index, c.type, &countingCallback, &hostData);
        EXPECT_EQ(plug != nullptr, c.creates) << "index " << c.index << " type " << c.type;
        if (!plug) continue;
        if (c.type == 1) {
            auto* dsp = static_cast<DspPlug*>(plug);
            EXPECT_EQ(std::memcmp(plug, "LPES", 4), 0);
            // Each plug made here is closed through its own dispatcher, which answers 1; nothing
            // else in the test would release it.
            EXPECT_EQ(module.call(dsp->dispatch, dsp, kDspClose, 0, 0, nullptr, 0.0f), 1);
        } else {
            auto* gui = static_cast<GuiPlug*>(plug);
            EXPECT_EQ(std::memcmp(plug, "MPES", 4), 0);
            EXPECT_EQ(module.call(gui->dispatch, gui, kGuiClose, 0, 0, nullptr, 0.0f), 1);
        }
    }
}

TEST_P(EveryModule, FreshPlugRecords) {
    const auto& module = library(GetParam());
    int hostData = 0;
    // The counter is shared by the whole program, so it starts again before the plugs are made.
    callbackRequests = 0;
    auto* dsp = static_cast<DspPlug*>(module.makeModule(0, 1, &countingCallback, &hostData));
    auto* gui = static_cast<GuiPlug*>(module.makeModule(0, 2, &countingCallback, &hostData));
    ASSERT_NE(dsp, nullptr);
    ASSERT_NE(gui, nullptr);

    // The same four bytes as "LPES" above, read as a little-endian integer: L is 0x4C and lands in
    // the lowest byte. The GUI plug differs only in that byte, 0x4D for M.
    EXPECT_EQ(dsp->magic, 0x5345504Cu);
    EXPECT_EQ(dsp->version, 1);
    EXPECT_EQ(dsp->hostData, &hostData);
    EXPECT_NE(dsp->object, nullptr);
    EXPECT_EQ(dsp->reserved1, 0);
    EXPECT_NE(dsp->dispatch, nullptr);
    EXPECT_NE(dsp->process, nullptr);
    EXPECT_NE(dsp->event, nullptr);
    for (int32_t word : dsp->reserved2) EXPECT_EQ(word, 0);
    EXPECT_EQ(dsp->sampleRate, 44100.0f);
    EXPECT_EQ(dsp->blockSize, 1024);
    // The routine installed before Open does nothing at all.
    module.call(dsp->process, dsp->object, 0, 64);
    // The count has run since before both plugs were made, so this also shows that creating them
    // asks the host for nothing.
    EXPECT_EQ(callbackRequests, 0);

    EXPECT_EQ(gui->magic, 0x5345504Du);
    EXPECT_EQ(gui->version, 1);
    EXPECT_NE(gui->dispatch, nullptr);
    EXPECT_EQ(gui->hostData, &hostData);
    EXPECT_NE(gui->object, nullptr);
    for (int32_t word : gui->reserved) EXPECT_EQ(word, 0);

    // Two instances are independent objects.
    auto* other = static_cast<DspPlug*>(module.makeModule(0, 1, &countingCallback, &hostData));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->object, dsp->object);

    // The objects are independent, so they can be closed in any order.
    EXPECT_EQ(module.call(other->dispatch, other, kDspClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(module.call(dsp->dispatch, dsp, kDspClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(module.call(gui->dispatch, gui, kGuiClose, 0, 0, nullptr, 0.0f), 1);
}

TEST_P(EveryModule, ProcessRoutineInfoNamesTheAskingObject) {
    auto first = conformance::openInstance(GetParam());
    auto second = conformance::openInstance(GetParam());
    const intptr_t answer = first->dspRequest(kDspGetProcessRoutine);
    ASSERT_NE(answer, 0);
    EXPECT_EQ(first->dspRequest(kDspGetProcessRoutine), answer) << "one record, rewritten on every call";
    // This points into a record that the next such request overwrites, even one made by another
    // instance, so anything needed later must be copied out first.
    const auto* info = reinterpret_cast<const ProcessRoutineInfo*>(answer);
    EXPECT_EQ(info->one, 1);
    EXPECT_EQ(info->recordSize, 16);
    EXPECT_EQ(info->zero, 0);
    ASSERT_NE(info->record, nullptr);
    EXPECT_EQ(info->record->routine, first->dspPlug()->process);
    for (int32_t word : info->record->words) EXPECT_EQ(word, 0);
    // Saved before the second instance asks. After that call the same info describes the second
    // object, and its record pointer must differ from this one.
    const ProcessRoutineRecord* firstRecord = info->record;
    EXPECT_EQ(second->dspRequest(kDspGetProcessRoutine), answer);
    EXPECT_NE(info->record, firstRecord) << "the record belongs to the asking object";
}

TEST_P(EveryModule, UnknownRequestsAnswerZeroAndChangeNothing) {
    auto instance = conformance::openInstance(GetParam());
    // Copies by value, because the requests below could change the live records.
    const DspPlug dspBefore = *instance->dspPlug();
    const GuiPlug guiBefore = *instance->guiPlug();
    const auto writesBefore = instance->guiWrites().size();
    // The two lists differ because each dispatcher knows different codes. A code that is given a
    // meaning later has to leave its list. The last two values try a negative code and the largest
    // one.
    std::vector<int32_t> dspCodes = {4, 5, 7, 9, 10, 11, 14, 15, 20, 99, -1, 0x7FFFFFFF};
    std::vector<int32_t> guiCodes = {2, 3, 4, 5, 6, 8, 9, 10, 13, 14, 99, -1, 0x7FFFFFFF};
    for (int32_t code : dspCodes) EXPECT_EQ(instance->dspRequest(code, 3, 7, nullptr, 1.5f), 0) << code;
    for (int32_t code : guiCodes) EXPECT_EQ(instance->guiRequest(code, 3, 7, nullptr, 1.5f), 0) << code;
    EXPECT_EQ(std::memcmp(&dspBefore, instance->dspPlug(), sizeof dspBefore), 0);
    EXPECT_EQ(std::memcmp(&guiBefore, instance->guiPlug(), sizeof guiBefore), 0);
    EXPECT_EQ(instance->guiWrites().size(), writesBefore);
    EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
}

TEST_P(EveryModule, PinTableShape) {
    // Made without being opened, so the pin table has to be complete before Open.
    auto instance = conformance::makeInstance(GetParam());
    const auto& pins = instance->pins();
    ASSERT_GE(pins.size(), 4u);
    EXPECT_EQ(pins[0].name, "DSP 2 GUI - Out");
    EXPECT_EQ(pins[0].direction, kPinOut);
    EXPECT_EQ(pins[0].flags, 0x30100);
    EXPECT_EQ(plughost::indexOf(pins[0].dspNumber), 0);
    EXPECT_NE(pins[0].variable, nullptr);
    EXPECT_EQ(pins[1].name, "DSP 2 GUI - In");
    EXPECT_EQ(pins[1].direction, kPinIn);
    EXPECT_EQ(pins[1].flags, 0x30500);
    // The link carries a value from one half to the other, so both ends must have the same
    // datatype.
    EXPECT_EQ(pins[1].datatype, pins[0].datatype);
    for (const auto& pin : pins) {
        EXPECT_TRUE(pin.flags & 0x20000) << pin.name;
        if (pin.tablePin > plughost::kLinkInTablePin) {
            // The mask covers two bits, 0x10000 and 0x100, and either one set is a failure. Both
            // are in the link pins' 0x30100 and 0x30500; a parameter's 0x28402 has neither.
            EXPECT_FALSE(pin.flags & 0x10100) << pin.name << ": relay bits only on the link pins";
        }
    }
    PinProperties past;
    std::memset(&past, 0, sizeof past);
    // Valid indexes run from 0 to size minus 1, so the first one past the end and -1 must both be
    // answered with 0.
    EXPECT_EQ(instance->dspRequest(kDspGetPinProperties, static_cast<int32_t>(pins.size()), 0, &past), 0);
    EXPECT_EQ(instance->dspRequest(kDspGetPinProperties, -1, 0, &past), 0);
}

// The deliverable's name becomes the end of the test's name. GoogleTest accepts only letters,
// digits and underscores there, and no duplicates, so deliverable names have to keep to that.
INSTANTIATE_TEST_SUITE_P(Shipped, EveryModule, testing::ValuesIn(conformance::allDeliverables()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
