// The MIDI modules through their built files: MIDI2GuiText, MIDI2GuiInt,
// MIDI2GuiFloat, MIDI2GuiBool and MIDI2GuiList. They share one DSP half,
// which filters the messages by "Strip Out " and "Channel" and relays each
// accepted one; their GUI halves render, number or test the relayed message,
// or choose a list entry by it.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"
#include "tests/conformance/pin_table_checks.h"
#include "tests/conformance/registration_checks.h"
#include "tests/midi_filter_cases.h"

namespace {

using conformance::bitsOf;
using conformance::edit;
using plughost::EchoMode;
using plughost::Instance;
using plughost::kLinkInTablePin;
using plughost::kLinkOutTablePin;
using plughost::TablePin;
using plughost::TraceEntry;
using Kind = TraceEntry::Kind;

enum class Output { Text, Int, Float, Bool, List };

struct MidiModule {
    const char* deliverable;
    const char* identifier;
    const char* title;
    std::vector<std::string> paragraphs;
    Output output;
    TablePin midiPin;                         // "MIDI"
    TablePin firstOutput;                     // the combined output (four more follow) or "List"
    std::vector<TablePin> watchedParameters;  // pins whose change clears the outputs
};

const std::string kFilterParagraph =
    ", with an option to strip either realtime or all system messages, and to monitor one or all MIDI channels.";
const std::string kCombinedForm =
    " with all 3 bytes of the MIDI message combined, in the form 0x00d2d1sc, where d2 = data byte 2, d1 = data "
    "byte 1, s = status, and c = channel.";

const MidiModule kText{
    "midi2guitext",
    "VEK MIDI2GuiText",
    "VEK MIDI To GuiText - v1.0.3",
    {"Converts MIDI to text" + kFilterParagraph, "Parameter changes reflect in the output immediately."},
    Output::Text,
    TablePin{4},
    TablePin{5},
    {TablePin{2}, TablePin{3}}};
const MidiModule kInt{
    "midi2guiint",
    "VEK MIDI2GuiInt",
    "VEK MIDI To GuiInt - v1.0.3",
    {"Converts MIDI to integers" + kFilterParagraph, "'Int Combined' outputs a long integer" + kCombinedForm,
     "'Channel' out outputs either the channel number (1..16), or 0 for all channels.",
     "Parameter changes reflect in the output immediately."},
    Output::Int,
    TablePin{4},
    TablePin{5},
    {TablePin{2}, TablePin{3}}};
const MidiModule kFloat{
    "midi2guifloat",
    "VEK MIDI2GuiFloat",
    "VEK MIDI To GuiFloat - v1.0.3",
    {"Converts MIDI to float values" + kFilterParagraph, "'Int Combined' outputs a float value" + kCombinedForm,
     "'Channel' out outputs either the channel number (1..16), or 0 for all channels.",
     "Parameter changes reflect in the output immediately."},
    Output::Float,
    TablePin{4},
    TablePin{5},
    {TablePin{2}, TablePin{3}}};
const MidiModule kBool{
    "midi2guibool",
    "VEK MIDI2GuiBool",
    "VEK MIDI To GuiBool - v1.0.3",
    {"Converts MIDI to booleans" + kFilterParagraph, "'Bool Combined' outputs 'TRUE' if all 4 conditions are 'TRUE'.",
     "Putting a negative number in either 'Data TRUE if' causes that pin to be 'TRUE' always. Since the largest value "
     "either Data will be is 127, putting a number larger than 127 in the field will cause that pin to always be "
     "'FALSE'.",
     "Parameter changes cause all outputs to become 'FALSE'."},
    Output::Bool,
    TablePin{8},
    TablePin{9},
    {TablePin{2}, TablePin{3}, TablePin{4}, TablePin{5}, TablePin{6}, TablePin{7}}};

const MidiModule kList{"midi2guilist",
                       "VEK MIDI2GuiList",
                       "VEK MIDI To GuiList - v1.2.0",
                       {"Converts MIDI messages of the type chosen in properties to a list choice" + kFilterParagraph,
                        "'Value From' picks the part of the message that chooses: its channel (1..16) or one of its "
                        "data bytes. By default a program change n selects the list's entry at position n.",
                        "The Update pin controls how the list is updated. Keep it off (FALSE) if the list this module "
                        "is attached to does not change. Toggle it to TRUE momentarily to update the list "
                        "immediately. Set it to TRUE constantly to keep the list up to date.",
                        "Parameter changes reflect in the output immediately."},
                       Output::List,
                       TablePin{4},
                       TablePin{5},
                       {TablePin{2}, TablePin{3}}};

// The modules with five outputs, and every MIDI module (for the DSP half).
const MidiModule* const kModules[] = {&kText, &kInt, &kFloat, &kBool};
const MidiModule* const kDspModules[] = {&kText, &kInt, &kFloat, &kBool, &kList};

void PrintTo(const MidiModule* module, std::ostream* out) { *out << module->deliverable; }

constexpr TablePin kStripOutPin{2};
constexpr TablePin kChannelPin{3};

// The first byte and two data bytes in the host's packed form.
constexpr int32_t pack(uint32_t firstByte, uint32_t data1 = 0, uint32_t data2 = 0, uint32_t high = 0) {
    return static_cast<int32_t>(firstByte | data1 << 8 | data2 << 16 | high << 24);
}

// Opens an instance whose DSP half lets everything through: no stripping,
// all channels. The host holds "Strip Out " defaults, but only an edit
// reaches the DSP half's storage.
std::unique_ptr<Instance> openPassingAll(const MidiModule& module, EchoMode echo = EchoMode::AfterWrite) {
    auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(echo));
    edit(*instance, "Strip Out", 0);
    edit(*instance, "Channel", 0);
    instance->settle();
    return instance;
}

size_t relayNotices(const Instance& instance) { return instance.count(Kind::DspHostRequest, kDspHostSetPinStatus); }

// The five outputs of any of the modules as text, for comparisons.
std::vector<std::string> outputs(const Instance& instance, const MidiModule& module) {
    std::vector<std::string> shown;
    for (TablePin pin : conformance::pinsFrom(module.firstOutput, 5)) {
        switch (module.output) {
            case Output::Text:
                shown.push_back(instance.textValue(pin));
                break;
            case Output::Int:
            case Output::Bool:
            case Output::List:
                shown.push_back(std::to_string(instance.intValue(pin)));
                break;
            case Output::Float:
                shown.push_back("float bits " + std::to_string(bitsOf(instance.floatValue(pin))));
                break;
        }
    }
    return shown;
}

std::vector<std::string> clearedOutputs(const MidiModule& module) {
    switch (module.output) {
        case Output::Text:
            return std::vector<std::string>(5, "");
        case Output::Int:
        case Output::Bool:
        case Output::List:
            return std::vector<std::string>(5, "0");
        case Output::Float:
            return std::vector<std::string>(5, "float bits 0");
    }
    return {};
}

std::vector<TablePin> writtenPins(const Instance& instance) {
    std::vector<TablePin> pins;
    for (const auto& write : instance.guiWrites()) pins.push_back(write.tablePin);
    return pins;
}

std::vector<TablePin> fiveOutputPins(const MidiModule& module) { return conformance::pinsFrom(module.firstOutput, 5); }

// A message that leaves every module's outputs away from their cleared
// values: a MIDI clock matches MIDI2GuiBool's default conditions.
constexpr int32_t kClock = 0xF8;

class EachMidiModule : public testing::TestWithParam<const MidiModule*> {};
class EachMidiDspHalf : public testing::TestWithParam<const MidiModule*> {};

// ------------------------------------------------------------ registration

TEST_P(EachMidiDspHalf, Registration) {
    const MidiModule& module = *GetParam();
    conformance::expectRegistration(module.deliverable, module.identifier, module.title, module.paragraphs);
}

TEST_P(EachMidiDspHalf, PinTable) {
    const MidiModule& module = *GetParam();
    const char* const stripList = "None=0,Timing,System";
    const char* const channelList = "All=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
    std::vector<conformance::PinRow> expected;
    if (module.output == Output::Bool) {
        expected = {
            {"DSP 2 GUI - Out", 1, 8, nullptr, nullptr, 0x30100, 0},
            {"DSP 2 GUI - In", 0, 8, nullptr, nullptr, 0x30500, -1},
            {"Strip Out ", 0, 0, "0", stripList, 0x28400, 1},
            {"Channel", 0, 0, "0", channelList, 0x28400, 2},
            {"Status TRUE if", 0, 0, "240",
             "Any=-1,Note Off=128,Note On=144,Aftertouch=160,Control Change=176,Program Change=192,Channel "
             "Pressure=208,Pitch Wheel=224,System Message=240,Data=0",
             0x28400, 3},
            {"Channel TRUE if", 0, 0, "8", "Any=-1,1=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,None=0", 0x28400, 4},
            {"Data 1 TRUE if", 0, 8, "0", nullptr, 0x28400, 5},
            {"Data 2 TRUE if", 0, 8, "0", nullptr, 0x28400, 6},
            {"MIDI", 0, 2, nullptr, nullptr, 0x20000, 7},
            {"Bool Combined", 1, 4, nullptr, nullptr, 0x20400, -1},
            {"Status", 1, 4, nullptr, nullptr, 0x20400, -1},
            {"Channel", 1, 4, nullptr, nullptr, 0x20400, -1},
            {"Data 1", 1, 4, nullptr, nullptr, 0x20400, -1},
            {"Data 2", 1, 4, nullptr, nullptr, 0x20400, -1},
        };
    } else if (module.output == Output::List) {
        expected = {
            {"DSP 2 GUI - Out", 1, 8, nullptr, nullptr, 0x30100, 0},
            {"DSP 2 GUI - In", 0, 8, nullptr, nullptr, 0x30500, -1},
            {"Strip Out ", 0, 0, "1", stripList, 0x28400, 1},
            {"Channel", 0, 0, "0", channelList, 0x28400, 2},
            {"MIDI", 0, 2, nullptr, nullptr, 0x20000, 3},
            {"List", 1, 0, nullptr, nullptr, 0x20400, -1},
            {"Message Type", 3, 0, "12",
             "Any=0,Note Off=8,Note On,Key Pressure,Control Change,Program Change,Channel Pressure,Pitch Bend", 0x20400,
             -1},
            {"Value From", 3, 0, "1", "Channel,Data 1,Data 2", 0x20400, -1},
            {"Choose by ", 3, 0, "1", "Value,Index", 0x20400, -1},
            {"Check For Valid Choice", 3, 4, "1", nullptr, 0x20400, -1},
            {"Update", 0, 4, "0", nullptr, 0x20400, -1},
        };
    } else {
        const int32_t type = module.output == Output::Text ? 1 : module.output == Output::Int ? 8 : 6;
        const char* combined = module.output == Output::Text  ? "Text Combined"
                               : module.output == Output::Int ? "Int Combined"
                                                              : "Float Combined";
        expected = {
            {"DSP 2 GUI - Out", 1, 8, nullptr, nullptr, 0x30100, 0},
            {"DSP 2 GUI - In", 0, 8, nullptr, nullptr, 0x30500, -1},
            {"Strip Out ", 0, 0, "1", stripList, 0x28400, 1},
            {"Channel", 0, 0, "0", channelList, 0x28400, 2},
            {"MIDI", 0, 2, nullptr, nullptr, 0x20000, 3},
            {combined, 1, type, nullptr, nullptr, 0x20400, -1},
            {"Status", 1, type, nullptr, nullptr, 0x20400, -1},
            {"Channel", 1, type, nullptr, nullptr, 0x20400, -1},
            {"Data 1", 1, type, nullptr, nullptr, 0x20400, -1},
            {"Data 2", 1, type, nullptr, nullptr, 0x20400, -1},
        };
    }
    conformance::expectPinTable(module.deliverable, expected);
}

// Each parameter the DSP half builds a Pin for has a variable of its own, of
// its type's width: writing one leaves the others as they were.
TEST_P(EachMidiDspHalf, ParameterStorageIsSeparate) {
    const MidiModule& module = *GetParam();
    auto instance = conformance::openInstance(module.deliverable);
    std::vector<std::pair<TablePin, int32_t>> written;
    const int32_t values[] = {2, 16, -1, -1, 100000, -70000};
    for (size_t i = 0; i < module.watchedParameters.size(); ++i) {
        instance->editInt(module.watchedParameters[i], values[i]);
        written.emplace_back(module.watchedParameters[i], values[i]);
        for (const auto& [pin, value] : written) EXPECT_EQ(instance->dspStorageInt(pin), value) << "pin " << pin;
    }
}

// ------------------------------------------------------------ DSP half

TEST_P(EachMidiDspHalf, OpenSleepsAndSendsNothing) {
    const MidiModule& module = *GetParam();
    auto instance = conformance::makeInstance(module.deliverable);
    instance->openDsp();
    EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), 0) << "nothing relayed yet";
    EXPECT_EQ(relayNotices(*instance), 0u);
    instance->clearTrace();
    instance->run(3000);
    EXPECT_EQ(instance->count(Kind::Process, 0), 1u) << "one call, then asleep";
    EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSleep), 1u);
    EXPECT_TRUE(instance->asleep());
}

// First bytes against strip modes and channel choices, with the host's MIDI
// events, on each module's DSP half.
TEST_P(EachMidiDspHalf, FilterByFirstByteStripModeAndChannel) {
    const MidiModule& module = *GetParam();
    for (const midi_filter_cases::FilterCase& c : midi_filter_cases::kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << "first byte 0x" << c.firstByte << std::dec << ", strip "
                                        << c.stripOut << ", channel " << c.channel);
        auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(EchoMode::Never));
        edit(*instance, "Strip Out", c.stripOut);
        edit(*instance, "Channel", c.channel);
        const int32_t before = instance->intValue(kLinkInTablePin);
        // Data bytes and bits 24-31 play no part in the decision.
        const int32_t message = pack(c.firstByte, 0x5A, c.firstByte % 128, c.firstByte % 3 == 0 ? 0xC3 : 0);
        instance->clearTrace();
        instance->sendMidi(message, 0x1234);
        ASSERT_EQ(relayNotices(*instance), c.passes ? 1u : 0u);
        const int32_t relayed = c.passes ? message : before;
        EXPECT_EQ(instance->intValue(kLinkInTablePin), relayed) << "the link in pin holds the last accepted message";
        EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), relayed);
    }
}

TEST_P(EachMidiDspHalf, NoticeCarriesTheSampleClock) {
    const MidiModule& module = *GetParam();
    auto instance = openPassingAll(module);
    instance->run(333);
    instance->clearTrace();
    instance->sendMidi(pack(0x90, 60, 100));
    ASSERT_EQ(relayNotices(*instance), 1u);
    for (const auto& entry : instance->trace()) {
        if (entry.kind != Kind::DspHostRequest || entry.request != kDspHostSetPinStatus) continue;
        EXPECT_EQ(entry.index, 0);
        EXPECT_EQ(entry.value, kPinChanged);
        EXPECT_EQ(entry.pointer, 333);
    }
}

// Every change of a parameter the DSP half watches relays the clear notice,
// also a change to the value it already had; the GUI half clears its outputs.
TEST_P(EachMidiModule, EveryWatchedParameterChangeClears) {
    const MidiModule& module = *GetParam();
    for (TablePin pin : module.watchedParameters) {
        for (bool sameValue : {true, false}) {
            auto instance = openPassingAll(module);
            instance->sendMidi(kClock);
            ASSERT_NE(outputs(*instance, module), clearedOutputs(module));
            instance->clearTrace();
            const int32_t value = sameValue ? instance->intValue(pin) : (pin == kStripOutPin ? 2 : 7);
            instance->editInt(pin, value);
            SCOPED_TRACE("pin " + std::to_string(plughost::indexOf(pin)) +
                         (sameValue ? ", same value" : ", new value"));
            EXPECT_EQ(relayNotices(*instance), 1u);
            EXPECT_EQ(instance->intValue(kLinkInTablePin), 0);
            EXPECT_EQ(outputs(*instance, module), clearedOutputs(module));
        }
    }
}

// Changes the host reports for the link out pin, the MIDI input or a GUI
// output send nothing.
TEST_P(EachMidiModule, OtherPinChangesSendNothing) {
    const MidiModule& module = *GetParam();
    auto instance = openPassingAll(module);
    instance->sendMidi(kClock);
    const auto shown = outputs(*instance, module);
    instance->clearTrace();
    for (plughost::DspPin dspPin : {plughost::kLinkOutDspPin, instance->pin(module.midiPin).dspNumber}) {
        instance->queueEvent({static_cast<int32_t>(instance->clock()), kEventPinStatusChange, kPinChanged, 0,
                              reinterpret_cast<void*>(static_cast<intptr_t>(plughost::indexOf(dspPin))), nullptr});
        instance->settle();
    }
    // An edit of an output (the combined one) is the GUI half's business alone.
    instance->editInt(module.firstOutput, 1);
    EXPECT_EQ(relayNotices(*instance), 0u);
    auto after = outputs(*instance, module);
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
              std::vector<std::string>(shown.begin() + 1, shown.end()));
    EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
}

// A packed value of 0 cannot be told from the clear notice.
TEST_P(EachMidiModule, PackedZeroClears) {
    const MidiModule& module = *GetParam();
    auto instance = openPassingAll(module);
    instance->sendMidi(kClock);
    instance->sendMidi(0);
    EXPECT_EQ(outputs(*instance, module), clearedOutputs(module));
}

// ------------------------------------------------------------ GUI half

// All five outputs are written for every relayed value, in pin order, also
// when nothing changed; the module's own writes reported back change nothing.
TEST_P(EachMidiModule, WritesAllFiveOutputsInPinOrder) {
    const MidiModule& module = *GetParam();
    const std::vector<TablePin> five = fiveOutputPins(module);
    for (EchoMode echo : conformance::kAllEchoModes) {
        SCOPED_TRACE(conformance::echoName(echo));
        auto instance = openPassingAll(module, echo);
        for (int32_t message : {kClock, kClock, pack(0x90, 60, 100), 0}) {
            instance->clearGuiWrites();
            instance->sendMidi(message);
            EXPECT_EQ(writtenPins(*instance), five) << "message " << message;
        }
        // The clear notice of a parameter change as well.
        instance->clearGuiWrites();
        edit(*instance, "Channel", 5);
        EXPECT_EQ(writtenPins(*instance), five);
        EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
    }
}

// MIDI2GuiText, MIDI2GuiInt and MIDI2GuiFloat clear their outputs at Open,
// whatever the flag, and leave every other pin as the host holds it.
// (MIDI2GuiBool: MidiBool.Open*.)
TEST(MidiOpen, ClearsTheOutputsWhateverTheFlag) {
    for (const MidiModule* module : {&kText, &kInt, &kFloat}) {
        for (int32_t index : {0, 1, 2}) {
            for (EchoMode echo : conformance::kAllEchoModes) {
                SCOPED_TRACE(std::string(module->deliverable) + ", " + conformance::echoName(echo) + ", index " +
                             std::to_string(index));
                auto instance = conformance::makeInstance(module->deliverable, conformance::withEcho(echo));
                for (TablePin pin : conformance::pinsFrom(module->firstOutput, 5)) {
                    instance->presetText(pin, "old");
                    instance->presetInt(pin, 7);
                    instance->presetFloat(pin, 7.0f);
                }
                instance->presetInt(kLinkInTablePin, kClock);
                instance->open(index);
                EXPECT_EQ(writtenPins(*instance), fiveOutputPins(*module));
                EXPECT_EQ(outputs(*instance, *module), clearedOutputs(*module));
                EXPECT_EQ(instance->intValue(kLinkInTablePin), kClock) << "the link in pin is not written";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Midi, EachMidiModule, testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<const MidiModule*>& info) {
                             return std::string(info.param->deliverable);
                         });
INSTANTIATE_TEST_SUITE_P(Midi, EachMidiDspHalf, testing::ValuesIn(kDspModules),
                         [](const testing::TestParamInfo<const MidiModule*>& info) {
                             return std::string(info.param->deliverable);
                         });

// ------------------------------------------------------------ MIDI2GuiText

struct TextCase {
    int32_t message;
    const char* combined;
    const char* status;
    const char* channel;
    const char* data1;
    const char* data2;
};

// One instance renders them all in turn: every text is replaced, none keeps
// a part of the message before.
TEST(MidiText, RendersMessages) {
    const TextCase cases[] = {
        {pack(0x90, 60, 100), "Ch:1|St:NoteOn|Key:60 (C4)|Vel:100", "Note On", "1", "C4", "100"},
        // A Note On with velocity 0 is shown as a Note Off.
        {pack(0x90, 60, 0), "Ch:1|St:NoteOff|Key:60 (C4)|Vel:0", "Note Off", "1", "C4", "0"},
        {pack(0x8F, 0, 64), "Ch:16|St:NoteOff|Key:0 (C-1)|Vel:64", "Note Off", "16", "C-1", "64"},
        {pack(0x95, 127, 1), "Ch:6|St:NoteOn|Key:127 (G9)|Vel:1", "Note On", "6", "G9", "1"},
        {pack(0x95, 128, 1),
         "Ch:6|St:NoteOn|Key:128 (?"
         "?)|Vel:1",
         "Note On", "6", "??", "1"},
        {pack(0xA3, 61, 5), "Ch:4|St:KeyPres|Key:61 (C#4)|Pres:5", "Key Pressure", "4", "C#4", "5"},
        // Switch controllers show their value as On/Off, from 64 on.
        {pack(0xB1, 64, 127), "Ch:2|St:CntrChange|Cntr:64 (Hold Pedal)|Value:127 (On)", "Controller Change", "2",
         "Hold Pedal", "On"},
        {pack(0xB0, 64, 63), "Ch:1|St:CntrChange|Cntr:64 (Hold Pedal)|Value:63 (Off)", "Controller Change", "1",
         "Hold Pedal", "Off"},
        {pack(0xB0, 64, 64), "Ch:1|St:CntrChange|Cntr:64 (Hold Pedal)|Value:64 (On)", "Controller Change", "1",
         "Hold Pedal", "On"},
        // Right after a switch controller: a plain one shows a plain number.
        {pack(0xB0, 7, 100), "Ch:1|St:CntrChange|Cntr:7 (Main Volume)|Value:100", "Controller Change", "1",
         "Main Volume", "100"},
        {pack(0xB0, 65, 0), "Ch:1|St:CntrChange|Cntr:65 (Portamento)|Value:0 (Off)", "Controller Change", "1",
         "Portamento", "Off"},
        {pack(0xB0, 5, 0), "Ch:1|St:CntrChange|Cntr:5 (Portamento)|Value:0", "Controller Change", "1", "Portamento",
         "0"},
        {pack(0xB9, 122, 127), "Ch:10|St:CntrChange|Cntr:122 (Local Keyboard)|Value:127 (On)", "Controller Change",
         "10", "Local Keyboard", "On"},
        {pack(0xB0, 3, 9), "Ch:1|St:CntrChange|Cntr:3 (undefined)|Value:9", "Controller Change", "1", "undefined", "9"},
        {pack(0xB0, 200, 9), "Ch:1|St:CntrChange|Cntr:200 (unknown)|Value:9", "Controller Change", "1", "unknown", "9"},
        {pack(0xC0, 5, 0), "Ch:1|St:ProgChange|Preset:5|N/A:0", "Program Change", "1", "5", "0"},
        {pack(0xDF, 90, 3), "Ch:16|St:ChnlPres|Pressure:90|N/A:3", "Channel Pressure", "16", "90", "3"},
        {pack(0xE1, 0, 64), "Ch:2|St:PitchBend|BendLSB:0|BendMSB:64", "Pitch Bend", "2", "0", "64"},
        // No status byte: a "data" message whose channel is the low nibble + 1.
        {pack(0x3C, 64, 127), "Ch:13|DATA:48|MsgByte1:64|MsgByte2:127", "DATA Message", "13", "64", "127"},
        {pack(0x00, 1, 0), "Ch:1|DATA:0|MsgByte1:1|MsgByte2:0", "DATA Message", "1", "1", "0"},
        // System messages: no "Ch:" part; the data texts are always the numbers.
        {pack(0xF0, 65, 16), "SYSTEM: Begin SysEx|Vender ID:65|Data:16", "Begin SysEx", "All", "65", "16"},
        {pack(0xF1, 3, 4), "SYSTEM: Unknown", "Unknown", "1", "3", "4"},
        {pack(0xF2, 1, 2), "SYSTEM: Song Position|Pos LSB:1|Pos MSB:2", "Song Position", "2", "1", "2"},
        {pack(0xF3, 7, 9), "SYSTEM: Song Select|Song Number:7", "Song Select", "3", "7", "9"},
        {pack(0xF4), "SYSTEM: Unknown", "Unknown", "4", "0", "0"},
        {pack(0xF5, 3), "SYSTEM: Bus Select (Unofficial)|Bus Number:3", "Bus Select (Unofficial)", "5", "3", "0"},
        {pack(0xF6), "SYSTEM: Tune Request", "Tune Request", "6", "0", "0"},
        {pack(0xF7), "SYSTEM: End Of SysEx", "End Of SysEx", "7", "0", "0"},
        {pack(0xF8), "SYSTEM: MIDI Clock", "MIDI Clock", "8", "0", "0"},
        {pack(0xF9), "SYSTEM: MIDI Tick (Unofficial)", "MIDI Tick (Unofficial)", "9", "0", "0"},
        {pack(0xFA), "SYSTEM: Start Song", "Start Song", "10", "0", "0"},
        {pack(0xFB), "SYSTEM: Continue Song", "Continue Song", "11", "0", "0"},
        {pack(0xFC), "SYSTEM: Stop Song", "Stop Song", "12", "0", "0"},
        {pack(0xFD), "SYSTEM: Unknown", "Unknown", "13", "0", "0"},
        {pack(0xFE), "SYSTEM: Active Sense", "Active Sense", "14", "0", "0"},
        {pack(0xFF), "SYSTEM: Unknown", "System Reset", "15", "0", "0"},
        // Bits 24-31 travel with the message but change no text.
        {pack(0x90, 60, 100, 0xAB), "Ch:1|St:NoteOn|Key:60 (C4)|Vel:100", "Note On", "1", "C4", "100"},
        {pack(0xB0, 255, 255, 0xFF), "Ch:1|St:CntrChange|Cntr:255 (unknown)|Value:255", "Controller Change", "1",
         "unknown", "255"},
        // The clear notice empties all five.
        {0, "", "", "", "", ""},
    };
    auto instance = openPassingAll(kText);
    for (const TextCase& c : cases) {
        instance->sendMidi(c.message);
        const std::vector<std::string> expected{c.combined, c.status, c.channel, c.data1, c.data2};
        EXPECT_EQ(outputs(*instance, kText), expected) << std::hex << "message 0x" << c.message;
    }
}

// ------------------------------------------------------------ MIDI2GuiInt / MIDI2GuiFloat

struct NumberCase {
    int32_t message;
    int32_t combined;     // MIDI2GuiInt
    float floatCombined;  // MIDI2GuiFloat: the value read as unsigned, rounded to float
    int32_t status, channel, data1, data2;
};

const NumberCase kNumberCases[] = {
    {pack(0x90, 60, 100), 6569104, 6569104.0f, 144, 1, 60, 100},
    {pack(0xF8), 248, 248.0f, 240, 8, 0, 0},
    {pack(0xF0), 240, 240.0f, 240, 0, 0, 0},
    {pack(0xFE), 254, 254.0f, 240, 14, 0, 0},
    {pack(0x3C, 64, 127), 0x007F403C, 8339516.0f, 48, 13, 64, 127},
    {pack(0xEF, 127, 127), 0x007F7FEF, 8355823.0f, 224, 16, 127, 127},
    // Bits 24-31 show in the combined value only.
    {pack(0x90, 60, 100, 0x01), 0x01643C90, 23346320.0f, 144, 1, 60, 100},
    {pack(0x90, 60, 100, 0x80), -2140914544, 2154052864.0f, 144, 1, 60, 100},
    {pack(0x03, 0, 0, 0x01), 0x01000003, 16777220.0f, 0, 4, 0, 0},  // halfway: to even
    {pack(0xFF, 255, 255, 0xFF), -1, 4294967296.0f, 240, 15, 255, 255},
    {0, 0, 0.0f, 0, 0, 0, 0},  // the clear notice
};

TEST(MidiNumbers, Integers) {
    auto instance = openPassingAll(kInt);
    for (const NumberCase& c : kNumberCases) {
        instance->sendMidi(c.message);
        const std::vector<std::string> expected{std::to_string(c.combined), std::to_string(c.status),
                                                std::to_string(c.channel), std::to_string(c.data1),
                                                std::to_string(c.data2)};
        EXPECT_EQ(outputs(*instance, kInt), expected) << std::hex << "message 0x" << c.message;
    }
}

TEST(MidiNumbers, Floats) {
    auto instance = openPassingAll(kFloat);
    for (const NumberCase& c : kNumberCases) {
        instance->clearTrace();
        instance->sendMidi(c.message);
        const float values[] = {c.floatCombined, static_cast<float>(c.status), static_cast<float>(c.channel),
                                static_cast<float>(c.data1), static_cast<float>(c.data2)};
        std::vector<std::string> expected;
        for (float value : values) expected.push_back("float bits " + std::to_string(bitsOf(value)));
        EXPECT_EQ(outputs(*instance, kFloat), expected) << std::hex << "message 0x" << c.message;
        // Float writes carry the value in the number argument.
        for (const auto& entry : instance->trace())
            if (entry.kind == Kind::GuiHostRequest && entry.request == kGuiHostSetPinValue) {
                EXPECT_EQ(entry.value, 0);
            }
    }
}

// ------------------------------------------------------------ MIDI2GuiBool

constexpr TablePin kStatusCondition{4};
constexpr TablePin kFirstBoolOutput{9};

struct Conditions {
    int32_t status, channel, data1, data2;
};

struct ConditionCase {
    const char* what;
    Conditions conditions;
    int32_t message;
    // combined, status, channel, data 1, data 2
    std::vector<std::string> expected;
};

TEST(MidiBool, ConditionCases) {
    const Conditions defaults{240, 8, 0, 0};
    const std::vector<std::string> allTrue(5, "1");
    const ConditionCase cases[] = {
        {"defaults match a MIDI clock", defaults, pack(0xF8), allTrue},
        {"Start Song: channel value 10 is not 8", defaults, pack(0xFA), {"0", "1", "0", "1", "1"}},
        {"status Any holds for a Note On", {-1, 8, 0, 0}, pack(0x97, 0, 0), allTrue},
        {"status Any holds for a data message", {-1, 13, 64, 127}, pack(0x3C, 64, 127), allTrue},
        {"status below -1 holds for nothing", {-2, 8, 0, 0}, pack(0xF8), {"0", "0", "1", "1", "1"}},
        {"channel None holds for 0xF0", {-1, 0, -1, -1}, pack(0xF0, 1, 2), allTrue},
        {"channel None: not for a MIDI clock", {-1, 0, -1, -1}, pack(0xF8), {"0", "1", "0", "1", "1"}},
        {"channel None: not for channel 1", {-1, 0, -1, -1}, pack(0x90, 1, 2), {"0", "1", "0", "1", "1"}},
        {"channel Any", {144, -1, -1, -1}, pack(0x9F, 1, 2), allTrue},
        {"status Data holds for first bytes 0x00-0x0F", {0, -1, -1, -1}, pack(0x0F, 1), allTrue},
        {"status Data: not for 0x10", {0, -1, -1, -1}, pack(0x10, 1), {"0", "0", "1", "1", "1"}},
        {"data 1 at -5 holds for any byte", {-1, -1, -5, -1}, pack(0xB0, 99, 1), allTrue},
        {"data 2 at 200 holds for no MIDI byte", {-1, -1, -1, 200}, pack(0xB0, 1, 127), {"0", "1", "1", "1", "0"}},
        {"Note On on channel 8", {144, 8, 60, 100}, pack(0x97, 60, 100), allTrue},
        {"Note On on channel 8, other key", {144, 8, 61, 100}, pack(0x97, 60, 100), {"0", "1", "1", "0", "1"}},
        {"Note Off is not Note On", {144, 8, -1, -1}, pack(0x87, 60, 100), {"0", "0", "1", "1", "1"}},
        {"bits 24-31 play no part", defaults, pack(0xF8, 0, 0, 0x7E), allTrue},
    };
    auto instance = openPassingAll(kBool);
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t values[] = {c.conditions.status, c.conditions.channel, c.conditions.data1, c.conditions.data2};
        for (int32_t i = 0; i < 4; ++i) instance->editInt(conformance::pinAfter(kStatusCondition, i), values[i]);
        EXPECT_EQ(outputs(*instance, kBool), clearedOutputs(kBool)) << "a condition change clears";
        instance->sendMidi(c.message);
        EXPECT_EQ(outputs(*instance, kBool), c.expected);
    }
}

// Outputs are written as exactly 1 or 0.
TEST(MidiBool, ResultsAreWrittenAsOneOrZero) {
    auto instance = openPassingAll(kBool);
    instance->clearTrace();
    instance->sendMidi(pack(0xFA));
    std::vector<int32_t> values;
    for (const auto& entry : instance->trace())
        if (entry.kind == Kind::GuiHostRequest && entry.request == kGuiHostSetPinValue) values.push_back(entry.value);
    EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 0, 1, 1}));
}

// A condition change updates the condition and nothing else; the outputs
// are cleared by the DSP half's notice, not re-evaluated.
TEST(MidiBool, ConditionChangeIsNotReEvaluated) {
    auto instance = openPassingAll(kBool, EchoMode::Never);
    instance->sendMidi(pack(0xFA));
    const auto before = outputs(*instance, kBool);
    instance->clearGuiWrites();
    // The GUI half alone hears of the change (no DSP notice yet).
    instance->presetInt(conformance::pinAfter(kStatusCondition, 1), 10);
    instance->guiRequest(kGuiPinChanged, plughost::indexOf(conformance::pinAfter(kStatusCondition, 1)));
    EXPECT_TRUE(instance->guiWrites().empty());
    EXPECT_EQ(outputs(*instance, kBool), before);
    // The next message is tested against the new channel condition.
    instance->sendMidi(pack(0xFA));
    EXPECT_EQ(outputs(*instance, kBool), std::vector<std::string>(5, "1"));
}

TEST(MidiBool, OpenWithFalseSetsTheDefaultConditions) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        SCOPED_TRACE(conformance::echoName(echo));
        auto instance = conformance::makeInstance("midi2guibool", conformance::withEcho(echo));
        const int32_t old[] = {144, 3, 5, 6};
        for (int32_t i = 0; i < 4; ++i) instance->presetInt(conformance::pinAfter(kStatusCondition, i), old[i]);
        for (TablePin pin : conformance::pinsFrom(kFirstBoolOutput, 5)) instance->presetInt(pin, 1);
        instance->open(0);
        instance->settle();
        const std::vector<TablePin> written = writtenPins(*instance);
        const std::vector<TablePin> first = conformance::tablePins({4, 5, 6, 7, 9, 10, 11, 12, 13});
        ASSERT_GE(written.size(), first.size());
        EXPECT_EQ(std::vector<TablePin>(written.begin(), written.begin() + 9), first);
        EXPECT_EQ(instance->intValue(TablePin{4}), 240);
        EXPECT_EQ(instance->intValue(TablePin{5}), 8);
        EXPECT_EQ(instance->intValue(TablePin{6}), 0);
        EXPECT_EQ(instance->intValue(TablePin{7}), 0);
        EXPECT_EQ(outputs(*instance, kBool), clearedOutputs(kBool));
        // The conditions in force are the defaults: a MIDI clock matches.
        instance->sendMidi(pack(0xF8));
        EXPECT_EQ(outputs(*instance, kBool), std::vector<std::string>(5, "1"));
    }
}

TEST(MidiBool, OpenWithTrueKeepsTheHostsConditions) {
    auto instance = conformance::makeInstance("midi2guibool");
    const int32_t kept[] = {144, 3, -1, -1};
    for (int32_t i = 0; i < 4; ++i) instance->presetInt(conformance::pinAfter(kStatusCondition, i), kept[i]);
    for (TablePin pin : conformance::pinsFrom(kFirstBoolOutput, 5)) instance->presetInt(pin, 1);
    instance->open(1);
    EXPECT_EQ(writtenPins(*instance), fiveOutputPins(kBool));
    EXPECT_EQ(outputs(*instance, kBool), clearedOutputs(kBool));
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(instance->intValue(conformance::pinAfter(kStatusCondition, i)), kept[i]);
    // Tested against the host's conditions, not the defaults.
    instance->sendMidi(pack(0x92, 1, 2));
    EXPECT_EQ(outputs(*instance, kBool), std::vector<std::string>(5, "1"));
    instance->sendMidi(pack(0xF8));
    EXPECT_EQ(outputs(*instance, kBool), (std::vector<std::string>{"0", "0", "0", "1", "1"}));
}

// ------------------------------------------------------------ MIDI2GuiList

// Pins 5 "List", 6 "Message Type", 7 "Value From", 8 "Choose by ",
// 9 "Check For Valid Choice", 10 "Update".
constexpr TablePin kListOut{5};
constexpr int32_t kNoChoice = -99;  // what the host holds before the module writes "List"

std::unique_ptr<Instance> midiList(const std::string& list, EchoMode echo = EchoMode::AfterWrite) {
    auto instance = conformance::makeInstance("midi2guilist", conformance::withEcho(echo));
    instance->setExtraText(kListOut, std::u16string(list.begin(), list.end()));
    instance->presetInt(kListOut, kNoChoice);
    instance->open(0);
    instance->settle();
    return instance;
}

// The message's type and part, then Int2GuiList's rules, pick the entry.
TEST(MidiList, ChoosesByTheChosenPartOfMessagesOfTheChosenType) {
    struct Case {
        const char* list;
        int32_t messageType;  // 0 any; otherwise the status nibble
        int32_t valueFrom;    // 0 channel, 1 data 1, 2 data 2
        int32_t chooseBy;     // 0 value, 1 index
        bool checkValid;
        int32_t message;
        int32_t expected;  // kNoChoice: the output is not written
    };
    const char* four = "Piano,Strings,Brass,Organ";
    const char* levels = "Low=10,Mid=50,High=100";
    const Case cases[] = {
        // The defaults: a program change n picks the entry at position n.
        {four, 12, 1, 1, true, pack(0xC0, 2), 2},
        {four, 12, 1, 1, true, pack(0xC5, 0), 0},
        {four, 12, 1, 1, true, pack(0xC0, 9), 3},  // past the end: the last entry
        {four, 12, 1, 1, true, pack(0x90, 1, 100), kNoChoice},
        {four, 12, 1, 1, true, pack(0xB0, 1, 2), kNoChoice},
        // Each type matches its own status only.
        {four, 8, 1, 1, true, pack(0x80, 1, 64), 1},
        {four, 8, 1, 1, true, pack(0x90, 1, 64), kNoChoice},
        {four, 9, 2, 1, true, pack(0x90, 60, 2), 2},
        {four, 10, 1, 1, true, pack(0xA0, 3, 127), 3},
        {four, 11, 2, 1, true, pack(0xB0, 7, 1), 1},
        {four, 13, 1, 1, true, pack(0xD0, 2), 2},
        {four, 14, 2, 1, true, pack(0xE0, 0, 1), 1},
        {four, 5, 1, 1, true, pack(0xC0, 1), kNoChoice},  // no such type: nothing matches
        // Any: every message, system messages too.
        {four, 0, 1, 1, true, pack(0x90, 1, 100), 1},
        {four, 0, 1, 1, true, pack(0xF2, 2, 1), 2},
        // The channel counts from 1; a system message gives its low nibble.
        {"A,B,C,D,E,F", 12, 0, 1, true, pack(0xC3, 0), 4},
        {"A,B,C,D,E,F", 0, 0, 1, true, pack(0xF2, 0, 0), 2},
        // A value from outside the list reads data byte 2.
        {four, 12, 7, 1, true, pack(0xC0, 0, 3), 3},
        // By value: the nearest entry, or the number itself unchecked.
        {levels, 12, 1, 0, true, pack(0xC0, 40), 50},
        {levels, 12, 1, 0, true, pack(0xC0, 30), 10},
        {levels, 12, 1, 0, false, pack(0xC0, 40), 40},
        {"", 12, 1, 1, true, pack(0xC0, 2), 0},  // no list: "<NO LIST>"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list '" << c.list << "', type " << c.messageType << ", from " << c.valueFrom
                                        << ", choose by " << c.chooseBy << ", check " << c.checkValid << ", message 0x"
                                        << std::hex << c.message);
        auto instance = midiList(c.list);
        edit(*instance, "Strip Out", 0);
        instance->editInt(TablePin{6}, c.messageType);
        instance->editInt(TablePin{7}, c.valueFrom);
        instance->editInt(TablePin{8}, c.chooseBy);
        instance->editInt(TablePin{9}, c.checkValid);
        instance->clearGuiWrites();
        instance->sendMidi(c.message);
        EXPECT_EQ(instance->intValue(kListOut), c.expected);
        EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
    }
}

// The choice stays through messages of other types and through the clear
// notice of a filter change; settings that say how to choose apply to the
// last number at once; settings that say which messages count drop it.
TEST(MidiList, ChoiceStaysUntilAMessageOfTheChosenKind) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        SCOPED_TRACE(conformance::echoName(echo));
        auto instance = midiList("A=0,B=10,C=20", echo);
        EXPECT_EQ(instance->intValue(kListOut), kNoChoice) << "Open does not write the output";
        instance->sendMidi(pack(0xC0, 1));
        EXPECT_EQ(instance->intValue(kListOut), 10);
        instance->sendMidi(pack(0x90, 2, 100));
        edit(*instance, "Channel", 5);
        edit(*instance, "Strip Out", 2);
        EXPECT_EQ(instance->intValue(kLinkInTablePin), 0) << "the clear notice arrived";
        EXPECT_EQ(instance->intValue(kListOut), 10);
        edit(*instance, "Choose by", 0);
        EXPECT_EQ(instance->intValue(kListOut), 0) << "1 by value: the nearest entry";
        edit(*instance, "Message Type", 9);
        edit(*instance, "Choose by", 1);
        EXPECT_EQ(instance->intValue(kListOut), 0) << "no note yet";
        instance->sendMidi(pack(0x94, 2, 100));  // channel 5
        EXPECT_EQ(instance->intValue(kListOut), 20);
        edit(*instance, "Value From", 2);
        instance->sendMidi(pack(0xC4, 0));
        EXPECT_EQ(instance->intValue(kListOut), 20);
        instance->sendMidi(pack(0x94, 2, 0));
        EXPECT_EQ(instance->intValue(kListOut), 0) << "velocity 0 picks the first entry";
        EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
    }
}

// The list is read at Open and while "Update" is on; connections at the
// DSP-side pins leave it alone, a disconnection of "List" drops it.
TEST(MidiList, ListIsLearntAsInTheOtherListModules) {
    auto instance = midiList("A,B");
    instance->setExtraText(kListOut, u"A,B,C");
    instance->sendMidi(pack(0xC0, 2));
    EXPECT_EQ(instance->intValue(kListOut), 1) << "the new entry is not seen yet";
    edit(*instance, "Update", 1);
    EXPECT_EQ(instance->intValue(kListOut), 2) << "switching Update on reads the list";
    edit(*instance, "Update", 0);
    for (TablePin pin : conformance::tablePins({2, 3, 4})) {
        instance->disconnect(pin);
        instance->sendMidi(pack(0xC0, 2));
        EXPECT_EQ(instance->intValue(kListOut), 2) << "disconnection at pin " << pin;
    }
    instance->disconnect(kListOut);
    instance->sendMidi(pack(0xC0, 2));
    EXPECT_EQ(instance->intValue(kListOut), 0) << "<NO LIST>";
    instance->connect(kListOut);
    instance->sendMidi(pack(0xC0, 2));
    EXPECT_EQ(instance->intValue(kListOut), 2);
}

// Open with false writes the relay input's 0 and every default in table
// order, the List output not; with true it writes nothing and chooses by the
// host's settings.
TEST(MidiList, OpenWritesTheDefaultsOnlyWithFalse) {
    auto fresh = conformance::makeInstance("midi2guilist", conformance::withEcho(EchoMode::Never));
    fresh->open(0);
    std::vector<std::pair<int32_t, int32_t>> written;
    for (const auto& write : fresh->guiWrites())
        written.emplace_back(plughost::indexOf(write.tablePin), write.intValue);
    EXPECT_EQ(written, (std::vector<std::pair<int32_t, int32_t>>{
                           {1, 0}, {2, 1}, {3, 0}, {6, 12}, {7, 1}, {8, 1}, {9, 1}, {10, 0}}));

    auto kept = conformance::makeInstance("midi2guilist", conformance::withEcho(EchoMode::Never));
    kept->setExtraText(kListOut, u"A=0,B=10,C=20");
    kept->presetInt(TablePin{6}, 9);  // Note On
    kept->presetInt(TablePin{7}, 2);  // Data 2
    kept->presetInt(TablePin{8}, 0);  // by value
    kept->presetInt(TablePin{9}, 0);  // unchecked
    kept->open(1);
    EXPECT_TRUE(kept->guiWrites().empty());
    kept->editInt(TablePin{2}, 0);
    kept->sendMidi(pack(0x90, 60, 13));
    EXPECT_EQ(kept->intValue(kListOut), 13);
}

// ------------------------------------------------------------ audio path

// MIDI intake and parameter changes run on the audio thread: the DSP half
// allocates nothing after Open.
TEST(MidiRealTime, DspHalfNeverAllocates) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    for (const MidiModule* module : kDspModules) {
        auto instance = conformance::openInstance(module->deliverable, conformance::withEcho(EchoMode::Never));
        conformance::DspAllocationWatch watch(*instance);
        for (int16_t strip : {0, 1, 2}) {
            edit(*instance, "Strip Out", strip);
            for (uint32_t firstByte = 0; firstByte < 256; ++firstByte) {
                instance->sendMidi(pack(firstByte, firstByte / 2, 100, firstByte));
                instance->clearTrace();
            }
        }
        for (TablePin pin : module->watchedParameters) instance->editInt(pin, 1);
        instance->run(5000);
        conformance::expectNoDspHeapUse(watch, module->deliverable);
    }
}

}  // namespace
