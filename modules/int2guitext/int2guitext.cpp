// VEK Int2GuiText: converts incoming integers to a text string.
#include <charconv>
#include <cstdint>

#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = RelayPin;

// The link pins are text although the input is an integer: the DSP half converts, and the GUI half
// receives finished text.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinText),
    linkInPin(kPinText),
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
});

// Decimal, "-" for negatives, no leading zeros: at most 11 characters.
RelayCell toText(const RelayCell& input, RelayText& text) noexcept {
    // One byte is held back because to_chars writes no terminator; -2147483648 needs 11 characters
    // and the zero byte a twelfth.
    const auto result = std::to_chars(text, text + sizeof text - 1, input.intValue);
    *result.ptr = '\0';
    // The cell refers to the buffer, whose text lasts only until the next conversion.
    return {.text = text};
}

// The starting text equals what toText gives for an input of 0.
constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.text = "0"}, .convert = toText};
constexpr RelayGui::Config kGui{.type = RelayValue::Text, .zeroText = "0"};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Int2GuiText",
    .about = "VEK Int To GuiText - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nConverts incoming integers to a text string.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
