// VEK Int2GuiText: converts incoming integers to a text string.
#include <charconv>

#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinText, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Text", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui, cell(3)},
};

class Int2GuiTextDsp final : public RelayDsp {
public:
    Int2GuiTextDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.text = "0"}) {}

protected:
    // Decimal, "-" for negatives, no leading zeros: at most 11 characters.
    // The text lives in this object until the next conversion replaces it.
    RelayCell relayValue(const RelayCell& input) override {
        const auto result = std::to_chars(text_, text_ + sizeof text_ - 1, input.intValue);
        *result.ptr = '\0';
        return {.text = text_};
    }

private:
    char text_[12] = "0";
};

class Int2GuiTextGui final : public PlainRelayGui {
public:
    Int2GuiTextGui(HostCallback callback, void* hostData) noexcept
        : PlainRelayGui(callback, hostData, {ValueType::Text, 3, "0", false, true}) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Int2GuiText",
    "VEK Int To GuiText - v1.0.2\n" DSP2GUI_CREDIT_LINE "\n\nConverts incoming integers to a text string.",
    PropertiesRule::Plain,
    makeDspPart<Int2GuiTextDsp>,
    makeGuiPart<Int2GuiTextGui>,
};

}  // namespace dsp2gui
