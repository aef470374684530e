// VEK MIDI2GuiBool: tests MIDI messages against four conditions.
//
// The DSP half (MidiDsp) filters the messages and relays each accepted
// one; it also watches the four condition parameters and relays the clear
// notice when one changes. This GUI half keeps the conditions, tests each
// relayed message on its status, channel and two data bytes, and shows the
// four results and whether all of them hold ("Bool Combined").
#include <cstdint>

#include "convert/midi_conditions.h"
#include "families/midi.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

// Four conditions before the "MIDI" input.
enum class Pins : std::int32_t {
    LinkOut,
    LinkIn,
    StripOut,
    Channel,
    StatusCondition,
    ChannelCondition,
    Data1Condition,
    Data2Condition,
    Midi,
    Combined,  // "Bool Combined"
    StatusOut,
    ChannelOut,
    Data1Out,
    Data2Out,
    Count
};

constexpr auto kPins = midiPinTable<Pins>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    // Unlike the other MIDI modules nothing is stripped by default, so that
    // the default conditions (a MIDI clock) can match.
    midiStripOutPin("0"),
    midiChannelPin(),
    {"Status TRUE if", kPinIn, kPinEnum, "240",
     "Any=-1,Note Off=128,Note On=144,Aftertouch=160,Control Change=176,Program Change=192,"
     "Channel Pressure=208,Pitch Wheel=224,System Message=240,Data=0",
     kPinFlagsGuiAlsoDsp},
    {"Channel TRUE if", kPinIn, kPinEnum, "8", "Any=-1,1=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,None=0",
     kPinFlagsGuiAlsoDsp},
    {"Data 1 TRUE if", kPinIn, kPinInt, "0", nullptr, kPinFlagsGuiAlsoDsp},
    {"Data 2 TRUE if", kPinIn, kPinInt, "0", nullptr, kPinFlagsGuiAlsoDsp},
    midiInputPin(),
    {"Bool Combined", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Status", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Channel", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Data 1", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Data 2", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
});

constexpr MidiDsp::Config kDsp{.table = kPins, .conditions = MidiDsp::Conditions::Watched};

class Midi2GuiBoolGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void onOpen(bool keepValues) override {
        if (!keepValues) {
            // A fresh module starts with the conditions of a MIDI clock.
            constexpr MidiConditions kDefaults{};
            setInt(Pins::StatusCondition, kDefaults.status);
            setInt(Pins::ChannelCondition, kDefaults.channel);
            setInt(Pins::Data1Condition, kDefaults.data1);
            setInt(Pins::Data2Condition, kDefaults.data2);
        }
        conditions_ = MidiConditions::fromPinValues(getInt(Pins::StatusCondition), getInt(Pins::ChannelCondition),
                                                    getInt(Pins::Data1Condition), getInt(Pins::Data2Condition));
        results_ = {};
        writeResults();
    }

    void onPinChanged(GuiPin pin) override {
        switch (pin.as<Pins>()) {
            case Pins::LinkIn:
                results_ = evaluateMidiConditions(pin.getInt(), conditions_);
                writeResults();
                return;
            // A condition change only updates the condition: the outputs turn
            // FALSE through the clear notice the DSP half relays for it.
            case Pins::StatusCondition:
                conditions_.status = static_cast<std::int16_t>(pin.getInt());
                return;
            case Pins::ChannelCondition:
                conditions_.channel = static_cast<std::int16_t>(pin.getInt());
                return;
            case Pins::Data1Condition:
                conditions_.data1 = pin.getInt();
                return;
            case Pins::Data2Condition:
                conditions_.data2 = pin.getInt();
                return;
            default:
                return;
        }
    }

private:
    // All five, in pin order, also those that did not change.
    void writeResults() noexcept {
        setBool(Pins::Combined, results_.combined);
        setBool(Pins::StatusOut, results_.status);
        setBool(Pins::ChannelOut, results_.channel);
        setBool(Pins::Data1Out, results_.data1);
        setBool(Pins::Data2Out, results_.data2);
    }

    MidiConditions conditions_;
    MidiConditionResults results_;
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK MIDI2GuiBool",
    .about =
        "VEK MIDI To GuiBool - v1.0.3\n" DSP2GUI_CREDIT_LINE
        "\n\nConverts MIDI to booleans, with an option to strip either realtime or all system messages, and to monitor "
        "one or all MIDI channels."
        "\n\n'Bool Combined' outputs 'TRUE' if all 4 conditions are 'TRUE'."
        "\n\nPutting a negative number in either 'Data TRUE if' causes that pin to be 'TRUE' always. Since the largest "
        "value either Data will be is 127, putting a number larger than 127 in the field will cause that pin to always "
        "be 'FALSE'."
        "\n\nParameter changes cause all outputs to become 'FALSE'.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<MidiDsp, kDsp>,
    .makeGui = makeGuiPart<Midi2GuiBoolGui>,
};

}  // namespace dsp2gui
