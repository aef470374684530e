// VEK Int2GuiInt: Transmits incoming integers to gui pins.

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
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui, cell(3)},
};

class Int2GuiIntDsp final : public RelayDsp {
public:
    Int2GuiIntDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.intValue = 0}) {}
};

class Int2GuiIntGui final : public PlainRelayGui {
public:
    Int2GuiIntGui(HostCallback callback, void* hostData) noexcept
        : PlainRelayGui(callback, hostData, {ValueType::Int, 3, nullptr, false, true}) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Int2GuiInt",
    "VEK Int To GuiInt - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nTransmits incoming integers to gui pins.",
    PropertiesRule::Plain,
    makeDspPart<Int2GuiIntDsp>,
    makeGuiPart<Int2GuiIntGui>,
};

}  // namespace dsp2gui
