// My Int2GuiHex: shows integers from the audio engine as hexadecimal text.
// A module is a declaration: its pin table, its conversion, its texts and
// the family whose DSP and GUI halves it configures (families/relay.h).
#include <charconv>
#include <cstdint>

#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

// The relay family's layout: the two link rows, then one input and one output.
using Pins = RelayPin;

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinText),
    linkInPin(kPinText),
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp},
    {"Hex", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
});

// Runs in the DSP half on the audio thread: no allocation, no I/O.
// The 32 bits as written, upper-case digits, no leading zeros: -1 is "FFFFFFFF".
RelayCell toHex(const RelayCell& input, RelayText& text) noexcept {
    const auto bits = static_cast<std::uint32_t>(input.intValue);
    const auto result = std::to_chars(text, text + sizeof text - 1, bits, 16);
    for (char* digit = text; digit != result.ptr; ++digit)
        if (*digit >= 'a') *digit = static_cast<char>(*digit - 'a' + 'A');
    *result.ptr = '\0';
    return {.text = text};
}

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.text = "0"}, .convert = toHex};
constexpr RelayGui::Config kGui{.type = RelayValue::Text, .zeroText = "0"};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "My Int2GuiHex",
    .about = "My Int To GuiHex - v1.0.0\nBuilt with dsp2gui\n\nShows incoming integers as hexadecimal text.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
