#include "framework/relay.h"

namespace dsp2gui {

void RelayGuiModule::onOpen(bool keepValues) {
    if (!keepValues) {
        const bool guard = guardsOpenWrites();
        if (guard) busy_ = true;
        writeZeros();
    }
    busy_ = false;
    resetPending_ = false;
}

void RelayGuiModule::onConnected(std::int32_t) { resetPending_ = true; }
void RelayGuiModule::onDisconnected(std::int32_t) { resetPending_ = true; }

void PlainRelayGui::onPinChanged(GuiPin pin) {
    if (behaviour_.keepsBusy && busy_) return;
    const std::int32_t p = pin.index();
    if (p == kRelayInPin) {
        resetPending_ = false;
        copyRelayToOutput();
        return;
    }
    if (!behaviour_.readsOnlyOnRelay) {
        // These modules read the relay input on every notice; the value is
        // not needed here, but the host sees the same requests either way.
        (void)(behaviour_.type == ValueType::Text ? (getText(kRelayInPin), 0) : getInt(kRelayInPin));
    }
    if (p == behaviour_.outputPin && resetPending_) {
        // Cleared before writing: a host that reports our own write back
        // while it is being made must not start the reset again.
        resetPending_ = false;
        writeZeros();
    }
}

void PlainRelayGui::copyRelayToOutput() {
    const std::int32_t out = behaviour_.outputPin;
    switch (behaviour_.type) {
        case ValueType::Bool:
            setBool(out, getBool(kRelayInPin));
            break;
        case ValueType::Int:
            setInt(out, getInt(kRelayInPin));
            break;
        case ValueType::Float:
            setFloat(out, getFloat(kRelayInPin));
            break;
        case ValueType::Text:
            setText(out, getText(kRelayInPin));
            break;
    }
}

void PlainRelayGui::writeZero(std::int32_t pin) {
    switch (behaviour_.type) {
        case ValueType::Bool:
            setBool(pin, false);
            break;
        case ValueType::Int:
            setInt(pin, 0);
            break;
        case ValueType::Float:
            setFloat(pin, 0.0f);
            break;
        case ValueType::Text:
            setText(pin, behaviour_.zeroText ? behaviour_.zeroText : "");
            break;
    }
}

void PlainRelayGui::writeZeros() {
    writeZero(behaviour_.outputPin);
    writeZero(kRelayInPin);
}

}  // namespace dsp2gui

namespace dsp2gui {

namespace {

constexpr std::size_t kInputTablePin = 2;

}  // namespace

void RelayDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    cells_.pins[0] = initialRelay_;
}

// Runs on the audio path: one conversion, one copy and one host request.
void RelayDsp::onPinChange(Pin& pin) {
    if (pin.number() != kRelayInputDspPin) return;
    RelayCell& out = cells_.pins[0];
    out = relayValue(cells_.pins[kInputTablePin]);
    if (relayType_ != kPinText) {
        notifyChanged(kRelayOutDspPin);
        return;
    }
    // A missing input text is relayed as the empty text. Otherwise the relay
    // output names the input's own text, which the host copies when it is sent.
    if (!out.text) out.text = "";
    sendText(kRelayOutDspPin, out.text);
}

}  // namespace dsp2gui
