// VEK Volts2GuiList: picks a list choice from an audio-rate voltage.
//
// The DSP half (VoltsDspModule) samples the "Volts" input and relays the
// volts as a float; the GUI half is Float2GuiList's, reading its settings
// from this module's pins: it rounds the relayed volts by "Rounding Mode" and
// chooses an entry of the list attached to "List".
#include "convert/list_gui.h"
#include "convert/volts_dsp_module.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

using Dsp = VoltsDspModule;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinFloat, Dsp::kRelayOutStorage),
    {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsRelayIn, Dsp::guiSideStorage(0)},
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp, Dsp::kVoltsStorage},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter, Dsp::kGuiOutputStorage},
    // The sampling parameters belong to the DSP half alone.
    {"Sampling Method", kPinParameter, kPinEnum, "1", "Start,End,Start/End,All", kPinFlagsDsp,
     Dsp::kSamplingMethodStorage},
    {"Sampling Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, kPinFlagsDsp, Dsp::kSamplingRateStorage},
    {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", kPinFlagsGuiParameter,
     Dsp::guiSideStorage(1)},
    {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", kPinFlagsGuiParameter, Dsp::guiSideStorage(2)},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGuiParameter, Dsp::guiSideStorage(3)},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui, Dsp::guiSideStorage(4)},
};

// Open with false: relay input 0.0, Sampling Method End, Sampling Rate 40 Hz,
// Truncate, choose by Value, check valid TRUE, Update FALSE.
constexpr PinDefault kOpenDefaults[] = {
    {1, true, 0, 0.0f},
    {4, false, 1, 0.0f},
    {5, true, 0, 40.0f},
    {6, false, 0, 0.0f},
    {7, false, 0, 0.0f},
    {8, false, 1, 0.0f},
    {9, false, 0, 0.0f},
};

constexpr NumberListLayout kLayout{true, 6, 7, 8, 9, kOpenDefaults};

class Volts2GuiListDsp final : public VoltsDspModule {
public:
    Volts2GuiListDsp(HostCallback callback, void* hostData) noexcept
        : VoltsDspModule(callback, hostData, kPins, Relay::Volts, GuiOutput::List) {}
};

class Volts2GuiListGui final : public NumberListGui {
public:
    Volts2GuiListGui(HostCallback callback, void* hostData) noexcept : NumberListGui(callback, hostData, kLayout) {}
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Volts2GuiList",
    "VEK Volts To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming voltage to a list choice, dependant on the method chosen in properties."
    "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is attached "
    "to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to TRUE constantly "
    "to keep the list up to date."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Voltage,
    makeDspPart<Volts2GuiListDsp>,
    makeGuiPart<Volts2GuiListGui>,
};

}  // namespace dsp2gui
