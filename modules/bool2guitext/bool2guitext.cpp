// VEK Bool2GuiText: Converts incoming booleans to a text string chosen in properties.
#include "convert/chosen_value.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

// The two parameters are DSP pins as well (DSP pins 2 and 3): the DSP half
// chooses from its own copies.
constexpr PinSpec kPins[] = {
    relayOutPin(kPinText, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Value if FALSE ", kPinParameter, kPinText, "False", nullptr, kPinFlagsGuiAlsoDspParameter, cell(4)},
    {"Value if TRUE ", kPinParameter, kPinText, "True", nullptr, kPinFlagsGuiAlsoDspParameter, cell(5)},
};

class Bool2GuiTextDsp final : public ChosenValueDsp {
public:
    Bool2GuiTextDsp(HostCallback callback, void* hostData) noexcept
        : ChosenValueDsp(callback, hostData, kPins, ChosenType::Text) {}
};

class Bool2GuiTextGui final : public ChosenValueGui {
public:
    Bool2GuiTextGui(HostCallback callback, void* hostData) noexcept : ChosenValueGui(callback, hostData, ChosenType::Text) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Bool2GuiText",
    "VEK Bool To GuiText - v1.0.3\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming booleans to a text string chosen in properties."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Bool2GuiTextDsp>,
    makeGuiPart<Bool2GuiTextGui>,
};

}  // namespace dsp2gui
