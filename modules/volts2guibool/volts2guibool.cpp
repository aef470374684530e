// VEK Volts2GuiBool: turns an audio-rate voltage into a boolean by comparing
// it with a threshold in volts.
//
// The DSP half (VoltsDsp) samples the "Volts" input and relays the volts as
// a float; the GUI half is Float2GuiBool's threshold test on this module's
// rows.
#include <cstdint>

#include "families/threshold.h"
#include "families/volts.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t {
    LinkOut,
    LinkIn,
    Volts,
    Output,
    SamplingMethod,
    SampleRate,
    FalseIf,
    Threshold,
    Invert,
    Count
};

constexpr auto kPins = voltsPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Sampling Method", kPinParameter, kPinEnum, "1", "Start,End,Start/End,All", kPinFlagsGuiAlsoDspParameter},
    {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Output FALSE if ", kPinParameter, kPinEnum, "0", "Eq to TH=0,TH or Less", kPinFlagsGui},
    {"Threshold (TH)", kPinParameter, kPinFloat, "0", nullptr, kPinFlagsGui},
    {"Invert output", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui},
});

constexpr VoltsDsp::Config kDsp{.table = kPins};
// As Float2GuiBool: every parameter notice evaluates, "Invert output"
// included; Open with false resets the output first, then the relay input
// and the test's parameters (the sampling parameters keep theirs). Like the
// other voltage displays, "Bool" keeps its last result through connection
// changes: a constant voltage is relayed only once.
constexpr ThresholdGui::Config kGui{
    .floats = true,
    .invertEvaluates = true,
    .openResets = {ThresholdPin::Output, ThresholdPin::LinkIn, ThresholdPin::FalseIf, ThresholdPin::Threshold,
                   ThresholdPin::Invert},
    .rows = {.output = tablePin(Pins::Output),
             .falseIf = tablePin(Pins::FalseIf),
             .threshold = tablePin(Pins::Threshold),
             .invert = tablePin(Pins::Invert)},
    .resetsAfterConnectionChange = false,
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Volts2GuiBool",
    .about = "VEK Volts To GuiBool - v1.2.0\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming voltage to boolean values by comparing it with the threshold, in volts, chosen in "
             "properties."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Voltage,
    .makeDsp = makeDspPart<VoltsDsp, kDsp>,
    .makeGui = makeGuiPart<ThresholdGui, kGui>,
};

}  // namespace dsp2gui
