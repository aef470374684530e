// VEK Volts2GuiInt: shows an audio-rate voltage as an integer.
//
// The DSP half (VoltsDspModule) samples the "Volts" input and rounds the
// volts by "Rounding Mode" itself, so that a mode change re-rounds the last
// value at once; this GUI half copies the relayed integer.
#include "convert/volts_dsp_module.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Dsp = VoltsDspModule;

constexpr std::int32_t kRelayInPin = 1;
constexpr std::int32_t kIntPin = 3;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinInt, Dsp::kRelayOutStorage),
    {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsRelayIn, Dsp::guiSideStorage(0)},
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp, Dsp::kVoltsStorage},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter, Dsp::kGuiOutputStorage},
    {"Sampling Method", kPinParameter, kPinEnum, "1", "Start,End,Start/End,All", kPinFlagsGuiAlsoDspParameter,
     Dsp::kSamplingMethodStorage},
    {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, kPinFlagsGuiAlsoDspParameter,
     Dsp::kSamplingRateStorage},
    {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", kPinFlagsGuiAlsoDspParameter,
     Dsp::kRoundingModeStorage},
};

class Volts2GuiIntDsp final : public VoltsDspModule {
public:
    Volts2GuiIntDsp(HostCallback callback, void* hostData) noexcept
        : VoltsDspModule(callback, hostData, kPins, Relay::RoundedVolts, GuiOutput::Int) {}
};

// Keeps no busy or reset flag: every relayed value is written as it comes.
class Volts2GuiIntGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void onOpen(bool keepValues) override {
        if (keepValues) return;
        setInt(kIntPin, 0);
        setInt(kRelayInPin, 0);
    }

    void onPinChanged(GuiPin pin) override {
        if (pin.index() == kRelayInPin) setInt(kIntPin, getInt(kRelayInPin));
    }
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Volts2GuiInt",
    "VEK Volts To GuiInt - v1.0.4\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming voltage to integer values, dependant on the rounding method chosen in properties."
    "\n\nThe rounding is accurate to 5 decimal points."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Voltage,
    makeDspPart<Volts2GuiIntDsp>,
    makeGuiPart<Volts2GuiIntGui>,
};

}  // namespace dsp2gui
