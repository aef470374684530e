// Float2GuiText (a float as text with ten significant digits, formatted in
// the DSP half) and Float2GuiInt (a float rounded by the chosen mode in the
// GUI half).
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"
#include "tests/conformance/numeric_checks.h"

namespace {

using conformance::bitsOf;
using conformance::echoName;
using conformance::edit;
using plughost::EchoMode;
using plughost::Instance;
using plughost::kLinkInTablePin;
using plughost::kLinkOutTablePin;
using plughost::TablePin;
using Kind = plughost::TraceEntry::Kind;

// Table pins count the rows of the PinTable tests from 0, so the two link pins take 0 and 1, the
// float input is 2 and the output is 3. Pin 4 exists in Float2GuiInt alone. A row added or moved
// in a module's table shifts these numbers.
constexpr TablePin kInput{2};
constexpr TablePin kOutput{3};
constexpr TablePin kRoundingModePin{4};

// Copies the bit pattern instead of converting the number, so a test can name one exact NaN:
// 0xFFC00000 and 0xFFC00001 are both negative quiet NaNs, yet the text cases below expect
// different texts for them.
float fromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---------------------------------------------------------- Float2GuiText

TEST(FloatToText, Registration) {
    numeric::expectRegistration(
        "float2guitext", "VEK Float2GuiText", "VEK Float To GuiText - v1.0.2",
        {"Converts incoming floats to a text string, limited to 11 characters including the decimal point."});
}

TEST(FloatToText, PinTable) {
    // The last column is the pin's number in the DSP half, with -1 for a pin that exists in the
    // GUI half alone. The link out pin is therefore DSP pin 0, the index expected later in the
    // SendText request, and "Float" is DSP pin 1.
    numeric::expectPinTable("float2guitext", {
                                                 {"DSP 2 GUI - Out", kPinOut, kPinText, nullptr, nullptr, 0x30100, 0},
                                                 {"DSP 2 GUI - In", kPinIn, kPinText, nullptr, nullptr, 0x30500, -1},
                                                 {"Float", kPinIn, kPinFloat, nullptr, nullptr, 0x20000, 1},
                                                 {"Text", kPinOut, kPinText, nullptr, nullptr, 0x20400, -1},
                                             });
}

// Representative values of each form, end to end, one after the other in
// one instance: each change is formatted into the DSP half's own buffer,
// sent with SendText (never SetPinStatus) and shown unchanged.
TEST(FloatToText, DspHalfFormatsEveryInput) {
    const float inf = std::numeric_limits<float>::infinity();
    // Trailing zeros are dropped but the point stays, so 5 gives "5."; 1234567936 fills all ten
    // digits and has no point. From 1e10 up, and for 0.09 below 0.1, the text takes an exponent of
    // three digits. 123456.03125 lies halfway at the tenth digit and goes up to 123456.0313.
    // Negative zero loses its sign. The order matters: the 17 characters for -0.001 come before
    // "0.", so leftovers of a longer text in the shared buffer would show.
    const struct {
        float input;
        const char* text;
    } cases[] = {
        {0.0f, "0."},
        {5.0f, "5."},
        {-0.001f, "-1.000000047e-003"},  // the longest form, then shorter ones in the same buffer
        {-0.0f, "0."},
        {-2.5f, "-2.5"},
        {0.1f, "0.1000000015"},
        {123456.03125f, "123456.0313"},
        {16777216.0f, "16777216."},
        {1234567890.0f, "1234567936"},
        {1e10f, "1.e+010"},
        {0.09f, "9.000000358e-002"},
        {1.4e-45f, "1.401298464e-045"},
        {3.4e38f, "3.399999952e+038"},
        {inf, "1.#INF"},
        {-inf, "-1.#INF"},
        {fromBits(0xFFC00000u), "-1.#IND"},
        {fromBits(0x7FC00000u), "1.#QNAN"},
        {fromBits(0xFFC00001u), "-1.#QNAN"},
        {5.0f, "5."},
    };
    auto instance = conformance::openInstance("float2guitext");
    // Stops the test if Open left the link out pin naming no text at all, since the comparisons
    // that follow need a text to read.
    ASSERT_NE(instance->dspStorageText(kLinkOutTablePin), nullptr);
    // Three texts for zero have to be kept apart: "0" is what the DSP half holds after Open, "0."
    // is a formatted zero, and "0.0" is what the GUI half writes when it resets itself.
    EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), "0") << "the link out pin at Open";
    EXPECT_EQ(numeric::textNotices(*instance), 0u) << "nothing sent at Open";
    for (const auto& c : cases) {
        const std::string where = "input bits " + std::to_string(bitsOf(c.input));
        // The trace collects from one input to the next, so it is emptied here to make the count
        // of exactly one text notice belong to the current case.
        instance->clearTrace();
        instance->setInputFloat(kInput, c.input);
        EXPECT_EQ(instance->textValue(kOutput), c.text) << where;
        EXPECT_EQ(instance->textValue(kLinkInTablePin), c.text) << where;
        ASSERT_EQ(numeric::textNotices(*instance), 1u) << where;
        EXPECT_EQ(numeric::statusNotices(*instance), 0u) << where;
        for (const auto& entry : instance->trace())
            if (entry.kind == Kind::DspHostRequest && entry.request == kDspHostSendText) {
                // Index 0 is the DSP number of the link out pin, the pin on which the DSP half
                // sends its text.
                EXPECT_EQ(entry.index, 0) << where;
                EXPECT_EQ(entry.text, c.text) << where;
            }
        EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), c.text)
            << where << ": the link out pin names the same text";
    }
    // The streamed message is evaluated only when the assertion fails, so front() is not reached
    // while the list of findings is empty. The same holds for the other assertions of this form.
    EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
}

// Open with false shows "0.0" until the first relayed text; a relayed zero
// then shows "0.".
TEST(FloatToText, OpenWithFalseShowsTheZeroText) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        auto instance = conformance::makeInstance("float2guitext", conformance::withEcho(echo));
        // Both pins start with a text that no step of this test produces, so "0.0" afterwards must
        // come from a write made by Open and can't be a value left over.
        instance->presetText(kLinkInTablePin, "7.");
        instance->presetText(kOutput, "7.");
        instance->open(0);
        std::vector<TablePin> written{kOutput, kLinkInTablePin};
        // A host that reports writes back after they are made causes one more write to the output.
        // The text stays "0.0", because the link in pin was reset to that same text.
        if (echo == EchoMode::AfterWrite) written.push_back(kOutput);
        EXPECT_EQ(numeric::writtenPins(*instance), written) << echoName(echo);
        EXPECT_EQ(instance->textValue(kOutput), "0.0") << echoName(echo);
        EXPECT_EQ(instance->textValue(kLinkInTablePin), "0.0") << echoName(echo);
        instance->setInputFloat(kInput, 0.0f);
        EXPECT_EQ(instance->textValue(kOutput), "0.") << echoName(echo);
    }
}

TEST(FloatToText, ConnectionChangeResetsToTheZeroText) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        auto instance = conformance::openInstance("float2guitext", conformance::withEcho(echo));
        instance->setInputFloat(kInput, 2.5f);
        instance->connect(kOutput);
        // Connecting comes before this clear, so the writes examined below are those made in
        // answer to the notice for the output pin.
        instance->clearGuiWrites();
        instance->pinChanged(kOutput);
        const std::vector<TablePin> written = numeric::writtenPins(*instance);
        // At least two writes are required, not exactly two, because the echo mode may add further
        // ones after the reset. The assertion also protects the two index reads that follow.
        ASSERT_GE(written.size(), 2u) << echoName(echo);
        EXPECT_EQ(written[0], kOutput) << echoName(echo);
        EXPECT_EQ(written[1], kLinkInTablePin) << echoName(echo);
        EXPECT_EQ(instance->textValue(kOutput), "0.0") << echoName(echo);
        EXPECT_EQ(instance->textValue(kLinkInTablePin), "0.0") << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << echoName(echo) << ": " << instance->findings().front();

        // A relayed text arriving first cancels the reset.
        instance->disconnect(kOutput);
        // The input already was 2.5 before the reset, yet "2.5" must show again at the end, so an
        // input notice with an unchanged value still has to be formatted and relayed.
        instance->setInputFloat(kInput, 2.5f);
        instance->clearGuiWrites();
        instance->pinChanged(kOutput);
        EXPECT_TRUE(instance->guiWrites().empty()) << echoName(echo);
        EXPECT_EQ(instance->textValue(kOutput), "2.5") << echoName(echo);
    }
}

// ----------------------------------------------------------- Float2GuiInt

TEST(FloatToInt, Registration) {
    numeric::expectRegistration(
        "float2guiint", "VEK Float2GuiInt", "VEK Float To GuiInt - v1.0.2",
        {"Converts incoming floats to integer values, dependant on the rounding method chosen in properties.",
         "The rounding is accurate to 5 decimal points.", "Parameter changes reflect in the output immediately."});
}

TEST(FloatToInt, PinTable) {
    // The enumeration list gives a number to its first entry alone and the others count on from
    // there: Truncate is 0, Round Off 1 and Round Up 2. These are the mode values used in the
    // tests below.
    numeric::expectPinTable(
        "float2guiint", {
                            {"DSP 2 GUI - Out", kPinOut, kPinFloat, nullptr, nullptr, 0x30100, 0},
                            {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, 0x30500, -1},
                            {"Float", kPinIn, kPinFloat, nullptr, nullptr, 0x20000, 1},
                            {"Int", kPinOut, kPinInt, nullptr, nullptr, 0x20400, -1},
                            {"Rounding Mode", kPinParameter, kPinEnum, "0", "Truncate=0,Round Off,Round Up", 0x20400, -1},
                        });
}

TEST(FloatToInt, DspHalfRelaysTheFloatUnchanged) {
    auto instance = conformance::openInstance("float2guiint");
    // The float pin's storage is read as an integer here, which works as a check because the bits
    // of 0.0f are all zero.
    EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), 0) << "0.0 at Open";
    EXPECT_EQ(numeric::statusNotices(*instance), 0u) << "nothing sent at Open";
    // Bits are compared rather than numbers, since -0.0f equals 0.0f and a NaN equals nothing,
    // itself included. The two 2.5f in a row give the fourth notice expected below; a relay that
    // skipped equal values would send three.
    for (float value : {-0.0f, 2.5f, 2.5f, fromBits(0xFFC00001u)}) {
        instance->setInputFloat(kInput, value);
        EXPECT_EQ(bitsOf(instance->floatValue(kLinkInTablePin)), bitsOf(value));
    }
    EXPECT_EQ(numeric::statusNotices(*instance), 4u) << "equal values are noticed too";
}

// Each mode through the module, for every relayed value; modes other than
// 1 and 2 round as Truncate.
TEST(FloatToInt, RoundsByTheChosenMode) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Truncate goes down, not towards zero: -0.5 gives -1 and -2.5 gives -3. Round Off takes
    // halves up, so 2.5 gives 3 and -2.5 gives -2. Values very close to a boundary count as on it:
    // 0.99999994 truncates to 1, 0.49999994 rounds off to 1, and 1/33554432 rounds up to 0, while
    // 0.00000006 already gives 1. NaN, infinities and values beyond 32 bits give INT_MIN;
    // 2147483520 is the largest float that still fits.
    const struct {
        float input;
        int32_t truncate, roundOff, roundUp;
    } cases[] = {
        {2.7f, 2, 3, 3},
        {2.5f, 2, 3, 3},
        {2.0f, 2, 2, 2},
        {1.5f, 1, 2, 2},
        {0.5f, 0, 1, 1},
        {0.0f, 0, 0, 0},
        {-0.5f, -1, 0, 0},
        {-1.5f, -2, -1, -1},
        {-2.5f, -3, -2, -2},
        {-2.7f, -3, -3, -2},
        {0.99999994f, 1, 1, 1},
        {16777213.0f / 33554432.0f, 0, 0, 1},
        {0.49999994f, 0, 1, 1},
        {1.0f / 33554432.0f, 0, 0, 0},
        {0.00000006f, 0, 0, 1},
        {-0.00000005f, 0, 0, 0},
        {-0.0000001f, -1, 0, 0},
        {16777216.0f, 16777216, 16777216, 16777216},
        {2147483520.0f, 2147483520, 2147483520, 2147483520},
        {-2147483648.0f, INT_MIN, INT_MIN, INT_MIN},
        {3e9f, INT_MIN, INT_MIN, INT_MIN},
        {-3e9f, INT_MIN, INT_MIN, INT_MIN},
        {inf, INT_MIN, INT_MIN, INT_MIN},
        {nan, INT_MIN, INT_MIN, INT_MIN},
    };
    for (int32_t mode : {0, 1, 2, 3, 7, -1}) {
        auto instance = conformance::openInstance("float2guiint");
        edit(*instance, "Rounding Mode", mode);
        for (const auto& c : cases) {
            instance->setInputFloat(kInput, c.input);
            // Any mode besides 1 and 2 falls through to the Truncate column, which is how 3, 7 and
            // -1 are covered without columns of their own.
            const int32_t expected = mode == 1 ? c.roundOff : mode == 2 ? c.roundUp : c.truncate;
            EXPECT_EQ(instance->intValue(kOutput), expected) << "mode " << mode << " input " << c.input;
        }
    }
}

// A change of "Rounding Mode" re-rounds the last relayed value at once.
TEST(FloatToInt, ModeChangeRoundsTheLastValueAgain) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        auto instance = conformance::openInstance("float2guiint", conformance::withEcho(echo));
        // With 2.5 relayed once, Truncate gives 2 and the edit to Round Up gives 3 with no new
        // input, so the GUI half has to round the relayed float itself and not its earlier integer
        // result. Likewise -2.7 moves from -2 to -3 when the mode changes to Round Off.
        instance->setInputFloat(kInput, 2.5f);
        EXPECT_EQ(instance->intValue(kOutput), 2) << echoName(echo);
        edit(*instance, "Rounding Mode", 2);
        EXPECT_EQ(instance->intValue(kOutput), 3) << echoName(echo);
        instance->setInputFloat(kInput, -2.7f);
        EXPECT_EQ(instance->intValue(kOutput), -2) << echoName(echo);
        edit(*instance, "Rounding Mode", 1);
        EXPECT_EQ(instance->intValue(kOutput), -3) << echoName(echo);
        edit(*instance, "Rounding Mode", 5);
        EXPECT_EQ(instance->intValue(kOutput), -3) << echoName(echo) << ": Truncate";
    }
}

// The mode's offset is read at Open and on a notice for "Rounding Mode"; a
// value the host holds without telling the module takes effect only then.
TEST(FloatToInt, RoundingOffsetIsReadAtOpenAndOnModeNotices) {
    auto silent = conformance::openInstance("float2guiint", conformance::withEcho(EchoMode::Never));
    // Presetting changes the value the host holds without a notice, and this echo mode adds none.
    // The module therefore goes on with the offset it read at Open, so 2.5 gives 2 until
    // pinChanged reports the mode.
    silent->presetInt(kRoundingModePin, 2);
    silent->setInputFloat(kInput, 2.5f);
    EXPECT_EQ(silent->intValue(kOutput), 2) << "still Truncate";
    silent->pinChanged(kRoundingModePin);
    EXPECT_EQ(silent->intValue(kOutput), 3);

    // The instance is made but not yet opened, so the preset mode is in place when Open reads it.
    // Opening first would leave Truncate in force.
    auto kept = conformance::makeInstance("float2guiint");
    kept->presetInt(kRoundingModePin, 2);
    kept->open(1);
    EXPECT_TRUE(kept->guiWrites().empty()) << "Open with true writes nothing";
    kept->setInputFloat(kInput, 2.5f);
    EXPECT_EQ(kept->intValue(kOutput), 3) << "the host's mode, read at Open";
}

// Open with false writes 0 to "Int", 0.0 to the link in pin and Truncate to
// "Rounding Mode", in this order, under the busy guard.
TEST(FloatToInt, OpenWithFalseWritesTheDefaults) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        auto instance = conformance::makeInstance("float2guiint", conformance::withEcho(echo));
        // Each preset differs from the default it must be replaced by, so a pin that Open skipped
        // would keep 9, 9.5 or 2.
        instance->presetInt(kOutput, 9);
        instance->presetFloat(kLinkInTablePin, 9.5f);
        instance->presetInt(kRoundingModePin, 2);
        instance->open(0);
        const auto& writes = instance->guiWrites();
        ASSERT_GE(writes.size(), 3u) << echoName(echo);
        const TablePin order[] = {kOutput, kLinkInTablePin, kRoundingModePin};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(writes[i].tablePin, order[i]) << echoName(echo);
            EXPECT_EQ(writes[i].intValue, 0) << echoName(echo);
            EXPECT_EQ(bitsOf(writes[i].floatValue), 0u) << echoName(echo);
        }
        EXPECT_TRUE(writes[1].isFloat) << "the link in pin is written as a float";
        if (echo != EchoMode::AfterWrite) {
            EXPECT_EQ(writes.size(), 3u) << echoName(echo);
        }
        // Writes beyond the three defaults come from a host that reports them back, and they may
        // go to "Int" alone. A further write to the link in or mode pin would mean that the module
        // answers its own defaults by setting them again.
        for (size_t i = 3; i < writes.size(); ++i) EXPECT_EQ(writes[i].tablePin, kOutput) << echoName(echo);
        EXPECT_EQ(instance->intValue(kOutput), 0) << echoName(echo);
        // Under the preset mode 2 this input would give 3; the expected 2 shows that the reset
        // reached the offset in use and not just the pin.
        instance->setInputFloat(kInput, 2.5f);
        EXPECT_EQ(instance->intValue(kOutput), 2) << echoName(echo) << ": Truncate after the reset";
    }
}

// After a connection change the next notice for "Int" writes 0 to it and
// 0.0 to the link in pin; a relayed value or a mode change arriving first
// cancels the reset.
TEST(FloatToInt, ConnectionChangeResetsOnTheNextOutputNotice) {
    for (EchoMode echo : conformance::kAllEchoModes) {
        auto instance = conformance::openInstance("float2guiint", conformance::withEcho(echo));
        instance->setInputFloat(kInput, 7.5f);
        instance->connect(kOutput);
        // Connecting does not write by itself: 7, the truncated 7.5, stays until the host sends a
        // notice for the output pin.
        EXPECT_EQ(instance->intValue(kOutput), 7) << echoName(echo);
        instance->clearGuiWrites();
        instance->pinChanged(kOutput);
        const auto& writes = instance->guiWrites();
        ASSERT_GE(writes.size(), 2u) << echoName(echo);
        EXPECT_EQ(writes[0].tablePin, kOutput) << echoName(echo);
        EXPECT_EQ(writes[1].tablePin, kLinkInTablePin) << echoName(echo);
        EXPECT_TRUE(writes[1].isFloat) << echoName(echo);
        EXPECT_EQ(instance->intValue(kOutput), 0) << echoName(echo);
        EXPECT_EQ(bitsOf(instance->floatValue(kLinkInTablePin)), 0u) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << echoName(echo) << ": " << instance->findings().front();
        instance->clearGuiWrites();
        // The first notice used up the pending reset, so a second one must find nothing to do.
        // Without that, any later notice for "Int" would wipe a value again.
        instance->pinChanged(kOutput);
        EXPECT_TRUE(instance->guiWrites().empty()) << echoName(echo) << ": the reset is done";
    }
    for (bool byModeChange : {false, true}) {
        auto instance = conformance::openInstance("float2guiint", conformance::withEcho(EchoMode::Never));
        instance->setInputFloat(kInput, 7.5f);
        instance->disconnect(kInput);
        if (byModeChange)
            edit(*instance, "Rounding Mode", 2);
        else
            instance->setInputFloat(kInput, 7.5f);
        instance->clearGuiWrites();
        instance->pinChanged(kOutput);
        EXPECT_TRUE(instance->guiWrites().empty()) << (byModeChange ? "mode change" : "relayed value");
        // Rounding Up makes 8 of 7.5 and Truncate makes 7, so the kept output also shows which of
        // the two events cancelled the reset.
        EXPECT_EQ(instance->intValue(kOutput), byModeChange ? 8 : 7);
    }
}

// ------------------------------------------------------------- real time

TEST(FloatToTextAndIntRealTime, DspPartsNeverAllocate) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    for (const char* deliverable : {"float2guitext", "float2guiint"}) {
        auto instance = conformance::openInstance(deliverable);
        // The watch is created after the instance was opened, so what Open allocates lies before
        // it. The inputs then cover the longest text, the extreme exponents, infinity and a plain
        // zero.
        conformance::DspAllocationWatch watch(*instance);
        for (float value : {-0.001f, 3.4e38f, 1.4e-45f, std::numeric_limits<float>::infinity(), 0.1f, 0.0f})
            instance->setInputFloat(kInput, value);
        instance->run(3000);
        conformance::expectNoDspHeapUse(watch, deliverable);
    }
}

}  // namespace
