// VEK Volts2GuiText: shows an audio-rate voltage as text.
//
// The DSP half (VoltsDspModule) samples the "Volts" input and relays the
// volts as a float; this GUI half writes them with ten significant digits.
#include <string_view>

#include "convert/ten_digit_text.h"
#include "convert/volts_dsp_module.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Dsp = VoltsDspModule;

constexpr std::int32_t kRelayInPin = 1;
constexpr std::int32_t kTextPin = 3;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, Dsp::kRelayOutStorage),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, Dsp::guiSideStorage(0)},
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp, Dsp::kVoltsStorage},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter, Dsp::kGuiOutputStorage},
    {"Sampling Method", kPinParameter, kPinEnum, "1", "Start,End,Start/End,All", kPinFlagsGuiAlsoDspParameter,
     Dsp::kSamplingMethodStorage},
    {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, kPinFlagsGuiAlsoDspParameter,
     Dsp::kSamplingRateStorage},
};

class Volts2GuiTextDsp final : public VoltsDspModule {
public:
    Volts2GuiTextDsp(HostCallback callback, void* hostData) noexcept
        : VoltsDspModule(callback, hostData, kPins, Relay::Volts, GuiOutput::Text) {}
};

// Keeps no busy or reset flag: every relayed value is written as it comes.
class Volts2GuiTextGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void onOpen(bool keepValues) override {
        if (keepValues) return;
        setText(kTextPin, "0.0");
        setFloat(kRelayInPin, 0.0f);
    }

    void onPinChanged(GuiPin pin) override {
        const float volts = getFloat(kRelayInPin);
        if (pin.index() != kRelayInPin) return;
        char text[kTenDigitTextCapacity];
        const std::size_t length = tenDigitText(volts, text);
        setText(kTextPin, std::string_view(text, length));
    }
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Volts2GuiText",
    "VEK Volts To GuiText - v1.0.4\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming voltage to a text string, limited to 11 characters including the decimal point.",
    PropertiesRule::Voltage,
    makeDspPart<Volts2GuiTextDsp>,
    makeGuiPart<Volts2GuiTextGui>,
};

}  // namespace dsp2gui
