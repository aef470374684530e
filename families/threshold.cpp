#include "families/threshold.h"

namespace dsp2gui {

void ThresholdGui::onOpen(bool keepValues) {
    if (keepValues) return;
    writeStartingValues([this] {
        for (ThresholdPin pin : config_.openResets) writeZero(pin);
    });
}

void ThresholdGui::onPinChanged(GuiPin pin) {
    // The relayed value is read on every notice, before the pin is looked at.
    float realValue = 0.0f;
    std::int32_t intValue = 0;
    if (config_.floats)
        realValue = getFloat(ThresholdPin::LinkIn);
    else
        intValue = getInt(ThresholdPin::LinkIn);

    switch (pin.as<ThresholdPin>()) {
        case ThresholdPin::Invert:
            if (!config_.invertEvaluates) return;
            [[fallthrough]];
        case ThresholdPin::LinkIn:
        case ThresholdPin::FalseIf:
        case ThresholdPin::Threshold:
            relayArrived();
            if (config_.floats)
                evaluate(realValue, getFloat(ThresholdPin::Threshold));
            else
                evaluate(intValue, getInt(ThresholdPin::Threshold));
            return;
        case ThresholdPin::Output:
            resetIfPending([this] {
                setBool(ThresholdPin::Output, false);
                writeZero(ThresholdPin::LinkIn);
            });
            return;
        default:
            return;
    }
}

template <class Number>
void ThresholdGui::evaluate(Number value, Number threshold) {
    const std::int32_t falseIf = getInt(ThresholdPin::FalseIf);
    const bool invert = getInt(ThresholdPin::Invert) != 0;
    setBool(ThresholdPin::Output, thresholdOutput(value, threshold, falseIf, invert));
}

void ThresholdGui::writeZero(ThresholdPin pin) {
    const bool floatPin = pin == ThresholdPin::LinkIn || pin == ThresholdPin::Threshold;
    if (config_.floats && floatPin)
        setFloat(pin, 0.0f);
    else
        setInt(pin, 0);
}

}  // namespace dsp2gui
