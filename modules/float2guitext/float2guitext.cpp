// VEK Float2GuiText: converts incoming floats to a text string with ten
// significant digits.

#include "convert/ten_digit_text.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinText, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui, cell(3)},
};

class Float2GuiTextDsp final : public RelayDsp {
public:
    Float2GuiTextDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.text = "0"}) {}

protected:
    // Formatted on the audio path into this object's own buffer, which the
    // relay output names until the next conversion overwrites it: no
    // allocation, no locale, no C library formatting.
    RelayCell relayValue(const RelayCell& input) override {
        tenDigitText(input.floatValue, text_);
        return {.text = text_};
    }

private:
    char text_[20] = "0";
};

// The plain relay rule with the zero text "0.0" (a relayed zero shows as "0.").
class Float2GuiTextGui final : public PlainRelayGui {
public:
    Float2GuiTextGui(HostCallback callback, void* hostData) noexcept
        : PlainRelayGui(callback, hostData, {ValueType::Text, 3, "0.0", false, true}) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Float2GuiText",
    "VEK Float To GuiText - v1.0.2\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming floats to a text string, limited to 11 characters including the decimal point.",
    PropertiesRule::Plain,
    makeDspPart<Float2GuiTextDsp>,
    makeGuiPart<Float2GuiTextGui>,
};

}  // namespace dsp2gui
