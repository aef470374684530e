// VEK Float2GuiBool: converts incoming floats to boolean values by comparing
// them with a threshold.
#include "families/relay.h"
#include "families/threshold.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = ThresholdPin;

// "Bool" is a DSP pin as well (DSP pin 2), which the DSP half never reads.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Output FALSE if ", kPinParameter, kPinEnum, "0", "Eq to TH=0,TH or Less", kPinFlagsGui},
    {"Threshold (TH)", kPinParameter, kPinFloat, "0", nullptr, kPinFlagsGui},
    {"Invert output", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui},
});

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.intValue = 0}};
// Every parameter notice evaluates, "Invert output" included. Open with
// false resets the output first, then the link in pin and the parameters.
constexpr ThresholdGui::Config kGui{
    .floats = true,
    .invertEvaluates = true,
    .openResets = {Pins::Output, Pins::LinkIn, Pins::FalseIf, Pins::Threshold, Pins::Invert},
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Float2GuiBool",
    .about = "VEK Float To GuiBool - v1.0.2\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming floats to boolean values, dependant on the method chosen in properties."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<ThresholdGui, kGui>,
};

}  // namespace dsp2gui
