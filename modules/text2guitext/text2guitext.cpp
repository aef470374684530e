// VEK Text2GuiText: Transmits incoming text to gui pins.
#include <cstdint>

#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = RelayPin;

// Both link pins are text like the outer pins, so the value crosses from DSP to GUI unconverted.
// The two pins named "Text" differ only in direction and side.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinText),
    linkInPin(kPinText),
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui},
});

// Names no convert function, since input and relay share one type.
constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.text = ""}};
// The type has to agree with the kPinText link and output pins above.
constexpr RelayGui::Config kGui{.type = RelayValue::Text, .zeroText = ""};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Text2GuiText",
    .about = "VEK Text To GuiText - v1.0.1\n" DSP2GUI_CREDIT_LINE "\n\nTransmits incoming text to gui pins.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
