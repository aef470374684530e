// VEK Float2GuiList: converts incoming floats to a list choice, rounded by
// the chosen rounding mode first.
#include "convert/list_gui.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", kPinFlagsGui, cell(4)},
    {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", kPinFlagsGui, cell(5)},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGui, cell(6)},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui, cell(7)},
};

// Open with false: relay input 0.0, Truncate, choose by Value, check valid
// TRUE, Update FALSE.
constexpr PinDefault kOpenDefaults[] = {
    {1, true, 0, 0.0f},
    {4, false, 0, 0.0f},
    {5, false, 0, 0.0f},
    {6, false, 1, 0.0f},
    {7, false, 0, 0.0f},
};

constexpr NumberListLayout kLayout{true, 4, 5, 6, 7, kOpenDefaults};

class Float2GuiListDsp final : public RelayDsp {
public:
    Float2GuiListDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.floatValue = 0.0f}) {}
};

class Float2GuiListGui final : public NumberListGui {
public:
    Float2GuiListGui(HostCallback callback, void* hostData) noexcept
        : NumberListGui(callback, hostData, kLayout) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Float2GuiList",
    "VEK Float To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming floats to a list choice, dependant on the method chosen in properties."
    "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is attached "
    "to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to TRUE constantly "
    "to keep the list up to date."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Float2GuiListDsp>,
    makeGuiPart<Float2GuiListGui>,
};

}  // namespace dsp2gui
