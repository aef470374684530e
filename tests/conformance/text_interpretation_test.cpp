// The two modules that read free text: Text2GuiInt (a number, number words,
// the user's word=value pairs) and Text2GuiBool (a non-zero number, TRUE
// words, the user's TRUE words).
#include <iterator>
#include <string>
#include <vector>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"
#include "tests/conformance/pin_table_checks.h"

namespace {

using conformance::edit;
using plughost::EchoMode;
using plughost::Instance;
using plughost::kLinkInTablePin;
using plughost::kLinkOutTablePin;
using plughost::TablePin;
using plughost::TraceEntry;
using Kind = TraceEntry::Kind;

// These numbers are the row positions in the PinTable test below and are the same in both modules;
// rows 0 and 1 are the link pins.
constexpr TablePin kTextPin{2};
constexpr TablePin kOutputPin{3};
constexpr TablePin kInterpretPin{4};
constexpr TablePin kWordsPin{5};

// The expected names and texts are written out by hand and not read from the module, so a change
// to a module's wording has to be repeated here.
struct TextModule {
    const char* deliverable;
    const char* identifier;
    const char* outputName;
    int32_t outputType;
    // The name of pin 5, the parameter that holds the user's words. The tests that edit it by name
    // use the same spelling.
    const char* wordsName;
    // The whole about text except the credit line, which Registration puts in.
    const char* about;
};

// Must not contain a line break: the one that ends this line is already in the about texts below.
constexpr const char* kCredit = "dsp2gui: DSP values to GUI controls";

// Each about text has three line breaks after its title. With the credit line put in after the
// first, the second ends the credit line and the third makes the empty line.
const TextModule kModules[] = {
    {"text2guiint", "VEK Text2GuiInt", "Int", kPinInt, "Other Conversions",
     "VEK Text To GuiInt - v1.0.2\n"
     "\n"
     "\nConverts incoming text to an integer value.\n"
     "\nIf 'Interpret Text' is selected in properties, then some common numeric words (one through twenty "
     "inclusive) will output the appropriate values. Any other words will put out the value 0 (zero).\n"
     "\nYou can also enter your own word/value pairs in the 'Other Conversions' field. The format is "
     "'word=value,word=value', etc. For example, you could put 'Ichi=1,Ni,San,Shi,Go,Ju=10' to count from 1 to 5, "
     "and 10, in Japanese. If no value is noted, then the value increases by one for each number, as shown in the "
     "example.\n"
     "\nParameter changes reflect in the output immediately."},
    {"text2guibool", "VEK Text2GuiBool", "Bool", kPinBool, "Other TRUE Words",
     "VEK Text To GuiBool - v1.0.2\n"
     "\n"
     "\nConverts incoming text to a boolean.\n"
     "\nIf 'Interpret Text' is selected, then the output will be TRUE if 'true', 'yes' or 'on' is input, or any "
     "words listed in 'Other TRUE Words'. This test is case insensitive.\n"
     "\nIf you would like your own words to be TRUE, enter a comma seperated list in the 'Other TRUE Words' field. "
     "For example, to have the output equal TRUE if the user inputs 'snork' or 'foo', then put 'snork,foo' in the "
     "'Other TRUE Words' field.\n"
     "\nParameter changes reflect in the output immediately."},
};

void PrintTo(const TextModule& module, std::ostream* out) { *out << module.deliverable; }

// The tests branch on this wherever the modules differ, and whatever is not Int is expected to act
// as Text2GuiBool. A third kind of module would need its own expectations.
bool isInt(const TextModule& module) { return module.outputType == kPinInt; }

// Keeps order and repeats, because several tests compare the exact sequence of writes and not just
// the set of pins.
std::vector<TablePin> writtenPins(const Instance& instance) {
    std::vector<TablePin> pins;
    for (const auto& write : instance.guiWrites()) pins.push_back(write.tablePin);
    return pins;
}

// Interpretation and word parameter as the user sets them, then one relay text.
std::unique_ptr<Instance> withParameters(const char* deliverable, bool interpret, const std::string& words,
                                         EchoMode echo = EchoMode::AfterWrite) {
    // Both parameters are in place before any text is sent. That matters for Text2GuiInt, which
    // applies a changed parameter only to the next text.
    auto instance = conformance::openInstance(deliverable, conformance::withEcho(echo));
    edit(*instance, "Interpret Text", interpret ? 1 : 0);
    instance->editText(kWordsPin, words);
    return instance;
}

// Tests that run for both modules. Where the results differ, isInt picks the expected one.
class EachTextModule : public testing::TestWithParam<TextModule> {};

TEST_P(EachTextModule, Registration) {
    const TextModule& module = GetParam();
    ModuleProperties properties{};
    // An assertion, because after a failed call the pointers read below would still be null from
    // the initialisation.
    ASSERT_EQ(conformance::library(module.deliverable).getModuleProperties(0, &properties), 1);
    EXPECT_STREQ(properties.identifier, module.identifier);
    // The credit line sits between the title line and the empty line.
    std::string expected = module.about;
    // Inserting just after the first line break puts the credit on the second line.
    expected.insert(expected.find('\n') + 1, kCredit);
    EXPECT_EQ(std::string(properties.about), expected);
}

TEST_P(EachTextModule, PinTable) {
    const TextModule& module = GetParam();
    conformance::expectPinTable(module.deliverable,
                                {
                                    {"DSP 2 GUI - Out", kPinOut, kPinText, nullptr, nullptr, 0x30100, 0},
                                    {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, 0x30500, -1},
                                    {"Text", kPinIn, kPinText, nullptr, nullptr, 0x20000, 1},
                                    {module.outputName, kPinOut, module.outputType, nullptr, nullptr, 0x20400, -1},
                                    {"Interpret Text", kPinParameter, kPinBool, "0", nullptr, 0x20400, -1},
                                    {module.wordsName, kPinParameter, kPinText, "", nullptr, 0x20400, -1},
                                });
    auto instance = conformance::makeInstance(module.deliverable);
    const auto& pins = instance->pins();
    // Two pins that shared a variable would overwrite each other's value. Comparing each pin only
    // with the earlier ones covers each pair once, 15 pairs for six pins.
    for (size_t i = 0; i < pins.size(); ++i) {
        for (size_t j = 0; j < i; ++j) EXPECT_NE(pins[i].variable, pins[j].variable) << i << " and " << j;
    }
    // Of the six pins only two count for the DSP side; the output and both parameters are the GUI
    // half's business.
    EXPECT_EQ(instance->dspPinCount(), 2);
}

// The DSP half does not interpret anything. It passes each text on as it came, and the GUI half
// turns it into a number or a boolean.
TEST_P(EachTextModule, DspHalfRelaysEveryTextUnchanged) {
    const TextModule& module = GetParam();
    auto instance = conformance::openInstance(module.deliverable);
    ASSERT_NE(instance->dspStorageText(kLinkOutTablePin), nullptr);
    EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), "") << "the link out pin starts as the empty text";
    EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSendText), 0u) << "and is not sent at Open";

    instance->clearTrace();
    const std::string longText(100000, '7');
    // "12 apples" comes twice in a row to show that an equal text is sent again. The others cover
    // an empty text, bytes outside ASCII and a length that a fixed buffer would cut.
    const std::vector<std::string> texts{"12 apples", "12 apples", "", "caf\xE9\x01", longText};
    for (const std::string& text : texts) instance->setInputText(kTextPin, text.c_str());
    instance->setInputText(kTextPin, nullptr);
    std::vector<std::string> sent;
    for (const auto& entry : instance->trace()) {
        if (entry.kind == Kind::DspHostRequest && entry.request == kDspHostSendText) {
            EXPECT_EQ(entry.index, 0);
            sent.push_back(entry.text);
        }
    }
    std::vector<std::string> expected = texts;
    expected.push_back("");  // a missing text goes as the empty text
    // Six notices are expected in this order: the five texts and the empty one that stands for
    // null. Comparing whole lists also catches a lost or doubled notice.
    EXPECT_EQ(sent, expected) << "one notice per change, also for equal texts";
    EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSetPinStatus), 0u);
    // After the null input the link out pin has to name an empty text, neither null nor the long
    // text sent before it.
    EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), "");
    instance->setInputText(kTextPin, "last");
    EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), "last") << "the link out pin names the input's text";
    EXPECT_EQ(instance->textValue(kLinkInTablePin), "last");
    EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
}

// Open with false empties the relay text and the word parameter and zeros
// the output and "Interpret Text", under `busy`; the words are then read
// from the emptied parameter.
TEST_P(EachTextModule, OpenWithFalseResetsEveryPin) {
    const TextModule& module = GetParam();
    for (EchoMode echo : conformance::kAllEchoModes) {
        SCOPED_TRACE(conformance::echoName(echo));
        auto instance = conformance::makeInstance(module.deliverable, conformance::withEcho(echo));
        instance->presetText(kLinkInTablePin, "x");
        instance->presetInt(kOutputPin, 7);
        instance->presetInt(kInterpretPin, 1);
        // Each form would give text "x" a non-zero result in its own module, 9 or 1, so words that
        // survived Open would show at the end of the test.
        instance->presetText(kWordsPin, isInt(module) ? "x=9" : "x");
        instance->open(0);
        EXPECT_EQ(instance->textValue(kLinkInTablePin), "");
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        EXPECT_EQ(instance->intValue(kInterpretPin), 0);
        EXPECT_EQ(instance->textValue(kWordsPin), "");
        // Reported during the writes, the notices are ignored. Reported
        // afterwards, each notice of the relay text and (in Text2GuiBool)
        // of a parameter writes the output once more.
        std::vector<TablePin> expected =
            isInt(module) ? conformance::tablePins({1, 3, 4, 5}) : conformance::tablePins({4, 5, 3, 1});
        // Under AfterWrite the pins become 1, 3, 4, 5, 3 for Text2GuiInt, where only the relay
        // text's notice writes again, and 4, 5, 3, 1, 3, 3, 3 for Text2GuiBool, with one write
        // each for pins 4, 5 and 1. The output's own notice adds nothing.
        if (echo == EchoMode::AfterWrite) expected.insert(expected.end(), isInt(module) ? 1 : 3, kOutputPin);
        EXPECT_EQ(writtenPins(*instance), expected);
        // The old words are gone.
        edit(*instance, "Interpret Text", 1);
        // Interpretation had to be switched on again first, since Open cleared it; with it off,
        // "x" would give 0 whatever the words were.
        instance->setInputText(kTextPin, "x");
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
    }
}

TEST_P(EachTextModule, OpenWithTrueWritesNothingAndReadsTheHostsWords) {
    const TextModule& module = GetParam();
    for (EchoMode echo : conformance::kAllEchoModes) {
        SCOPED_TRACE(conformance::echoName(echo));
        auto instance = conformance::makeInstance(module.deliverable, conformance::withEcho(echo));
        instance->presetText(kLinkInTablePin, "snork");
        instance->presetInt(kOutputPin, 7);
        instance->presetInt(kInterpretPin, 1);
        instance->presetText(kWordsPin, "snork=9");
        // With 1 the GUI half keeps the host's values but still has to read the word parameter, as
        // the first text below depends on it.
        instance->open(1);
        EXPECT_TRUE(instance->guiWrites().empty());
        EXPECT_EQ(instance->intValue(kOutputPin), 7) << "nothing is computed at Open";
        // Capitals against a word stored in small letters, so the comparison has to ignore case as
        // well.
        instance->setInputText(kTextPin, "SNORK");
        // Text2GuiBool reads "snork=9" as one TRUE word: '=' means nothing there.
        EXPECT_EQ(instance->intValue(kOutputPin), isInt(module) ? 9 : 0);
        // The same text now swaps the two results. In Text2GuiInt a first word without a value
        // counts as 0; in Text2GuiBool "snork" has become a TRUE word.
        instance->editText(kWordsPin, "snork");
        // Sent again because Text2GuiInt does not recompute on a parameter change; Text2GuiBool
        // would not need it.
        instance->setInputText(kTextPin, "SNORK");
        EXPECT_EQ(instance->intValue(kOutputPin), isInt(module) ? 0 : 1);
    }
}

TEST_P(EachTextModule, ConnectionChangeResetsOnTheNextOutputNotice) {
    const TextModule& module = GetParam();
    for (EchoMode echo : conformance::kAllEchoModes) {
        for (bool disconnect : {false, true}) {
            SCOPED_TRACE(conformance::echoName(echo) + (disconnect ? " disconnect" : " connect"));
            auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(echo));
            // Interpretation is off after Open, but a plain number works in both modules: "3"
            // gives 3 or TRUE, so the later reset to 0 can be seen.
            instance->setInputText(kTextPin, "3");
            ASSERT_NE(instance->intValue(kOutputPin), 0);
            if (disconnect)
                instance->disconnect(kTextPin);
            else
                instance->connect(kOutputPin);
            EXPECT_NE(instance->intValue(kOutputPin), 0) << "nothing happens until a notice";
            instance->clearGuiWrites();
            instance->pinChanged(kOutputPin);
            const std::vector<TablePin> written = writtenPins(*instance);
            // Guards the two indexed reads below. The order, output first and then link in, is
            // fixed; the total depends on the echo mode.
            ASSERT_GE(written.size(), 2u);
            EXPECT_EQ(written[0], kOutputPin);
            EXPECT_EQ(written[1], kLinkInTablePin);
            // The exact count is asked for only here. In the other combinations a notice for the
            // emptied link in pin may write the output again.
            if (echo == EchoMode::DuringWrite && isInt(module)) {
                EXPECT_EQ(written.size(), 2u) << "Text2GuiInt ignores the notices of its own writes";
            }
            // Holds after any extra writes too, because the relay text they evaluate is empty by
            // then.
            EXPECT_EQ(instance->intValue(kOutputPin), 0);
            EXPECT_EQ(instance->textValue(kLinkInTablePin), "");
            EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
            // Done: a second notice for the output changes nothing.
            instance->clearGuiWrites();
            instance->pinChanged(kOutputPin);
            EXPECT_TRUE(instance->guiWrites().empty());
        }
    }
}

TEST_P(EachTextModule, RelayTextOrOpenCancelsAPendingReset) {
    const TextModule& module = GetParam();
    for (EchoMode echo : conformance::kAllEchoModes) {
        SCOPED_TRACE(conformance::echoName(echo));
        auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(echo));
        // Makes a reset pending; the text that follows has to cancel it, so the output notice
        // finds nothing to do and the 3 stays.
        instance->connect(kTextPin);
        instance->setInputText(kTextPin, "3");
        instance->clearGuiWrites();
        instance->pinChanged(kOutputPin);
        EXPECT_TRUE(instance->guiWrites().empty());
        EXPECT_NE(instance->intValue(kOutputPin), 0);

        // The second way to cancel: a reset is pending again, and this time opening the GUI half
        // with 1 drops it. No text is sent in between, so the value kept is the one from before.
        instance->connect(kTextPin);
        instance->openGui(1);
        instance->pinChanged(kOutputPin);
        EXPECT_TRUE(instance->guiWrites().empty());
        EXPECT_NE(instance->intValue(kOutputPin), 0);
    }
}

// A notice for a parameter ends a pending reset only where the parameter
// re-evaluates the output (Text2GuiBool); in Text2GuiInt the reset still
// waits for the output's notice.
TEST_P(EachTextModule, ParameterNoticeAndAPendingReset) {
    const TextModule& module = GetParam();
    for (TablePin parameter : {kInterpretPin, kWordsPin}) {
        SCOPED_TRACE(parameter);
        // Without echoes no output notice can come in early and carry out the reset ahead of the
        // explicit one.
        auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(EchoMode::Never));
        instance->setInputText(kTextPin, "3");
        instance->connect(kOutputPin);
        // The parameter's value stays as it was; the notice alone decides whether the pending
        // reset ends.
        instance->pinChanged(parameter);
        instance->clearGuiWrites();
        instance->pinChanged(kOutputPin);
        // Text2GuiInt carries out the reset, so there are writes and a 0. Text2GuiBool evaluated
        // "3" at the parameter notice, which ended the reset, so its output stays 1 and nothing is
        // written.
        EXPECT_EQ(instance->intValue(kOutputPin), isInt(module) ? 0 : 1);
        EXPECT_EQ(instance->guiWrites().empty(), !isInt(module));
    }
}

TEST_P(EachTextModule, ReadsTheRelayTextOnEveryNotice) {
    const TextModule& module = GetParam();
    auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(EchoMode::Never));
    // 7 lies outside the six pins of the table. The link in pin and the parameters are left out
    // because their notices can write the output, and this test expects no writes.
    for (TablePin pin : conformance::tablePins({0, 2, 3, 7})) {
        instance->clearTrace();
        instance->clearGuiWrites();
        instance->pinChanged(pin);
        // Only requests for index 1, the link in pin, are counted; a read of the word parameter
        // would be another matter.
        size_t relayReads = 0;
        for (const auto& entry : instance->trace())
            relayReads += entry.kind == Kind::GuiHostRequest && entry.request == kGuiHostGetPinText && entry.index == 1;
        EXPECT_EQ(relayReads, 1u) << "notice for pin " << pin;
        EXPECT_TRUE(instance->guiWrites().empty()) << "notice for pin " << pin;
    }
}

// After Open the DSP half runs on the audio thread and allocates nothing.
TEST_P(EachTextModule, DspHalfNeverAllocates) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    const TextModule& module = GetParam();
    auto instance = conformance::openInstance(module.deliverable);
    edit(*instance, "Interpret Text", 1);
    // A list both modules can take: pairs for Text2GuiInt, words for Text2GuiBool. Set before the
    // watch starts, as the parameters are no part of what it measures.
    instance->editText(kWordsPin, "yes=1,two");
    conformance::DspAllocationWatch watch(*instance);
    // A long text too: the host's own copy of it, made while it answers the
    // DSP part's SendText, is the host's and not counted.
    const std::string longText(400, 'x');
    // The texts differ in what they mean to the GUI half, as number, built-in word or user's word.
    // For the DSP half they are all just text to pass on, at no cost in memory.
    for (const char* text : {"one", "", "12.5e3", "yes", "two", longText.c_str()}) instance->setInputText(kTextPin, text);
    instance->setInputText(kTextPin, nullptr);
    instance->run(3000);
    conformance::expectNoDspHeapUse(watch, module.deliverable);
}

// The deliverable becomes the last part of the test name, so the rows of kModules need different
// ones.
INSTANTIATE_TEST_SUITE_P(TextModules, EachTextModule, testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<TextModule>& info) { return info.param.deliverable; });

// ---------------------------------------------------------------- Text2GuiInt

struct IntCase {
    bool interpret;
    // A word without a value gets the previous value plus one, and the first starts at 0: "a,b,c"
    // makes c 2, "a=0x10,b" makes b 17. Empty fields do not count, so ",,a=3,,b" makes b 4. When a
    // word comes twice, the first one holds.
    const char* conversions;
    const char* text;
    int32_t expected;
};

// With interpretation on, the text is cleaned and folded and the first match wins: number words,
// then the user's pairs, then the plain number. So "one" stays 1 despite one=100, "7" becomes 70
// through 7=70, and "7 apples" matches no pair and falls through to 7.
TEST(Text2GuiInt, Values) {
    // The automatic base reads "0x10" as 16 and "017" as octal 15. Numbers beyond 32 bits stop at
    // the nearest end of the range. The smallest value is written as a subtraction because
    // 2147483648 does not fit in an int.
    const IntCase cases[] = {
        // Interpretation off: the number the text begins with, automatic base.
        {false, "", "seven", 0},
        {false, "", "7", 7},
        {false, "", " 0x10", 16},
        {false, "", "017", 15},
        {false, "", "-3 degrees", -3},
        {false, "", "99999999999", 2147483647},
        {false, "", "-99999999999", -2147483647 - 1},
        {false, "", "", 0},
        {false, "seven=70", "seven", 0},
        {false, "7=70", "7", 7},
        // Interpretation on: number words (cleaned and folded), then the plain number.
        {true, "", "Seven", 7},
        {true, "", "  TWENTY  ", 20},
        {true, "", "\tone\r\n", 1},
        {true, "", "twenty one", 0},
        {true, "", "twenty-one", 0},
        {true, "", "zero", 0},
        {true, "", "21", 21},
        {true, "", "21st", 21},
        {true, "", " 0x10", 16},
        {true, "", "", 0},
        // The user's pairs, counted on from the last explicit value.
        {true, "Ichi=1,Ni,San,Shi,Go,Ju=10", "ni", 2},
        {true, "Ichi=1,Ni,San,Shi,Go,Ju=10", "GO", 5},
        {true, "Ichi=1,Ni,San,Shi,Go,Ju=10", "ju", 10},
        {true, "Ichi=1,Ni,San,Shi,Go,Ju=10", "hachi", 0},
        {true, "a,b,c", "c", 2},
        {true, ",,a=3,,b", "b", 4},
        {true, "x=1,x=2", "x", 1},
        {true, "a=0x10,b", "b", 17},
        {true, "  One = 100 , x ", "x", 101},
        {true, "one=100,x", "one", 1},  // number words win over the user's pairs
        {true, "one=100,x", "x", 101},
        {true, "7=70", "7", 70},        // a pair can give a number text another value
        {true, "7=70", " 7 ", 70},
        {true, "7=70", "7 apples", 7},
        {true, "snork, foo=5", "foo", 5}, // each word is cleaned
    };
    for (const IntCase& c : cases) {
        // A fresh instance for each row, so that neither words nor an output from the row before
        // can hide a wrong result.
        auto instance = withParameters("text2guiint", c.interpret, c.conversions);
        instance->setInputText(kTextPin, c.text);
        EXPECT_EQ(instance->intValue(kOutputPin), c.expected)
            << "'" << c.text << "' interpret " << c.interpret << " conversions '" << c.conversions << "'";
    }
}

// A change of either parameter shows with the next relay text, not before.
TEST(Text2GuiInt, ParameterChangesWaitForTheNextText) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        SCOPED_TRACE(conformance::echoName(echo));
        auto instance = conformance::openInstance("text2guiint", conformance::withEcho(echo));
        instance->setInputText(kTextPin, "five");
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        // Cleared so that the empty list below proves the edit itself wrote nothing, whichever way
        // the host reports it.
        instance->clearGuiWrites();
        edit(*instance, "Interpret Text", 1);
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        EXPECT_TRUE(instance->guiWrites().empty());
        // The very same text is enough to bring out the new setting, since equal texts are relayed
        // too.
        instance->setInputText(kTextPin, "five");
        EXPECT_EQ(instance->intValue(kOutputPin), 5);

        instance->setInputText(kTextPin, "cinq");
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        instance->clearGuiWrites();
        // Entered as "Cinq" and later sent as "CINQ": word and text are both folded before they
        // are compared.
        edit(*instance, "Other Conversions", "Cinq=55");
        EXPECT_TRUE(instance->guiWrites().empty());
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        instance->setInputText(kTextPin, "CINQ");
        EXPECT_EQ(instance->intValue(kOutputPin), 55);

        edit(*instance, "Interpret Text", 0);
        // The output keeps 55 although interpretation is already off; only the next text brings it
        // to 0.
        EXPECT_EQ(instance->intValue(kOutputPin), 55);
        instance->setInputText(kTextPin, "CINQ");
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
    }
}

// `busy` is held while a notice is handled: the output write that a relay
// text causes, reported back during the write, is not handled.
TEST(Text2GuiInt, IgnoresItsOwnWritesWhileHandlingANotice) {
    auto instance = conformance::openInstance("text2guiint", conformance::withEcho(EchoMode::DuringWrite));
    edit(*instance, "Interpret Text", 1);
    // Cleared after the edit, whose own notice would otherwise be counted below.
    instance->clearTrace();
    instance->clearGuiWrites();
    instance->setInputText(kTextPin, "twelve");
    EXPECT_EQ(instance->intValue(kOutputPin), 12);
    EXPECT_EQ(writtenPins(*instance), std::vector<TablePin>{kOutputPin});
    EXPECT_EQ(instance->count(Kind::GuiRequest, kGuiPinChanged), 2u) << "the relay notice and the echo";
    // The telling count: a notice that is handled reads the relay text, so a second read would
    // mean that the echo got past the busy guard.
    EXPECT_EQ(instance->count(Kind::GuiHostRequest, kGuiHostGetPinText), 1u) << "the echo reads nothing";
}

// ---------------------------------------------------------------- Text2GuiBool

struct BoolCase {
    bool interpret;
    // Split at commas but not cleaned, unlike the words of Text2GuiInt. "snork, foo" stores the
    // second word with its leading space, and the cleaned input can never equal it. Empty fields
    // are dropped, so an empty text does not become TRUE.
    const char* words;
    const char* text;
    bool expected;
};

TEST(Text2GuiBool, Values) {
    // With interpretation on, a non-zero number or a matching word is enough. The number is judged
    // at double precision, so 1e-50 is TRUE, though it would be 0 as a float. There is no list of
    // FALSE words: "no" is merely not TRUE, and the user can make it so.
    const BoolCase cases[] = {
        // Interpretation off: TRUE for a non-zero decimal number.
        {false, "", "1", true},
        {false, "", "0", false},
        {false, "", "0.5", true},
        {false, "", "-2", true},
        {false, "", "1e-3", true},
        {false, "", "1e-50", true},       // not 0 at double precision
        {false, "", "1e-400", false},     // 0 even there
        {false, "", "0x1", false},        // only decimal notation counts
        {false, "", "inf", false},
        {false, "", "0.0", false},
        {false, "", " 3d2 volts", true},
        {false, "", "true", false},
        {false, "", "", false},
        {false, "snork", "snork", false},
        // Interpretation on: the built-in words in any case, cleaned.
        {true, "", "TRUE", true},
        {true, "", " Yes ", true},
        {true, "", "On", true},
        {true, "", "\ttrue\r\n", true},
        {true, "", "off", false},
        {true, "", "no", false},
        {true, "", "false", false},
        {true, "", "yes please", false},
        {true, "", "1", true},
        {true, "", "0", false},
        // The user's words: the whole text cleaned and folded, the words not.
        {true, "snork,foo", "Snork", true},
        {true, "snork,foo", "FOO", true},
        {true, "snork,foo", "bar", false},
        {true, "SNORK", "snork", true},
        {true, "snork, foo", "foo", false},  // the stored word is ' foo'
        {true, "snork, foo", " foo", false}, // and the input is cleaned
        {true, ",,snork,", "snork", true},
        {true, ",,snork,", "", false},
        {true, "a=1", "a=1", true},          // '=' means nothing here
        {true, "a=1", "a", false},
        {true, "no", "NO", true},
    };
    for (const BoolCase& c : cases) {
        auto instance = withParameters("text2guibool", c.interpret, c.words);
        instance->setInputText(kTextPin, c.text);
        // Compared with exactly 1 or 0, so an output that is merely non-zero would fail.
        EXPECT_EQ(instance->intValue(kOutputPin), c.expected ? 1 : 0)
            << "'" << c.text << "' interpret " << c.interpret << " words '" << c.words << "'";
    }
}

// Every parameter change evaluates the current relay text again at once.
TEST(Text2GuiBool, ParameterChangesShowAtOnce) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        SCOPED_TRACE(conformance::echoName(echo));
        auto instance = conformance::openInstance("text2guibool", conformance::withEcho(echo));
        instance->setInputText(kTextPin, "yes");
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        // No new text is sent. The module has to go back to the "yes" it still holds, which is a
        // built-in TRUE word once interpretation is on.
        edit(*instance, "Interpret Text", 1);
        EXPECT_EQ(instance->intValue(kOutputPin), 1);
        edit(*instance, "Interpret Text", 0);
        EXPECT_EQ(instance->intValue(kOutputPin), 0);

        edit(*instance, "Interpret Text", 1);
        instance->setInputText(kTextPin, "Snork");
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        edit(*instance, "Other TRUE Words", "snork");
        EXPECT_EQ(instance->intValue(kOutputPin), 1);
        // The new list replaces the old one, so "Snork" is no longer TRUE although the text has
        // not changed.
        edit(*instance, "Other TRUE Words", "foo");
        EXPECT_EQ(instance->intValue(kOutputPin), 0);
        EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
    }
}

TEST(Text2GuiBool, OutputIsWrittenAsExactlyOneOrZero) {
    auto instance = withParameters("text2guibool", true, "");
    // "2" would show a copied number, "-0.001" would become 0 if cut to an integer, and "ON" is
    // TRUE by word. "0" is the only one expected to write 0.
    for (const char* text : {"2", "-0.001", "ON", "0"}) {
        instance->clearTrace();
        instance->setInputText(kTextPin, text);
        for (const auto& entry : instance->trace())
            if (entry.kind == Kind::GuiHostRequest && entry.request == kGuiHostSetPinValue) {
                EXPECT_EQ(entry.index, plughost::indexOf(kOutputPin));
                EXPECT_EQ(entry.value, std::string(text) == "0" ? 0 : 1) << text;
            }
    }
}

}  // namespace
