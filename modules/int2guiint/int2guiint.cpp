// VEK Int2GuiInt: Transmits incoming integers to gui pins.
#include <cstdint>

#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = RelayPin;

// Integer link pins carry the whole 32-bit range exactly; a float link would turn 16777217 into
// 16777216.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui},
});

// The relay starts at 0, and with no convert function each input value is passed on unchanged.
constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.intValue = 0}};
// The value type has to agree with the integer link and output pins above.
constexpr RelayGui::Config kGui{.type = RelayValue::Int};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Int2GuiInt",
    .about = "VEK Int To GuiInt - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nTransmits incoming integers to gui pins.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
