// VEK Float2GuiList: converts incoming floats to a list choice, rounded by
// the chosen rounding mode first.
#include <cstdint>

#include "families/list.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

// Relays each incoming float unrounded from the DSP half to the GUI half, where NumberListGui
// rounds it by the chosen mode and turns it into a choice of the attached list. The enumerators
// number the entries of kPins in the same order, and the GUI configuration finds its parameters
// through them, so a pin added or moved in one must be added or moved in the other.
enum class Pins : std::int32_t { LinkOut, LinkIn, Input, List, RoundingMode, ChooseBy, CheckValid, Update, Count };

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinFloat),
    linkInPin(kPinFloat),
    {"Float", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui},
    {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", kPinFlagsGui},
    {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", kPinFlagsGui},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGui},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui},
});

// Derived from the table, so that a default is changed in one place only; a constant of its own
// because kGui holds a view of it.
constexpr auto kStartingValues = startingValuesOf(kPins);

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.floatValue = 0.0f}};
// The pins are named here because their positions differ between the modules sharing
// NumberListGui: the rounding mode takes pin 4, which moves "Choose by " to 5, the validity check
// to 6 and Update to 7.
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
    .identifier = "VEK Float2GuiList",
    .about = "VEK Float To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
             "\n\nConverts incoming floats to a list choice, dependant on the method chosen in properties."
             "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is "
             "attached to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to "
             "TRUE constantly to keep the list up to date."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<NumberListGui, kGui>,
};

}  // namespace dsp2gui
