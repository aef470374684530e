// VEK Bool2GuiBool: Transmits incoming booleans to gui pins.
#include <cstdint>

#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Pins = RelayPin;

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinBool),
    linkInPin(kPinBool),
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
});

// Before the first input change the link out pin holds this marker byte,
// which is neither FALSE nor TRUE.
constexpr std::uint8_t kUnsetRelay = 0x74;

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.boolValue = kUnsetRelay}};
constexpr RelayGui::Config kGui{.type = RelayValue::Bool, .readsRelayOnEveryNotice = false};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Bool2GuiBool",
    .about = "VEK Bool To GuiBool - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nTransmits incoming booleans to gui pins.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
