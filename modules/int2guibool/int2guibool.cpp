// VEK Int2GuiBool: converts incoming integers to boolean values by comparing
// them with a threshold.
#include "convert/threshold.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinInt, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Output FALSE if ", kPinParameter, kPinEnum, "0", "Eq to TH=0,TH or Less", kPinFlagsGui, cell(4)},
    {"Threshold (TH)", kPinParameter, kPinInt, "0", nullptr, kPinFlagsGui, cell(5)},
    {"Invert output", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui, cell(6)},
};

// A change of "Invert output" alone does not evaluate: the new setting shows
// at the next relayed value or change of the other two parameters. Open with
// false resets the parameters first, then the output and the relay input.
constexpr ThresholdGui::Twin kTwin{false, false, {4, 5, 6, 3, 1}};

class Int2GuiBoolDsp final : public RelayDsp {
public:
    Int2GuiBoolDsp(HostCallback callback, void* hostData) noexcept : RelayDsp(callback, hostData, kPins, {.intValue = 0}) {}
};

class Int2GuiBoolGui final : public ThresholdGui {
public:
    Int2GuiBoolGui(HostCallback callback, void* hostData) noexcept : ThresholdGui(callback, hostData, kTwin) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Int2GuiBool",
    "VEK Int To GuiBool - v1.0.2\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming integers to boolean values, dependant on the method chosen in properties."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Int2GuiBoolDsp>,
    makeGuiPart<Int2GuiBoolGui>,
};

}  // namespace dsp2gui
