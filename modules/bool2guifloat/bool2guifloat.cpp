// VEK Bool2GuiFloat: Converts incoming booleans to float values chosen in the parameters.
#include "convert/chosen_value.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

// The two parameters are DSP pins as well (DSP pins 2 and 3): the DSP half
// chooses from its own copies.
constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Value if FALSE ", kPinParameter, kPinFloat, "0.0", nullptr, kPinFlagsGuiAlsoDspParameter, cell(4)},
    {"Value if TRUE ", kPinParameter, kPinFloat, "10.0", nullptr, kPinFlagsGuiAlsoDspParameter, cell(5)},
};

class Bool2GuiFloatDsp final : public ChosenValueDsp {
public:
    Bool2GuiFloatDsp(HostCallback callback, void* hostData) noexcept
        : ChosenValueDsp(callback, hostData, kPins, ChosenType::Float) {}
};

class Bool2GuiFloatGui final : public ChosenValueGui {
public:
    Bool2GuiFloatGui(HostCallback callback, void* hostData) noexcept : ChosenValueGui(callback, hostData, ChosenType::Float) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Bool2GuiFloat",
    "VEK Bool To GuiFloat - v1.0.3\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming booleans to float values chosen in the parameters."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Bool2GuiFloatDsp>,
    makeGuiPart<Bool2GuiFloatGui>,
};

}  // namespace dsp2gui
