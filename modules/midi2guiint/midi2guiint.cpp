// VEK MIDI2GuiInt: shows MIDI messages as integers.
//
// The DSP half (MidiDspModule) filters the messages and relays each accepted
// one; this GUI half shows the whole packed message, its status, its channel
// and its two data bytes.
#include "convert/midi_dsp_module.h"
#include "convert/midi_number_gui.h"
#include "convert/midi_pins.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto kPins = MidiDspModule::pinTable(kMidi2GuiIntPins);

class Midi2GuiIntDsp final : public MidiDspModule {
public:
    Midi2GuiIntDsp(HostCallback callback, void* hostData) noexcept
        : MidiDspModule(callback, hostData, kPins, Conditions::None) {}
};

class Midi2GuiIntGui final : public MidiNumberGui {
public:
    Midi2GuiIntGui(HostCallback callback, void* hostData) noexcept
        : MidiNumberGui(callback, hostData, Output::Int) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK MIDI2GuiInt",
    "VEK MIDI To GuiInt - v1.0.3\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts MIDI to integers, with an option to strip either realtime or all system messages, and to monitor "
    "one or all MIDI channels."
    "\n\n'Int Combined' outputs a long integer with all 3 bytes of the MIDI message combined, in the form 0x00d2d1sc, "
    "where d2 = data byte 2, d1 = data byte 1, s = status, and c = channel."
    "\n\n'Channel' out outputs either the channel number (1..16), or 0 for all channels."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Midi2GuiIntDsp>,
    makeGuiPart<Midi2GuiIntGui>,
};

}  // namespace dsp2gui
