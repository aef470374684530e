// VEK MIDI2GuiText: shows MIDI messages as text.
//
// The DSP half (MidiDspModule) filters the messages and relays each accepted
// one; this GUI half renders it as a one-line summary and one text each for
// the status, the channel and the two data bytes.
#include "convert/midi_dsp_module.h"
#include "convert/midi_pins.h"
#include "convert/midi_text.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto kPins = MidiDspModule::pinTable(kMidi2GuiTextPins);

class Midi2GuiTextDsp final : public MidiDspModule {
public:
    Midi2GuiTextDsp(HostCallback callback, void* hostData) noexcept
        : MidiDspModule(callback, hostData, kPins, Conditions::None) {}
};

class Midi2GuiTextGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    // Whether the host keeps its values or not, the outputs start empty.
    void onOpen(bool) override {
        texts_.clear();
        writeTexts();
    }

    void onPinChanged(GuiPin pin) override {
        if (pin.index() != kMidiRelayInPin) return;
        renderMidiText(getInt(kMidiRelayInPin), texts_);
        writeTexts();
    }

private:
    // All five, in pin order, also those that did not change.
    void writeTexts() noexcept {
        setText(kMidiFirstOutputPin + 0, texts_.combined.view());
        setText(kMidiFirstOutputPin + 1, texts_.status.view());
        setText(kMidiFirstOutputPin + 2, texts_.channel.view());
        setText(kMidiFirstOutputPin + 3, texts_.data1.view());
        setText(kMidiFirstOutputPin + 4, texts_.data2.view());
    }

    MidiTexts texts_;
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK MIDI2GuiText",
    "VEK MIDI To GuiText - v1.0.3\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts MIDI to text, with an option to strip either realtime or all system messages, and to monitor one "
    "or all MIDI channels."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Midi2GuiTextDsp>,
    makeGuiPart<Midi2GuiTextGui>,
};

}  // namespace dsp2gui
