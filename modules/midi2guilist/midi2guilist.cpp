// VEK MIDI2GuiList: picks a choice of a GUI list from MIDI messages, as a
// preset selector does from program changes.
//
// The DSP half (MidiDsp) filters the messages and relays each accepted one.
// This GUI half takes a number from each relayed message of the chosen
// "Message Type" (its channel or one of its data bytes, by "Value From") and
// chooses an entry of the list attached to "List" by it, as Int2GuiList
// does with an integer. Messages of other types and the clear notice leave
// the choice as it is.
#include <cstdint>

#include "convert/midi.h"
#include "families/list.h"
#include "families/midi.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t {
    LinkOut,
    LinkIn,
    StripOut,
    Channel,
    Midi,
    List,
    MessageType,
    ValueFrom,
    ChooseBy,
    CheckValid,
    Update,
    Count
};

constexpr auto kPins = midiPinTable<Pins>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    midiStripOutPin("1"),
    midiChannelPin(),
    midiInputPin(),
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui},
    // The values are the status nibbles; 12 picks program changes.
    {"Message Type", kPinParameter, kPinEnum, "12",
     "Any=0,Note Off=8,Note On,Key Pressure,Control Change,Program Change,Channel Pressure,Pitch Bend", kPinFlagsGui},
    {"Value From", kPinParameter, kPinEnum, "1", "Channel,Data 1,Data 2", kPinFlagsGui},
    {"Choose by ", kPinParameter, kPinEnum, "1", "Value,Index", kPinFlagsGui},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGui},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui},
});

// Open with false writes the relay input's 0 and every default.
constexpr auto kStartingValues = startingValuesOf(kPins);

constexpr MidiDsp::Config kDsp{.table = kPins, .conditions = MidiDsp::Conditions::None};

// Connections at "Strip Out ", "Channel" and "MIDI" leave the list alone.
constexpr ListRows kListRows{
    .firstDspInput = tablePin(Pins::StripOut),
    .lastDspInput = tablePin(Pins::Midi),
    .output = tablePin(Pins::List),
};

class Midi2GuiListGui final : public ChoosingListGui {
public:
    Midi2GuiListGui(HostCallback callback, void* hostData) noexcept
        : ChoosingListGui(callback, hostData, tablePin(Pins::Update), ListChoices::Reading::AsListed, kListRows) {}

    // With false writes the defaults; whatever the flag, reads the settings,
    // Update and the list. Until a message of the chosen type arrives the
    // output keeps what the host holds.
    void onOpen(bool keepValues) override {
        if (!keepValues) writeStartingValues(kStartingValues.view());
        messageType_ = getInt(Pins::MessageType);
        valueFrom_ = getInt(Pins::ValueFrom);
        chooseBy_ = lowSixteenBits(getInt(Pins::ChooseBy));
        checkValid_ = getBool(Pins::CheckValid);
        readUpdateOnOpen();
        learnList();
        hasNumber_ = false;
    }

protected:
    void readSetting(TablePin pin) override {
        switch (static_cast<Pins>(indexOf(pin))) {
            case Pins::LinkIn:
                takeMessage(getInt(Pins::LinkIn));
                break;
            // The number came from a message chosen the old way: the choice
            // stays until a message of the new kind arrives.
            case Pins::MessageType:
                messageType_ = getInt(Pins::MessageType);
                hasNumber_ = false;
                break;
            case Pins::ValueFrom:
                valueFrom_ = getInt(Pins::ValueFrom);
                hasNumber_ = false;
                break;
            case Pins::ChooseBy:
                chooseBy_ = lowSixteenBits(getInt(Pins::ChooseBy));
                break;
            case Pins::CheckValid:
                checkValid_ = getBool(Pins::CheckValid);
                break;
            default:
                break;
        }
    }

    bool hasListOutput() override { return hasNumber_; }
    std::int32_t listOutput() override { return chooseListValue(number_); }

private:
    void takeMessage(PackedMidi message) noexcept {
        std::int32_t number = 0;
        if (!midiListNumber(message, messageType_, valueFrom_, number)) return;
        number_ = number;
        hasNumber_ = true;
    }

    std::int32_t messageType_ = 12;
    std::int32_t valueFrom_ = static_cast<std::int32_t>(MidiValueFrom::Data1);
    // The number of the last message of the chosen type, while there is one.
    std::int32_t number_ = 0;
    bool hasNumber_ = false;
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK MIDI2GuiList",
    .about =
        "VEK MIDI To GuiList - v1.2.0\n" DSP2GUI_CREDIT_LINE
        "\n\nConverts MIDI messages of the type chosen in properties to a list choice, with an option to strip either "
        "realtime or all system messages, and to monitor one or all MIDI channels."
        "\n\n'Value From' picks the part of the message that chooses: its channel (1..16) or one of its data bytes. "
        "By default a program change n selects the list's entry at position n."
        "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is "
        "attached to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to "
        "TRUE constantly to keep the list up to date."
        "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<MidiDsp, kDsp>,
    .makeGui = makeGuiPart<Midi2GuiListGui>,
};

}  // namespace dsp2gui
