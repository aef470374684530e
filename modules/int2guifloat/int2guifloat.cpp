// VEK Int2GuiFloat: converts incoming integers to float values.

#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui, cell(3)},
};

class Int2GuiFloatDsp final : public RelayDsp {
public:
    Int2GuiFloatDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.floatValue = 0.0f}) {}

protected:
    // The nearest float, ties to even: exact up to 2^24 in magnitude.
    RelayCell relayValue(const RelayCell& input) override { return {.floatValue = static_cast<float>(input.intValue)}; }
};

class Int2GuiFloatGui final : public PlainRelayGui {
public:
    Int2GuiFloatGui(HostCallback callback, void* hostData) noexcept
        : PlainRelayGui(callback, hostData, {ValueType::Float, 3, nullptr, false, true}) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Int2GuiFloat",
    "VEK Int To GuiFloat - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nConverts incoming integers to float values.",
    PropertiesRule::Plain,
    makeDspPart<Int2GuiFloatDsp>,
    makeGuiPart<Int2GuiFloatGui>,
};

}  // namespace dsp2gui
