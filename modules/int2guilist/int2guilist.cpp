// VEK Int2GuiList: transmits incoming integers to a list choice.
#include "convert/list_gui.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinInt, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", kPinFlagsGui, cell(4)},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGui, cell(5)},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui, cell(6)},
};

// Open with false: relay input 0, choose by Value, check valid TRUE, Update FALSE.
constexpr PinDefault kOpenDefaults[] = {
    {1, false, 0, 0.0f},
    {4, false, 0, 0.0f},
    {5, false, 1, 0.0f},
    {6, false, 0, 0.0f},
};

constexpr NumberListLayout kLayout{false, -1, 4, 5, 6, kOpenDefaults};

class Int2GuiListDsp final : public RelayDsp {
public:
    Int2GuiListDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.intValue = 0}) {}
};

class Int2GuiListGui final : public NumberListGui {
public:
    Int2GuiListGui(HostCallback callback, void* hostData) noexcept : NumberListGui(callback, hostData, kLayout) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Int2GuiList",
    "VEK Int To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
    "\n\nTransmits incoming integers to a list choice, dependant on the method chosen in properties."
    "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is attached "
    "to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to TRUE constantly "
    "to keep the list up to date."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Int2GuiListDsp>,
    makeGuiPart<Int2GuiListGui>,
};

}  // namespace dsp2gui
