// VEK Text2GuiInt: converts incoming text to an integer value, optionally
// understanding the number words one to twenty and the user's own
// word=value pairs.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "convert/text_rules.h"
#include "convert/word_lists.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr std::int32_t kIntPin = 3;
constexpr std::int32_t kInterpretPin = 4;
constexpr std::int32_t kConversionsPin = 5;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinText, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Interpret Text", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui, cell(4)},
    {"Other Conversions", kPinParameter, kPinText, "", nullptr, kPinFlagsGui, cell(5)},
};

class Text2GuiIntDsp final : public RelayDsp {
public:
    Text2GuiIntDsp(HostCallback callback, void* hostData) noexcept : RelayDsp(callback, hostData, kPins, {.text = ""}) {}
};

class Text2GuiIntGui final : public RelayGuiModule {
public:
    using RelayGuiModule::RelayGuiModule;

    void onOpen(bool keepValues) override {
        // Resets the pins under `busy` when asked, then clears both flags.
        RelayGuiModule::onOpen(keepValues);
        rebuildConversions();
        // The output keeps the host's value until the next relay text.
    }

    void onPinChanged(GuiPin pin) override {
        if (busy_) return;
        const std::int32_t p = pin.index();
        if (p == kConversionsPin) rebuildConversions();
        // Held while the notice is handled, so that the notices our own
        // writes cause are ignored whenever the host reports them.
        busy_ = true;
        TextBuffer text = getText(kRelayInPin);
        std::int32_t n = parsePlainInteger(text.view());
        if (p == kRelayInPin) {
            resetPending_ = false;
            // "Interpret Text" is read afresh for every text; a change of it
            // or of the conversions shows with the next relay text only.
            if (getBool(kInterpretPin)) n = interpreted(text, n);
            setInt(kIntPin, n);
        } else if (p == kIntPin && resetPending_) {
            setInt(kIntPin, 0);
            setText(kRelayInPin, "");
            resetPending_ = false;
        }
        busy_ = false;
    }

protected:
    // Relay text first, then the output and both parameters.
    void writeZeros() override {
        setText(kRelayInPin, "");
        setInt(kIntPin, 0);
        setInt(kInterpretPin, 0);
        setText(kConversionsPin, "");
    }

private:
    void rebuildConversions() {
        conversions_.parse(getText(kConversionsPin).view(), WordValueVariant::IntegerConversions);
    }

    // A number word first, then the user's pairs, then the plain number n
    // the text begins with. The text is cleaned and folded in place; n has
    // been read from it before.
    std::int32_t interpreted(TextBuffer& text, std::int32_t n) const {
        std::string_view word;
        if (char* bytes = text.data()) word = cleanFoldedInPlace(bytes, text.size());
        if (const std::int32_t k = matchNumberWord(word); k != 0) return k;
        if (const std::optional<std::int32_t> value = conversions_.lookup(word)) return *value;
        return n;
    }

    WordValueList conversions_;
};

}  // namespace

const ModuleRegistration thisModule{
    "VEK Text2GuiInt",
    "VEK Text To GuiInt - v1.0.2\n" DSP2GUI_CREDIT_LINE
    "\n"
    "\nConverts incoming text to an integer value.\n"
    "\nIf 'Interpret Text' is selected in properties, then some common numeric words (one through twenty "
    "inclusive) will output the appropriate values. Any other words will put out the value 0 (zero).\n"
    "\nYou can also enter your own word/value pairs in the 'Other Conversions' field. The format is "
    "'word=value,word=value', etc. For example, you could put 'Ichi=1,Ni,San,Shi,Go,Ju=10' to count from 1 to "
    "5, and 10, in Japanese. If no value is noted, then the value increases by one for each number, as shown in "
    "the example.\n"
    "\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Text2GuiIntDsp>,
    makeGuiPart<Text2GuiIntGui>,
};

}  // namespace dsp2gui
