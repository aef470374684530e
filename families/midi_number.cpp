/*
 * Shows a relayed packed message as five numbers: the convert functions decode it, and the show
 * overload for the configured type writes the pins.
 */
#include "families/midi_number.h"

#include "families/midi.h"

namespace dsp2gui {

void MidiNumberGui::onOpen(bool) {
    // The relay input is not read here, so a value it already holds stays unshown until its next
    // notice.
    if (output_ == Output::Int)
        show(MidiIntOutputs{});
    else
        show(MidiFloatOutputs{});
}

void MidiNumberGui::onPinChanged(GuiPin pin) {
    // Notices for the outputs end here, so writing them cannot start another round.
    if (pin.as<MidiPin>() != MidiPin::LinkIn) return;
    const PackedMidi packed = getInt(MidiPin::LinkIn);
    // The clear notice has no branch of its own; it is decoded like a message.
    if (output_ == Output::Int)
        show(midiIntOutputs(packed));
    else
        show(midiFloatOutputs(packed));
}

void MidiNumberGui::show(const MidiIntOutputs& values) noexcept {
    setInt(MidiPin::Combined, values.combined);
    setInt(MidiPin::StatusOut, values.status);
    setInt(MidiPin::ChannelOut, values.channel);
    setInt(MidiPin::Data1Out, values.data1);
    setInt(MidiPin::Data2Out, values.data2);
}

void MidiNumberGui::show(const MidiFloatOutputs& values) noexcept {
    setFloat(MidiPin::Combined, values.combined);
    setFloat(MidiPin::StatusOut, values.status);
    setFloat(MidiPin::ChannelOut, values.channel);
    setFloat(MidiPin::Data1Out, values.data1);
    setFloat(MidiPin::Data2Out, values.data2);
}

}  // namespace dsp2gui
