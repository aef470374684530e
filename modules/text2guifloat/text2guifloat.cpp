// VEK Text2GuiFloat: converts incoming text to a float value.
#include <cstdint>
#include <string_view>

#include "convert/text_rules.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = RelayPin;

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
});

// The leading decimal number, correctly rounded to a double and then to the
// nearest float; beyond the float range it becomes an infinity. A missing
// text reads as the empty text: 0.0.
RelayCell toFloat(const RelayCell& input, RelayText&) noexcept {
    const std::string_view text = input.text ? std::string_view(input.text) : std::string_view();
    return {.floatValue = static_cast<float>(parsePlainReal(text))};
}

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.floatValue = 0.0f}, .convert = toFloat};
// This module's GUI end keeps no busy flag: its Open writes and its notices
// are handled as they come.
constexpr RelayGui::Config kGui{.type = RelayValue::Float, .ownWrites = OwnWrites::Unguarded};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Text2GuiFloat",
    .about = "VEK Text To GuiFloat - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nConverts incoming text to a float value.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
