// VEK Text2GuiText: Transmits incoming text to gui pins.
#include <cstddef>

#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

using Storage = SingleInputRelayDsp::Storage;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinText, offsetof(Storage, relayOut)),
    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, kPinFlagsRelayIn, offsetof(Storage, relayIn)},
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp, offsetof(Storage, input)},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui, offsetof(Storage, output)},
};

class Text2GuiTextDsp final : public SingleInputRelayDsp {
public:
    Text2GuiTextDsp(HostCallback callback, void* hostData) noexcept
        : SingleInputRelayDsp(callback, hostData, kPins, kPinText, {.text = ""}) {}
};

class Text2GuiTextGui final : public PlainRelayGui {
public:
    Text2GuiTextGui(HostCallback callback, void* hostData) noexcept
        : PlainRelayGui(callback, hostData, {ValueType::Text, 3, "", false, true}) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Text2GuiText",
    "VEK Text To GuiText - v1.0.1\n" DSP2GUI_CREDIT_LINE "\n\nTransmits incoming text to gui pins.",
    PropertiesRule::Plain,
    makeDspPart<Text2GuiTextDsp>,
    makeGuiPart<Text2GuiTextGui>,
};

}  // namespace dsp2gui
