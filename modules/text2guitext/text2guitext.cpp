// VEK Text2GuiText: Transmits incoming text to gui pins.

#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinText, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui, cell(3)},
};

class Text2GuiTextDsp final : public RelayDsp {
public:
    Text2GuiTextDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.text = ""}) {}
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
