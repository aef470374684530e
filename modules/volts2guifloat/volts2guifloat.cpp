// VEK Volts2GuiFloat: shows an audio-rate voltage as a float.
//
// The DSP half (VoltsDsp) samples the "Volts" input and relays the
// volts as a float; the GUI half shows them unchanged.
#include <cstdint>

#include "families/relay.h"
#include "families/volts.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t { LinkOut, LinkIn, Volts, Output, SamplingMethod, SampleRate, Count };

constexpr auto kPins = voltsPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp},
    {"Float", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Sampling Method", kPinParameter, kPinEnum, "1", "Start,End,Start/End,All", kPinFlagsGuiAlsoDspParameter},
    {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, kPinFlagsGuiAlsoDspParameter},
});

constexpr VoltsDsp::Config kDsp{.table = kPins};
// Like the other voltage displays: every relayed value is written as it
// comes, and the last one stays shown whatever is connected or disconnected.
constexpr RelayGui::Config kGui{
    .type = RelayValue::Float,
    .readsRelayOnEveryNotice = false,
    .ownWrites = OwnWrites::Unguarded,
    .resetsAfterConnectionChange = false,
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Volts2GuiFloat",
    .about = "VEK Volts To GuiFloat - v1.2.0\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming voltage to float values, sampled by the method and at the rate chosen in "
             "properties.",
    .rule = PropertiesRule::Voltage,
    .makeDsp = makeDspPart<VoltsDsp, kDsp>,
    .makeGui = makeGuiPart<RelayGui, kGui>,
};

}  // namespace dsp2gui
