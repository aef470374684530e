// VEK Text2GuiFloat: converts incoming text to a float value.
#include <string_view>

#include "convert/text_rules.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui, cell(3)},
};

class Text2GuiFloatDsp final : public RelayDsp {
public:
    Text2GuiFloatDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.floatValue = 0.0f}) {}

protected:
    // The leading decimal number, correctly rounded to a double and then to
    // the nearest float; beyond the float range it becomes an infinity. A
    // missing text reads as the empty text: 0.0.
    RelayCell relayValue(const RelayCell& input) override {
        const std::string_view text = input.text ? std::string_view(input.text) : std::string_view();
        return {.floatValue = static_cast<float>(parsePlainReal(text))};
    }
};

// This module's GUI end keeps no busy flag: its Open writes and its notices
// are handled as they come.
class Text2GuiFloatGui final : public PlainRelayGui {
public:
    Text2GuiFloatGui(HostCallback callback, void* hostData) noexcept
        : PlainRelayGui(callback, hostData, {ValueType::Float, 3, nullptr, false, false}) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Text2GuiFloat",
    "VEK Text To GuiFloat - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nConverts incoming text to a float value.",
    PropertiesRule::Plain,
    makeDspPart<Text2GuiFloatDsp>,
    makeGuiPart<Text2GuiFloatGui>,
};

}  // namespace dsp2gui
