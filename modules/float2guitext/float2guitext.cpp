// VEK Float2GuiText: converts incoming floats to a text string with ten
// significant digits.
#include <cstdint>

#include "convert/ten_digit_text.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = RelayPin;

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinText),
    linkInPin(kPinText),
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
});

// Formatted on the audio path into the part's own buffer, which the relay
// output names until the next conversion overwrites it: no allocation, no
// locale, no C library formatting.
RelayCell toText(const RelayCell& input, RelayText& text) noexcept {
    tenDigitText(input.floatValue, text);
    return {.text = text};
}

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.text = "0"}, .convert = toText};
// The zero text is "0.0"; a relayed zero shows as "0.".
constexpr RelayGui::Config kGui{.type = RelayValue::Text, .zeroText = "0.0"};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Float2GuiText",
    .about = "VEK Float To GuiText - v1.0.2\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming floats to a text string, limited to 11 characters including the decimal point.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
