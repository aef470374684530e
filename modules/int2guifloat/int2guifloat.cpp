// VEK Int2GuiFloat: converts incoming integers to float values.
#include <cstdint>

#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = RelayPin;

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
});

// The nearest float, ties to even: exact up to 2^24 in magnitude.
RelayCell toFloat(const RelayCell& input, RelayText&) noexcept {
    return {.floatValue = static_cast<float>(input.intValue)};
}

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.floatValue = 0.0f}, .convert = toFloat};
constexpr RelayGui::Config kGui{.type = RelayValue::Float};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Int2GuiFloat",
    .about = "VEK Int To GuiFloat - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nConverts incoming integers to float values.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
