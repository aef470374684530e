#include "convert/text_relay_dsp.h"

namespace dsp2gui {

void TextRelayDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    storage_.pins[kRelayOut].text = "";
}

void TextRelayDsp::onPinChange(Pin& pin) {
    if (pin.number() != kTextInputDspPin) return;
    // The relay output names the input's own text, which the host copies when
    // it is sent; a missing text is relayed as the empty text.
    const char* text = storage_.pins[kTextInput].text;
    storage_.pins[kRelayOut].text = text ? text : "";
    sendText(0, storage_.pins[kRelayOut].text);
}

}  // namespace dsp2gui
