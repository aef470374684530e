#include "convert/threshold.h"

namespace dsp2gui {

void ThresholdGui::onPinChanged(GuiPin pin) {
    if (busy_) return;
    const std::int32_t p = pin.index();
    // The relayed value is read on every notice, before the pin is looked at.
    float realValue = 0.0f;
    std::int32_t intValue = 0;
    if (twin_.floats)
        realValue = getFloat(kRelayInPin);
    else
        intValue = getInt(kRelayInPin);

    const bool evaluates = p == kRelayInPin || p == kFalseIfPin || p == kThresholdPin ||
                           (p == kInvertPin && twin_.invertEvaluates);
    if (evaluates) {
        resetPending_ = false;
        if (twin_.floats)
            evaluate(realValue, getFloat(kThresholdPin));
        else
            evaluate(intValue, getInt(kThresholdPin));
        return;
    }
    if (p == kBoolOut && resetPending_) {
        // Cleared before writing: a host that reports our own write back
        // while it is being made must not start the reset again.
        resetPending_ = false;
        setBool(kBoolOut, false);
        writeZero(kRelayInPin);
    }
}

template <class Number>
void ThresholdGui::evaluate(Number value, Number threshold) {
    const std::int32_t falseIf = getInt(kFalseIfPin);
    const bool invert = getInt(kInvertPin) != 0;
    setBool(kBoolOut, thresholdOutput(value, threshold, falseIf, invert));
}

void ThresholdGui::writeZeros() {
    for (std::int32_t pin : twin_.openWrites) writeZero(pin);
}

void ThresholdGui::writeZero(std::int32_t pin) {
    if (isFloatPin(pin))
        setFloat(pin, 0.0f);
    else
        setInt(pin, 0);
}

bool ThresholdGui::isFloatPin(std::int32_t pin) const noexcept {
    return twin_.floats && (pin == kRelayInPin || pin == kThresholdPin);
}

}  // namespace dsp2gui
