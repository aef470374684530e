// VEK Int2GuiList: transmits incoming integers to a list choice.
#include <cstdint>

#include "families/list.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

// Relays each incoming integer unchanged from the DSP half to the GUI half, where NumberListGui
// turns it into a choice of the attached list. The enumerators follow the order of kPins, and the
// GUI configuration finds its parameters through them, so both have to change together.
enum class Pins : std::int32_t { LinkOut, LinkIn, Input, List, ChooseBy, CheckValid, Update, Count };

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    {"Int", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui},
    {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", kPinFlagsGui},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGui},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui},
});

// Taken from the defaults in the table: choose by value, check the choice, Update off.
constexpr auto kStartingValues = startingValuesOf(kPins);

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.intValue = 0}};
// No rounding members are set, since the relayed value is already an integer. Without a rounding
// mode pin, "Choose by " is pin 4, the validity check 5 and Update 6.
constexpr NumberListGui::Config kGui{
    .startingValues = kStartingValues.view(),
    .chooseBy = tablePin(Pins::ChooseBy),
    .checkValid = tablePin(Pins::CheckValid),
    .update = tablePin(Pins::Update),
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Int2GuiList",
    .about = "VEK Int To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
             "\n\nTransmits incoming integers to a list choice, dependant on the method chosen in properties."
             "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is "
             "attached to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to "
             "TRUE constantly to keep the list up to date."
             "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<NumberListGui, kGui>,
};

}  // namespace dsp2gui
