// VEK Text2GuiList: converts incoming text to a list choice, by plain
// number or, with "Interpret Text" on, by choice name, number word, ordinal
// word or the user's own word=value pairs.
#include <cstdint>
#include <optional>
#include <string_view>

#include "convert/list_gui.h"
#include "convert/text_rules.h"
#include "convert/word_lists.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr std::int32_t kInterpretPin = 4;
constexpr std::int32_t kConversionsPin = 5;
constexpr std::int32_t kChooseByPin = 6;
constexpr std::int32_t kCheckValidPin = 7;
constexpr std::int32_t kUpdatePin = 8;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinText, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Interpret Text", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui, cell(4)},
    {"Other Conversions", kPinParameter, kPinText, "", nullptr, kPinFlagsGui, cell(5)},
    {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", kPinFlagsGui, cell(6)},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGui, cell(7)},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui, cell(8)},
};

class Text2GuiListDsp final : public RelayDsp {
public:
    Text2GuiListDsp(HostCallback callback, void* hostData) noexcept
        : RelayDsp(callback, hostData, kPins, {.text = ""}) {}
};

// The list is learnt folded and with cleaned names, so that a name compares
// with interpreted text in any case and without surrounding spaces.
class Text2GuiListGui final : public ChoosingListGui {
public:
    Text2GuiListGui(HostCallback callback, void* hostData) noexcept
        : ChoosingListGui(callback, hostData, kUpdatePin, ListChoices::Reading::Folded) {}

    void onOpen(bool keepValues) override {
        if (!keepValues) {
            busy_ = true;
            setText(kListRelayInPin, "");
            setInt(kInterpretPin, 0);
            setText(kConversionsPin, "");
            setInt(kChooseByPin, static_cast<std::int32_t>(ChooseBy::Value));
            setInt(kCheckValidPin, 1);
            setInt(kUpdatePin, 0);
        }
        busy_ = false;
        interpret_ = getBool(kInterpretPin);
        readConversions();
        chooseBy_ = lowSixteenBits(getInt(kChooseByPin));
        checkValid_ = getBool(kCheckValidPin);
        readUpdateOnOpen();
        learnList();
        indexResult_ = false;
    }

protected:
    void readSetting(std::int32_t tablePin) override {
        switch (tablePin) {
            case kInterpretPin:
                interpret_ = getBool(kInterpretPin);
                break;
            case kConversionsPin:
                readConversions();
                break;
            case kChooseByPin:
                chooseBy_ = lowSixteenBits(getInt(kChooseByPin));
                break;
            case kCheckValidPin:
                checkValid_ = getBool(kCheckValidPin);
                break;
            default:
                break;
        }
    }

    // Every notice re-evaluates the current relayed text.
    std::int32_t listOutput() override {
        const TextBuffer text = getText(kListRelayInPin);
        return evaluate(text.view());
    }

private:
    void readConversions() {
        const TextBuffer text = getText(kConversionsPin);
        conversions_.parse(text.view(), WordValueVariant::ListConversions);
    }

    // A name selects its own choice whatever choose by says; every other
    // result is a number that choose by and check valid turn into a choice.
    std::int32_t evaluate(std::string_view text) {
        indexResult_ = false;
        std::int32_t number = parsePlainInteger(text);
        if (interpret_) number = interpreted(text, number);
        return indexResult_ ? choices_.choiceValueAt(number) : chooseListValue(number);
    }

    // The user's pairs win over everything, then the list's own names (as
    // positions), the number words, the ordinal words (as the value of the
    // n-th choice, or of the last one in a shorter list) and finally the
    // plain number.
    std::int32_t interpreted(std::string_view text, std::int32_t plainNumber) {
        const TextBuffer word = cleanFolded(text);
        if (const std::optional<std::int32_t> value = conversions_.lookup(word.view())) return *value;
        if (const std::int32_t position = choices_.find(word.view()); position != ListChoices::npos) {
            indexResult_ = true;
            return position;
        }
        if (const std::int32_t number = matchNumberWord(word.view())) return number;
        if (const std::int32_t ordinal = matchOrdinalWord(word.view())) return choices_.choiceValueAt(ordinal - 1);
        return plainNumber;
    }

    bool interpret_ = false;
    WordValueList conversions_;
    // Whether the current evaluation's number is a position named by a choice.
    bool indexResult_ = false;
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Text2GuiList",
    "VEK Text To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
    "\n\nConverts incoming text to a list choice."
    "\n\nIf Interpret Text is selected in paramaters, then List Choices can be selected by their names, numbers "
    "(one..twenty), or ordinal position (first..twentieth), or from a list of word/value pairs you can enter in the "
    "'Other Conversions' field. Any other words will put out the value 0 (zero)."
    "\n\nYou can also enter your own word/value pairs in the 'Other Conversions' field. The format is "
    "'word=value,word=value', etc. For example, you could put 'I=1,II,III,IV,V,X=10' to count from 1 to 5, and 10, "
    "in roman numerals. If no value is noted, then the value increases by one for each number, as shown in the "
    "example."
    "\n\nIf Interpret Common Words is selected in properties, then some common ordinal words will output the "
    "appropriate values."
    "\n\nThe Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is attached "
    "to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to TRUE constantly "
    "to keep the list up to date."
    "\n\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Text2GuiListDsp>,
    makeGuiPart<Text2GuiListGui>,
};

}  // namespace dsp2gui
