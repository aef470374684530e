#include "convert/chosen_value.h"

namespace dsp2gui {

// ------------------------------------------------------------- DSP half

void ChosenValueDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    if (type_ == ChosenType::Text)
        cells_.pins[0].text = cells_.pins[ChosenPins::kValueIfFalse].text;
    else
        cells_.pins[0].intValue = 0;  // 0, and 0.0 for a float: all zero bits
}

// Runs on the audio path: a choice, one copy and one host request.
void ChosenValueDsp::onPinChange(Pin& pin) {
    if (pin.number() != kRelayInputDspPin) return;
    const bool input = cells_.pins[ChosenPins::kInput].boolValue != 0;
    const RelayCell& chosen = cells_.pins[input ? ChosenPins::kValueIfTrue : ChosenPins::kValueIfFalse];
    if (type_ == ChosenType::Text) {
        // The host copies the parameter's text; the relay output keeps
        // naming the text it named at Open.
        sendText(kRelayOutDspPin, chosen.text);
        return;
    }
    cells_.pins[0] = chosen;
    notifyChanged(kRelayOutDspPin);
}

// ------------------------------------------------------------- GUI half

void ChosenValueGui::onOpen(bool keepValues) {
    RelayGuiModule::onOpen(keepValues);
    shown_ = Shown::ValueIfFalse;
}

void ChosenValueGui::onConnected(std::int32_t tablePin) {
    RelayGuiModule::onConnected(tablePin);
    shown_ = Shown::ValueIfFalse;
}

void ChosenValueGui::onDisconnected(std::int32_t tablePin) {
    RelayGuiModule::onDisconnected(tablePin);
    shown_ = Shown::ValueIfFalse;
}

void ChosenValueGui::onPinChanged(GuiPin pin) {
    if (busy_) return;
    const Value relayed = read(kRelayInPin);
    switch (pin.index()) {
        case kRelayInPin:
            resetPending_ = false;
            write(ChosenPins::kOutput, relayed);
            shown_ = same(relayed, read(ChosenPins::kValueIfFalse)) ? Shown::ValueIfFalse : Shown::ValueIfTrue;
            return;
        case ChosenPins::kOutput:
            if (resetPending_) {
                // Cleared before writing: a host that reports our own write
                // back while it is being made must not start the reset again.
                resetPending_ = false;
                const Value valueIfFalse = read(ChosenPins::kValueIfFalse);
                write(ChosenPins::kOutput, valueIfFalse);
                write(kRelayInPin, valueIfFalse);
            }
            return;
        // An edit of the parameter being shown goes into the relay input;
        // the host's report of that write brings it to the output.
        case ChosenPins::kValueIfFalse:
            if (shown_ == Shown::ValueIfFalse) write(kRelayInPin, read(ChosenPins::kValueIfFalse));
            return;
        case ChosenPins::kValueIfTrue:
            if (shown_ == Shown::ValueIfTrue) write(kRelayInPin, read(ChosenPins::kValueIfTrue));
            return;
        default:
            return;
    }
}

void ChosenValueGui::writeZeros() {
    Value zero;
    if (type_ == ChosenType::Text) zero = read(ChosenPins::kValueIfFalse);
    write(ChosenPins::kOutput, zero);
    write(kRelayInPin, zero);
}

ChosenValueGui::Value ChosenValueGui::read(std::int32_t pin) noexcept {
    Value value;
    switch (type_) {
        case ChosenType::Float:
            value.real = getFloat(pin);
            break;
        case ChosenType::Int:
            value.integer = getInt(pin);
            break;
        case ChosenType::Text:
            value.text = getText(pin);
            break;
    }
    return value;
}

void ChosenValueGui::write(std::int32_t pin, const Value& value) noexcept {
    switch (type_) {
        case ChosenType::Float:
            setFloat(pin, value.real);
            break;
        case ChosenType::Int:
            setInt(pin, value.integer);
            break;
        case ChosenType::Text:
            setText(pin, value.text);
            break;
    }
}

bool ChosenValueGui::same(const Value& a, const Value& b) const noexcept {
    switch (type_) {
        case ChosenType::Float:
            return sameChosenFloat(a.real, b.real);
        case ChosenType::Int:
            return a.integer == b.integer;
        case ChosenType::Text:
            return a.text == b.text;  // byte for byte, lengths included
    }
    return false;
}

}  // namespace dsp2gui
