// VEK Text2GuiBool: converts incoming text to a boolean. A text naming a
// non-zero number is TRUE; with interpretation on, so are "true", "yes",
// "on" and the user's own TRUE words, in any case.
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "convert/text_rules.h"
#include "convert/word_lists.h"
#include "framework/pin_table.h"
#include "framework/registration.h"
#include "framework/relay.h"

namespace dsp2gui {
namespace {

constexpr auto cell = relayCellOf;

constexpr std::int32_t kBoolPin = 3;
constexpr std::int32_t kInterpretPin = 4;
constexpr std::int32_t kTrueWordsPin = 5;

constexpr PinSpec kPins[] = {
    relayOutPin(kPinText, cell(0)),
    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, kPinFlagsRelayIn, cell(1)},
    {"Text", kPinIn, kPinText, nullptr, nullptr, kPinFlagsDsp, cell(2)},
    {"Bool", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui, cell(3)},
    {"Interpret Text", kPinParameter, kPinBool, "0", nullptr, kPinFlagsGui, cell(4)},
    {"Other TRUE Words", kPinParameter, kPinText, "", nullptr, kPinFlagsGui, cell(5)},
};

// The built-in TRUE words, compared with the cleaned and folded text.
constexpr std::array<std::string_view, 3> kTrueWords{"true", "yes", "on"};

class Text2GuiBoolDsp final : public RelayDsp {
public:
    Text2GuiBoolDsp(HostCallback callback, void* hostData) noexcept : RelayDsp(callback, hostData, kPins, {.text = ""}) {}
};

class Text2GuiBoolGui final : public RelayGuiModule {
public:
    using RelayGuiModule::RelayGuiModule;

    void onOpen(bool keepValues) override {
        // Resets the pins under `busy` when asked, then clears both flags.
        RelayGuiModule::onOpen(keepValues);
        rebuildTrueWords();
        // The output keeps the host's value until the next evaluation.
    }

    // Every change of the relay text or of either parameter evaluates the
    // current relay text again and rewrites the output at once.
    void onPinChanged(GuiPin pin) override {
        if (busy_) return;
        const std::int32_t p = pin.index();
        lastText_ = getText(kRelayInPin);
        // Tested at double precision: 1e-50 is TRUE although no float holds it.
        lastResult_ = parsePlainReal(lastText_.view()) != 0.0;
        if (p == kTrueWordsPin) rebuildTrueWords();
        if (p == kRelayInPin || p == kInterpretPin || p == kTrueWordsPin) {
            resetPending_ = false;
            if (getBool(kInterpretPin) && isTrueWord(lastText_.view())) lastResult_ = true;
            setBool(kBoolPin, lastResult_);
        } else if (p == kBoolPin && resetPending_) {
            // Cleared before writing: no `busy` guards these writes, and a
            // host that reports the output write back while it is being made
            // must not start the reset again.
            resetPending_ = false;
            setBool(kBoolPin, false);
            setText(kRelayInPin, "");
        }
    }

protected:
    // Both parameters first, then the output and the relay text.
    void writeZeros() override {
        setInt(kInterpretPin, 0);
        setText(kTrueWordsPin, "");
        setInt(kBoolPin, 0);
        setText(kRelayInPin, "");
    }

private:
    void rebuildTrueWords() { trueWords_.parse(getText(kTrueWordsPin).view()); }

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
    "VEK Text2GuiBool",
    "VEK Text To GuiBool - v1.0.2\n" DSP2GUI_CREDIT_LINE
    "\n"
    "\nConverts incoming text to a boolean.\n"
    "\nIf 'Interpret Text' is selected, then the output will be TRUE if 'true', 'yes' or 'on' is input, or any "
    "words listed in 'Other TRUE Words'. This test is case insensitive.\n"
    "\nIf you would like your own words to be TRUE, enter a comma seperated list in the 'Other TRUE Words' field. "
    "For example, to have the output equal TRUE if the user inputs 'snork' or 'foo', then put 'snork,foo' in the "
    "'Other TRUE Words' field.\n"
    "\nParameter changes reflect in the output immediately.",
    PropertiesRule::Plain,
    makeDspPart<Text2GuiBoolDsp>,
    makeGuiPart<Text2GuiBoolGui>,
};

}  // namespace dsp2gui
