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

#include "framework/gui_module.h"

namespace dsp2gui {

// Values of "Output FALSE if " ("Eq to TH=0,TH or Less").
inline constexpr std::int32_t kFalseIfEqual = 0;

// The "Bool" output for a value and a threshold. Floats compare exactly
// (0.0 equals -0.0). A NaN on either side is neither less nor greater: it
// counts as equal under "Eq to TH" and as greater under "TH or Less".
template <class Number>
constexpr bool thresholdOutput(Number value, Number threshold, std::int32_t falseIf, bool invert) noexcept {
    const bool result = falseIf == kFalseIfEqual ? (value < threshold || value > threshold) : !(value <= threshold);
    return result != invert;
}

// The table of both twins, in this order.
enum class ThresholdPin : std::int32_t {
    LinkOut,
    LinkIn,
    Input,      // "Float" or "Int"
    Output,     // "Bool"
    FalseIf,    // "Output FALSE if "
    Threshold,  // "Threshold (TH)"
    Invert,     // "Invert output"
    Count
};

// The GUI half of both twins. The parameters are read from their pins at
// every evaluation; besides the base's two flags nothing is kept.
class ThresholdGui : public GuiModule {
public:
    // What differs between the twins.
    struct Config {
        bool floats;                 // value and threshold are floats, not integers
        bool invertEvaluates;        // a notice for "Invert output" evaluates at once
        ThresholdPin openResets[5];  // pins Open with false resets to zero/FALSE, in order
    };

    ThresholdGui(HostCallback callback, void* hostData, const Config& config) noexcept
        : GuiModule(callback, hostData, OwnWrites::GuardedOnOpen), config_(config) {}

    void onOpen(bool keepValues) override;
    void onPinChanged(GuiPin pin) override;

private:
    // Reads the parameters, compares and writes "Bool".
    template <class Number>
    void evaluate(Number value, Number threshold);
    // 0.0 on a float pin, 0 or FALSE on any other.
    void writeZero(ThresholdPin pin);

    Config config_;
};

}  // namespace dsp2gui
