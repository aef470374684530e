// VEK Text2GuiBool: converts incoming text to a boolean. A text naming a
// non-zero number is TRUE; with interpretation on, so are "true", "yes",
// "on" and the user's own TRUE words, in any case.
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "convert/text_rules.h"
#include "convert/word_lists.h"
#include "families/relay.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

enum class Pins : std::int32_t { LinkOut, LinkIn, Input, Output, InterpretText, TrueWords, Count };

constexpr auto kPins = relayPinTable<Pins>({
    linkOutPin(kPinText),
    linkInPin(kPinText),
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Interpret Text", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui},
    {"Other TRUE Words", kPinParameter, kPinText, "", nullptr, kPinFlagsGui},
});

constexpr RelayDsp::Config kDsp{.table = kPins, .initialRelay = {.text = ""}};

// The built-in TRUE words, compared with the cleaned and folded text.
constexpr std::array<std::string_view, 3> kTrueWords{"true", "yes", "on"};

class Text2GuiBoolGui final : public GuiModule {
public:
    Text2GuiBoolGui(HostCallback callback, void* hostData) noexcept
        : GuiModule(callback, hostData, OwnWrites::GuardedOnOpen) {}

    void onOpen(bool keepValues) override {
        // Both parameters first, then the output and the relay text.
        if (!keepValues) {
            writeStartingValues([this] {
                setInt(Pins::InterpretText, 0);
                setText(Pins::TrueWords, "");
                setInt(Pins::Output, 0);
                setText(Pins::LinkIn, "");
            });
        }
        rebuildTrueWords();
        // The output keeps the host's value until the next evaluation.
    }

    // Every change of the relay text or of either parameter evaluates the
    // current relay text again and rewrites the output at once.
    void onPinChanged(GuiPin pin) override {
        const Pins p = pin.as<Pins>();
        lastText_ = getText(Pins::LinkIn);
        // Tested at double precision: 1e-50 is TRUE although no float holds it.
        lastResult_ = parsePlainReal(lastText_.view()) != 0.0;
        if (p == Pins::TrueWords) rebuildTrueWords();
        if (p == Pins::LinkIn || p == Pins::InterpretText || p == Pins::TrueWords) {
            relayArrived();
            if (getBool(Pins::InterpretText) && isTrueWord(lastText_.view())) lastResult_ = true;
            setBool(Pins::Output, lastResult_);
        } else if (p == Pins::Output) {
            // No `busy` guards these writes.
            resetIfPending([this] {
                setBool(Pins::Output, false);
                setText(Pins::LinkIn, "");
            });
        }
    }

private:
    void rebuildTrueWords() { trueWords_.parse(getText(Pins::TrueWords).view()); }

    // Only ever makes a text TRUE: any other text keeps what its number says.
    bool isTrueWord(std::string_view text) const {
        const TextBuffer word = cleanFolded(text);
        for (std::string_view trueWord : kTrueWords) {
            if (word.view() == trueWord) return true;
        }
        return trueWords_.contains(word.view());
    }

    WordList trueWords_;
    TextBuffer lastText_;
    bool lastResult_ = false;
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "VEK Text2GuiBool",
    .about =
        "VEK Text To GuiBool - v1.0.2\n" DSP2GUI_CREDIT_LINE
        "\n"
        "\nConverts incoming text to a boolean.\n"
        "\nIf 'Interpret Text' is selected, then the output will be TRUE if 'true', 'yes' or 'on' is input, or any "
        "words listed in 'Other TRUE Words'. This test is case insensitive.\n"
        "\nIf you would like your own words to be TRUE, enter a comma seperated list in the 'Other TRUE Words' field. "
        "For example, to have the output equal TRUE if the user inputs 'snork' or 'foo', then put 'snork,foo' in the "
        "'Other TRUE Words' field.\n"
        "\nParameter changes reflect in the output immediately.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<RelayDsp, kDsp>,
    .makeGui = makeGuiPart<Text2GuiBoolGui>,
};

}  // namespace dsp2gui
