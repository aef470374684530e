// VEK Bool2GuiList: converts incoming booleans to one of two list choices
// picked in the module's properties, "Value if FALSE " and "Value if TRUE ".
#include "convert/list_gui.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr std::int32_t kValueIfFalsePin = 4;
constexpr std::int32_t kValueIfTruePin = 5;
constexpr std::int32_t kUpdatePin = 6;

// The two choice parameters have no enumeration list of their own: the GUI
// half gives them the attached control's list while it runs.
constexpr PinSpec kPins[] = {
    relayOutPin(kPinInt, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Bool", kPinIn, kPinBool, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Value if FALSE ", kPinParameter, kPinEnum, nullptr, nullptr, kPinFlagsGui, cell(4)},
    {"Value if TRUE ", kPinParameter, kPinEnum, nullptr, nullptr, kPinFlagsGui, cell(5)},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui, cell(6)},
};

class Bool2GuiListDsp final : public RelayDsp {
public:
    Bool2GuiListDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.intValue = 0}) {}

protected:
    // The boolean's byte as an integer: 0 FALSE, normally 1 TRUE.
    RelayCell relayValue(const RelayCell& input) override { return {.intValue = input.boolValue}; }
};

class Bool2GuiListGui final : public ListGuiModule {
public:
    Bool2GuiListGui(HostCallback callback, void* hostData) noexcept
        : ListGuiModule(callback, hostData, kUpdatePin, ListChoices::Reading::AsListed) {}

    // With false: relay input 0, List 0 and Update FALSE under `busy`. Then,
    // whatever the flag, Update is read and the choice parameters refreshed.
    // The output is not written.
    void onOpen(bool keepValues) override {
        if (!keepValues) {
            busy_ = true;
            setInt(kListRelayInPin, 0);
            setInt(kListOutputPin, 0);
            setInt(kUpdatePin, 0);
        }
        busy_ = false;
        readUpdateOnOpen();
        refreshChoiceParameters();
    }

    void onConnected(std::int32_t tablePin) override {
        if (tablePin != kListInputPin) refreshChoiceParameters();
    }

    // Both parameters offer only the placeholder and hold 0. The learnt
    // list itself stays as it was.
    void onDisconnected(std::int32_t tablePin) override {
        if (tablePin == kListInputPin) return;
        setExtraText(kValueIfFalsePin, ListChoices::kPlaceholderName);
        setInt(kValueIfFalsePin, 0);
        setExtraText(kValueIfTruePin, ListChoices::kPlaceholderName);
        setInt(kValueIfTruePin, 0);
    }

protected:
    void refreshList() override { refreshChoiceParameters(); }

    // The parameters are read from the host each time: the user may have
    // picked other choices there.
    std::int32_t listOutput() override {
        return getInt(kListRelayInPin) != 0 ? getInt(kValueIfTruePin) : getInt(kValueIfFalsePin);
    }

private:
    // Learns the list, gives both parameters the attached control's list
    // text as the host reports it, and puts them back to the first choice
    // (FALSE) and the last one (TRUE; position 1024 in a longer list).
    void refreshChoiceParameters() {
        learnList();
        setExtraText(kValueIfFalsePin, getExtraText(kListOutputPin).view());
        putChoice(kValueIfFalsePin, choices_.choiceValueAt(0));
        setExtraText(kValueIfTruePin, getExtraText(kListOutputPin).view());
        putChoice(kValueIfTruePin, choices_.choiceValueAt(1024));
    }

    // A parameter that already holds the value is not written again. The
    // refresh runs on every notice while Update is TRUE; a host that
    // reports each write back after it returns would otherwise keep the
    // refresh and its own notices going for ever.
    void putChoice(std::int32_t pin, std::int32_t value) {
        if (getInt(pin) != value) setInt(pin, value);
    }
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Bool2GuiList",
    "VEK Bool To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming booleans to a list choice chosen in properties."
    "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is attached "
    "to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to TRUE constantly "
    "to keep the list up to date."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Bool2GuiListDsp>,
    makeGuiPart<Bool2GuiListGui>,
};

}  // namespace dsp2gui
