// Threshold tests: a relayed number compared with the "Threshold (TH)"
// parameter gives the "Bool" output (Float2GuiBool, Int2GuiBool).
//
// "Output FALSE if " chooses the comparison: "Eq to TH" (0) gives FALSE
// exactly when the value equals the threshold, "TH or Less" (any other
// value) gives FALSE when the value is at or below it; "Invert output" swaps
// the result. The DSP half relays the number unchanged (RelayDsp); the
// GUI half compares.
#pragma once

#include <cstdint>

#include "framework/relay.h"

namespace dsp2gui {

// Values of "Output FALSE if " ("Eq to TH=0,TH or Less").
inline constexpr std::int32_t kFalseIfEqual = 0;

// The "Bool" output for a value and a threshold. Floats compare exactly
// (0.0 equals -0.0). A NaN on either side is neither less nor greater: it
// counts as equal under "Eq to TH" and as greater under "TH or Less".
template <class Number>
constexpr bool thresholdOutput(Number value, Number threshold, std::int32_t falseIf, bool invert) noexcept {
    const bool result =
        falseIf == kFalseIfEqual ? (value < threshold || value > threshold) : !(value <= threshold);
    return result != invert;
}

// The GUI half of both twins. The parameters are read from their pins at
// every evaluation; besides the relay's two flags nothing is kept.
class ThresholdGui : public RelayGuiModule {
public:
    // Table pins.
    static constexpr std::int32_t kBoolOut = 3;
    static constexpr std::int32_t kFalseIfPin = 4;
    static constexpr std::int32_t kThresholdPin = 5;
    static constexpr std::int32_t kInvertPin = 6;

    // What differs between the twins.
    struct Twin {
        bool floats;             // value and threshold are floats, not integers
        bool invertEvaluates;    // a notice for "Invert output" evaluates at once
        std::int32_t openWrites[5];  // pins Open with false resets to zero/FALSE, in order
    };

    ThresholdGui(HostCallback callback, void* hostData, const Twin& twin) noexcept
        : RelayGuiModule(callback, hostData), twin_(twin) {}

    void onPinChanged(GuiPin pin) override;

protected:
    void writeZeros() override;

private:
    // Reads the parameters, compares and writes "Bool".
    template <class Number>
    void evaluate(Number value, Number threshold);
    // 0.0 on a float pin, 0 or FALSE on any other.
    void writeZero(std::int32_t pin);
    bool isFloatPin(std::int32_t pin) const noexcept;

    Twin twin_;
};

}  // namespace dsp2gui
