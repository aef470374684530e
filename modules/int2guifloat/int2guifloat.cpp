// VEK Int2GuiFloat: converts incoming integers to float values.
#include <cstddef>

#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

using Storage = SingleInputRelayDsp::Storage;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, offsetof(Storage, relayOut)),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, offsetof(Storage, relayIn)},
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp, offsetof(Storage, input)},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui, offsetof(Storage, output)},
};

class Int2GuiFloatDsp final : public SingleInputRelayDsp {
public:
    Int2GuiFloatDsp(HostCallback callback, void* hostData) noexcept
        : SingleInputRelayDsp(callback, hostData, kPins, kPinFloat, {.floatValue = 0.0f}) {}

protected:
    // The nearest float, ties to even: exact up to 2^24 in magnitude.
    Cell relayValue(const Cell& input) override { return {.floatValue = static_cast<float>(input.intValue)}; }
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
