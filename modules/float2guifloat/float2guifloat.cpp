// VEK Float2GuiFloat: Transmits incoming floats to gui pins.
#include <cstdint>

#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = RelayPin;

// Link, input and output pins are all floats, so a value crosses from the DSP half to the GUI half
// without conversion or rounding.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGui},
});

// Without a convert function the input goes out as it is; until the first input change the link
// out pin holds 0.0.
constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.floatValue = 0.0f}};
constexpr RelayGui::Config kGui{.type = RelayValue::Float};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Float2GuiFloat",
    .about = "VEK Float To GuiFloat - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nTransmits incoming floats to gui pins.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
