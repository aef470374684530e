// VEK MIDI2GuiFloat: shows MIDI messages as float values.
//
// The DSP half (MidiDsp) filters the messages and relays each accepted
// one; this GUI half shows the whole packed message, its status, its channel
// and its two data bytes, each as a float.
#include "families/midi.h"
#include "families/midi_number.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto kPins = midiPinTable<MidiPin>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    midiStripOutPin("1"),
    midiChannelPin(),
    midiInputPin(),
    {"Float Combined", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
    {"Status", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
    {"Channel", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
    {"Data 1", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
    {"Data 2", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
});

constexpr MidiDsp::Config kDsp{.table = kPins, .conditions = MidiDsp::Conditions::None};
constexpr MidiNumberGui::Config kGui{.output = MidiNumberGui::Output::Float};

}  // namespace

// The second paragraph names the combined output 'Int Combined' here too, as
// the module has always described it.
const ModuleRegistration thisModule{
    .identifier = "VEK MIDI2GuiFloat",
    .about =
        "VEK MIDI To GuiFloat - v1.0.3\n" DSP2GUI_CREDIT_LINE
        "\n\nConverts MIDI to float values, with an option to strip either realtime or all system messages, and to "
        "monitor one or all MIDI channels."
        "\n\n'Int Combined' outputs a float value with all 3 bytes of the MIDI message combined, in the form "
        "0x00d2d1sc, "
        "where d2 = data byte 2, d1 = data byte 1, s = status, and c = channel."
        "\n\n'Channel' out outputs either the channel number (1..16), or 0 for all channels."
        "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<MidiDsp, kDsp>,
    .makeGui = makeGuiPart<MidiNumberGui, kGui>,
};

}  // namespace dsp2gui
