/*
 * Copies the input cell to the relay cell through the union member that the relay kind selects,
 * then notices it by sendText for text and notifyChanged for numbers.
 */
#include "convert/list_relay_dsp.h"

namespace dsp2gui {

void ListRelayDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    Cell& out = storage_.pins[kRelayOut];
    switch (relay_) {
        case Relay::Float:
            out.floatValue = 0.0f;
            break;
        case Relay::Text:
            out.text = "";
            break;
        case Relay::Int:
        case Relay::BoolAsInt:
            out.intValue = 0;
            break;
    }
}

void ListRelayDsp::onPinChange(Pin& pin) {
    if (pin.number() != 1) return;
    Cell& out = storage_.pins[kRelayOut];
    const Cell& in = storage_.pins[kInput];
    switch (relay_) {
        case Relay::Int:
            out.intValue = in.intValue;
            break;
        case Relay::Float:
            out.floatValue = in.floatValue;
            break;
        case Relay::BoolAsInt:
            out.intValue = in.boolValue;
            break;
        case Relay::Text:
            // Only the pointer is copied, so the text must stay alive while the relay cell refers
            // to it.
            out.text = in.text;
            sendText(kRelayOut, out.text);
            // sendText has already given the notice; a break would reach notifyChanged as well.
            return;
    }
    notifyChanged(kRelayOut);
}

}  // namespace dsp2gui
