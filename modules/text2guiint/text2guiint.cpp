// VEK Text2GuiInt: converts incoming text to an integer value, optionally
// understanding the number words one to twenty and the user's own
// word=value pairs.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "convert/text_rules.h"
#include "convert/word_lists.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t { LinkOut, LinkIn, Input, Output, InterpretText, Conversions, Count };

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinText),
    linkInPin(kPinText),
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp},
    {"Int", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui},
    {"Interpret Text", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui},
    {"Other Conversions", kPinParameter, kPinText, "", nullptr, kPinFlagsGui},
});

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.text = ""}};

// Its own writes are guarded while a notice is handled too, so that the
// notices they cause are ignored whenever the host reports them.
class Text2GuiIntGui final : public GuiModule {
public:
    Text2GuiIntGui(HostCallback callback, void* hostData) noexcept
        : GuiModule(callback, hostData, OwnWrites::GuardedAlways) {}

    void onOpen(bool keepValues) override {
        // Relay text first, then the output and both parameters.
        if (!keepValues) {
            writeStartingValues([this] {
                setText(Pins::LinkIn, "");
                setInt(Pins::Output, 0);
                setInt(Pins::InterpretText, 0);
                setText(Pins::Conversions, "");
            });
        }
        rebuildConversions();
        // The output keeps the host's value until the next relay text.
    }

    void onPinChanged(GuiPin pin) override {
        const Pins p = pin.as<Pins>();
        if (p == Pins::Conversions) rebuildConversions();
        TextBuffer text = getText(Pins::LinkIn);
        std::int32_t n = parsePlainInteger(text.view());
        if (p == Pins::LinkIn) {
            relayArrived();
            // "Interpret Text" is read afresh for every text; a change of it
            // or of the conversions shows with the next relay text only.
            if (getBool(Pins::InterpretText)) n = interpreted(text, n);
            setInt(Pins::Output, n);
        } else if (p == Pins::Output) {
            resetIfPending([this] {
                setInt(Pins::Output, 0);
                setText(Pins::LinkIn, "");
            });
        }
    }

private:
    void rebuildConversions() {
        conversions_.parse(getText(Pins::Conversions).view(), WordValueVariant::IntegerConversions);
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
    .identifier = "VEK Text2GuiInt",
    .about =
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
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<Text2GuiIntGui>,
};

}  // namespace dsp2gui
