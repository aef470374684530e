// Threshold tests: a relayed number compared with the "Threshold (TH)"
// parameter gives the "Bool" output.
//
// "Output FALSE if " chooses the comparison: "Eq to TH" (0) gives FALSE
// exactly when the value equals the threshold, "TH or Less" (any other
// value) gives FALSE when the value is at or below it; "Invert output" swaps
// the result. The DSP half relays the number (RelayDsp unchanged, VoltsDsp
// as sampled volts); the GUI half compares.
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

// The table of the twins that compare a relayed float or integer, in this
// order; for a table of another layout the names stand for the rows' roles
// (ThresholdGui::Config::rows says where they are).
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

// Where the rows a threshold test reads and writes are in a table; the relay
// input is table pin 1 in every module.
struct ThresholdRows {
    TablePin output = tablePin(ThresholdPin::Output);
    TablePin falseIf = tablePin(ThresholdPin::FalseIf);
    TablePin threshold = tablePin(ThresholdPin::Threshold);
    TablePin invert = tablePin(ThresholdPin::Invert);
};

// The GUI half of every threshold test. The parameters are read from their pins at
// every evaluation; besides the base's two flags nothing is kept.
class ThresholdGui : public GuiModule {
public:
    // What differs between the modules.
    struct Config {
        bool floats;                 // value and threshold are floats, not integers
        bool invertEvaluates;        // a notice for "Invert output" evaluates at once
        ThresholdPin openResets[5];  // pins (by role) Open with false resets to zero/FALSE, in order
        ThresholdRows rows = {};     // the twins' layout unless the table has another
        // After a connection change, the next notice for "Bool" forgets the
        // input (FALSE, relay input 0); off, "Bool" keeps the last result (a
        // sampled voltage, relayed once while it stays constant).
        bool resetsAfterConnectionChange = true;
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
    void writeZero(ThresholdPin role);
    TablePin rowOf(ThresholdPin role) const noexcept;

    Config config_;
};

}  // namespace dsp2gui
