#include "families/chosen_value.h"

namespace dsp2gui {

namespace {

constexpr TablePin pinOf(ChosenPin pin) noexcept { return tablePin(pin); }

}  // namespace

// ------------------------------------------------------------- DSP half

void ChosenValueDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    if (type_ == ChosenType::Text)
        cells_[kLinkOutTablePin].text = cells_[pinOf(ChosenPin::ValueIfFalse)].text;
    else
        cells_[kLinkOutTablePin].intValue = 0;  // 0, and 0.0 for a float: all zero bits
}

// Runs on the audio path: a choice, one copy and one host request.
void ChosenValueDsp::onPinChange(Pin& pin) {
    if (pin.number() != kInputDspPin) return;
    const bool input = cells_[pinOf(ChosenPin::Input)].boolValue != 0;
    const RelayCell& chosen = cells_[pinOf(input ? ChosenPin::ValueIfTrue : ChosenPin::ValueIfFalse)];
    if (type_ == ChosenType::Text) {
        // The host copies the parameter's text; the link out pin keeps
        // naming the text it named at Open.
        sendText(kLinkOutDspPin, chosen.text);
        return;
    }
    cells_[kLinkOutTablePin] = chosen;
    notifyChanged(kLinkOutDspPin);
}

// ------------------------------------------------------------- GUI half

void ChosenValueGui::onOpen(bool keepValues) {
    if (!keepValues) writeStartingValues([this] { writeZeros(); });
    shown_ = Shown::ValueIfFalse;
}

void ChosenValueGui::onConnected(TablePin) { shown_ = Shown::ValueIfFalse; }
void ChosenValueGui::onDisconnected(TablePin) { shown_ = Shown::ValueIfFalse; }

void ChosenValueGui::onPinChanged(GuiPin pin) {
    const Value relayed = read(ChosenPin::LinkIn);
    switch (pin.as<ChosenPin>()) {
        case ChosenPin::LinkIn:
            relayArrived();
            write(ChosenPin::Output, relayed);
            shown_ = same(relayed, read(ChosenPin::ValueIfFalse)) ? Shown::ValueIfFalse : Shown::ValueIfTrue;
            return;
        case ChosenPin::Output:
            resetIfPending([this] {
                const Value valueIfFalse = read(ChosenPin::ValueIfFalse);
                write(ChosenPin::Output, valueIfFalse);
                write(ChosenPin::LinkIn, valueIfFalse);
            });
            return;
        // An edit of the parameter being shown goes into the link in pin;
        // the host's report of that write brings it to the output.
        case ChosenPin::ValueIfFalse:
            if (shown_ == Shown::ValueIfFalse) write(ChosenPin::LinkIn, read(ChosenPin::ValueIfFalse));
            return;
        case ChosenPin::ValueIfTrue:
            if (shown_ == Shown::ValueIfTrue) write(ChosenPin::LinkIn, read(ChosenPin::ValueIfTrue));
            return;
        default:
            return;
    }
}

void ChosenValueGui::writeZeros() noexcept {
    Value zero;
    if (type_ == ChosenType::Text) zero = read(ChosenPin::ValueIfFalse);
    write(ChosenPin::Output, zero);
    write(ChosenPin::LinkIn, zero);
}

ChosenValueGui::Value ChosenValueGui::read(ChosenPin pin) noexcept {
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

void ChosenValueGui::write(ChosenPin pin, const Value& value) noexcept {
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
