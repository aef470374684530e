// VEK MIDI2GuiText: shows MIDI messages as text.
//
// The DSP half (MidiDsp) filters the messages and relays each accepted
// one; this GUI half renders it as a one-line summary and one text each for
// the status, the channel and the two data bytes.
#include "convert/midi_text.h"
#include "families/midi.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto kPins = midiPinTable<MidiPin>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    midiStripOutPin("1"),
    midiChannelPin(),
    midiInputPin(),
    {"Text Combined", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
    {"Status", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
    {"Channel", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
    {"Data 1", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
    {"Data 2", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
});

constexpr MidiDsp::Config kDsp{.table = kPins, .conditions = MidiDsp::Conditions::None};

class Midi2GuiTextGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    // Whether the host keeps its values or not, the outputs start empty.
    void onOpen(bool) override {
        texts_.clear();
        writeTexts();
    }

    void onPinChanged(GuiPin pin) override {
        if (pin.as<MidiPin>() != MidiPin::LinkIn) return;
        renderMidiText(getInt(MidiPin::LinkIn), texts_);
        writeTexts();
    }

private:
    // All five, in pin order, also those that did not change.
    void writeTexts() noexcept {
        setText(MidiPin::Combined, texts_.combined.view());
        setText(MidiPin::StatusOut, texts_.status.view());
        setText(MidiPin::ChannelOut, texts_.channel.view());
        setText(MidiPin::Data1Out, texts_.data1.view());
        setText(MidiPin::Data2Out, texts_.data2.view());
    }

    MidiTexts texts_;
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK MIDI2GuiText",
    .about =
        "VEK MIDI To GuiText - v1.0.3\n" DSP2GUI_CREDIT_LINE
        "\n\nConverts MIDI to text, with an option to strip either realtime or all system messages, and to monitor one "
        "or all MIDI channels."
        "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<MidiDsp, kDsp>,
    .makeGui = makeGuiPart<Midi2GuiTextGui>,
};

}  // namespace dsp2gui
