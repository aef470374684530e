// VEK Bool2GuiFloat: Converts incoming booleans to float values chosen in the parameters.
#include "families/chosen_value.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = ChosenPin;

// The two parameters are DSP pins as well (DSP pins 2 and 3): the DSP half
// chooses from its own copies.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
    {"Value if FALSE ", kPinParameter, kPinFloat, "0.0", nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Value if TRUE ", kPinParameter, kPinFloat, "10.0", nullptr, kPinFlagsGuiAlsoDspParameter},
});

constexpr ChosenValueDsp::Config kDsp{.table = kPins, .type = ChosenType::Float};
constexpr ChosenValueGui::Config kGui{.type = ChosenType::Float};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Bool2GuiFloat",
    .about = "VEK Bool To GuiFloat - v1.0.3\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming booleans to float values chosen in the parameters."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<ChosenValueDsp, kDsp>,
    .makeGui = makeGuiPart<ChosenValueGui, kGui>,
};

}  // namespace dsp2gui
