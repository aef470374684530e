// VEK Bool2GuiText: Converts incoming booleans to a text string chosen in properties.
#include "families/chosen_value.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = ChosenPin;

// The two parameters are DSP pins as well (DSP pins 2 and 3): the DSP half
// chooses from its own copies.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinText),
    linkInPin(kPinText),
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
    {"Value if FALSE ", kPinParameter, kPinText, "False", nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Value if TRUE ", kPinParameter, kPinText, "True", nullptr, kPinFlagsGuiAlsoDspParameter},
});

constexpr ChosenValueDsp::Config kDsp{.table = kPins, .type = ChosenType::Text};
constexpr ChosenValueGui::Config kGui{.type = ChosenType::Text};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Bool2GuiText",
    .about = "VEK Bool To GuiText - v1.0.3\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming booleans to a text string chosen in properties."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<ChosenValueDsp, kDsp>,
    .makeGui = makeGuiPart<ChosenValueGui, kGui>,
};

}  // namespace dsp2gui
