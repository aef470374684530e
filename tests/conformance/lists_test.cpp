// The four modules that drive a GUI list control from a DSP-side value:
// Int2GuiList, Float2GuiList, Bool2GuiList and Text2GuiList. The list is the
// enumeration list a control attached to "List" reports; here the test plays
// that control with Instance::setExtraText.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"
#include "tests/conformance/pin_table_checks.h"
#include "tests/conformance/registration_checks.h"

namespace {

using conformance::bitsOf;
using conformance::echoName;
using conformance::edit;
using conformance::kAllEchoModes;
using plughost::EchoMode;
using plughost::Instance;
using plughost::kLinkInTablePin;
using plughost::kLinkOutTablePin;
using plughost::TablePin;
using Kind = plughost::TraceEntry::Kind;

// "List" is table pin 3 in all four modules and the DSP-side input is pin 2. From pin 4 on the
// tables differ, so those numbers are given with each module's tests.
constexpr TablePin kList{3};

// Widens one char to one code unit, so it suits plain ASCII lists such as the ones used here. It
// does not decode a code page or UTF-8.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// An opened instance (GUI Open with false) whose List control reports `list`.
std::unique_ptr<Instance> withList(const std::string& deliverable, const std::string& list,
                                   EchoMode echo = EchoMode::AfterWrite) {
    auto instance = conformance::makeInstance(deliverable, conformance::withEcho(echo));
    // The list has to be in place before Open, because that is when the module learns it. Set
    // afterwards, it would stay unseen until an update or a connection.
    instance->setExtraText(kList, wide(list));
    instance->open(0);
    return instance;
}

// Keeps the order of the writes and any repeats, so comparing the result checks which pins were
// written, how often and in what sequence.
std::vector<TablePin> writtenPins(const Instance& instance) {
    std::vector<TablePin> pins;
    for (const auto& write : instance.guiWrites()) pins.push_back(write.tablePin);
    return pins;
}

size_t writesTo(const Instance& instance, TablePin pin) {
    size_t count = 0;
    // Adds the comparison itself, which counts as 1 for a write to the pin and 0 for any other.
    for (const auto& write : instance.guiWrites()) count += write.tablePin == pin;
    return count;
}

// A notice loop or a bad request shows up as a finding of the host.
std::string findingsOf(const Instance& instance) {
    std::string all;
    for (const auto& finding : instance.findings()) all += finding + "; ";
    return all;
}

// ------------------------------------------------------------ registration

constexpr const char* kUpdateParagraph =
    "The Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is attached to "
    "does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to TRUE constantly to "
    "keep the list up to date.";
constexpr const char* kParameterParagraph = "Parameter changes reflect in the output immediately.";

TEST(ListModules, Registration) {
    struct Case {
        const char* deliverable;
        const char* identifier;
        const char* title;
        std::vector<std::string> paragraphs;
    };
    const Case cases[] = {
        {"int2guilist", "VEK Int2GuiList", "VEK Int To GuiList - v1.1.0",
         {"Transmits incoming integers to a list choice, dependant on the method chosen in properties.",
          kUpdateParagraph, kParameterParagraph}},
        {"bool2guilist", "VEK Bool2GuiList", "VEK Bool To GuiList - v1.1.0",
         {"Converts incoming booleans to a list choice chosen in properties.", kUpdateParagraph,
          kParameterParagraph}},
        {"float2guilist", "VEK Float2GuiList", "VEK Float To GuiList - v1.1.0",
         {"Converts incoming floats to a list choice, dependant on the method chosen in properties.",
          kUpdateParagraph, kParameterParagraph}},
        {"text2guilist", "VEK Text2GuiList", "VEK Text To GuiList - v1.1.0",
         {"Converts incoming text to a list choice.",
          "If Interpret Text is selected in paramaters, then List Choices can be selected by their names, numbers "
          "(one..twenty), or ordinal position (first..twentieth), or from a list of word/value pairs you can enter "
          "in the 'Other Conversions' field. Any other words will put out the value 0 (zero).",
          "You can also enter your own word/value pairs in the 'Other Conversions' field. The format is "
          "'word=value,word=value', etc. For example, you could put 'I=1,II,III,IV,V,X=10' to count from 1 to 5, "
          "and 10, in roman numerals. If no value is noted, then the value increases by one for each number, as "
          "shown in the example.",
          "If Interpret Common Words is selected in properties, then some common ordinal words will output the "
          "appropriate values.",
          kUpdateParagraph, kParameterParagraph}},
    };
    for (const Case& c : cases) conformance::expectRegistration(c.deliverable, c.identifier, c.title, c.paragraphs);
}

using conformance::PinRow;

TEST(ListModules, PinTables) {
    const PinRow listPin{"List", kPinOut, kPinEnum, nullptr, nullptr, 0x20400, -1};
    // The trailing space belongs to the name the module registers, and the table check needs it.
    // The tests further down edit the same pin as "Choose by", without the space.
    const PinRow chooseBy{"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", 0x20400, -1};
    const PinRow checkValid{"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, 0x20400, -1};
    const PinRow update{"Update", kPinIn, kPinBool, "0", nullptr, 0x20400, -1};
    // The two link pins lead every table and differ in their data type alone. Bool2GuiList also
    // passes its value on as an integer, so its boolean input still goes with the integer relay.
    auto relay = [](int32_t type) {
        return std::vector<PinRow>{{"DSP 2 GUI - Out", kPinOut, type, nullptr, nullptr, 0x30100, 0},
                                   {"DSP 2 GUI - In", kPinIn, type, nullptr, nullptr, 0x30500, -1}};
    };
    struct Case {
        const char* deliverable;
        std::vector<PinRow> rows;
    };
    auto table = [](std::vector<PinRow> head, std::vector<PinRow> tail) {
        // The link rows come first and the module's own rows follow, so the first row given for a
        // module is table pin 2. For Int2GuiList this makes "Choose by " pin 4, the validity check
        // pin 5 and "Update" pin 6.
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"int2guilist",
         table(relay(kPinInt), {{"Int", kPinIn, kPinInt, nullptr, nullptr, 0x20000, 1}, listPin, chooseBy,
                                checkValid, update})},
        {"float2guilist",
         table(relay(kPinFloat),
               {{"Float", kPinIn, kPinFloat, nullptr, nullptr, 0x20000, 1}, listPin,
                {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", 0x20400, -1},
                chooseBy, checkValid, update})},
        {"bool2guilist",
         table(relay(kPinInt), {{"Bool", kPinIn, kPinBool, nullptr, nullptr, 0x20000, 1}, listPin,
                                {"Value if FALSE ", kPinParameter, kPinEnum, nullptr, nullptr, 0x20400, -1},
                                {"Value if TRUE ", kPinParameter, kPinEnum, nullptr, nullptr, 0x20400, -1},
                                update})},
        {"text2guilist",
         table(relay(kPinText), {{"Text", kPinIn, kPinText, nullptr, nullptr, 0x20000, 1}, listPin,
                                 {"Interpret Text", kPinParameter, kPinBool, "0", nullptr, 0x20400, -1},
                                 {"Other Conversions", kPinParameter, kPinText, "", nullptr, 0x20400, -1},
                                 chooseBy, checkValid, update})},
    };
    for (const Case& c : cases) conformance::expectPinTable(c.deliverable, c.rows);
}

// ---------------------------------------------------------------- DSP half

TEST(ListRelays, EveryInputChangeIsRelayedAndNoticed) {
    struct Case {
        const char* deliverable;
        std::function<void(Instance&)> feed;  // sets the input once
        std::function<void(const Instance&)> check;
        bool text;
    };
    const Case cases[] = {
        {"int2guilist", [](Instance& i) { i.setInputInt(TablePin{2}, -70000); },
         [](const Instance& i) { EXPECT_EQ(i.intValue(kLinkInTablePin), -70000); }, false},
        {"float2guilist", [](Instance& i) { i.setInputFloat(TablePin{2}, -0.0f); },
         [](const Instance& i) { EXPECT_EQ(bitsOf(i.floatValue(kLinkInTablePin)), bitsOf(-0.0f)); }, false},
        // The boolean's byte, as it is.
        {"bool2guilist", [](Instance& i) { i.setInputBool(TablePin{2}, 2); },
         [](const Instance& i) { EXPECT_EQ(i.intValue(kLinkInTablePin), 2); }, false},
        {"text2guilist", [](Instance& i) { i.setInputText(TablePin{2}, "Mid"); },
         [](const Instance& i) { EXPECT_EQ(i.textValue(kLinkInTablePin), "Mid"); }, true},
    };
    for (const Case& c : cases) {
        auto instance = conformance::openInstance(c.deliverable);
        // Open sets the link out pin without noticing it.
        if (c.text) {
            // The text modules must name an empty text after Open, not no text at all, so the
            // pointer is checked before the contents.
            ASSERT_NE(instance->dspStorageText(kLinkOutTablePin), nullptr);
            EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), "");
        } else {
            EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), 0) << c.deliverable;
        }
        EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSetPinStatus), 0u);
        EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSendText), 0u);
        instance->clearTrace();
        instance->clearGuiWrites();
        c.feed(*instance);
        // The same input is given twice on purpose. Both times must produce a notice and a write
        // to "List", since a relay that compared with the last value would give one of each.
        c.feed(*instance);
        c.check(*instance);
        // Numbers are announced with SetPinStatus and texts with SendText. Expecting 0 of the
        // other request catches a module that sends both.
        EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSetPinStatus), c.text ? 0u : 2u) << c.deliverable;
        EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSendText), c.text ? 2u : 0u) << c.deliverable;
        EXPECT_EQ(writesTo(*instance, kList), 2u) << c.deliverable << ": each relay value is written once";
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
    // A boolean FALSE relays 0; a missing text relays as the empty text.
    auto booleans = conformance::openInstance("bool2guilist");
    // TRUE goes first so that the 0 afterwards is a real change and not the value left by Open.
    booleans->setInputBool(TablePin{2}, 1);
    booleans->setInputBool(TablePin{2}, 0);
    EXPECT_EQ(booleans->intValue(kLinkInTablePin), 0);
    auto texts = conformance::openInstance("text2guilist");
    texts->setInputText(TablePin{2}, "x");
    // The host may pass no text at all. The "x" before it makes sure that the empty text is
    // relayed and an older text does not stay behind.
    texts->setInputText(TablePin{2}, nullptr);
    EXPECT_EQ(texts->textValue(kLinkInTablePin), "");
    EXPECT_TRUE(texts->findings().empty()) << findingsOf(*texts);
}

TEST(ListRelays, DspPartsNeverAllocate) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    struct Case {
        const char* deliverable;
        std::function<void(Instance&, int)> feed;
    };
    const Case cases[] = {
        {"int2guilist", [](Instance& i, int n) { i.setInputInt(TablePin{2}, n * 1000); }},
        {"float2guilist", [](Instance& i, int n) { i.setInputFloat(TablePin{2}, 1.5f * static_cast<float>(n)); }},
        {"bool2guilist", [](Instance& i, int n) { i.setInputBool(TablePin{2}, static_cast<uint8_t>(n & 1)); }},
        {"text2guilist",
         [](Instance& i, int n) {
             // Three texts of different form: an empty one, an ordinal word and a number followed
             // by words. In the DSP half they are just relayed, which must need no heap memory.
             i.setInputText(TablePin{2}, n == 0 ? "" : n == 1 ? "third" : "12 apples");
         }},
    };
    for (const Case& c : cases) {
        auto instance = withList(c.deliverable, "A,B,C");
        // Created after the list was learnt and the instance opened, so the count covers the three
        // inputs and the processing after each.
        conformance::DspAllocationWatch watch(*instance);
        for (int n = 0; n < 3; ++n) {
            c.feed(*instance, n);
            instance->run(1500);
        }
        conformance::expectNoDspHeapUse(watch, c.deliverable);
    }
}

// ------------------------------------------------------ list machinery
// Shown through Int2GuiList: pins 4 "Choose by ", 5 "Check For Valid
// Choice", 6 "Update".

struct ChoiceCase {
    const char* list;
    // 0 takes the input as a choice's value, 1 as its position in the list, counted from 0.
    int32_t chooseBy;
    // With checking on, an input that matches no choice is replaced by the nearest one. With it
    // off and choosing by value, the input passes through as it is.
    bool checkValid;
    int32_t input;
    int32_t expected;
};

// GoogleTest finds this function by its name and by the namespace of ChoiceCase and uses it in
// PrintToString. Renamed or moved, it would be passed over silently and failures would print raw
// bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << "list '" << c.list << "' by " << (c.chooseBy ? "Index" : "Value") << (c.checkValid ? " checked" : "")
         << " input " << c.input;
}

TEST(IntList, ChoosesByValueOrIndex) {
    // By value, the nearest choice wins and a tie goes to the lower one: with 10, 50 and 100,
    // input 40 gives 50, but 30 is 20 away from both 10 and 50 and gives 10. By index, positions
    // outside the list are clamped, so 7 gives 100 and -3 gives 10.
    const ChoiceCase cases[] = {
        {"A,B,C", 0, true, 1, 1},
        {"A,B,C", 0, true, 7, 2},
        {"A,B,C", 0, true, -4, 0},
        {"A=0,B=10,C=20", 0, true, 5, 0},
        {"A=0,B=10,C=20", 0, true, 6, 10},
        {"A=0,B=10,C=20", 0, true, 16, 20},
        {"A=0,B=10,C=20", 0, false, 5, 5},
        {"A=0,B=10,C=20", 1, true, 1, 10},
        {"A=0,B=10,C=20", 1, true, 2, 20},
        {"A=0,B=10,C=20", 1, true, 3, 20},
        {"A=0,B=10,C=20", 1, true, 1000, 20},
        {"A=0,B=10,C=20", 1, true, -1, 0},
        {"A=0,B=10,C=20", 1, true, 65537, 10},
        {"A=5,B,C=5", 0, true, 5, 5},
        {"A=5,B,C=5", 1, true, 2, 5},
        {"X=70000,Y", 0, true, 4466, 4465},
        {"", 0, true, 1234, 0},
        {"", 1, true, 1234, 0},
        {"", 1, false, 1234, 0},
        {"", 0, false, 1234, 1234},
        {"Low=10,Mid=50,High=100", 0, true, 40, 50},
        {"Low=10,Mid=50,High=100", 0, true, 30, 10},
        {"Low=10,Mid=50,High=100", 0, true, 1000, 100},
        {"Low=10,Mid=50,High=100", 0, false, 40, 40},
        {"Low=10,Mid=50,High=100", 1, true, 1, 50},
        {"Low=10,Mid=50,High=100", 1, true, 7, 100},
        {"Low=10,Mid=50,High=100", 1, true, -3, 10},
        {"Low=10,Mid=50,High=100", 0, true, 65586, 50},
        {"Low=10,Mid=50,High=100", 0, false, 65586, 65586},
        {"Low=10,Mid=50,High=100", 0, false, INT_MIN, INT_MIN},
    };
    for (EchoMode echo : kAllEchoModes) {
        for (const ChoiceCase& c : cases) {
            // A fresh instance for each case keeps a list or setting of the last case from leaking
            // in. The two edits rewrite the output, so the writes are cleared before the one input
            // that is judged.
            auto instance = withList("int2guilist", c.list, echo);
            edit(*instance, "Choose by", c.chooseBy);
            edit(*instance, "Check For Valid Choice", c.checkValid);
            instance->clearGuiWrites();
            instance->setInputInt(TablePin{2}, c.input);
            // Values and positions count by their low 16 bits: 65586 is 50 after taking off 65536,
            // and position 65537 is position 1. "X=70000,Y" therefore holds 4464 and 4465, and
            // 4466 picks 4465. An unchecked choice by value keeps all 32 bits, so 65586 stays
            // 65586. An empty list acts as one choice with the value 0.
            EXPECT_EQ(instance->intValue(kList), c.expected) << testing::PrintToString(c) << " " << echoName(echo);
            // One write per relay value: the report of our own write does nothing.
            EXPECT_EQ(writtenPins(*instance), std::vector<TablePin>{kList}) << echoName(echo);
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

TEST(IntList, SettingChangesRewriteTheOutputAtOnce) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = withList("int2guilist", "Low=10,Mid=50,High=100", echo);
        // One relayed 40 serves the whole test. Checked by value it gives 50, the nearest choice,
        // and the edits that follow must work from the original 40 and not from the 50 last
        // written.
        instance->setInputInt(TablePin{2}, 40);
        EXPECT_EQ(instance->intValue(kList), 50);
        edit(*instance, "Check For Valid Choice", 0);  // check valid off
        EXPECT_EQ(instance->intValue(kList), 40) << echoName(echo);
        edit(*instance, "Choose by", 1);  // by Index
        // Position 40 lies far beyond the three choices and is clamped to the last, 100. This
        // happens although checking was switched off just before, so the check setting does not
        // affect positions.
        EXPECT_EQ(instance->intValue(kList), 100) << echoName(echo);
        edit(*instance, "Choose by", 65536);  // stored in 16 bits: Value again
        EXPECT_EQ(instance->intValue(kList), 40) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
}

TEST(IntList, UpdateDecidesWhenTheListIsLearnt) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = withList("int2guilist", "A,B", echo);
        edit(*instance, "Choose by", 1);  // by Index
        instance->setExtraText(kList, u"A,B,C");
        // Update FALSE: the new list goes unseen.
        instance->clearTrace();
        // Position 2 exists in the new list but not in the learnt "A,B", so it is clamped to B,
        // whose value is 1.
        instance->setInputInt(TablePin{2}, 2);
        EXPECT_EQ(instance->intValue(kList), 1) << echoName(echo);
        // Counting the requests shows more than the output can: with Update off the module must
        // not even ask the host for the list.
        EXPECT_EQ(instance->count(Kind::GuiHostRequest, kGuiHostGetPinExtraText), 0u);
        // A momentary TRUE learns it and recomputes at once...
        edit(*instance, "Update", 1);
        EXPECT_EQ(instance->intValue(kList), 2) << echoName(echo);
        // ...and the change back to FALSE learns nothing.
        instance->setExtraText(kList, u"A");
        edit(*instance, "Update", 0);
        // The module still holds "A,B,C", so position 2 gives 2. Had the change to FALSE learnt
        // the new list "A", the result would be 0.
        instance->setInputInt(TablePin{2}, 2);
        EXPECT_EQ(instance->intValue(kList), 2) << echoName(echo);
        // Constantly TRUE: every notice learns the list first.
        edit(*instance, "Update", 1);
        EXPECT_EQ(instance->intValue(kList), 0) << echoName(echo);
        instance->setExtraText(kList, u"A,B,C,D");
        instance->setInputInt(TablePin{2}, 3);
        EXPECT_EQ(instance->intValue(kList), 3) << echoName(echo);
        instance->setExtraText(kList, u"A=7");
        // The list is now the single choice 7, and the relayed 3 is clamped to it. Nothing about
        // pin 5 changed, so the new output comes from learning the list again on the notice.
        instance->pinChanged(TablePin{5});  // any notice, also for a setting that did not change
        EXPECT_EQ(instance->intValue(kList), 7) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
}

TEST(IntList, ConnectionsLearnOrDropTheListButNotAtTheInput) {
    auto instance = withList("int2guilist", "A=0,B=10,C=20", EchoMode::Never);
    // Choosing by position makes the learnt list visible: the same input 1 gives 10, 11 or 12
    // depending on which version of the list the module holds.
    edit(*instance, "Choose by", 1);  // by Index
    instance->setInputInt(TablePin{2}, 2);
    ASSERT_EQ(instance->intValue(kList), 20);
    instance->clearGuiWrites();

    instance->setExtraText(kList, u"A=0,B=11,C=21");
    instance->connect(TablePin{2});
    instance->setInputInt(TablePin{2}, 1);
    EXPECT_EQ(instance->intValue(kList), 10) << "a connection at the input does not learn";
    instance->connect(kList);
    instance->setInputInt(TablePin{2}, 1);
    EXPECT_EQ(instance->intValue(kList), 11);
    instance->setExtraText(kList, u"A=0,B=12");
    // Pin 6 is "Update", which has nothing to do with the list control, and yet its connection
    // must make the module learn the list.
    instance->connect(TablePin{6});
    instance->setInputInt(TablePin{2}, 1);
    EXPECT_EQ(instance->intValue(kList), 12) << "any pin but the input";

    instance->disconnect(TablePin{2});
    instance->setInputInt(TablePin{2}, 1);
    EXPECT_EQ(instance->intValue(kList), 12) << "a disconnection at the input keeps the list";
    instance->disconnect(kList);
    // After the list is dropped, one placeholder choice is left, and position 1 is clamped to its
    // value 0. The earlier 12 must not survive.
    instance->setInputInt(TablePin{2}, 1);
    EXPECT_EQ(instance->intValue(kList), 0) << "only <NO LIST> with 0 remains";

    // Connection changes themselves write nothing.
    instance->clearGuiWrites();
    instance->connect(kList);
    instance->disconnect(TablePin{5});
    EXPECT_TRUE(instance->guiWrites().empty());
}

TEST(IntList, OpenWritesDefaultsOnlyWithFalseAndNeverTheOutput) {
    for (EchoMode echo : kAllEchoModes) {
        for (int32_t index : {0, 1}) {
            auto instance = conformance::makeInstance("int2guilist", conformance::withEcho(echo));
            instance->setExtraText(kList, u"A=0,B=10,C=20");
            instance->presetInt(kLinkInTablePin, 1);
            instance->presetInt(kList, 99);
            // These presets are the opposite of the defaults, so the two rounds can be told apart:
            // Open with true must keep them and Open with false must replace them.
            instance->presetInt(TablePin{4}, 1);  // by Index
            instance->presetInt(TablePin{5}, 0);
            instance->presetInt(TablePin{6}, 1);
            instance->open(index);
            const std::string where = echoName(echo) + " index " + std::to_string(index);
            std::vector<TablePin> written = writtenPins(*instance);
            if (index == 1) {
                EXPECT_TRUE(written.empty()) << where;
                EXPECT_EQ(instance->intValue(kList), 99) << where;
                // The host's settings hold: by Index, position 1.
                instance->pinChanged(kLinkInTablePin);
                EXPECT_EQ(instance->intValue(kList), 10) << where;
                continue;
            }
            // The first four writes are copied by iterator below, which needs at least four to be
            // there.
            ASSERT_GE(written.size(), 4u) << where;
            EXPECT_EQ(std::vector<TablePin>(written.begin(), written.begin() + 4), conformance::tablePins({1, 4, 5, 6}))
                << where;
            // Open writes no List value itself; only a host that reports
            // the defaults after Open makes the module answer them.
            EXPECT_EQ(writtenPins(*instance).size(), echo == EchoMode::AfterWrite ? 8u : 4u) << where;
            EXPECT_EQ(instance->intValue(kLinkInTablePin), 0);
            EXPECT_EQ(instance->intValue(TablePin{4}), 0);
            EXPECT_EQ(instance->intValue(TablePin{5}), 1);
            EXPECT_EQ(instance->intValue(TablePin{6}), 0);
            // Choose by Value with checking: 7 picks 10.
            instance->setInputInt(TablePin{2}, 7);
            // From 7 the distance to 10 is 3 and to 0 it is 7. Under the preset settings, by index
            // and unchecked, position 7 would have given 20 instead.
            EXPECT_EQ(instance->intValue(kList), 10) << where;
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

TEST(IntList, NoticeForTheListItselfPutsTheChoiceBack) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = withList("int2guilist", "A=0,B=10,C=20", echo);
        instance->setInputInt(TablePin{2}, 12);
        ASSERT_EQ(instance->intValue(kList), 10);
        // The user picks C in the control: the module puts B back.
        edit(*instance, "List", 20);
        EXPECT_EQ(instance->intValue(kList), 10) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
}

// ------------------------------------------------------------ Float2GuiList
// Pins 4 "Rounding Mode", 5 "Choose by ", 6 "Check For Valid Choice", 7 "Update".

TEST(FloatList, RoundsByTheModeBeforeChoosing) {
    struct Case {
        int32_t mode;
        int32_t chooseBy;
        bool checkValid;
        float input;
        int32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rounding comes first and choosing second. Truncate turns -0.2 into -1, which is clamped to
    // position 0; it turns 1.7 into position 1, while the other modes give 2. Round Up keeps
    // 65537, whose low 16 bits are position 1. With checking off and by value, the rounded number
    // itself appears, such as -3 for -2.5.
    const Case cases[] = {
        {0, 1, true, 1.7f, 1},   {1, 1, true, 1.7f, 2},     {2, 1, true, 1.7f, 2},
        {0, 1, true, -0.2f, 0},  {1, 1, true, -0.2f, 0},    {2, 1, true, -0.2f, 0},
        {0, 0, true, 0.5f, 0},   {1, 0, true, 0.5f, 1},     {2, 0, true, 0.5f, 1},
        {0, 0, false, -2.5f, -3}, {1, 0, false, -2.5f, -2}, {2, 0, false, -2.7f, -2},
        {7, 0, false, 2.7f, 2},  {-1, 0, false, 2.7f, 2},   // unknown modes truncate
        {1, 0, false, 0.49999997f, 1},
        // Beyond 32 bits and NaN round to -2147483648, which passes unchecked
        // and, checked, counts by its low 16 bits (0).
        {0, 0, false, 3.0e9f, INT_MIN}, {1, 0, false, nan, INT_MIN}, {1, 0, true, nan, 0},
        {2, 1, true, 65537.0f, 1},
    };
    for (EchoMode echo : kAllEchoModes) {
        for (const Case& c : cases) {
            auto instance = withList("float2guilist", "A,B,C", echo);
            edit(*instance, "Rounding Mode", c.mode);
            edit(*instance, "Choose by", c.chooseBy);
            edit(*instance, "Check For Valid Choice", c.checkValid);
            instance->setInputFloat(TablePin{2}, c.input);
            EXPECT_EQ(instance->intValue(kList), c.expected)
                << "mode " << c.mode << " by " << c.chooseBy << " check " << c.checkValid << " input " << c.input
                << " " << echoName(echo);
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

TEST(FloatList, ChangingTheModeRewritesTheOutputAtOnce) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = withList("float2guilist", "A,B,C", echo);
        instance->setInputFloat(TablePin{2}, 0.5f);
        EXPECT_EQ(instance->intValue(kList), 0);
        // Nothing new is relayed here. The stored 0.5 is rounded again, up to 1 and then down to
        // 0, so the module has to keep the float and not its rounded form.
        edit(*instance, "Rounding Mode", 2);  // Round Up
        EXPECT_EQ(instance->intValue(kList), 1) << echoName(echo);
        edit(*instance, "Rounding Mode", 0);
        EXPECT_EQ(instance->intValue(kList), 0) << echoName(echo);
    }
}

TEST(FloatList, OpenWithFalseResetsTheSettings) {
    auto instance = conformance::makeInstance("float2guilist", conformance::withEcho(EchoMode::Never));
    instance->setExtraText(kList, u"A,B,C");
    instance->presetFloat(kLinkInTablePin, 2.7f);
    // Gives the settings values that differ from their defaults: Round Up, by index and Update on.
    // The validity check is set to 0 in the next line because its default is 1.
    for (TablePin pin : {TablePin{4}, TablePin{5}, TablePin{7}}) instance->presetInt(pin, pin == TablePin{4} ? 2 : 1);
    instance->presetInt(TablePin{6}, 0);
    instance->open(0);
    EXPECT_EQ(writtenPins(*instance), conformance::tablePins({1, 4, 5, 6, 7}));
    EXPECT_TRUE(instance->guiWrites()[0].isFloat) << "the link in pin is a float";
    EXPECT_EQ(bitsOf(instance->floatValue(kLinkInTablePin)), bitsOf(0.0f));
    EXPECT_EQ(instance->intValue(TablePin{4}), 0);
    EXPECT_EQ(instance->intValue(TablePin{5}), 0);
    EXPECT_EQ(instance->intValue(TablePin{6}), 1);
    EXPECT_EQ(instance->intValue(TablePin{7}), 0);
    // Truncate makes 1 of 1.9, and the list holds a choice with the value 1. Round Up, as preset,
    // would have given 2.
    instance->setInputFloat(TablePin{2}, 1.9f);  // Truncate, by Value, checked
    EXPECT_EQ(instance->intValue(kList), 1);
}

TEST(FloatList, OpenWithTrueReadsTheHostsSettings) {
    auto instance = conformance::makeInstance("float2guilist", conformance::withEcho(EchoMode::Never));
    instance->setExtraText(kList, u"A,B,C");
    instance->presetInt(TablePin{4}, 2);  // Round Up
    instance->presetInt(TablePin{5}, 1);  // by Index
    instance->presetInt(TablePin{6}, 1);
    instance->open(1);
    EXPECT_TRUE(instance->guiWrites().empty());
    // Round Up makes 1 of 0.2, and position 1 is B with the value 1. Had Open ignored the host's
    // mode, Truncate would have given 0.
    instance->setInputFloat(TablePin{2}, 0.2f);
    EXPECT_EQ(instance->intValue(kList), 1);
}

// ------------------------------------------------------------- Bool2GuiList
// Pins 4 "Value if FALSE ", 5 "Value if TRUE ", 6 "Update".

TEST(BoolList, RefreshOffersTheListAndPicksFirstAndLast) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = withList("bool2guilist", "Off,Slow,Fast", echo);
        // Learning the list does more here than in the other modules: its text is copied to both
        // value pins, so their controls offer the same choices, and the first choice is set for
        // FALSE and the last for TRUE.
        EXPECT_EQ(instance->intValue(TablePin{4}), 0) << echoName(echo);
        EXPECT_EQ(instance->intValue(TablePin{5}), 2) << echoName(echo);
        EXPECT_EQ(instance->extraText(TablePin{4}), u"Off,Slow,Fast");
        EXPECT_EQ(instance->extraText(TablePin{5}), u"Off,Slow,Fast");
        instance->setInputBool(TablePin{2}, 1);
        EXPECT_EQ(instance->intValue(kList), 2) << echoName(echo);
        instance->setInputBool(TablePin{2}, 0);
        EXPECT_EQ(instance->intValue(kList), 0) << echoName(echo);
        // The user's choice holds until the next refresh.
        instance->setInputBool(TablePin{2}, 1);
        // While the relayed boolean is TRUE, a new value for TRUE reaches "List" at once. It must
        // then survive a change to FALSE and back, since relaying a value does not refresh while
        // Update is off.
        edit(*instance, "Value if TRUE", 1);
        EXPECT_EQ(instance->intValue(kList), 1) << echoName(echo) << ": a parameter change shows at once";
        instance->setInputBool(TablePin{2}, 0);
        instance->setInputBool(TablePin{2}, 1);
        EXPECT_EQ(instance->intValue(kList), 1) << echoName(echo);
        instance->connect(TablePin{2});
        EXPECT_EQ(instance->intValue(TablePin{5}), 1) << "a connection at the input refreshes nothing";
        // A connection at the list refreshes, and that overwrites the user's choice of 1 with the
        // last choice, 2.
        instance->connect(kList);
        EXPECT_EQ(instance->intValue(TablePin{5}), 2) << echoName(echo);
        instance->setInputBool(TablePin{2}, 1);
        EXPECT_EQ(instance->intValue(kList), 2) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
}

TEST(BoolList, RefreshCopiesTheListTextAsTheHostReportsIt) {
    struct Case {
        std::string list;
        int32_t first;
        int32_t last;
    };
    // 499 choices "x" (values 0..498): the last one, short of position 1024.
    std::string many = "x";
    for (int i = 1; i < 499; ++i) many += ",x";
    // Blanks around names and values are ignored, and a choice without a value follows the one
    // before it: in " a = -5 ,b" the second is -4. 70000 is kept in 16 bits as 4464. The copied
    // text, by contrast, keeps its blanks and the number as written.
    const Case cases[] = {
        {"Low=10,Mid=50,High=100", 10, 100},
        {" a = -5 ,b", -5, -4},
        {"X=70000", 4464, 4464},
        {"", 0, 0},  // the learnt list is the placeholder, the copied text stays empty
        {",,,", 0, 0},
        {many, 0, 498},
    };
    for (const Case& c : cases) {
        auto instance = withList("bool2guilist", c.list);
        // The shortened list text keeps a failure message readable for the case with 499 choices.
        EXPECT_EQ(instance->intValue(TablePin{4}), c.first) << c.list.substr(0, 30);
        EXPECT_EQ(instance->intValue(TablePin{5}), c.last) << c.list.substr(0, 30);
        EXPECT_EQ(instance->extraText(TablePin{4}), wide(c.list));
        EXPECT_EQ(instance->extraText(TablePin{5}), wide(c.list));
    }
}

TEST(BoolList, UpdateTrueRefreshesBeforeEveryChoice) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = withList("bool2guilist", "Off,Slow,Fast", echo);
        edit(*instance, "Update", 1);
        // With Update on, the notice for this very edit refreshes first, so the 1 just chosen is
        // replaced by the last choice, 2, before it can be used.
        edit(*instance, "Value if TRUE", 1);
        EXPECT_EQ(instance->intValue(TablePin{5}), 2) << echoName(echo) << ": the refresh puts the last choice back";
        instance->setExtraText(kList, u"Off,Slow,Fast,Max");
        instance->setInputBool(TablePin{2}, 1);
        // The list has grown by "Max", so the last choice is now 3. The input notice has to
        // refresh before it chooses; the other way round "List" would still get 2.
        EXPECT_EQ(instance->intValue(TablePin{5}), 3) << echoName(echo);
        EXPECT_EQ(instance->extraText(TablePin{5}), u"Off,Slow,Fast,Max");
        EXPECT_EQ(instance->intValue(kList), 3) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
}

TEST(BoolList, DisconnectingTheListLeavesOnlyThePlaceholder) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = withList("bool2guilist", "Off,Slow,Fast", echo);
        instance->setInputBool(TablePin{2}, 1);
        ASSERT_EQ(instance->intValue(kList), 2);
        instance->clearGuiWrites();
        instance->disconnect(TablePin{2});
        EXPECT_TRUE(instance->guiWrites().empty()) << "a disconnection at the input changes nothing";
        instance->disconnect(kList);
        // Both value pins must stop offering the old choices. Their values go to 0 as well, so
        // TRUE and FALSE then lead to the same output.
        EXPECT_EQ(instance->extraText(TablePin{4}), u"<NO LIST>");
        EXPECT_EQ(instance->extraText(TablePin{5}), u"<NO LIST>");
        EXPECT_EQ(instance->intValue(TablePin{4}), 0);
        EXPECT_EQ(instance->intValue(TablePin{5}), 0);
        instance->setInputBool(TablePin{2}, 1);
        EXPECT_EQ(instance->intValue(kList), 0) << echoName(echo);
        instance->setInputBool(TablePin{2}, 0);
        EXPECT_EQ(instance->intValue(kList), 0) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
}

TEST(BoolList, OpenWritesItsZerosThenRefreshesWhateverTheFlag) {
    for (int32_t index : {0, 1}) {
        auto instance = conformance::makeInstance("bool2guilist", conformance::withEcho(EchoMode::Never));
        instance->setExtraText(kList, u"Off,Slow,Fast");
        // The presets make TRUE the current value and 1 the choice everywhere, so each pin that
        // Open or the refresh writes changes visibly.
        instance->presetInt(kLinkInTablePin, 1);
        instance->presetInt(kList, 1);
        instance->presetInt(TablePin{4}, 1);
        instance->presetInt(TablePin{5}, 1);
        instance->presetInt(TablePin{6}, 1);
        instance->open(index);
        // Open with false first writes link in, "List" and "Update", then the refresh writes the
        // two value pins. Open with true skips the first three but still refreshes, unlike the
        // other list modules, which write nothing in that case.
        EXPECT_EQ(writtenPins(*instance),
                  index == 0 ? (std::vector<TablePin>{kLinkInTablePin, kList, TablePin{6}, TablePin{4}, TablePin{5}})
                             : (std::vector<TablePin>{TablePin{4}, TablePin{5}}))
            << "index " << index;
        EXPECT_EQ(instance->intValue(TablePin{4}), 0);
        EXPECT_EQ(instance->intValue(TablePin{5}), 2);
        // With index 1 the link in pin holds TRUE and the value for TRUE becomes 2, yet "List"
        // keeps its preset 1, because choosing waits for the next notice. With index 0 the 0 is
        // one of Open's defaults.
        EXPECT_EQ(instance->intValue(kList), index == 0 ? 0 : 1) << "Open computes no output";
    }
}

// ------------------------------------------------------------- Text2GuiList
// Pins 4 "Interpret Text", 5 "Other Conversions", 6 "Choose by ",
// 7 "Check For Valid Choice", 8 "Update".

struct TextCase {
    const char* list;
    // When off, the text is read as a number, and neither names nor pairs count: "mid" is 0 even
    // with the pair "mid=77".
    bool interpret;
    // Word and value pairs in the form of "Other Conversions". A word without a value gets the one
    // before it plus one, so "I=1,II,III" makes III 3.
    const char* conversions;
    int32_t chooseBy;
    bool checkValid;
    const char* text;
    int32_t expected;
};

std::unique_ptr<Instance> textList(const TextCase& c, EchoMode echo) {
    // The list is learnt at Open, before the settings are edited. Each edit is a notice that may
    // write to "List", so a caller that counts writes has to clear them first.
    auto instance = withList("text2guilist", c.list, echo);
    edit(*instance, "Interpret Text", c.interpret);
    edit(*instance, "Other Conversions", c.conversions);
    edit(*instance, "Choose by", c.chooseBy);
    edit(*instance, "Check For Valid Choice", c.checkValid);
    return instance;
}

TEST(TextList, InterpretsNamesWordsOrdinalsPairsAndNumbers) {
    const char* lmh = "Low=10,Mid=50,High=100";
    // A pair is tried before a name, and a name before the number words. Position words count from
    // 1 and yield that choice's value: "second" is 50, while "one" is the plain number 1, nearest
    // to 10. Under Index the result is taken as a position, so "second" becomes position 50 and is
    // clamped to 100. A name is the exception and keeps its own value, "high" giving 100. Case and
    // surrounding blanks don't matter.
    const TextCase cases[] = {
        {lmh, true, "", 0, true, "mid", 50},
        {lmh, true, "", 0, true, "MID", 50},
        {lmh, true, "", 0, true, "  Mid \r\n", 50},
        {lmh, true, "", 1, true, "high", 100},  // a name selects its choice under Index too
        {lmh, true, "", 0, false, "low", 10},
        {lmh, true, "", 0, true, "second", 50},
        {lmh, true, "", 1, true, "second", 100},  // 50 taken as a position, clamped
        {lmh, true, "", 0, true, "one", 10},
        {lmh, true, "", 1, true, "one", 50},
        {lmh, true, "", 0, true, "twentieth", 100},
        {lmh, true, "", 0, true, "60", 50},
        {lmh, true, "", 0, false, "60", 60},
        {lmh, true, "", 1, true, "60", 100},
        {lmh, true, "", 0, true, "xyz", 10},
        {lmh, true, "", 0, false, "xyz", 0},
        {lmh, true, "", 0, false, "twenty-one", 0},
        {lmh, true, "", 0, false, "21st", 21},
        {lmh, true, "low=2", 0, true, "low", 10},  // the pair wins over the name
        {lmh, true, "low=2", 1, true, "low", 100},
        {lmh, true, "ONE=100", 0, false, "one", 100},  // and over the number words
        {lmh, true, "I=1,II,III", 0, false, "iii", 3},
        {lmh, true, "5=50", 0, false, "5", 50},
        {lmh, false, "", 0, true, "mid", 10},  // not interpreted: the number 0
        {lmh, false, "", 1, true, "2", 100},
        {lmh, false, "", 0, false, "0x1F", 31},
        {lmh, false, "mid=77", 0, false, "mid", 0},
        {"A,B,C", true, "", 1, true, "b", 1},
        {"A,B,C", true, "", 1, true, "third", 2},
        {"A,B,C", true, "", 1, true, "three", 2},  // position 3 clamped to the last
        {"A,B,C", true, "", 1, true, "1", 1},
        {"A,B,C", true, "", 0, true, "fourth", 2},
        {" Alpha =7, BETA", true, "", 0, false, "beta", 8},
        {"", true, "", 0, false, "12 apples", 12},
        {"", true, "", 1, true, "12", 0},
    };
    for (EchoMode echo : kAllEchoModes) {
        for (const TextCase& c : cases) {
            auto instance = textList(c, echo);
            instance->clearGuiWrites();
            // One text must cause exactly one write. Digits at its start are enough for a number,
            // so "21st" gives 21 and "12 apples" gives 12, while an unknown word counts as 0.
            instance->setInputText(TablePin{2}, c.text);
            const std::string where = std::string("list '") + c.list + "' " + (c.interpret ? "interpreted" : "plain") +
                                      " conversions '" + c.conversions + "' by " + std::to_string(c.chooseBy) +
                                      (c.checkValid ? " checked" : "") + " text '" + c.text + "' " + echoName(echo);
            EXPECT_EQ(instance->intValue(kList), c.expected) << where;
            EXPECT_EQ(writtenPins(*instance), std::vector<TablePin>{kList}) << where;
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

TEST(TextList, EveryNoticeReevaluatesTheCurrentText) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = textList({"Low=10,Mid=50,High=100", true, "", 0, true, "", 0}, echo);
        instance->setInputText(TablePin{2}, "mid");
        ASSERT_EQ(instance->intValue(kList), 50);
        edit(*instance, "Interpret Text", 0);  // Interpret Text off: 'mid' is the number 0
        // Read as a number, "mid" is 0, and the nearest of 10, 50 and 100 is 10.
        EXPECT_EQ(instance->intValue(kList), 10) << echoName(echo);
        edit(*instance, "Interpret Text", 1);
        EXPECT_EQ(instance->intValue(kList), 50) << echoName(echo);
        edit(*instance, "Other Conversions", "mid=1000");
        // The pair beats the name, so "mid" now means 1000, and checking pulls that back to 100,
        // the nearest choice. With checking off in the next step the 1000 itself appears.
        EXPECT_EQ(instance->intValue(kList), 100) << echoName(echo);
        edit(*instance, "Check For Valid Choice", 0);
        EXPECT_EQ(instance->intValue(kList), 1000) << echoName(echo);
        edit(*instance, "Choose by", 1);
        // Taken as a position, 1000 lies past the end and is clamped to the last choice, 100, even
        // though checking is off.
        EXPECT_EQ(instance->intValue(kList), 100) << echoName(echo);
        // A notice for the List pin itself, or for an unknown pin, too.
        edit(*instance, "Other Conversions", "");
        edit(*instance, "List", 10);
        // With the pairs cleared, "mid" is the name again and gives 50. The 10 set on "List" from
        // outside is overwritten by that result.
        EXPECT_EQ(instance->intValue(kList), 50) << echoName(echo);
        instance->setExtraText(kList, u"Mid=3");
        edit(*instance, "Update", 1);  // Update: learnt at once
        // The text has not changed, but the learnt list now gives Mid the value 3. The name must
        // be looked up in the new list, not remembered with its old value.
        EXPECT_EQ(instance->intValue(kList), 3) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
}

TEST(TextList, OpenWithFalseResetsEverySetting) {
    auto instance = conformance::makeInstance("text2guilist", conformance::withEcho(EchoMode::Never));
    instance->setExtraText(kList, u"Low=10,Mid=50,High=100");
    instance->presetText(kLinkInTablePin, "mid");
    // Every setting starts away from its default, and the link in pin holds a text, so each of the
    // six writes expected from Open makes a visible change.
    instance->presetInt(TablePin{4}, 1);
    instance->presetText(TablePin{5}, "mid=1");
    instance->presetInt(TablePin{6}, 1);
    instance->presetInt(TablePin{7}, 0);
    instance->presetInt(TablePin{8}, 1);
    instance->open(0);
    EXPECT_EQ(writtenPins(*instance), conformance::tablePins({1, 4, 5, 6, 7, 8}));
    EXPECT_EQ(instance->textValue(kLinkInTablePin), "");
    EXPECT_EQ(instance->textValue(TablePin{5}), "");
    EXPECT_EQ(instance->intValue(TablePin{4}), 0);
    EXPECT_EQ(instance->intValue(TablePin{6}), 0);
    EXPECT_EQ(instance->intValue(TablePin{7}), 1);
    EXPECT_EQ(instance->intValue(TablePin{8}), 0);
    instance->setInputText(TablePin{2}, "mid");
    // If any interpretation had survived the reset, the name would give 50 or the pair would give
    // 1. As a plain number the text is 0, and the nearest choice is 10.
    EXPECT_EQ(instance->intValue(kList), 10) << "not interpreted, by Value, checked";

    auto kept = conformance::makeInstance("text2guilist", conformance::withEcho(EchoMode::Never));
    kept->setExtraText(kList, u"Low=10,Mid=50,High=100");
    kept->presetInt(TablePin{4}, 1);
    kept->presetText(TablePin{5}, "mid=1");
    kept->presetInt(TablePin{6}, 1);
    kept->open(1);
    EXPECT_TRUE(kept->guiWrites().empty());
    kept->setInputText(TablePin{2}, "mid");
    EXPECT_EQ(kept->intValue(kList), 50) << "the pair 'mid=1' under Index: position 1";
}

}  // namespace
