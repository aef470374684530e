#include "families/midi.h"

namespace dsp2gui {

void MidiDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    // Nothing relayed yet: a GUI half that reads this shows cleared outputs.
    storage_.linkOut = kMidiClearNotice;
}

// Runs on the audio path: decoding and the accept decision are a few integer
// operations; the notice is one host request.
void MidiDsp::onMidiData(std::int32_t, std::int32_t packedMessage, std::int32_t) {
    if (!midiPassesFilter(packedMessage, storage_.stripMode, storage_.channel)) return;
    // Every accepted message is noticed, also one equal to the last: the GUI
    // half shows each message as it comes.
    storage_.linkOut = packedMessage;
    notifyChanged(kLinkOutDspPin);
}

void MidiDsp::onPinChange(Pin& pin) {
    if (!midiPinChangeClears(indexOf(pin.number()), conditions_ == Conditions::Watched)) return;
    storage_.linkOut = kMidiClearNotice;
    notifyChanged(kLinkOutDspPin);
}

}  // namespace dsp2gui
