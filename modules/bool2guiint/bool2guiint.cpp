// VEK Bool2GuiInt: Converts incoming booleans to the integer values chosen in properties.
#include "convert/chosen_value.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

// The two parameters are DSP pins as well (DSP pins 2 and 3): the DSP half
// chooses from its own copies.
constexpr PinSpec kPins[] = {
    relayOutPin(kPinInt, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Value if FALSE ", kPinParameter, kPinInt, "0", nullptr, kPinFlagsGuiAlsoDspParameter, cell(4)},
    {"Value if TRUE ", kPinParameter, kPinInt, "10", nullptr, kPinFlagsGuiAlsoDspParameter, cell(5)},
};

class Bool2GuiIntDsp final : public ChosenValueDsp {
public:
    Bool2GuiIntDsp(HostCallback callback, void* hostData) noexcept
        : ChosenValueDsp(callback, hostData, kPins, ChosenType::Int) {}
};

class Bool2GuiIntGui final : public ChosenValueGui {
public:
    Bool2GuiIntGui(HostCallback callback, void* hostData) noexcept : ChosenValueGui(callback, hostData, ChosenType::Int) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Bool2GuiInt",
    "VEK Bool To GuiInt - v1.0.3\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming booleans to the integer values chosen in properties."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Bool2GuiIntDsp>,
    makeGuiPart<Bool2GuiIntGui>,
};

}  // namespace dsp2gui
