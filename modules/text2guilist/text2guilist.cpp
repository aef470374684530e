// VEK Text2GuiList: converts incoming text to a list choice, by plain
// number or, with "Interpret Text" on, by choice name, number word, ordinal
// word or the user's own word=value pairs.
#include <cstdint>
#include <optional>
#include <string_view>

#include "convert/text_rules.h"
#include "convert/word_lists.h"
#include "families/list.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t {
    LinkOut,
    LinkIn,
    Input,
    List,
    InterpretText,
    Conversions,
    ChooseBy,
    CheckValid,
    Update,
    Count
};

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinText),
    linkInPin(kPinText),
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp},
    {"List", kPinOut, kPinEnum, nullptr, nullptr, kPinFlagsGui},
    {"Interpret Text", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui},
    {"Other Conversions", kPinParameter, kPinText, "", nullptr, kPinFlagsGui},
    {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", kPinFlagsGui},
    {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, kPinFlagsGui},
    {"Update", kPinIn, kPinBool, "0", nullptr, kPinFlagsGui},
});

constexpr auto kStartingValues = startingValuesOf(kPins);

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.text = ""}};

// The list is learnt folded and with cleaned names, so that a name compares
// with interpreted text in any case and without surrounding spaces.
class Text2GuiListGui final : public ChoosingListGui {
public:
    Text2GuiListGui(HostCallback callback, void* hostData) noexcept
        : ChoosingListGui(callback, hostData, tablePin(Pins::Update), ListChoices::Reading::Folded) {}

    void onOpen(bool keepValues) override {
        if (!keepValues) writeStartingValues(kStartingValues.view());
        interpret_ = getBool(Pins::InterpretText);
        readConversions();
        chooseBy_ = lowSixteenBits(getInt(Pins::ChooseBy));
        checkValid_ = getBool(Pins::CheckValid);
        readUpdateOnOpen();
        learnList();
        indexResult_ = false;
    }

protected:
    void readSetting(TablePin pin) override {
        switch (static_cast<Pins>(indexOf(pin))) {
            case Pins::InterpretText:
                interpret_ = getBool(Pins::InterpretText);
                break;
            case Pins::Conversions:
                readConversions();
                break;
            case Pins::ChooseBy:
                chooseBy_ = lowSixteenBits(getInt(Pins::ChooseBy));
                break;
            case Pins::CheckValid:
                checkValid_ = getBool(Pins::CheckValid);
                break;
            default:
                break;
        }
    }

    // Every notice re-evaluates the current relayed text.
    std::int32_t listOutput() override {
        const TextBuffer text = getText(Pins::LinkIn);
        return evaluate(text.view());
    }

private:
    void readConversions() {
        const TextBuffer text = getText(Pins::Conversions);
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
    .identifier = "VEK Text2GuiList",
    .about =
        "VEK Text To GuiList - v1.1.0\n" DSP2GUI_CREDIT_LINE
        "\n\nConverts incoming text to a list choice."
        "\n\nIf Interpret Text is selected in paramaters, then List Choices can be selected by their names, numbers "
        "(one..twenty), or ordinal position (first..twentieth), or from a list of word/value pairs you can enter in "
        "the "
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
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<Text2GuiListGui>,
};

}  // namespace dsp2gui
