// Bool2GuiFloat, Bool2GuiInt and Bool2GuiText: a boolean shown as one of two
// values the user chooses.
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"
#include "tests/conformance/numeric_checks.h"

namespace {

using conformance::bitsOf;
using conformance::echoName;
using plughost::EchoMode;
using plughost::Instance;
using plughost::kLinkInTablePin;
using plughost::kLinkOutTablePin;
using plughost::TablePin;
using Kind = plughost::TraceEntry::Kind;

// Positions in the host's pin table, counted from zero as the rows in PinTables stand. The two
// link pins come first, so the module's own pins start at 2. These are not the DSP half's pin
// numbers: there the input is 1 and the two parameters are 2 and 3.
constexpr TablePin kInput{2};
constexpr TablePin kOutput{3};
constexpr TablePin kValueIfFalse{4};
constexpr TablePin kValueIfTrue{5};

enum class Type { Float, Int, Text };

// What differs between the three modules. The tests run the same steps on each and take datatype,
// names and defaults from here; the defaults are texts because the pin table holds them that way.
struct Module {
    const char* deliverable;
    Type type;
    int32_t datatype;
    const char* outputName;
    const char* falseDefault;
    const char* trueDefault;
};

const Module kFloat{"bool2guifloat", Type::Float, kPinFloat, "Float", "0.0", "10.0"};
const Module kInt{"bool2guiint", Type::Int, kPinInt, "Int", "0", "10"};
const Module kText{"bool2guitext", Type::Text, kPinText, "Text", "False", "True"};
// The order matters: several tests index their own arrays of values by the position in this list,
// so float, int and text must stay first, second and third there as well.
const Module* const kModules[] = {&kFloat, &kInt, &kText};

// A value of any of the three types; only the module's own field counts.
struct Value {
    float real = 0.0f;
    int32_t integer = 0;
    const char* text = "";
};
// These three set one field and leave the others neutral, so a single table can mix rows for all
// the modules.
Value real(float value) { return {value, 0, ""}; }
Value integer(int32_t value) { return {0.0f, value, ""}; }
Value text(const char* value) { return {0.0f, 0, value}; }

// A pin's host value as comparable text; floats by their bits (-0.0, NaN).
std::string shown(const Instance& instance, Type type, TablePin pin) {
    switch (type) {
        case Type::Float:
            return "float bits " + std::to_string(bitsOf(instance.floatValue(pin)));
        case Type::Int:
            return std::to_string(instance.intValue(pin));
        case Type::Text:
            return "'" + instance.textValue(pin) + "'";
    }
    // Reached only if type holds none of the three enumerators; each case above returns.
    return {};
}

// Must format exactly as shown does, since the tests compare the two strings. The quotes around a
// text make an empty one visible as '' in a failure message.
std::string expected(Type type, const Value& value) {
    switch (type) {
        case Type::Float:
            return "float bits " + std::to_string(bitsOf(value.real));
        case Type::Int:
            return std::to_string(value.integer);
        case Type::Text:
            return std::string("'") + value.text + "'";
    }
    return {};
}

// Edits the pin as the user would, through the call that fits the type. The caller may fill the
// other fields of the value; they are ignored.
void edit(Instance& instance, Type type, TablePin pin, const Value& value) {
    switch (type) {
        case Type::Float:
            instance.editFloat(pin, value.real);
            return;
        case Type::Int:
            instance.editInt(pin, value.integer);
            return;
        case Type::Text:
            instance.editText(pin, value.text);
            return;
    }
}

TEST(ChosenValues, Registration) {
    const std::string changes = "Parameter changes reflect in the output immediately.";
    numeric::expectRegistration("bool2guifloat", "VEK Bool2GuiFloat", "VEK Bool To GuiFloat - v1.0.3",
                                {"Converts incoming booleans to float values chosen in the parameters.", changes});
    numeric::expectRegistration("bool2guiint", "VEK Bool2GuiInt", "VEK Bool To GuiInt - v1.0.3",
                                {"Converts incoming booleans to the integer values chosen in properties.", changes});
    numeric::expectRegistration("bool2guitext", "VEK Bool2GuiText", "VEK Bool To GuiText - v1.0.3",
                                {"Converts incoming booleans to a text string chosen in properties.", changes});
}

TEST(ChosenValues, PinTables) {
    for (const Module* module : kModules) {
        const int32_t t = module->datatype;
        // The last column is the pin's number in the DSP half: 0 for the link out pin, 1 for the
        // input, 2 and 3 for the parameters, and -1 for the two pins that have none there. The
        // space at the end of both parameter names is part of the name.
        numeric::expectPinTable(module->deliverable,
                                {
                                    {"DSP 2 GUI - Out", kPinOut, t, nullptr, nullptr, 0x30100, 0},
                                    {"DSP 2 GUI - In", kPinIn, t, nullptr, nullptr, 0x30500, -1},
                                    {"Bool", kPinIn, kPinBool, nullptr, nullptr, 0x20000, 1},
                                    {module->outputName, kPinOut, t, nullptr, nullptr, 0x20400, -1},
                                    {"Value if FALSE ", kPinParameter, t, module->falseDefault, nullptr, 0x28402, 2},
                                    {"Value if TRUE ", kPinParameter, t, module->trueDefault, nullptr, 0x28402, 3},
                                });
    }
}

// With the defaults, which the host puts into the DSP half's storage before
// Open: TRUE relays 10.0, 10 or "True", FALSE 0.0, 0 or "False"; any
// non-zero byte is TRUE; every input change is noticed.
TEST(ChosenValues, DspHalfRelaysTheChosenDefault) {
    // One row for each module in the order of kModules, the FALSE value first and the TRUE value
    // second.
    const Value defaults[][2] = {{real(0.0f), real(10.0f)}, {integer(0), integer(10)}, {text("False"), text("True")}};
    for (size_t m = 0; m < 3; ++m) {
        const Module& module = *kModules[m];
        auto instance = conformance::openInstance(module.deliverable);
        // A text pin's storage is a pointer, which has to be checked before it is read. For the
        // other two, 0.0 and the integer 0 have the same all-zero bits, so one integer comparison
        // serves both.
        if (module.type == Type::Text) {
            ASSERT_NE(instance->dspStorageText(kLinkOutTablePin), nullptr);
            EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), "False")
                << "the link out pin names \"Value if FALSE \"";
        } else {
            EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), 0);
        }
        EXPECT_EQ(numeric::statusNotices(*instance) + numeric::textNotices(*instance), 0u) << "nothing sent at Open";

        // The second 0 repeats the input before it and must still cause a notice; 2 and 255 show
        // that a byte other than 1 also counts as TRUE. The steps refer to the values in defaults
        // and do not copy them.
        const struct {
            uint8_t input;
            const Value& value;
        } steps[] = {{1, defaults[m][1]}, {0, defaults[m][0]}, {0, defaults[m][0]}, {2, defaults[m][1]},
                     {255, defaults[m][1]}};
        instance->clearTrace();
        for (const auto& step : steps) {
            instance->setInputBool(kInput, step.input);
            EXPECT_EQ(shown(*instance, module.type, kLinkInTablePin), expected(module.type, step.value))
                << module.deliverable << " input " << int(step.input);
            EXPECT_EQ(shown(*instance, module.type, kOutput), expected(module.type, step.value))
                << module.deliverable << " input " << int(step.input);
        }
        // Five steps, five notices, the repeated 0 included. The trace was cleared just before the
        // loop, so nothing older is in the count.
        const size_t notices = std::size(steps);
        if (module.type == Type::Text) {
            EXPECT_EQ(numeric::textNotices(*instance), notices);
            EXPECT_EQ(numeric::statusNotices(*instance), 0u) << "a text relay never uses SetPinStatus";
            // The text request names the pin it is sent for, and that must be DSP pin 0, the link
            // out pin.
            for (const auto& entry : instance->trace()) {
                if (entry.kind == Kind::DspHostRequest && entry.request == kDspHostSendText) {
                    EXPECT_EQ(entry.index, 0);
                }
            }
        } else {
            EXPECT_EQ(numeric::statusNotices(*instance), notices);
            EXPECT_EQ(numeric::textNotices(*instance), 0u);
        }
        // The message after the macro is evaluated only when the check fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
    }
}

// Parameter edits reach the DSP half as changes of DSP pins 2 and 3. It
// sends nothing for them and relays the edited value at the next input
// change.
TEST(ChosenValues, EditedParametersReachTheDspHalf) {
    // The integers are the ends of the range, and the long text cannot fit in a string object's
    // own buffer, so a DSP half that kept only a short or narrowed copy would relay something
    // else.
    const Value edits[][2] = {{real(-1.25f), real(7.5f)}, {integer(INT_MIN), integer(INT_MAX)},
                              {text("Off"), text("an edited text longer than any short-string buffer")}};
    for (size_t m = 0; m < 3; ++m) {
        const Module& module = *kModules[m];
        // A host that does not report the GUI half's writes leaves the output alone on an edit, so
        // what the output shows after each input change below has come through the relay.
        auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(EchoMode::Never));
        instance->clearTrace();
        edit(*instance, module.type, kValueIfFalse, edits[m][0]);
        edit(*instance, module.type, kValueIfTrue, edits[m][1]);
        size_t parameterChanges = 0;
        // A status change event carries the DSP pin number in its pointer field. Each of the two
        // edits must cause exactly one such event, which gives 2.
        for (const auto& entry : instance->trace())
            parameterChanges += entry.kind == Kind::Event && entry.request == kEventPinStatusChange &&
                                (entry.pointer == 2 || entry.pointer == 3);
        EXPECT_EQ(parameterChanges, 2u) << module.deliverable;
        EXPECT_EQ(numeric::statusNotices(*instance) + numeric::textNotices(*instance), 0u)
            << module.deliverable << ": a parameter change sends nothing";
        // TRUE is relayed first and FALSE second, so each edited value is seen on its own and a
        // mix-up of the two pins would show.
        instance->setInputBool(kInput, 1);
        EXPECT_EQ(shown(*instance, module.type, kOutput), expected(module.type, edits[m][1])) << module.deliverable;
        instance->setInputBool(kInput, 0);
        EXPECT_EQ(shown(*instance, module.type, kOutput), expected(module.type, edits[m][0])) << module.deliverable;
    }
}

// Open with false shows 0, 0.0 or the current "Value if FALSE " text on the
// output and the link in pin, under the busy guard.
TEST(ChosenValues, OpenWithFalseWritesTheStartValue) {
    // Only the text module takes its start value from the parameter. With the parameter preset to
    // 3.0, 3 or "Off" below, the float and int modules still show 0.0 and 0, while the text module
    // shows "Off".
    const Value starts[] = {real(0.0f), integer(0), text("Off")};
    for (size_t m = 0; m < 3; ++m) {
        const Module& module = *kModules[m];
        for (EchoMode echo : conformance::kAllEchoModes) {
            const std::string where = std::string(module.deliverable) + " " + echoName(echo);
            // The instance is made but not opened, because the presets have to be in place when
            // Open runs.
            auto instance = conformance::makeInstance(module.deliverable, conformance::withEcho(echo));
            // Both pins get values that no module starts with, so a pin that Open failed to write
            // would still hold 4.5, 4 or "four" and fail the comparison. All three types are
            // preset, and only the module's own counts.
            for (TablePin pin : {kLinkInTablePin, kOutput}) {
                instance->presetFloat(pin, 4.5f);
                instance->presetInt(pin, 4);
                instance->presetText(pin, "four");
            }
            instance->presetFloat(kValueIfFalse, 3.0f);
            instance->presetInt(kValueIfFalse, 3);
            instance->presetText(kValueIfFalse, "Off");
            instance->open(0);
            // The order is checked as well as the set: the output is written first and the link in
            // pin second.
            std::vector<TablePin> written{kOutput, kLinkInTablePin};
            if (echo == EchoMode::AfterWrite) written.push_back(kOutput);  // the link in pin's notice copies it
            EXPECT_EQ(numeric::writtenPins(*instance), written) << where;
            EXPECT_EQ(shown(*instance, module.type, kOutput), expected(module.type, starts[m])) << where;
            EXPECT_EQ(shown(*instance, module.type, kLinkInTablePin), expected(module.type, starts[m])) << where;
        }
        auto kept = conformance::makeInstance(module.deliverable);
        // Open with true must leave the host's values alone, so the list of GUI writes stays
        // empty.
        kept->open(1);
        EXPECT_TRUE(kept->guiWrites().empty()) << module.deliverable << ": Open with true writes nothing";
    }
}

// The GUI half takes the FALSE value to be shown when the relayed value
// equals "Value if FALSE ", the TRUE value otherwise, and pushes an edit of
// the shown parameter into the link in pin. The host's report of that write
// brings it to the output; a host that does not report writes leaves the
// output as it was.
struct ShownCase {
    // One row: set both parameters, relay the input, then edit one parameter. The last field tells
    // whether that edit must arrive at the link in pin.
    const Module* module;
    Value valueIfFalse;
    Value valueIfTrue;
    uint8_t input;
    TablePin editedPin;
    Value edited;
    bool reaches;
};

TEST(ChosenValues, EditsOfTheShownValueReachTheOutput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the first two rows the input is TRUE and 10 is relayed. It differs from the FALSE value
    // 0, so TRUE is taken to be shown: editing TRUE to 7.5 arrives, editing FALSE to 2 does not.
    // With both at 5, the relayed 5 equals the FALSE value, so only an edit of FALSE arrives. The
    // row with -0.0 and 0.0 behaves the same, because the two compare equal although their bits
    // differ.
    const ShownCase cases[] = {
        {&kFloat, real(0), real(10), 1, kValueIfTrue, real(7.5f), true},
        {&kFloat, real(0), real(10), 1, kValueIfFalse, real(2), false},
        {&kFloat, real(0), real(10), 0, kValueIfFalse, real(2), true},
        {&kFloat, real(0), real(10), 0, kValueIfTrue, real(7.5f), false},
        // Equal parameters: the relayed value equals "Value if FALSE ".
        {&kFloat, real(5), real(5), 1, kValueIfTrue, real(8), false},
        {&kFloat, real(5), real(5), 1, kValueIfFalse, real(6), true},
        {&kFloat, real(-0.0f), real(0.0f), 1, kValueIfTrue, real(3), false},
        // A NaN on either side compares as equal.
        {&kFloat, real(nan), real(1), 1, kValueIfTrue, real(3), false},
        {&kFloat, real(nan), real(1), 1, kValueIfFalse, real(2), true},
        {&kInt, integer(0), integer(10), 1, kValueIfTrue, integer(-7), true},
        {&kInt, integer(0), integer(10), 1, kValueIfFalse, integer(-7), false},
        {&kInt, integer(5), integer(5), 1, kValueIfTrue, integer(8), false},
        {&kInt, integer(5), integer(5), 1, kValueIfFalse, integer(6), true},
        {&kInt, integer(INT_MIN), integer(INT_MAX), 0, kValueIfFalse, integer(1), true},
        // Texts compare byte for byte, case and length included.
        {&kText, text("Off"), text("off"), 1, kValueIfTrue, text("ON"), true},
        {&kText, text("Off"), text("Off"), 1, kValueIfTrue, text("x"), false},
        {&kText, text("ab"), text("abc"), 1, kValueIfTrue, text("z"), true},
        {&kText, text("False"), text("True"), 0, kValueIfFalse, text(""), true},
        {&kText, text(""), text("True"), 0, kValueIfTrue, text("x"), false},
    };
    for (const ShownCase& c : cases) {
        const Type type = c.module->type;
        for (EchoMode echo : conformance::kAllEchoModes) {
            const std::string where = std::string(c.module->deliverable) + " FALSE " + expected(type, c.valueIfFalse) +
                                      " TRUE " + expected(type, c.valueIfTrue) + " input " + std::to_string(c.input) +
                                      " edit pin " + std::to_string(plughost::indexOf(c.editedPin)) + " " +
                                      echoName(echo);
            auto instance = conformance::openInstance(c.module->deliverable, conformance::withEcho(echo));
            // Both parameters are set before the input changes, because the GUI half decides which
            // one is shown from the value relayed at that change.
            edit(*instance, type, kValueIfFalse, c.valueIfFalse);
            edit(*instance, type, kValueIfTrue, c.valueIfTrue);
            instance->setInputBool(kInput, c.input);
            const std::string chosen = expected(type, c.input ? c.valueIfTrue : c.valueIfFalse);
            // The rest of the row means nothing unless the chosen value is on the output first, so
            // a mismatch here ends the test.
            ASSERT_EQ(shown(*instance, type, kOutput), chosen) << where;

            instance->clearTrace();
            edit(*instance, type, c.editedPin, c.edited);
            // The edit travels inside the GUI half; the DSP half must send nothing, or the new
            // value could have come from a relay.
            EXPECT_EQ(numeric::statusNotices(*instance) + numeric::textNotices(*instance), 0u) << where;
            if (c.reaches) {
                EXPECT_EQ(shown(*instance, type, kLinkInTablePin), expected(type, c.edited)) << where;
                // The link in pin has the edited value in every mode, but the output follows only
                // where the host reports that write. Without reports it keeps the value relayed
                // before.
                EXPECT_EQ(shown(*instance, type, kOutput), echo == EchoMode::Never ? chosen : expected(type, c.edited))
                    << where;
            } else {
                EXPECT_EQ(shown(*instance, type, kLinkInTablePin), chosen) << where;
                EXPECT_EQ(shown(*instance, type, kOutput), chosen) << where;
            }
        }
    }
}

// A connection change takes the FALSE value to be shown again: while TRUE is
// shown, an edit of "Value if TRUE " then no longer reaches the output, but
// an edit of "Value if FALSE " does.
TEST(ChosenValues, ConnectionChangeTakesTheFalseValueToBeShown) {
    // The FALSE edit comes first in each row, though the test applies the TRUE edit first.
    const Value edits[][2] = {{real(2), real(7.5f)}, {integer(2), integer(7)}, {text("Off"), text("On")}};
    const Value trues[] = {real(10), integer(10), text("True")};
    for (size_t m = 0; m < 3; ++m) {
        const Module& module = *kModules[m];
        // EchoMode::Never is left out because an edit does not reach the output there, so the
        // second check below could not hold.
        for (EchoMode echo : {EchoMode::DuringWrite, EchoMode::AfterWrite}) {
            const std::string where = std::string(module.deliverable) + " " + echoName(echo);
            auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(echo));
            instance->setInputBool(kInput, 1);
            // For the float module, 10 is on the output at this point. After the connection
            // change, editing TRUE to 7.5 leaves 10 standing, and editing FALSE to 2 shows 2,
            // although the input is still TRUE.
            instance->connect(kOutput);
            edit(*instance, module.type, kValueIfTrue, edits[m][1]);
            EXPECT_EQ(shown(*instance, module.type, kOutput), expected(module.type, trues[m])) << where;
            edit(*instance, module.type, kValueIfFalse, edits[m][0]);
            EXPECT_EQ(shown(*instance, module.type, kOutput), expected(module.type, edits[m][0])) << where;
        }
    }
}

// After a connection change the next notice for the output writes the
// current "Value if FALSE " to the output and the link in pin, whatever the
// input; a relayed value arriving first cancels the reset.
TEST(ChosenValues, ConnectionChangeResetsOnTheNextOutputNotice) {
    const Value falses[] = {real(-3.5f), integer(-3), text("Off")};
    const Value trues[] = {real(10), integer(10), text("True")};
    for (size_t m = 0; m < 3; ++m) {
        const Module& module = *kModules[m];
        for (EchoMode echo : conformance::kAllEchoModes) {
            const std::string where = std::string(module.deliverable) + " " + echoName(echo);
            auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(echo));
            // The FALSE value is edited away from its default, so the reset is seen to use the
            // current parameter and not a fixed start value.
            edit(*instance, module.type, kValueIfFalse, falses[m]);
            instance->setInputBool(kInput, 1);
            const std::string trueShown = shown(*instance, module.type, kOutput);
            // Disconnecting only marks the reset as due. The input stays TRUE and the output keeps
            // the TRUE value until the notice below.
            instance->disconnect(kInput);
            EXPECT_EQ(shown(*instance, module.type, kOutput), trueShown) << where << ": nothing until a notice";
            instance->clearGuiWrites();
            instance->pinChanged(kOutput);
            const std::vector<TablePin> written = numeric::writtenPins(*instance);
            // The host's reports may add writes after the first two, so only a minimum is checked.
            // It has to be an assertion, since the next lines index the list.
            ASSERT_GE(written.size(), 2u) << where;
            EXPECT_EQ(written[0], kOutput) << where;
            EXPECT_EQ(written[1], kLinkInTablePin) << where;
            EXPECT_EQ(shown(*instance, module.type, kOutput), expected(module.type, falses[m])) << where;
            EXPECT_EQ(shown(*instance, module.type, kLinkInTablePin), expected(module.type, falses[m])) << where;
            EXPECT_TRUE(instance->findings().empty()) << where << ": " << instance->findings().front();
            instance->clearGuiWrites();
            // A second notice must write nothing: the reset happens once for a connection change.
            instance->pinChanged(kOutput);
            EXPECT_TRUE(instance->guiWrites().empty()) << where << ": the reset is done";

            // A new instance is needed, because the reset of the first one has been used up. Here
            // the relayed TRUE arrives between the connection change and the notice, so the notice
            // finds nothing left to do.
            auto cancelled = conformance::openInstance(module.deliverable, conformance::withEcho(echo));
            cancelled->connect(kOutput);
            cancelled->setInputBool(kInput, 1);
            cancelled->clearGuiWrites();
            cancelled->pinChanged(kOutput);
            EXPECT_TRUE(cancelled->guiWrites().empty()) << where;
            EXPECT_EQ(shown(*cancelled, module.type, kOutput), expected(module.type, trues[m])) << where;
        }
    }
}

TEST(ChosenValuesRealTime, DspPartsNeverAllocate) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    // Far longer than a string object's own buffer, so a DSP half that copied it into a
    // std::string would be caught allocating.
    const std::string longText(200, 'x');
    for (const Module* module : kModules) {
        auto instance = conformance::openInstance(module->deliverable);
        // Made after Open, where allocating is still allowed. It takes the place of the check that
        // fails the test at once, so the totals are judged at the end.
        conformance::DspAllocationWatch watch(*instance);
        for (int i = 0; i < 4; ++i) {
            // The TRUE values run 0, 1.5, 3, 4.5 for floats, 0 to 3 for integers, and an empty
            // text followed by the long one three times. The input alternates 0, 1, 0, 1, so the
            // edits made at 1 and 3 are also relayed.
            edit(*instance, module->type, kValueIfTrue, {1.5f * i, i, i ? longText.c_str() : ""});
            instance->setInputBool(kInput, static_cast<uint8_t>(i & 1));
        }
        // The run brings the process routines under the watch too, after the events above.
        instance->run(3000);
        conformance::expectNoDspHeapUse(watch, module->deliverable);
    }
}

}  // namespace
