// VEK Float2GuiInt: converts incoming floats to integers, rounded by the
// chosen "Rounding Mode".
#include <cstdint>

#include "convert/rounding.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t { LinkOut, LinkIn, Input, Output, RoundingMode, Count };

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui},
    {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", kPinFlagsGui},
});

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.intValue = 0}};

// Rounds the relayed float in the GUI half. The mode's rule is kept, read
// at Open and again whenever "Rounding Mode" changes, so rounding a value
// needs no lookup; a mode change re-rounds the last relayed value at once.
class Float2GuiIntGui final : public GuiModule {
public:
    Float2GuiIntGui(HostCallback callback, void* hostData) noexcept
        : GuiModule(callback, hostData, OwnWrites::GuardedOnOpen) {}

    // Open with false: output 0, link in pin 0.0, "Truncate".
    void onOpen(bool keepValues) override {
        if (!keepValues) {
            writeStartingValues([this] {
                setInt(Pins::Output, 0);
                setFloat(Pins::LinkIn, 0.0f);
                setInt(Pins::RoundingMode, 0);
            });
        }
        rule_ = roundingRule(getInt(Pins::RoundingMode));
    }

    void onPinChanged(GuiPin pin) override {
        const float relayed = getFloat(Pins::LinkIn);
        switch (pin.as<Pins>()) {
            case Pins::LinkIn:
                show(relayed);
                return;
            case Pins::RoundingMode:
                rule_ = roundingRule(getInt(Pins::RoundingMode));
                show(relayed);
                return;
            case Pins::Output:
                resetIfPending([this] {
                    setInt(Pins::Output, 0);
                    setFloat(Pins::LinkIn, 0.0f);
                });
                return;
            default:
                return;
        }
    }

private:
    void show(float relayed) {
        relayArrived();
        setInt(Pins::Output, roundToInt(relayed, rule_));
    }

    RoundingRule rule_ = kTruncateRule;
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Float2GuiInt",
    .about = "VEK Float To GuiInt - v1.0.2\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming floats to integer values, dependant on the rounding method chosen in properties."
             "\n\nThe rounding is accurate to 5 decimal points."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<Float2GuiIntGui>,
};

}  // namespace dsp2gui
