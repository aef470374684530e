// VEK Bool2GuiInt: Converts incoming booleans to the integer values chosen in properties.
#include "families/chosen_value.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = ChosenPin;

// The two parameters are DSP pins as well (DSP pins 2 and 3): the DSP half
// chooses from its own copies.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui},
    {"Value if FALSE ", kPinParameter, kPinInt, "0", nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Value if TRUE ", kPinParameter, kPinInt, "10", nullptr, kPinFlagsGuiAlsoDspParameter},
});

constexpr ChosenValueDsp::Config kDsp{.table = kPins, .type = ChosenType::Int};
constexpr ChosenValueGui::Config kGui{.type = ChosenType::Int};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Bool2GuiInt",
    .about = "VEK Bool To GuiInt - v1.0.3\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming booleans to the integer values chosen in properties."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<ChosenValueDsp, kDsp>,
    .makeGui = makeGuiPart<ChosenValueGui, kGui>,
};

}  // namespace dsp2gui
