// VEK Float2GuiFloat: Transmits incoming floats to gui pins.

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
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui, cell(3)},
};

class Float2GuiFloatDsp final : public RelayDsp {
public:
    Float2GuiFloatDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.floatValue = 0.0f}) {}
};

class Float2GuiFloatGui final : public PlainRelayGui {
public:
    Float2GuiFloatGui(HostCallback callback, void* hostData) noexcept
        : PlainRelayGui(callback, hostData, {ValueType::Float, 3, nullptr, false, true}) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Float2GuiFloat",
    "VEK Float To GuiFloat - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nTransmits incoming floats to gui pins.",
    PropertiesRule::Plain,
    makeDspPart<Float2GuiFloatDsp>,
    makeGuiPart<Float2GuiFloatGui>,
};

}  // namespace dsp2gui
