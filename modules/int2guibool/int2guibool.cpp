// VEK Int2GuiBool: converts incoming integers to boolean values by comparing
// them with a threshold.
#include "families/relay.h"
#include "families/threshold.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = ThresholdPin;

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Output FALSE if ", kPinParameter, kPinEnum, "0", "Eq to TH=0,TH or Less", kPinFlagsGui},
    {"Threshold (TH)", kPinParameter, kPinInt, "0", nullptr, kPinFlagsGui},
    {"Invert output", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui},
});

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.intValue = 0}};
// A change of "Invert output" alone does not evaluate: the new setting shows
// at the next relayed value or change of the other two parameters. Open with
// false resets the parameters first, then the output and the link in pin.
constexpr ThresholdGui::Config kGui{
    .floats = false,
    .invertEvaluates = false,
    .openResets = {Pins::FalseIf, Pins::Threshold, Pins::Invert, Pins::Output, Pins::LinkIn},
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Int2GuiBool",
    .about = "VEK Int To GuiBool - v1.0.2\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming integers to boolean values, dependant on the method chosen in properties."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<ThresholdGui, kGui>,
};

}  // namespace dsp2gui
