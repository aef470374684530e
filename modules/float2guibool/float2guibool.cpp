// VEK Float2GuiBool: converts incoming floats to boolean values by comparing
// them with a threshold.
#include "convert/threshold.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

// "Bool" is a DSP pin as well (DSP pin 2), which the DSP half never reads.
constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter, cell(3)},
    {"Output FALSE if ", kPinParameter, kPinEnum, "0", "Eq to TH=0,TH or Less", kPinFlagsGui, cell(4)},
    {"Threshold (TH)", kPinParameter, kPinFloat, "0", nullptr, kPinFlagsGui, cell(5)},
    {"Invert output", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui, cell(6)},
};

// Every parameter notice evaluates, "Invert output" included. Open with
// false resets the output first, then the relay input and the parameters.
constexpr ThresholdGui::Twin kTwin{true, true, {3, 1, 4, 5, 6}};

class Float2GuiBoolDsp final : public RelayDsp {
public:
    Float2GuiBoolDsp(HostCallback callback, void* hostData) noexcept : RelayDsp(callback, hostData, kPins, {.intValue = 0}) {}
};

class Float2GuiBoolGui final : public ThresholdGui {
public:
    Float2GuiBoolGui(HostCallback callback, void* hostData) noexcept : ThresholdGui(callback, hostData, kTwin) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Float2GuiBool",
    "VEK Float To GuiBool - v1.0.2\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming floats to boolean values, dependant on the method chosen in properties."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Float2GuiBoolDsp>,
    makeGuiPart<Float2GuiBoolGui>,
};

}  // namespace dsp2gui
