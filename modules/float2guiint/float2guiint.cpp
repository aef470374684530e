// VEK Float2GuiInt: converts incoming floats to integers, rounded by the
// chosen "Rounding Mode".
#include "convert/rounding.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr std::int32_t kIntOut = 3;
constexpr std::int32_t kRoundingModePin = 4;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", kPinFlagsGui, cell(4)},
};

class Float2GuiIntDsp final : public RelayDsp {
public:
    Float2GuiIntDsp(HostCallback callback, void* hostData) noexcept : RelayDsp(callback, hostData, kPins, {.intValue = 0}) {}
};

// Rounds the relayed float in the GUI half. The mode's offset is kept, read
// at Open and again whenever "Rounding Mode" changes, so rounding a value
// needs no lookup; a mode change re-rounds the last relayed value at once.
class Float2GuiIntGui final : public RelayGuiModule {
public:
    using RelayGuiModule::RelayGuiModule;

    void onOpen(bool keepValues) override {
        RelayGuiModule::onOpen(keepValues);
        offset_ = roundingOffset(getInt(kRoundingModePin));
    }

    void onPinChanged(GuiPin pin) override {
        if (busy_) return;
        const float relayed = getFloat(kRelayInPin);
        switch (pin.index()) {
            case kRelayInPin:
                show(relayed);
                return;
            case kRoundingModePin:
                offset_ = roundingOffset(getInt(kRoundingModePin));
                show(relayed);
                return;
            case kIntOut:
                if (resetPending_) {
                    // Cleared before writing: a host that reports our own
                    // write back while it is being made must not start the
                    // reset again.
                    resetPending_ = false;
                    setInt(kIntOut, 0);
                    setFloat(kRelayInPin, 0.0f);
                }
                return;
            default:
                return;
        }
    }

protected:
    // Open with false: output 0, relay input 0.0, "Truncate".
    void writeZeros() override {
        setInt(kIntOut, 0);
        setFloat(kRelayInPin, 0.0f);
        setInt(kRoundingModePin, 0);
    }

private:
    void show(float relayed) {
        resetPending_ = false;
        setInt(kIntOut, roundToInt(relayed, offset_));
    }

    double offset_ = roundingOffset(RoundingMode::Truncate);
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Float2GuiInt",
    "VEK Float To GuiInt - v1.0.2\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming floats to integer values, dependant on the rounding method chosen in properties."
    "\n\nThe rounding is accurate to 5 decimal points."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Float2GuiIntDsp>,
    makeGuiPart<Float2GuiIntGui>,
};

}  // namespace dsp2gui
