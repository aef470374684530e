// VEK Bool2GuiList: converts incoming booleans to one of two list choices
// picked in the module's properties, "Value if FALSE " and "Value if TRUE ".
#include <cstdint>

#include "families/list.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t { LinkOut, LinkIn, Input, List, ValueIfFalse, ValueIfTrue, Update, Count };

// The two choice parameters have no enumeration list of their own: the GUI
// half gives them the attached control's list while it runs.
constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinInt),
    linkInPin(kPinInt),
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui},
    {"Value if FALSE ", kPinParameter, kPinEnum, nullptr, nullptr, kPinFlagsGui},
    {"Value if TRUE ", kPinParameter, kPinEnum, nullptr, nullptr, kPinFlagsGui},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui},
});

// The boolean's byte as an integer: 0 FALSE, normally 1 TRUE.
RelayCell toInt(const RelayCell& input, RelayText&) noexcept { return {.intValue = input.boolValue}; }

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.intValue = 0}, .convert = toInt};

class Bool2GuiListGui final : public ListGui {
public:
    Bool2GuiListGui(HostCallback callback, void* hostData) noexcept
        : ListGui(callback, hostData, tablePin(Pins::Update), ListChoices::Reading::AsListed) {}

    // With false: link in pin 0, List 0 and Update FALSE, guarded. Then,
    // whatever the flag, Update is read and the choice parameters refreshed.
    // The output is not written.
    void onOpen(bool keepValues) override {
        if (!keepValues) {
            writeStartingValues([this] {
                setInt(Pins::LinkIn, 0);
                setInt(Pins::List, 0);
                setInt(Pins::Update, 0);
            });
        }
        readUpdateOnOpen();
        refreshChoiceParameters();
    }

    void onConnected(TablePin tablePin) override {
        if (tablePin != kListInputPin) refreshChoiceParameters();
    }

    // Both parameters offer only the placeholder and hold 0. The learnt
    // list itself stays as it was.
    void onDisconnected(TablePin tablePin) override {
        if (tablePin == kListInputPin) return;
        setExtraText(Pins::ValueIfFalse, ListChoices::kPlaceholderName);
        setInt(Pins::ValueIfFalse, 0);
        setExtraText(Pins::ValueIfTrue, ListChoices::kPlaceholderName);
        setInt(Pins::ValueIfTrue, 0);
    }

protected:
    void refreshList() override { refreshChoiceParameters(); }

    // The parameters are read from the host each time: the user may have
    // picked other choices there.
    std::int32_t listOutput() override {
        return getInt(Pins::LinkIn) != 0 ? getInt(Pins::ValueIfTrue) : getInt(Pins::ValueIfFalse);
    }

private:
    // Learns the list, gives both parameters the attached control's list
    // text as the host reports it, and puts them back to the first choice
    // (FALSE) and the last one (TRUE; position 1024 in a longer list).
    void refreshChoiceParameters() {
        learnList();
        setExtraText(Pins::ValueIfFalse, getExtraText(Pins::List).view());
        putChoice(Pins::ValueIfFalse, choices_.choiceValueAt(0));
        setExtraText(Pins::ValueIfTrue, getExtraText(Pins::List).view());
        putChoice(Pins::ValueIfTrue, choices_.choiceValueAt(1024));
    }

    // A parameter that already holds the value is not written again. The
    // refresh runs on every notice while Update is TRUE; a host that
    // reports each write back after it returns would otherwise keep the
    // refresh and its own notices going for ever.
    void putChoice(Pins pin, std::int32_t value) {
        if (getInt(pin) != value) setInt(pin, value);
    }
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Bool2GuiList",
    .about =
        "VEK Bool To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
        "\n\nConverts incoming booleans to a list choice chosen in properties."
        "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is attached "
        "to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to TRUE constantly "
        "to keep the list up to date."
        "\n\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<Bool2GuiListGui>,
};

}  // namespace dsp2gui
