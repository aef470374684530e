/*
 * Turns each relayed packed MIDI value into five number outputs, integer or float as output_
 * selects: onOpen() shows default-constructed values, then onPinChanged() converts every new value
 * and hands it to the matching show() overload.
 */
#include "convert/midi_number_gui.h"

#include "convert/midi_pins.h"

namespace dsp2gui {

void MidiNumberGui::onOpen(bool) {
    if (output_ == Output::Int)
        show(MidiIntOutputs{});
    else
        show(MidiFloatOutputs{});
}

void MidiNumberGui::onPinChanged(GuiPin pin) {
    // Changes of other pins must leave the outputs alone; only the relay input carries a message.
    if (pin.index() != kMidiRelayInPin) return;
    const PackedMidi packed = getInt(kMidiRelayInPin);
    if (output_ == Output::Int)
        show(midiIntOutputs(packed));
    else
        show(midiFloatOutputs(packed));
}

void MidiNumberGui::show(const MidiIntOutputs& values) noexcept {
    // Pins 5 to 9, in the order of the output table.
    setInt(kMidiFirstOutputPin + 0, values.combined);
    setInt(kMidiFirstOutputPin + 1, values.status);
    setInt(kMidiFirstOutputPin + 2, values.channel);
    setInt(kMidiFirstOutputPin + 3, values.data1);
    setInt(kMidiFirstOutputPin + 4, values.data2);
}

void MidiNumberGui::show(const MidiFloatOutputs& values) noexcept {
    setFloat(kMidiFirstOutputPin + 0, values.combined);
    setFloat(kMidiFirstOutputPin + 1, values.status);
    setFloat(kMidiFirstOutputPin + 2, values.channel);
    setFloat(kMidiFirstOutputPin + 3, values.data1);
    setFloat(kMidiFirstOutputPin + 4, values.data2);
}

}  // namespace dsp2gui
