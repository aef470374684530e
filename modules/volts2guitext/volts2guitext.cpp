// VEK Volts2GuiText: shows an audio-rate voltage as text.
//
// The DSP half (VoltsDsp) samples the "Volts" input and relays the
// volts as a float; this GUI half writes them with ten significant digits.
#include <cstdint>
#include <string_view>

#include "convert/ten_digit_text.h"
#include "families/volts.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t { LinkOut, LinkIn, Volts, Output, SamplingMethod, SampleRate, Count };

constexpr auto kPins = voltsPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter},
    {"Sampling Method", kPinParameter, kPinEnum, "1", "Start,End,Start/End,All", kPinFlagsGuiAlsoDspParameter},
    {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, kPinFlagsGuiAlsoDspParameter},
});

constexpr VoltsDsp::Config kDsp{.table = kPins};

// Keeps no busy or reset flag: every relayed value is written as it comes.
class Volts2GuiTextGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void onOpen(bool keepValues) override {
        if (keepValues) return;
        setText(Pins::Output, "0.0");
        setFloat(Pins::LinkIn, 0.0f);
    }

    void onPinChanged(GuiPin pin) override {
        const float volts = getFloat(Pins::LinkIn);
        if (pin.as<Pins>() != Pins::LinkIn) return;
        char text[kTenDigitTextCapacity];
        const std::size_t length = tenDigitText(volts, text);
        setText(Pins::Output, std::string_view(text, length));
    }
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Volts2GuiText",
    .about = "VEK Volts To GuiText - v1.0.4\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming voltage to a text string, limited to 11 characters including the decimal point.",
    .rule = PropertiesRule::Voltage,
    .makeDsp = makeDspPart<VoltsDsp, kDsp>,
    .makeGui = makeGuiPart<Volts2GuiTextGui>,
};

}  // namespace dsp2gui
