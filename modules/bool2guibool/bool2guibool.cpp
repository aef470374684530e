// VEK Bool2GuiBool: Transmits incoming booleans to gui pins.
#include <cstdint>

#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

// Before the first input change the relay output holds this marker byte,
// which is neither FALSE nor TRUE.
constexpr std::uint8_t kUnsetRelay = 0x74;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinBool, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui, cell(3)},
};

class Bool2GuiBoolDsp final : public RelayDsp {
public:
    Bool2GuiBoolDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.boolValue = kUnsetRelay}) {}
};

class Bool2GuiBoolGui final : public PlainRelayGui {
public:
    Bool2GuiBoolGui(HostCallback callback, void* hostData) noexcept
        : PlainRelayGui(callback, hostData, {ValueType::Bool, 3, nullptr, true, true}) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Bool2GuiBool",
    "VEK Bool To GuiBool - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nTransmits incoming booleans to gui pins.",
    PropertiesRule::Plain,
    makeDspPart<Bool2GuiBoolDsp>,
    makeGuiPart<Bool2GuiBoolGui>,
};

}  // namespace dsp2gui
