/*
 * Turns a relayed number into a Bool output by comparing it with a threshold pin. Each notice
 * first reads the relay input; a new value or parameter change then runs the comparison, while a
 * notice for the output can only trigger a pending reset. Parameters are fetched from their pins
 * at each evaluation.
 */
#include "families/threshold.h"

namespace dsp2gui {

void ThresholdGui::onOpen(bool keepValues) {
    // With true, no pin is written here.
    if (keepValues) return;
    writeStartingValues([this] {
        // All five entries are written in order; one omitted from the initialiser is LinkOut (0).
        for (ThresholdPin role : config_.openResets) writeZero(role);
    });
}

void ThresholdGui::onPinChanged(GuiPin pin) {
    // The relayed value is read on every notice, before the pin is looked at.
    float realValue = 0.0f;
    std::int32_t intValue = 0;
    if (config_.floats)
        realValue = getFloat(kLinkInTablePin);
    else
        intValue = getInt(kLinkInTablePin);

    const TablePin p = pin.index();
    const ThresholdRows& rows = config_.rows;
    const bool evaluates =
        p == kLinkInTablePin || p == rows.falseIf || p == rows.threshold || (p == rows.invert && config_.invertEvaluates);
    if (evaluates) {
        relayArrived();
        // Integers stay integers: as floats, 16777217 would equal 16777216.
        if (config_.floats)
            evaluate(realValue, getFloat(rows.threshold));
        else
            evaluate(intValue, getInt(rows.threshold));
        return;
    }
    if (p == rows.output && config_.resetsAfterConnectionChange) {
        resetIfPending([this] {
            // The relay input is cleared too, or a later parameter notice would evaluate the old
            // value again.
            setBool(config_.rows.output, false);
            writeZero(ThresholdPin::LinkIn);
        });
    }
}

template <class Number>
void ThresholdGui::evaluate(Number value, Number threshold) {
    const std::int32_t falseIf = getInt(config_.rows.falseIf);
    const bool invert = getInt(config_.rows.invert) != 0;
    // Value 5, threshold 5, rule 0 gives FALSE, or TRUE when inverted.
    setBool(config_.rows.output, thresholdOutput(value, threshold, falseIf, invert));
}

void ThresholdGui::writeZero(ThresholdPin role) {
    const bool floatPin = role == ThresholdPin::LinkIn || role == ThresholdPin::Threshold;
    if (config_.floats && floatPin)
        setFloat(rowOf(role), 0.0f);
    else
        setInt(rowOf(role), 0);
}

TablePin ThresholdGui::rowOf(ThresholdPin role) const noexcept {
    switch (role) {
        case ThresholdPin::Output:
            return config_.rows.output;
        case ThresholdPin::FalseIf:
            return config_.rows.falseIf;
        case ThresholdPin::Threshold:
            return config_.rows.threshold;
        case ThresholdPin::Invert:
            return config_.rows.invert;
        // LinkIn keeps its own position, 1, in any layout.
        default:
            return tablePin(role);
    }
}

}  // namespace dsp2gui
