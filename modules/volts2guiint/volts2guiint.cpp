// VEK Volts2GuiInt: shows an audio-rate voltage as an integer.
//
// The DSP half (VoltsDsp) samples the "Volts" input and rounds the
// volts by "Rounding Mode" itself, so that a mode change re-rounds the last
// value at once; this GUI half copies the relayed integer.
#include <cstdint>

#include "families/volts.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t { LinkOut, LinkIn, Volts, Output, SamplingMethod, SampleRate, RoundingMode, Count };

constexpr auto kPins = voltsPinTable<Pins>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Sampling Method", kPinParameter, kPinEnum, "1", "Start,End,Start/End,All", kPinFlagsGuiAlsoDspParameter},
    {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", kPinFlagsGuiAlsoDspParameter},
});

constexpr VoltsDsp::Config kDsp{.table = kPins};

// Keeps no busy or reset flag: every relayed value is written as it comes.
class Volts2GuiIntGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void onOpen(bool keepValues) override {
        if (keepValues) return;
        setInt(Pins::Output, 0);
        setInt(Pins::LinkIn, 0);
    }

    void onPinChanged(GuiPin pin) override {
        if (pin.as<Pins>() == Pins::LinkIn) setInt(Pins::Output, getInt(Pins::LinkIn));
    }
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Volts2GuiInt",
    .about = "VEK Volts To GuiInt - v1.0.4\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming voltage to integer values, dependant on the rounding method chosen in properties."
             "\n\nThe rounding is accurate to 5 decimal points."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Voltage,
    .makeDsp = makeDspPart<VoltsDsp, kDsp>,
    .makeGui = makeGuiPart<Volts2GuiIntGui>,
};

}  // namespace dsp2gui
