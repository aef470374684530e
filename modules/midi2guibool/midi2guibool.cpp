// VEK MIDI2GuiBool: tests MIDI messages against four conditions.
//
// The DSP half (MidiDspModule) filters the messages and relays each accepted
// one; it also watches the four condition parameters and relays the clear
// notice when one changes. This GUI half keeps the conditions, tests each
// relayed message on its status, channel and two data bytes, and shows the
// four results and whether all of them hold ("Bool Combined").
#include "convert/midi_conditions.h"
#include "convert/midi_dsp_module.h"
#include "convert/midi_pins.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto kPins = MidiDspModule::pinTable(kMidi2GuiBoolPins);

class Midi2GuiBoolDsp final : public MidiDspModule {
public:
    Midi2GuiBoolDsp(HostCallback callback, void* hostData) noexcept
        : MidiDspModule(callback, hostData, kPins, Conditions::Watched) {}
};

class Midi2GuiBoolGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void onOpen(bool keepValues) override {
        if (!keepValues) {
            // A fresh module starts with the conditions of a MIDI clock.
            constexpr MidiConditions kDefaults{};
            setInt(kMidiStatusConditionPin, kDefaults.status);
            setInt(kMidiChannelConditionPin, kDefaults.channel);
            setInt(kMidiData1ConditionPin, kDefaults.data1);
            setInt(kMidiData2ConditionPin, kDefaults.data2);
        }
        conditions_ = MidiConditions::fromPinValues(getInt(kMidiStatusConditionPin), getInt(kMidiChannelConditionPin),
                                                    getInt(kMidiData1ConditionPin), getInt(kMidiData2ConditionPin));
        results_ = {};
        writeResults();
    }

    void onPinChanged(GuiPin pin) override {
        switch (pin.index()) {
            case kMidiRelayInPin:
                results_ = evaluateMidiConditions(pin.getInt(), conditions_);
                writeResults();
                return;
            // A condition change only updates the condition: the outputs turn
            // FALSE through the clear notice the DSP half relays for it.
            case kMidiStatusConditionPin:
                conditions_.status = static_cast<std::int16_t>(pin.getInt());
                return;
            case kMidiChannelConditionPin:
                conditions_.channel = static_cast<std::int16_t>(pin.getInt());
                return;
            case kMidiData1ConditionPin:
                conditions_.data1 = pin.getInt();
                return;
            case kMidiData2ConditionPin:
                conditions_.data2 = pin.getInt();
                return;
            default:
                return;
        }
    }

private:
    // All five, in pin order, also those that did not change.
    void writeResults() noexcept {
        setBool(kMidiBoolFirstOutputPin + 0, results_.combined);
        setBool(kMidiBoolFirstOutputPin + 1, results_.status);
        setBool(kMidiBoolFirstOutputPin + 2, results_.channel);
        setBool(kMidiBoolFirstOutputPin + 3, results_.data1);
        setBool(kMidiBoolFirstOutputPin + 4, results_.data2);
    }

    MidiConditions conditions_;
    MidiConditionResults results_;
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK MIDI2GuiBool",
    "VEK MIDI To GuiBool - v1.0.3\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts MIDI to booleans, with an option to strip either realtime or all system messages, and to monitor "
    "one or all MIDI channels."
    "\n\n'Bool Combined' outputs 'TRUE' if all 4 conditions are 'TRUE'."
    "\n\nPutting a negative number in either 'Data TRUE if' causes that pin to be 'TRUE' always. Since the largest "
    "value either Data will be is 127, putting a number larger than 127 in the field will cause that pin to always "
    "be 'FALSE'."
    "\n\nParameter changes cause all outputs to become 'FALSE'.",
    PropertiesRule::Plain,
    makeDspPart<Midi2GuiBoolDsp>,
    makeGuiPart<Midi2GuiBoolGui>,
};

}  // namespace dsp2gui
