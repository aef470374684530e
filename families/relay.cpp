#include "families/relay.h"

namespace dsp2gui {

// ------------------------------------------------------------- DSP end

void RelayDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    cells_[kRelayOutPin] = initialRelay_;
}

// Runs on the audio path: one conversion, one copy and one host request.
void RelayDsp::onPinChange(Pin& pin) {
    if (pin.number() != kRelayInputDspPin) return;
    RelayCell& out = cells_[kRelayOutPin];
    const RelayCell& input = cells_[kRelayInputPin];
    out = convert_ ? convert_(input, text_) : input;
    if (relayType_ != kPinText) {
        notifyChanged(kRelayOutDspPin);
        return;
    }
    // A missing input text is relayed as the empty text. Otherwise the relay
    // output names the input's own text, which the host copies when it is sent.
    if (!out.text) out.text = "";
    sendText(kRelayOutDspPin, out.text);
}

// ------------------------------------------------------------- GUI end

void RelayGui::onOpen(bool keepValues) {
    if (!keepValues) writeStartingValues([this] { writeZeros(); });
}

// The relay notice comes with every value; the other notices (the reports of
// this part's own writes among them) stay off its path and out of its frame.
void RelayGui::onPinChanged(GuiPin pin) {
    const TablePin p = pin.index();
    if (p == kRelayInPin) [[likely]] {
        showRelay();
        return;
    }
    if (config_.readsRelayOnEveryNotice) readRelayAgain();
    if (p == kRelayOutputPin && config_.resetsAfterConnectionChange) resetIfPending([this] { writeZeros(); });
}

void RelayGui::showRelay() {
    relayArrived();
    switch (config_.type) {
        case RelayValue::Bool:
            setBool(kRelayOutputPin, getBool(kRelayInPin));
            break;
        case RelayValue::Int:
            setInt(kRelayOutputPin, getInt(kRelayInPin));
            break;
        case RelayValue::Float:
            setFloat(kRelayOutputPin, getFloat(kRelayInPin));
            break;
        case RelayValue::Text:
            showRelayText();
            break;
    }
}

// Apart from the numbers: the text's buffer would widen their frame.
void RelayGui::showRelayText() { setText(kRelayOutputPin, getText(kRelayInPin)); }

// The value is not needed here, but the host sees the same requests as for a
// relay notice.
void RelayGui::readRelayAgain() {
    (void)(config_.type == RelayValue::Text ? (getText(kRelayInPin), 0) : getInt(kRelayInPin));
}

void RelayGui::writeZeros() {
    writeZero(kRelayOutputPin);
    writeZero(kRelayInPin);
}

void RelayGui::writeZero(TablePin pin) {
    switch (config_.type) {
        case RelayValue::Bool:
            setBool(pin, false);
            break;
        case RelayValue::Int:
            setInt(pin, 0);
            break;
        case RelayValue::Float:
            setFloat(pin, 0.0f);
            break;
        case RelayValue::Text:
            setText(pin, config_.zeroText);
            break;
    }
}

}  // namespace dsp2gui
