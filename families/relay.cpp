#include "families/relay.h"

namespace dsp2gui {

// ------------------------------------------------------------- DSP end

// Made here, where onPinChange is defined: the event entry calls it directly.
RelayDsp::RelayDsp(HostCallback callback, void* hostData, const Config& config) noexcept
    : DspModule(callback, hostData, config.table, &cells_, std::type_identity<RelayDsp>{}),
      relayType_(config.table[0].datatype),
      initialRelay_(config.initialRelay),
      convert_(config.convert) {}

void RelayDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    cells_[kLinkOutTablePin] = initialRelay_;
}

// Runs on the audio path: one conversion, one copy and one host request.
void RelayDsp::onPinChange(Pin& pin) {
    if (pin.number() != kInputDspPin) return;
    RelayCell& out = cells_[kLinkOutTablePin];
    const RelayCell& input = cells_[kInputTablePin];
    out = convert_ ? convert_(input, text_) : input;
    if (relayType_ != kPinText) {
        notifyChanged(kLinkOutDspPin);
        return;
    }
    // A missing input text is relayed as the empty text. Otherwise the relay
    // output names the input's own text, which the host copies when it is sent.
    if (!out.text) out.text = "";
    sendText(kLinkOutDspPin, out.text);
}

// ------------------------------------------------------------- GUI end

void RelayGui::onOpen(bool keepValues) {
    if (!keepValues) writeStartingValues([this] { writeZeros(); });
}

// Apart from the numbers: the text's buffer would widen their frame.
void RelayGui::showRelayText() { setText(kOutputTablePin, getText(kLinkInTablePin)); }

// Apart from the numbers, as showRelayText.
void RelayGui::readRelayTextAgain() { (void)getText(kLinkInTablePin); }

void RelayGui::writeZeros() {
    writeZero(kOutputTablePin);
    writeZero(kLinkInTablePin);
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
