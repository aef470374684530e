// VEK Volts2GuiList: picks a list choice from an audio-rate voltage.
//
// The DSP half (VoltsDsp) samples the "Volts" input and relays the
// volts as a float; the GUI half is Float2GuiList's, reading its settings
// from this module's pins: it rounds the relayed volts by "Rounding Mode" and
// chooses an entry of the list attached to "List".
#include <cstdint>

#include "families/list.h"
#include "families/volts.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t {
    LinkOut,
    LinkIn,
    Volts,
    List,
    SamplingMethod,
    SamplingRate,
    RoundingMode,
    ChooseBy,
    CheckValid,
    Update,
    Count
};

constexpr auto kPins = voltsPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGuiAlsoDspParameter},
    // The sampling parameters belong to the DSP half alone.
    {"Sampling Method", kPinParameter, kPinEnum, "1", "Start,End,Start/End,All", kPinFlagsDsp},
    {"Sampling Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, kPinFlagsDsp},
    {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", kPinFlagsGuiParameter},
    {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", kPinFlagsGuiParameter},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGuiParameter},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui},
});

// Open with false writes the link in pin's 0.0 and every default, the
// sampling parameters' included.
constexpr auto kStartingValues = startingValuesOf(kPins);

constexpr VoltsDsp::Config kDsp{.table = kPins};
constexpr NumberListGui::Config kGui{
    .startingValues = kStartingValues.view(),
    .chooseBy = tablePin(Pins::ChooseBy),
    .checkValid = tablePin(Pins::CheckValid),
    .update = tablePin(Pins::Update),
    .roundsFloat = true,
    .roundingMode = tablePin(Pins::RoundingMode),
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Volts2GuiList",
    .about = "VEK Volts To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming voltage to a list choice, dependant on the method chosen in properties."
             "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is "
             "attached to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to "
             "TRUE constantly to keep the list up to date."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Voltage,
    .makeDsp = makeDspPart<VoltsDsp, kDsp>,
    .makeGui = makeGuiPart<NumberListGui, kGui>,
};

}  // namespace dsp2gui
