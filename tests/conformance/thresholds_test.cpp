// Float2GuiBool, Int2GuiBool and Volts2GuiBool: a relayed number compared
// with a threshold.
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"
#include "tests/conformance/numeric_checks.h"

namespace {

using conformance::bitsOf;
using conformance::echoName;
using conformance::edit;
using conformance::tablePins;
using plughost::EchoMode;
using plughost::Instance;
using plughost::kLinkInTablePin;
using plughost::kLinkOutTablePin;
using plughost::TablePin;
using Kind = plughost::TraceEntry::Kind;

// "Bool" sits at table pin 3 in all three twins, so the tests share this constant, while the
// parameter pins differ per twin and live in Twin.
constexpr TablePin kBoolOut{3};

// What differs between the modules, so that one test body can run over all of them. A new module
// joins by adding a Twin and listing it in kTwins, and in kRelayTwins if its DSP half relays a
// plain number.
struct Twin {
    const char* deliverable;
    // Chooses the type of the threshold edit, and of the input when volts is false. The voltage
    // twin sets it too, because its threshold is a float.
    bool floats;
    bool volts;  // the DSP input is a voltage, sampled and relayed in volts
    // Whether a notice for "Invert output" recomputes "Bool" at once. If false, the old result
    // stands until some other notice evaluates.
    bool invertEvaluates;
    // The pins written by Open with false, in the exact order expected; the test compares them
    // index by index, so reordering the list changes what is demanded.
    std::vector<TablePin> openWrites;
    TablePin falseIfPin;
    TablePin thresholdPin;
    TablePin invertPin;
    // For the float and int twins the table ends at pin 6, so the 7 in their lists also covers a
    // notice for a pin past the end.
    std::vector<TablePin> otherPins;  // notices for these evaluate nothing
    // If true, a connection change arms a reset that the next "Bool" notice carries out. Twins get
    // this unless they say otherwise, as the voltage twin does.
    bool resetsAfterConnectionChange = true;
};

// clang-format off
const Twin kFloatTwin{.deliverable = "float2guibool", .floats = true, .volts = false, .invertEvaluates = true,
                      .openWrites = tablePins({3, 1, 4, 5, 6}),
                      .falseIfPin = TablePin{4}, .thresholdPin = TablePin{5}, .invertPin = TablePin{6},
                      .otherPins = {kLinkOutTablePin, TablePin{2}, kBoolOut, TablePin{7}}};
// Unlike the float twin, which writes "Bool" and the link in pin first, this one writes its three
// parameters first and the link in pin last.
const Twin kIntTwin{.deliverable = "int2guibool", .floats = false, .volts = false, .invertEvaluates = false,
                    .openWrites = tablePins({4, 5, 6, 3, 1}),
                    .falseIfPin = TablePin{4}, .thresholdPin = TablePin{5}, .invertPin = TablePin{6},
                    .otherPins = {kLinkOutTablePin, TablePin{2}, kBoolOut, TablePin{7}}};
// The sampling parameters are pins 4 and 5; the test's parameters follow.
// It keeps its result through connection changes, as the voltage displays do.
const Twin kVoltsTwin{.deliverable = "volts2guibool", .floats = true, .volts = true, .invertEvaluates = true,
                      .openWrites = tablePins({3, 1, 6, 7, 8}),
                      .falseIfPin = TablePin{6}, .thresholdPin = TablePin{7}, .invertPin = TablePin{8},
                      .otherPins = {kLinkOutTablePin, TablePin{2}, kBoolOut, TablePin{4}, TablePin{5}, TablePin{9}},
                      .resetsAfterConnectionChange = false};
// clang-format on
const Twin* const kTwins[] = {&kFloatTwin, &kIntTwin, &kVoltsTwin};
// The twins whose DSP half passes on a number as it arrives, one notice per input. The voltage
// twin samples its input and has no reset to cancel, so tests of those two behaviours use this
// list.
const Twin* const kRelayTwins[] = {&kFloatTwin, &kIntTwin};

// The relayed value and the threshold are floats or integers after the twin;
// a voltage twin gets the value as a constant voltage (0.1 on the audio line
// is 1 V), which its DSP half relays in volts at once.
void relay(Instance& instance, const Twin& twin, double value) {
    // volts must be tested before floats, since the voltage twin sets both. The lambda ignores its
    // position argument, which makes the voltage constant: 2.5 becomes 0.25 at every sample. The
    // integer branch truncates toward zero and needs a value that fits int32_t, so NaN and
    // infinity belong to float cases alone.
    if (twin.volts)
        instance.setInputVolts(
            TablePin{2}, [sample = static_cast<float>(value / 10.0)](int64_t) { return sample; }, kPinChanged);
    else if (twin.floats)
        instance.setInputFloat(TablePin{2}, static_cast<float>(value));
    else
        instance.setInputInt(TablePin{2}, static_cast<int32_t>(value));
}

// The cast picks the type handed to edit, float or int32_t, to match the pin. Doubles are narrowed
// here and in relay: 5.0000005 becomes the next float above 5, and 1e-45 the smallest denormal, so
// both stay distinct from 5 and 0.
void editThreshold(Instance& instance, const Twin& twin, double threshold) {
    if (twin.floats)
        edit(instance, "Threshold (TH)", static_cast<float>(threshold));
    else
        edit(instance, "Threshold (TH)", static_cast<int32_t>(threshold));
}

TEST(Thresholds, Registration) {
    // The texts are expected as the module registers them, spelling included; "dependant" can't be
    // corrected here alone.
    numeric::expectRegistration(
        "float2guibool", "VEK Float2GuiBool", "VEK Float To GuiBool - v1.0.2",
        {"Converts incoming floats to boolean values, dependant on the method chosen in properties.",
         "Parameter changes reflect in the output immediately."});
    numeric::expectRegistration(
        "int2guibool", "VEK Int2GuiBool", "VEK Int To GuiBool - v1.0.2",
        {"Converts incoming integers to boolean values, dependant on the method chosen in properties.",
         "Parameter changes reflect in the output immediately."});
    // Volts2GuiBool's registration and pin table: VoltsModules.*.
}

TEST(Thresholds, PinTables) {
    // The last column is the DSP pin number, with -1 for pins the DSP half doesn't have. "Bool"
    // has number 2 here, which is why its changes show up as DSP pin 2 in the relay test.
    numeric::expectPinTable(
        "float2guibool", {
                             {"DSP 2 GUI - Out", kPinOut, kPinFloat, nullptr, nullptr, 0x30100, 0},
                             {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, 0x30500, -1},
                             {"Float", kPinIn, kPinFloat, nullptr, nullptr, 0x20000, 1},
                             {"Bool", kPinOut, kPinBool, nullptr, nullptr, 0x28402, 2},
                             {"Output FALSE if ", kPinParameter, kPinEnum, "0", "Eq to TH=0,TH or Less", 0x20400, -1},
                             {"Threshold (TH)", kPinParameter, kPinFloat, "0", nullptr, 0x20400, -1},
                             {"Invert output", kPinParameter, kPinBool, "0", nullptr, 0x20400, -1},
                         });
    // "Bool" has no DSP number in this module (-1 against 2 in Float2GuiBool), so its writes can't
    // reach the DSP half.
    numeric::expectPinTable(
        "int2guibool", {
                           {"DSP 2 GUI - Out", kPinOut, kPinInt, nullptr, nullptr, 0x30100, 0},
                           {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, 0x30500, -1},
                           {"Int", kPinIn, kPinInt, nullptr, nullptr, 0x20000, 1},
                           {"Bool", kPinOut, kPinBool, nullptr, nullptr, 0x20400, -1},
                           {"Output FALSE if ", kPinParameter, kPinEnum, "0", "Eq to TH=0,TH or Less", 0x20400, -1},
                           {"Threshold (TH)", kPinParameter, kPinInt, "0", nullptr, 0x20400, -1},
                           {"Invert output", kPinParameter, kPinBool, "0", nullptr, 0x20400, -1},
                       });
}

// The DSP half relays the number bit for bit and notices every change; the
// GUI's writes of "Bool", which reach Float2GuiBool's DSP half as changes of
// its DSP pin 2, make it send nothing.
TEST(Thresholds, DspHalfRelaysEveryInputUnchanged) {
    // Together with -0.0f this shows whether the relay copies bits or does arithmetic: a
    // conversion or a comparison with zero could lose the sign.
    const float negativeNan = -std::numeric_limits<float>::quiet_NaN();
    for (const Twin* twin : kRelayTwins) {
        auto instance = conformance::openInstance(twin->deliverable);
        EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), 0) << "link out pin at Open";
        EXPECT_EQ(numeric::statusNotices(*instance), 0u) << "nothing sent at Open";
        // Drops what Open traced, so that the walk through the trace below sees just the effects
        // of the five inputs.
        instance->clearTrace();
        if (twin->floats) {
            // The repeated 1.5f at the end checks that an input equal to the last one is still
            // passed on; skipping it would give four notices instead of five.
            for (float value : {-0.0f, negativeNan, std::numeric_limits<float>::infinity(), 1.5f, 1.5f}) {
                instance->setInputFloat(TablePin{2}, value);
                // Compared as bits because == can't decide here: NaN differs from itself, and
                // -0.0f equals 0.0f.
                EXPECT_EQ(bitsOf(instance->floatValue(kLinkInTablePin)), bitsOf(value));
            }
        } else {
            // The two extremes would be altered by a detour through float, which can't hold
            // INT_MAX; the repeated 7 plays the part of the second 1.5f.
            for (int32_t value : {INT_MIN, INT_MAX, -1, 7, 7}) {
                instance->setInputInt(TablePin{2}, value);
                EXPECT_EQ(instance->intValue(kLinkInTablePin), value);
            }
        }
        EXPECT_EQ(numeric::statusNotices(*instance), 5u) << twin->deliverable << ": equal values are noticed too";
        EXPECT_EQ(numeric::textNotices(*instance), 0u);
        size_t boolPinChanges = 0;
        for (const auto& entry : instance->trace()) {
            // Every status the DSP half sends must name its pin 0, the link out, and carry the
            // current time. The clock is read after all five inputs, so this holds because setting
            // an input doesn't advance it.
            if (entry.kind == Kind::DspHostRequest && entry.request == kDspHostSetPinStatus) {
                EXPECT_EQ(entry.index, 0);
                EXPECT_EQ(entry.value, kPinChanged);
                EXPECT_EQ(entry.pointer, instance->clock());
            }
            // Adds 1 for each pin status event on DSP pin 2. With threshold 0 and "Eq to TH" the
            // five floats give FALSE, FALSE, TRUE, TRUE, TRUE, so five events mean that writes
            // repeating the same result count as well.
            boolPinChanges += entry.kind == Kind::Event && entry.request == kEventPinStatusChange && entry.pointer == 2;
        }
        EXPECT_EQ(boolPinChanges, twin->floats ? 5u : 0u) << "\"Bool\" writes reach the DSP half as DSP pin 2";
        // front() is evaluated only when the check fails, because the message is built on failure
        // alone; an empty list is therefore never dereferenced.
        EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
    }
}

// One row of the comparison table. Threshold and value are doubles because a double holds every
// int32_t exactly and also NaN and infinity; the helpers narrow them to the twin's type.
struct ThresholdCase {
    const Twin* twin;
    int32_t falseIf;  // "Output FALSE if ": 0 "Eq to TH", anything else "TH or Less"
    bool invert;
    double threshold;
    double value;
    bool expected;
};

TEST(Thresholds, Comparisons) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The NaN rows fix the form of the comparisons. In "Eq to TH" NaN gives FALSE, where a plain
    // value != threshold would give TRUE. In "TH or Less" NaN gives TRUE, which matches !(value <=
    // threshold) but not value > threshold. Rewriting either as its apparent equivalent would
    // break these rows.
    const ThresholdCase cases[] = {
        // "Eq to TH": FALSE exactly at the threshold.
        {&kFloatTwin, 0, false, 0, 0, false},
        {&kFloatTwin, 0, false, 0, 3, true},
        {&kFloatTwin, 0, false, 0, -0.0, false},
        {&kFloatTwin, 0, false, 0, 1e-45, true},
        {&kFloatTwin, 0, false, 0, nan, false},
        {&kFloatTwin, 0, false, nan, 1, false},
        {&kFloatTwin, 0, false, inf, inf, false},
        {&kIntTwin, 0, false, 0, 0, false},
        {&kIntTwin, 0, false, 0, 3, true},
        {&kIntTwin, 0, false, -4, -4, false},
        // "TH or Less": FALSE at or below the threshold.
        {&kFloatTwin, 1, false, 5, 5, false},
        {&kFloatTwin, 1, false, 5, 5.0000005, true},
        {&kFloatTwin, 1, false, 5, -7, false},
        {&kFloatTwin, 1, false, 5, nan, true},
        {&kFloatTwin, 1, false, nan, -7, true},
        {&kFloatTwin, 1, false, 3.4e38, inf, true},
        {&kIntTwin, 1, false, 5, 5, false},
        {&kIntTwin, 1, false, 5, 6, true},
        {&kIntTwin, 1, false, 5, -7, false},
        {&kIntTwin, 1, false, INT_MAX, INT_MIN, false},
        {&kIntTwin, 1, false, INT_MIN, INT_MAX, true},
        // Any mode other than 0 is "TH or Less".
        {&kFloatTwin, 7, false, 5, 6, true},
        {&kFloatTwin, 7, false, 5, 5, false},
        {&kIntTwin, 7, false, 5, 6, true},
        {&kIntTwin, -1, false, 5, 5, false},
        // "Invert output" swaps both.
        {&kFloatTwin, 0, true, 0, 0, true},
        {&kFloatTwin, 0, true, 0, 3, false},
        {&kFloatTwin, 0, true, 0, nan, true},
        {&kFloatTwin, 1, true, 5, 6, false},
        {&kIntTwin, 0, true, 0, 0, true},
        {&kIntTwin, 0, true, 0, 3, false},
        {&kIntTwin, 1, true, 5, 5, true},
        // The voltage twin compares volts: 2.5 V is 0.25 on the audio line.
        {&kVoltsTwin, 0, false, 0, 0, false},
        {&kVoltsTwin, 0, false, 0, -0.0, false},
        {&kVoltsTwin, 0, false, 0, 0.5, true},
        {&kVoltsTwin, 0, false, 2.5, 2.5, false},
        {&kVoltsTwin, 0, false, 0.25, 2.5, true},
        {&kVoltsTwin, 1, false, 2.5, 5, true},
        {&kVoltsTwin, 1, false, 2.5, 2.5, false},
        {&kVoltsTwin, 1, false, 2.5, -5, false},
        {&kVoltsTwin, 7, false, 2.5, 2.5, false},
        {&kVoltsTwin, 1, true, 2.5, 5, false},
        {&kVoltsTwin, 0, true, 0, 0, true},
    };
    for (const ThresholdCase& c : cases) {
        // The result must not depend on when, or whether, the host reports the GUI half's own
        // writes back to it. A fresh instance per combination keeps earlier settings out of the
        // next case.
        for (EchoMode echo : conformance::kAllEchoModes) {
            auto instance = conformance::openInstance(c.twin->deliverable, conformance::withEcho(echo));
            edit(*instance, "Output FALSE if", c.falseIf);
            editThreshold(*instance, *c.twin, c.threshold);
            edit(*instance, "Invert output", c.invert);
            // Relaying comes last because Int2GuiBool doesn't evaluate on the "Invert output"
            // edit. In its row with threshold 0, value 0 and inversion, this step turns "Bool"
            // TRUE, although the input is the same 0 as before.
            relay(*instance, *c.twin, c.value);
            // Read as an integer, so TRUE must be exactly 1 and not just nonzero.
            EXPECT_EQ(instance->intValue(kBoolOut), c.expected ? 1 : 0)
                << c.twin->deliverable << " mode " << c.falseIf << (c.invert ? " inverted" : "") << " threshold "
                << c.threshold << " value " << c.value << " " << echoName(echo);
        }
    }
}

// Notices for "Output FALSE if " and "Threshold (TH)" evaluate the last
// relayed value at once in both twins; "Invert output" does so only in
// Float2GuiBool: Int2GuiBool shows the new setting at its next evaluation.
TEST(Thresholds, ParameterEditsReachTheOutput) {
    for (const Twin* twin : kTwins) {
        for (EchoMode echo : conformance::kAllEchoModes) {
            const std::string where = std::string(twin->deliverable) + " " + echoName(echo);
            auto instance = conformance::openInstance(twin->deliverable, conformance::withEcho(echo));
            // With the parameters still at 0, 5 differs from the threshold and gives TRUE. Nothing
            // is relayed again until the inversion step, so the changes up to there come from
            // parameter notices alone.
            relay(*instance, *twin, 5);
            EXPECT_TRUE(instance->boolValue(kBoolOut)) << where;
            editThreshold(*instance, *twin, 5);
            EXPECT_FALSE(instance->boolValue(kBoolOut)) << where << ": value equals the threshold";
            // Changing the mode alone would show nothing, since 5 is FALSE at threshold 5 in both
            // modes. Lowering the threshold to 4 then gives TRUE.
            edit(*instance, "Output FALSE if", 1);
            editThreshold(*instance, *twin, 4);
            EXPECT_TRUE(instance->boolValue(kBoolOut)) << where << ": above the threshold";

            edit(*instance, "Invert output", 1);
            // 5 above 4 is TRUE, so inversion gives FALSE where the notice evaluates; Int2GuiBool
            // still shows the earlier TRUE.
            EXPECT_EQ(instance->boolValue(kBoolOut), !twin->invertEvaluates) << where;
            // The new value makes every twin evaluate, which brings Int2GuiBool back in step. For
            // the voltage twin 4 V travels as 0.4, which no float holds exactly, so the check
            // relies on the value in volts coming out no higher than 4.
            relay(*instance, *twin, 4);
            EXPECT_TRUE(instance->boolValue(kBoolOut)) << where << ": 4 is at the threshold, inverted";
            edit(*instance, "Invert output", 0);
            // 4 at threshold 4 is FALSE without inversion; Int2GuiBool keeps the inverted TRUE
            // until the next line's edit.
            EXPECT_EQ(instance->boolValue(kBoolOut), twin->invertEvaluates ? false : true) << where;
            edit(*instance, "Output FALSE if", 1);  // the same mode again: a notice that evaluates
            EXPECT_FALSE(instance->boolValue(kBoolOut)) << where;
        }
    }
}

// Open with false resets every pin the GUI half owns, in each twin's order,
// under the busy guard; it evaluates nothing.
TEST(Thresholds, OpenWritesTheDefaultsInOrder) {
    for (const Twin* twin : kTwins) {
        for (EchoMode echo : conformance::kAllEchoModes) {
            const std::string where = std::string(twin->deliverable) + " " + echoName(echo);
            auto instance = conformance::makeInstance(twin->deliverable, conformance::withEcho(echo));
            // Every pin starts nonzero, as integer and as float, so a default that Open fails to
            // write can't pass for a zero. This has to happen between makeInstance and open.
            for (TablePin pin : {kLinkInTablePin, kBoolOut, twin->falseIfPin, twin->thresholdPin, twin->invertPin}) {
                instance->presetInt(pin, 1);
                instance->presetFloat(pin, 2.5f);
            }
            instance->open(0);
            const auto& writes = instance->guiWrites();
            // ASSERT rather than EXPECT, because the loop indexes five entries and would read past
            // the end of a shorter list.
            ASSERT_GE(writes.size(), 5u) << where;
            for (size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(writes[i].tablePin, twin->openWrites[i]) << where << " write " << i;
                EXPECT_EQ(writes[i].intValue, 0) << where << " write " << i;
                // Comparing bits demands +0.0; -0.0 would fail.
                EXPECT_EQ(bitsOf(writes[i].floatValue), 0u) << where << " write " << i;
            }
            // Reported during the writes, the notices are ignored; reported
            // afterwards, the link in pin's and the parameters' notices
            // evaluate the zeros, which gives FALSE again.
            if (echo == EchoMode::AfterWrite) {
                // Further writes may only repeat FALSE on "Bool": value 0 equals threshold 0 in
                // mode 0. Their number is left open.
                for (size_t i = 5; i < writes.size(); ++i) {
                    EXPECT_EQ(writes[i].tablePin, kBoolOut) << where;
                    EXPECT_EQ(writes[i].intValue, 0) << where;
                }
            } else {
                EXPECT_EQ(writes.size(), 5u) << where;
            }
            EXPECT_FALSE(instance->boolValue(kBoolOut)) << where;
            EXPECT_EQ(instance->intValue(twin->falseIfPin), 0) << where;
            EXPECT_EQ(instance->intValue(twin->invertPin), 0) << where;
        }
    }
}

TEST(Thresholds, OpenWithTrueKeepsTheHostsValuesAndEvaluatesNothing) {
    for (const Twin* twin : kTwins) {
        auto instance = conformance::makeInstance(twin->deliverable);
        // Both presets are made before Open, as values the host already holds. An empty write list
        // then shows that Open neither overwrote them nor evaluated.
        instance->presetInt(kBoolOut, 1);
        instance->presetInt(twin->invertPin, 1);
        instance->open(1);
        EXPECT_TRUE(instance->guiWrites().empty()) << twin->deliverable;
        // The host's values are used as they are at the first evaluation.
        relay(*instance, *twin, 0);
        EXPECT_TRUE(instance->boolValue(kBoolOut)) << twin->deliverable << ": 0 equals 0, inverted";
    }
}

// After a connection change the next notice for "Bool" resets it to FALSE
// and the link in pin to 0; an evaluation arriving first cancels the reset.
TEST(Thresholds, ConnectionChangeResetsOnTheNextOutputNotice) {
    for (const Twin* twin : kTwins) {
        for (EchoMode echo : conformance::kAllEchoModes) {
            const std::string where = std::string(twin->deliverable) + " " + echoName(echo);
            auto instance = conformance::openInstance(twin->deliverable, conformance::withEcho(echo));
            relay(*instance, *twin, 3);
            // The output has to be TRUE before the connection change, or a reset to FALSE could
            // not be told from doing nothing.
            ASSERT_TRUE(instance->boolValue(kBoolOut));
            instance->connect(TablePin{2});
            EXPECT_TRUE(instance->boolValue(kBoolOut)) << where << ": nothing happens until a notice";
            // Forgets the write made by the relay, so that entries 0 and 1 below belong to the
            // reset.
            instance->clearGuiWrites();
            instance->pinChanged(kBoolOut);
            if (!twin->resetsAfterConnectionChange) {
                EXPECT_TRUE(instance->guiWrites().empty()) << where;
                EXPECT_TRUE(instance->boolValue(kBoolOut)) << where << ": the last result stays";
                continue;
            }
            // At least two, not exactly two, because some echo modes make the reset's own writes
            // raise notices that evaluate again. The zeroed link in pin then equals threshold 0,
            // so "Bool" stays FALSE.
            ASSERT_GE(instance->guiWrites().size(), 2u) << where;
            EXPECT_EQ(instance->guiWrites()[0].tablePin, kBoolOut) << where;
            EXPECT_EQ(instance->guiWrites()[0].intValue, 0) << where;
            EXPECT_EQ(instance->guiWrites()[1].tablePin, kLinkInTablePin) << where;
            EXPECT_FALSE(instance->boolValue(kBoolOut)) << where;
            EXPECT_EQ(instance->intValue(kLinkInTablePin), 0) << where;
            EXPECT_EQ(bitsOf(instance->floatValue(kLinkInTablePin)), 0u) << where;
            EXPECT_TRUE(instance->findings().empty()) << where << ": " << instance->findings().front();
            instance->clearGuiWrites();
            // A second notice without a new connection change must find nothing pending; otherwise
            // each "Bool" notice would wipe the result.
            instance->pinChanged(kBoolOut);
            EXPECT_TRUE(instance->guiWrites().empty()) << where << ": the reset is done";
        }
    }
}

TEST(Thresholds, EvaluationCancelsAPendingReset) {
    for (const Twin* twin : kRelayTwins) {
        for (TablePin first : {kLinkInTablePin, twin->falseIfPin, twin->thresholdPin, twin->invertPin}) {
            // Without echoes the module's own writes raise no notices, so the notice for first is
            // the one thing that can cancel the reset before "Bool" is notified.
            auto instance = conformance::openInstance(twin->deliverable, conformance::withEcho(EchoMode::Never));
            relay(*instance, *twin, 3);
            // Disconnecting must arm the reset just as connecting does in the test above.
            instance->disconnect(TablePin{2});
            instance->pinChanged(first);
            // The notice for first may itself have written "Bool"; clearing leaves just what the
            // "Bool" notice does.
            instance->clearGuiWrites();
            instance->pinChanged(kBoolOut);
            // False for a single combination, Int2GuiBool with "Invert output". There the reset is
            // still pending, so the "Bool" notice writes and the output drops to FALSE. In the
            // others nothing is written and 3 against threshold 0 stays TRUE.
            const bool evaluated = first != twin->invertPin || twin->invertEvaluates;
            EXPECT_EQ(instance->guiWrites().empty(), evaluated) << twin->deliverable << " notice for pin " << first;
            EXPECT_EQ(instance->boolValue(kBoolOut), evaluated) << twin->deliverable << " notice for pin " << first;
        }
    }
}

// Counts reads of the link in pin, table pin 1, per notice: exactly one is expected even where
// nothing is evaluated. "Bool" is among the pins because, with no connection change pending, its
// notice has no effect either.
TEST(Thresholds, OtherNoticesReadTheLinkInAndWriteNothing) {
    for (const Twin* twin : kTwins) {
        auto instance = conformance::openInstance(twin->deliverable, conformance::withEcho(EchoMode::Never));
        relay(*instance, *twin, 3);
        instance->clearGuiWrites();
        for (TablePin pin : twin->otherPins) {
            // Cleared for every pin so that reads don't add up from one notice to the next.
            instance->clearTrace();
            instance->pinChanged(pin);
            size_t relayReads = 0;
            for (const auto& entry : instance->trace())
                relayReads +=
                    entry.kind == Kind::GuiHostRequest && entry.request == kGuiHostGetPinValue && entry.index == 1;
            EXPECT_EQ(relayReads, 1u) << twin->deliverable << " notice for pin " << pin;
        }
        EXPECT_TRUE(instance->guiWrites().empty()) << twin->deliverable;
    }
}

// Volts2GuiBool's DSP half: VoltsDsp.NoAllocationAfterOpen.
TEST(ThresholdsRealTime, DspPartsNeverAllocate) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    for (const Twin* twin : kRelayTwins) {
        auto instance = conformance::openInstance(twin->deliverable);
        // Created after the instance is open, so allocations made while opening are outside the
        // watch.
        conformance::DspAllocationWatch watch(*instance);
        for (int i = 0; i < 4; ++i) {
            // Relays 0, 1.5, 3 and 4.5, which the integer twin receives as 0, 1, 3 and 4.
            relay(*instance, *twin, i * 1.5);
            // Alternates 0 and 1. In Float2GuiBool this also writes "Bool", which reaches the DSP
            // half as a change of its pin 2, so that path is watched too.
            edit(*instance, "Invert output", i & 1);
        }
        // Processing has to run while the watch is alive, so that it covers the audio path as well
        // as the pin changes.
        instance->run(3000);
        conformance::expectNoDspHeapUse(watch, twin->deliverable);
    }
}

}  // namespace
