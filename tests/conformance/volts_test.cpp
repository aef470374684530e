// The voltage modules: Volts2GuiText, Volts2GuiInt, Volts2GuiList,
// Volts2GuiFloat and Volts2GuiBool.
// Their DSP halves sample an audio-rate "Volts" input that plughost feeds
// from a sample source, streaming or constant; the relayed values are read
// from the host's record of change notices, with the clock of each.
#include <climits>
#include <cmath>
#include <cstdint>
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
using plughost::DspPin;
using plughost::EchoMode;
using plughost::Instance;
using plughost::kLinkOutTablePin;
using plughost::TablePin;
using Kind = plughost::TraceEntry::Kind;

// Table pins shared by the voltage modules.
constexpr TablePin kLinkIn{1};
// The TablePin values are row positions in the module's pin table, as the rows in PinTables show:
// "Volts" is row 2, the output row 3, "Sampling Method" row 4 and the rate row 5. A row inserted
// into a module's table shifts these numbers.
constexpr TablePin kVolts{2};
constexpr TablePin kOutput{3};  // "Text", "Int", "List", "Float" or "Bool"
constexpr TablePin kMethod{4};
constexpr TablePin kRate{5};
// Use it for Volts2GuiInt alone, since row 6 differs between the modules: Volts2GuiText and
// Volts2GuiFloat have no such row, in Volts2GuiBool it is "Output FALSE if ", and in Volts2GuiList
// it is a rounding mode that carries no DSP pin number.
constexpr TablePin kIntRounding{6};  // Volts2GuiInt's "Rounding Mode"

// DSP pins.
constexpr DspPin kDspRelay{0};
// DSP pins are numbered apart from table pins; the last number of a PinTables row gives the DSP
// pin, or -1. The output is table pin 3 but DSP pin 2. A notice on this pin marks the start of a
// tick chain, so the tests count such notices to tell a new chain from one that goes on.
constexpr DspPin kDspOutput{2};
constexpr DspPin kDspMethod{3};

// The values follow the order of the pin's list "Start,End,Start/End,All", and End is the table's
// default of 1. The streaming test shows that numbers outside the list, such as -1 and 7, sample
// like All.
enum Method : int16_t { Start = 0, End = 1, StartEnd = 2, All = 3 };

// This is 3/33554432 less than one half, and the small gap matters. For 5.0 volts the difference
// is about 4.50000009, which rounds to 5; with exactly 0.5 it would be 4.5, and round half even
// would turn a whole 5 into 4.
constexpr double kTruncateOffset = 16777213.0 / 33554432.0;

// One row of the module table, with what the shared tests need to know to load a module and to
// judge the value it relays.
struct VoltsModule {
    const char* deliverable;
    bool relaysInt;  // Volts2GuiInt rounds in the DSP half
};

// Tests that loop over this table state behaviour common to the five modules. Details such as the
// text format, the rounding steps or the list choice are tested separately with the module named
// directly.
constexpr VoltsModule kModules[] = {{"volts2guitext", false},
                                    {"volts2guiint", true},
                                    {"volts2guilist", false},
                                    {"volts2guifloat", false},
                                    {"volts2guibool", false}};

// A relayed value with the clock of its notice.
struct Relay {
    int64_t clock;
    // The notice carries both fields, but the module decides which one has meaning: the integer
    // for Volts2GuiInt, the float for the other four. expectRelayed makes that choice from
    // relaysInt.
    int32_t intValue;
    float floatValue;
};

// Filters the host's notice record down to the relay pin and keeps its order, so found[0] is the
// oldest relay and back() the newest. The result is a snapshot: call it again after running
// further, and clear the notices first if earlier relays must not count.
std::vector<Relay> relays(const Instance& instance) {
    std::vector<Relay> found;
    for (const auto& notice : instance.dspNotices())
        if (notice.dspPin == kDspRelay) found.push_back({notice.clock, notice.intValue, notice.floatValue});
    return found;
}

size_t noticesOn(const Instance& instance, DspPin dspPin) {
    size_t count = 0;
    // The comparison yields a bool, which adds 0 or 1 to the count.
    for (const auto& notice : instance.dspNotices()) count += notice.dspPin == dspPin;
    return count;
}

// Reduces relays to their clocks, so that a whole tick schedule can be compared at once and a
// missing, extra or shifted tick fails the same check.
std::vector<int64_t> clocksOf(const std::vector<Relay>& found) {
    std::vector<int64_t> clocks;
    for (const Relay& relay : found) clocks.push_back(relay.clock);
    return clocks;
}

// Joins the host's findings into one failure message. Tests expect the list to be empty; this text
// then tells what the host objected to instead of merely that it did.
std::string findingsOf(const Instance& instance) {
    std::string all;
    for (const auto& finding : instance.findings()) all += finding + "; ";
    return all;
}

// Truncate, as the rounding rule defines it: round half even of the value
// less the offset (for values well inside the 32-bit range).
int32_t truncated(float volts) {
    // The subtraction is done in double because the offset's distance from one half, about
    // 0.00000009, would be lost next to larger floats. The result goes down and not towards zero:
    // 2.5 becomes 2, while -2.7 gives about -3.2 and so -3. nearbyint rounds half to even under
    // the default floating-point rounding mode, which this relies on.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(volts) - kTruncateOffset));
}

// A different sample at every clock, in [-1, 1), so that an index off by one
// shows.
float sampleAt(int64_t clock) {
    // The hash works in unsigned 32-bit arithmetic, where overflow wraps by definition. It depends
    // on the clock alone, so the stream given to the host and the values computed in expectedVolts
    // agree without any shared state.
    uint32_t h = static_cast<uint32_t>(clock) * 2654435761u;
    h ^= h >> 16;
    h *= 0x45d9f3bu;
    h ^= h >> 16;
    // The top 24 bits, 0 to 16777215, are shifted down by 2^23 and divided by 2^23. Both steps are
    // exact in single precision, so no rounding hides in the test signal. Clock 0 hashes to 0 and
    // gives exactly -1.0, which is -10 volts.
    return static_cast<float>(static_cast<int32_t>(h >> 8) - (1 << 23)) / 8388608.0f;
}

// Ignores the clock and returns the same sample at any time. The value is captured by copy, so the
// source may outlive the caller's variable. Tests pair it with kPinChanged, which tells the module
// that the input has settled.
plughost::SampleSource constant(float value) {
    return [value](int64_t) { return value; };
}

// Feeds the clock-dependent signal with the streaming status, which is what starts a tick chain.
// Call it at the clock where the first capture is to begin, since that clock is the `from` of the
// first expected value.
void stream(Instance& instance) { instance.setInputVolts(kVolts, sampleAt, kPinStreaming); }

// What each method makes of the samples from `from` up to the tick at `tick`.
float expectedVolts(Method method, int64_t from, int64_t tick) {
    // The period is half open: it includes `from` and excludes `tick`, so consecutive periods
    // share no sample and the next one starts at the previous tick's clock. A sample of 1.0 stands
    // for 10 volts. The arithmetic here has to match the module's to the last bit, because
    // expectRelayed compares bits.
    switch (method) {
        case Start:
            return static_cast<float>(static_cast<double>(sampleAt(from)) * 10.0);
        case End:
            // The newest sample a tick can have seen is the one just before its own clock.
            return static_cast<float>(static_cast<double>(sampleAt(tick - 1)) * 10.0);
        case StartEnd:
            // Half the sum times ten, written as one factor of 5. The sum is formed in double, so
            // rounding to single precision happens once, at the end.
            return static_cast<float>((static_cast<double>(sampleAt(tick - 1)) + static_cast<double>(sampleAt(from))) *
                                      5.0);
        default: {
            // Adding in double or in another order would give different low bits than the module's
            // running sum, and the comparison by bits would fail.
            float sum = 0.0f;  // single precision, in order
            for (int64_t clock = from; clock < tick; ++clock) sum += sampleAt(clock);
            // The divisor is the number of samples in the period, for example 1324 - 300 = 1024.
            // The caller must pass a `tick` greater than `from`; an empty period would divide 0 by
            // 0. The test for a period without samples therefore expects the previous value and
            // does not call this with an empty range.
            return static_cast<float>(static_cast<double>(sum) * 10.0 / static_cast<double>(tick - from));
        }
    }
}

// Judges one relay by the module's kind: Volts2GuiInt must have relayed the volts already
// truncated, which presumes its rounding mode is 0, while the others must relay the float itself.
// Floats are compared by their bits, so 0.0 and -0.0 count as different and no tolerance can hide
// a changed order of calculation.
void expectRelayed(const VoltsModule& module, const Relay& relay, float volts, const std::string& where) {
    if (module.relaysInt)
        EXPECT_EQ(relay.intValue, truncated(volts)) << where << " volts " << volts;
    else
        EXPECT_EQ(bitsOf(relay.floatValue), bitsOf(volts)) << where << " " << relay.floatValue << " vs " << volts;
}

// ------------------------------------------------------------ registration

TEST(VoltsModules, Registration) {
    // Expected registration data for one module: identifier, title with version, and the
    // description split into paragraphs. These are strings users and hosts see, so a change of
    // wording or version has to be made here as well.
    struct Case {
        const char* deliverable;
        const char* identifier;
        const char* title;
        std::vector<std::string> paragraphs;
    };
    const Case cases[] = {
        {"volts2guitext",
         "VEK Volts2GuiText",
         "VEK Volts To GuiText - v1.0.4",
         {"Converts incoming voltage to a text string, limited to 11 characters including the decimal point."}},
        {"volts2guiint",
         "VEK Volts2GuiInt",
         "VEK Volts To GuiInt - v1.0.4",
         {"Converts incoming voltage to integer values, dependant on the rounding method chosen in properties.",
          "The rounding is accurate to 5 decimal points.", "Parameter changes reflect in the output immediately."}},
        {"volts2guilist",
         "VEK Volts2GuiList",
         "VEK Volts To GuiList - v1.1.0",
         {"Converts incoming voltage to a list choice, dependant on the method chosen in properties.",
          "The Update pin controls how the list is updated. Keep it off (FALSE) if the list this module is "
          "attached to does not change. Toggle it to TRUE momentarily to update the list immediately. Set it to "
          "TRUE constantly to keep the list up to date.",
          "Parameter changes reflect in the output immediately."}},
        {"volts2guifloat",
         "VEK Volts2GuiFloat",
         "VEK Volts To GuiFloat - v1.2.0",
         {"Converts incoming voltage to float values, sampled by the method and at the rate chosen in properties."}},
        {"volts2guibool",
         "VEK Volts2GuiBool",
         "VEK Volts To GuiBool - v1.2.0",
         {"Converts incoming voltage to boolean values by comparing it with the threshold, in volts, chosen in "
          "properties.",
          "Parameter changes reflect in the output immediately."}},
    };
    for (const Case& c : cases) {
        conformance::expectRegistration(c.deliverable, c.identifier, c.title, c.paragraphs);
        ModuleProperties properties{};
        // An ASSERT, because the properties stay zeroed if the call fails and the check of the
        // flags would then report a misleading value.
        ASSERT_EQ(conformance::library(c.deliverable).getModuleProperties(0, &properties), 1);
        EXPECT_EQ(properties.flags, 0x40) << c.deliverable;
    }
}

using conformance::PinRow;

// Fixes each module's pins in table order: name, direction, type, default, list text, flags and
// DSP pin number. The constants at the top depend on this order. The fourth pin carries the
// module's result in its own type, and Volts2GuiList and Volts2GuiBool append settings with DSP
// pin -1.
TEST(VoltsModules, PinTables) {
    const char* methods = "Start,End,Start/End,All";
    // An entry without a number continues from the one before it, so Truncate is 0, Round Off 1
    // and Round Up 2. The tests below use these numbers.
    const char* modes = "Truncate=0,Round Off,Round Up";
    struct Case {
        const char* deliverable;
        std::vector<PinRow> rows;
    };
    const Case cases[] = {
        {"volts2guitext",
         {{"DSP 2 GUI - Out", kPinOut, kPinFloat, nullptr, nullptr, 0x30100, 0},
          {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, 0x30500, -1},
          {"Volts", kPinIn, kPinVolts, nullptr, nullptr, 0x20000, 1},
          {"Text", kPinOut, kPinText, nullptr, nullptr, 0x28402, 2},
          {"Sampling Method", kPinParameter, kPinEnum, "1", methods, 0x28402, 3},
          {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, 0x28402, 4}}},
        {"volts2guiint",
         {{"DSP 2 GUI - Out", kPinOut, kPinInt, nullptr, nullptr, 0x30100, 0},
          {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, 0x30500, -1},
          {"Volts", kPinIn, kPinVolts, nullptr, nullptr, 0x20000, 1},
          {"Int", kPinOut, kPinInt, nullptr, nullptr, 0x28402, 2},
          {"Sampling Method", kPinParameter, kPinEnum, "1", methods, 0x28402, 3},
          {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, 0x28402, 4},
          {"Rounding Mode", kPinParameter, kPinEnum, "0", modes, 0x28402, 5}}},
        {"volts2guilist",
         {{"DSP 2 GUI - Out", kPinOut, kPinFloat, nullptr, nullptr, 0x30100, 0},
          {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, 0x30500, -1},
          {"Volts", kPinIn, kPinVolts, nullptr, nullptr, 0x20000, 1},
          {"List", kPinOut, kPinEnum, nullptr, nullptr, 0x28402, 2},
          {"Sampling Method", kPinParameter, kPinEnum, "1", methods, 0x20000, 3},
          {"Sampling Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, 0x20000, 4},
          {"Rounding Mode", kPinParameter, kPinEnum, "0", modes, 0x20402, -1},
          {"Choose by ", kPinParameter, kPinEnum, "0", "Value,Index", 0x20402, -1},
          {"Check For Valid Choice", kPinParameter, kPinBool, "1", nullptr, 0x20402, -1},
          {"Update", kPinIn, kPinBool, "0", nullptr, 0x20400, -1}}},
        {"volts2guifloat",
         {{"DSP 2 GUI - Out", kPinOut, kPinFloat, nullptr, nullptr, 0x30100, 0},
          {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, 0x30500, -1},
          {"Volts", kPinIn, kPinVolts, nullptr, nullptr, 0x20000, 1},
          {"Float", kPinOut, kPinFloat, nullptr, nullptr, 0x28402, 2},
          {"Sampling Method", kPinParameter, kPinEnum, "1", methods, 0x28402, 3},
          {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, 0x28402, 4}}},
        {"volts2guibool",
         {{"DSP 2 GUI - Out", kPinOut, kPinFloat, nullptr, nullptr, 0x30100, 0},
          {"DSP 2 GUI - In", kPinIn, kPinFloat, nullptr, nullptr, 0x30500, -1},
          {"Volts", kPinIn, kPinVolts, nullptr, nullptr, 0x20000, 1},
          {"Bool", kPinOut, kPinBool, nullptr, nullptr, 0x28402, 2},
          {"Sampling Method", kPinParameter, kPinEnum, "1", methods, 0x28402, 3},
          {"Sample Rate (Hz)", kPinParameter, kPinFloat, "40", nullptr, 0x28402, 4},
          {"Output FALSE if ", kPinParameter, kPinEnum, "0", "Eq to TH=0,TH or Less", 0x20400, -1},
          {"Threshold (TH)", kPinParameter, kPinFloat, "0", nullptr, 0x20400, -1},
          {"Invert output", kPinParameter, kPinBool, "0", nullptr, 0x20400, -1}}},
    };
    for (const Case& c : cases) conformance::expectPinTable(c.deliverable, c.rows);
}

// At Open the DSP half relays nothing, sets its GUI output's storage and
// starts out capturing the last sample of each call, not asleep.
TEST(VoltsDsp, OpenSetsItsOutputsWithoutNotices) {
    // One row per module whose output storage can be read as an integer. That works for the float
    // and the boolean as well, because 0.0 and FALSE are both stored as zero.
    struct Case {
        const char* deliverable;
        int32_t guiOutputStorage;  // 1 for an Int output, 0 (0.0, FALSE) for the others but Text
    };
    for (const Case& c :
         {Case{"volts2guiint", 1}, Case{"volts2guilist", 0}, Case{"volts2guifloat", 0}, Case{"volts2guibool", 0}}) {
        auto instance = conformance::makeInstance(c.deliverable);
        // Seeding a value that no case expects proves that Open itself writes the storage, as a
        // module that left it alone would still show 7.
        instance->presetInt(kOutput, 7);
        instance->openDsp();
        EXPECT_EQ(instance->dspStorageInt(kOutput), c.guiOutputStorage) << c.deliverable;
        EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), 0);
        EXPECT_TRUE(instance->dspNotices().empty());
        // Covers two whole blocks of the default 1024 samples and part of a third, so a tick
        // scheduled at Open, one block ahead, would have come by now.
        instance->run(3000);
        EXPECT_FALSE(instance->asleep());
        EXPECT_TRUE(instance->dspNotices().empty()) << "no tick runs before the input changes";
    }
    // Volts2GuiText is handled apart because its output storage is a string and not a number. Open
    // has to replace the preset "x" with an empty string.
    auto text = conformance::makeInstance("volts2guitext");
    text->presetText(kOutput, "x");
    text->openDsp();
    ASSERT_NE(text->dspStorageText(kOutput), nullptr);
    EXPECT_STREQ(text->dspStorageText(kOutput), "");
}

// ------------------------------------------------------------ constant input

TEST(VoltsDsp, ConstantInputIsRelayedAtOnce) {
    // One constant sample and what the module must make of it. Fields that do not apply to the
    // module named in a row hold 0 or nullptr and are not compared.
    struct Case {
        const char* deliverable;
        float sample;
        int16_t roundingMode;  // Volts2GuiInt
        float relayedFloat;    // Volts2GuiText, Volts2GuiList
        int32_t relayedInt;    // Volts2GuiInt
        const char* text;      // Volts2GuiText's output
    };
    // The rows at 2.5 and -2.7 volts tell the rounding modes apart. 2.5 gives 2 with Truncate and
    // 3 with the two others; -2.7 gives -3 with Truncate and Round Off but -2 with Round Up. In
    // the text, trailing zeros are dropped while the decimal point stays, hence "5.". The limit of
    // 11 characters leaves out the minus sign: "1.234560013" has 11 and "-2.700000048" has 12.
    const Case cases[] = {
        {"volts2guitext", 0.5f, 0, 5.0f, 0, "5."},
        {"volts2guiint", 0.5f, 0, 0.0f, 5, nullptr},
        {"volts2guilist", 0.5f, 0, 5.0f, 0, nullptr},
        {"volts2guiint", 0.25f, 0, 0.0f, 2, nullptr},
        {"volts2guiint", 0.25f, 1, 0.0f, 3, nullptr},
        {"volts2guiint", 0.25f, 2, 0.0f, 3, nullptr},
        {"volts2guiint", -0.27f, 0, 0.0f, -3, nullptr},
        {"volts2guiint", -0.27f, 1, 0.0f, -3, nullptr},
        {"volts2guiint", -0.27f, 2, 0.0f, -2, nullptr},
        {"volts2guiint", -0.27f, 7, 0.0f, -3, nullptr},  // unknown modes truncate
        {"volts2guitext", -0.27f, 0, -2.7f, 0, "-2.700000048"},
        // The float nearest 1.23456, not 10 times the float nearest 0.123456
        // rounded in single precision anew.
        {"volts2guitext", 0.123456f, 0, 1.23456f, 0, "1.234560013"},
        {"volts2guitext", 0.0f, 0, 0.0f, 0, "0."},
    };
    for (EchoMode echo : kAllEchoModes) {
        for (const Case& c : cases) {
            const std::string where = std::string(c.deliverable) + " " + std::to_string(c.sample) + " mode " +
                                      std::to_string(c.roundingMode) + " " + echoName(echo);
            auto instance = conformance::openInstance(c.deliverable, conformance::withEcho(echo));
            // The mode is set only for Volts2GuiInt, because table pin 6 is missing or means
            // something else in the other modules. It is set before the notices are cleared, so
            // that a relay caused by the mode change does not count.
            if (std::string(c.deliverable) == "volts2guiint") instance->editInt(kIntRounding, c.roundingMode);
            instance->run(700);  // mid-block
            instance->clearDspNotices();
            instance->clearGuiWrites();
            // The host delivers this change at once, at clock 700, without a further run. The
            // relay must therefore exist as soon as the call returns and carry that same clock.
            instance->setInputVolts(kVolts, constant(c.sample), kPinChanged);
            const auto found = relays(*instance);
            ASSERT_EQ(found.size(), 1u) << where;
            EXPECT_EQ(found[0].clock, 700) << where;
            // Volts2GuiInt rounds before relaying, so the relayed integer and the number shown
            // must both equal the expected value.
            if (std::string(c.deliverable) == "volts2guiint") {
                EXPECT_EQ(found[0].intValue, c.relayedInt) << where;
                EXPECT_EQ(instance->intValue(kOutput), c.relayedInt) << where;
            } else {
                EXPECT_EQ(bitsOf(found[0].floatValue), bitsOf(c.relayedFloat)) << where;
            }
            if (c.text) {
                EXPECT_EQ(instance->textValue(kOutput), c.text) << where;
            }
            EXPECT_EQ(noticesOn(*instance, kDspOutput), 0u) << where << ": no tick chain starts";
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

// A change at any place in a block reaches the DSP half with that block's
// samples: at a block's first sample (the clock at the end of the last one)
// the host starts the new block before it delivers the change.
TEST(VoltsDsp, ConstantInputChangeSeesItsBlockAtEveryPosition) {
    // A place in a block, reached by running `runBefore` samples from clock 0. With blocks of 1024
    // samples, 1024 and 3072 are first samples, 1023 is a last one and 1000 lies in between; with
    // a block size of 1 any clock is both first and last.
    struct Case {
        int32_t blockSize;
        int64_t runBefore;  // clock of the second change
        const char* position;
    };
    const Case cases[] = {
        {1024, 1024, "first sample of the second block"},
        {1024, 3072, "first sample of the fourth block"},
        {1024, 1000, "middle of a block"},
        {1024, 1023, "last sample of a block"},
        {1, 1, "block size 1"},
        {1, 777, "block size 1, later"},
        {64, 64 * 40, "first sample, block size 64"},
    };
    for (const VoltsModule& module : kModules) {
        for (const Case& c : cases) {
            const std::string where = std::string(module.deliverable) + ", " + c.position;
            Instance::Options options;
            options.blockSize = c.blockSize;
            auto instance = conformance::openInstance(module.deliverable, options);
            // The first constant differs from the second on purpose. If the module read the
            // previous block's samples at the change, it would relay 5.0 volts instead of 2.5.
            instance->setInputVolts(kVolts, constant(0.5f), kPinChanged);
            instance->run(c.runBefore);
            instance->clearDspNotices();
            instance->setInputVolts(kVolts, constant(0.25f), kPinChanged);
            auto found = relays(*instance);
            ASSERT_EQ(found.size(), 1u) << where;
            expectRelayed(module, found[0], 2.5f, where);
            instance->run(5000);
            found = relays(*instance);
            // The notices are not cleared in between, so back() is either the relay already
            // checked or a later one. Both ways, the last word after the wind-down must still be
            // 2.5 volts.
            expectRelayed(module, found.back(), 2.5f, where + ", after the wind-down");
            if (std::string(module.deliverable) == "volts2guitext") {
                EXPECT_EQ(instance->textValue(kOutput), "2.5") << where;
            }
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

// After a constant value the DSP half processes one more host block (Start:
// not even that) and sleeps; no tick is scheduled and nothing more runs.
TEST(VoltsDsp, ConstantInputWindsDownAndSleeps) {
    // The number of samples from the change of the input to the moment the module falls asleep.
    // Method 9 lies outside the list and winds down like End, StartEnd and All.
    struct Case {
        int16_t method;
        int64_t samplesUntilSleep;
    };
    const Case cases[] = {{Start, 1}, {End, 1024}, {StartEnd, 1024}, {All, 1024}, {9, 1024}};
    for (const VoltsModule& module : kModules) {
        for (const Case& c : cases) {
            const std::string where = std::string(module.deliverable) + " method " + std::to_string(c.method);
            auto instance = conformance::openInstance(module.deliverable);
            instance->setInputEnum(kMethod, c.method);
            instance->run(300);
            instance->setInputVolts(kVolts, constant(0.5f), kPinChanged);
            // Stops one sample short, and the single sample that follows makes the difference, so
            // the two checks fix the exact moment. For Start this runs 0 samples: the module is
            // still awake right after the change and asleep one sample later.
            instance->run(c.samplesUntilSleep - 1);
            EXPECT_FALSE(instance->asleep()) << where;
            instance->run(1);
            EXPECT_TRUE(instance->asleep()) << where;
            EXPECT_TRUE(instance->queuedEvents().empty()) << where;
            // Clearing the trace and the notices here limits the two checks below to what happens
            // while the module sleeps.
            instance->clearTrace();
            instance->clearDspNotices();
            instance->run(5000);
            EXPECT_EQ(instance->count(Kind::Process, 0), 0u) << where << ": asleep until an event arrives";
            EXPECT_TRUE(instance->dspNotices().empty()) << where;
            // A new constant value wakes it: relayed at once, another wind-down.
            instance->setInputVolts(kVolts, constant(-0.25f), kPinChanged);
            ASSERT_EQ(relays(*instance).size(), 1u) << where;
            instance->run(c.samplesUntilSleep);
            EXPECT_TRUE(instance->asleep()) << where;
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

// A change of "Sampling Method" with a constant input relays the value again.
TEST(VoltsDsp, MethodChangeWithConstantInputRelaysAgain) {
    auto instance = conformance::openInstance("volts2guitext");
    instance->setInputVolts(kVolts, constant(0.5f), kPinChanged);
    // The wind-down takes 1024 samples, so 2000 are enough to be asleep before the method changes.
    // That makes the change itself the event that wakes the module.
    instance->run(2000);
    ASSERT_TRUE(instance->asleep());
    instance->clearDspNotices();
    instance->setInputEnum(kMethod, All);
    const auto found = relays(*instance);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].floatValue, 5.0f);
    // The wind-down starts over from the method change and again lasts a whole block: awake after
    // 1023 samples, asleep after 1024.
    instance->run(1023);
    EXPECT_FALSE(instance->asleep());
    instance->run(1);
    EXPECT_TRUE(instance->asleep());
}

// ------------------------------------------------------------ streaming input

struct StreamCase {
    // The number written to the pin and the method it must behave as. The two differ only for
    // numbers outside the list, where All is expected.
    int16_t method;
    Method expectedAs;
};

TEST(VoltsDsp, StreamingInputIsSampledOncePerPeriod) {
    const StreamCase cases[] = {{Start, Start}, {End, End}, {StartEnd, StartEnd}, {All, All}, {-1, All}, {7, All}};
    for (const VoltsModule& module : kModules) {
        for (const StreamCase& c : cases) {
            const std::string where = std::string(module.deliverable) + " method " + std::to_string(c.method);
            auto instance = conformance::openInstance(module.deliverable);
            instance->setInputFloat(kRate, 40.0f);  // 1102 samples at 44100 Hz
            instance->setInputEnum(kMethod, c.method);
            // Starting at 300, away from a block boundary, shows that the first tick is counted
            // from the start of the stream and not from the host's block grid. The records are
            // cleared afterwards, so that notices and writes caused by the settings above are left
            // out of the counts.
            instance->run(300);
            instance->clearDspNotices();
            instance->clearGuiWrites();
            stream(*instance);
            // The chain starts with a notice on the GUI output's DSP pin.
            EXPECT_EQ(noticesOn(*instance, kDspOutput), 1u) << where;
            // Runs to clock 5782, which is 50 samples past the fifth tick and well before the
            // sixth at 6834.
            instance->run(1024 + 4 * 1102 + 50);
            const auto found = relays(*instance);
            // The first tick comes one host block after streaming started.
            const std::vector<int64_t> ticks = {1324, 2426, 3528, 4630, 5732};
            ASSERT_EQ(clocksOf(found), ticks) << where;
            // The first period covers the 1024 samples from 300 to 1323, the later ones 1102
            // samples each. Moving `from` to the tick just checked mirrors the module, which
            // starts a new capture at each tick.
            int64_t from = 300;
            for (size_t i = 0; i < found.size(); ++i) {
                expectRelayed(module, found[i], expectedVolts(c.expectedAs, from, ticks[i]),
                              where + " tick " + std::to_string(i));
                from = ticks[i];
            }
            // Still the one notice from the start: later ticks continue the chain without
            // announcing it again.
            EXPECT_EQ(noticesOn(*instance, kDspOutput), 1u) << where;
            // The GUI half shows each relayed value as it comes.
            size_t outputWrites = 0;
            for (const auto& write : instance->guiWrites()) outputWrites += write.tablePin == kOutput;
            EXPECT_EQ(outputWrites, found.size()) << where;
            if (module.relaysInt) {
                EXPECT_EQ(instance->intValue(kOutput), found.back().intValue) << where;
            }
            EXPECT_FALSE(instance->asleep()) << where;
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

// The block size and the sample rate are the plug's: the first tick one
// block after the start, the period from the host rate read at Open.
TEST(VoltsDsp, FirstTickAndPeriodFollowThePlugsBlockSizeAndRate) {
    struct Case {
        int32_t blockSize;
        float sampleRate;
        float rate;
        std::vector<int64_t> ticks;  // streaming starts at 100
    };
    // The periods are 48000 / 40 = 1200, 44100 / 500 = 88.2 cut to 88, and 44100 / 100 = 441 for
    // the rate of 1000 that is replaced by 100. The first ticks are 100 plus the block size, for
    // example 100 + 256 = 356.
    const Case cases[] = {
        {256, 48000.0f, 40.0f, {356, 1556, 2756}},
        {64, 44100.0f, 500.0f, {164, 252, 340, 428}},
        {1024, 44100.0f, 1000.0f, {1124, 1565, 2006}},  // above 500 Hz: 100 Hz
    };
    for (const Case& c : cases) {
        Instance::Options options;
        options.blockSize = c.blockSize;
        options.sampleRate = c.sampleRate;
        auto instance = conformance::openInstance("volts2guitext", options);
        instance->setInputFloat(kRate, c.rate);
        instance->run(100);
        stream(*instance);
        // Runs one sample beyond the last expected tick, so that it is certainly included, while
        // the next one is still at least 87 samples away.
        instance->run(c.ticks.back() - 100 + 1);
        const auto found = relays(*instance);
        EXPECT_EQ(clocksOf(found), c.ticks) << "block " << c.blockSize;
        int64_t from = 100;
        for (size_t i = 0; i < found.size() && i < c.ticks.size(); ++i) {
            // The sampling method is not set here, so these values also show that End is in force
            // from Open.
            EXPECT_EQ(found[i].floatValue, expectedVolts(End, from, c.ticks[i]));
            from = c.ticks[i];
        }
    }
}

// Until the rate parameter first changes, the DSP half ticks once per second.
TEST(VoltsDsp, WithoutARateChangeTicksOncePerSecond) {
    auto instance = conformance::openInstance("volts2guiint");
    stream(*instance);
    // One second is 44100 samples at the default host rate, so the ticks come at 1024, 45124 and
    // 89224. The 40 Hz default in the pin table plays no part until the pin changes.
    instance->run(1024 + 2 * 44100 + 1);
    EXPECT_EQ(clocksOf(relays(*instance)), (std::vector<int64_t>{1024, 45124, 89224}));
}

TEST(VoltsDsp, AllWithoutSamplesInAPeriodRelaysThePreviousValue) {
    for (const VoltsModule& module : kModules) {
        auto instance = conformance::openInstance(module.deliverable);
        // Rate and method are set before the stream starts, and the notices are cleared in
        // between, so the clocks compared below belong to the stream only.
        instance->setInputFloat(kRate, 40.0f);
        instance->setInputEnum(kMethod, All);
        instance->clearDspNotices();
        stream(*instance);
        // A restart of the same method exactly at the second tick's clock,
        // delivered before the tick: no sample is added in between.
        instance->queueEvent({2126, kEventPinStatusChange, kPinChanged, 0,
                              reinterpret_cast<void*>(static_cast<intptr_t>(kDspMethod)), nullptr});
        instance->run(3300);
        const auto found = relays(*instance);
        ASSERT_EQ(clocksOf(found), (std::vector<int64_t>{1024, 2126, 3228})) << module.deliverable;
        // At 2126 the restart has just emptied the sum, so there is nothing to average. The module
        // must repeat the value of 1024, not relay 0 or the result of 0 / 0. The samples from 1024
        // to 2125 are dropped with the old capture.
        const float first = expectedVolts(All, 0, 1024);
        expectRelayed(module, found[0], first, module.deliverable);
        expectRelayed(module, found[1], first, std::string(module.deliverable) + " count 0");
        expectRelayed(module, found[2], expectedVolts(All, 2126, 3228), module.deliverable);
    }
}

// The tick keeps its clock when the method changes, but its capture begins anew. The tick at 2126
// therefore covers only the 402 samples from 1724, and the one at 3228 a full period of 1102.
// Setting End over End is included, where the value relayed must stay that of the last sample.
TEST(VoltsDsp, MethodChangeMidStreamRestartsTheCapture) {
    struct Case {
        int16_t to;
        Method expectedAs;
    };
    // End until 1724, then the new method from there.
    const Case cases[] = {{Start, Start}, {StartEnd, StartEnd}, {All, All}, {End, End}};
    for (const Case& c : cases) {
        auto instance = conformance::openInstance("volts2guitext");
        instance->setInputFloat(kRate, 40.0f);
        stream(*instance);
        instance->run(1724);
        instance->setInputEnum(kMethod, c.to);
        EXPECT_EQ(noticesOn(*instance, kDspOutput), 1u) << "the running chain goes on";
        instance->run(3300 - 1724);
        const auto found = relays(*instance);
        ASSERT_EQ(clocksOf(found), (std::vector<int64_t>{1024, 2126, 3228})) << c.to;
        EXPECT_EQ(found[0].floatValue, expectedVolts(End, 0, 1024));
        EXPECT_EQ(bitsOf(found[1].floatValue), bitsOf(expectedVolts(c.expectedAs, 1724, 2126))) << c.to;
        EXPECT_EQ(bitsOf(found[2].floatValue), bitsOf(expectedVolts(c.expectedAs, 2126, 3228))) << c.to;
    }
}

TEST(VoltsDsp, RateChangeTakesEffectAtTheNextTick) {
    auto instance = conformance::openInstance("volts2guilist");
    instance->setInputFloat(kRate, 40.0f);
    stream(*instance);
    instance->run(1100);
    // 44100 / 500 = 88.2, cut to 88. The change falls between the ticks at 1024 and 2126.
    instance->setInputFloat(kRate, 500.0f);  // 88 samples
    instance->run(2400 - 1100);
    // The tick already scheduled keeps its clock; its successor comes 88
    // samples later.
    EXPECT_EQ(clocksOf(relays(*instance)), (std::vector<int64_t>{1024, 2126, 2214, 2302, 2390}));
}

// The part keeps the corrected rate; a user's entry on the GUI side stays as
// entered. The period shows in the clock of the tick scheduled next.
TEST(VoltsDsp, RateIsCorrectedBeforeThePeriodIsComputed) {
    // A rate as entered, the rate the module works with, and the resulting distance between ticks
    // at 44100 Hz.
    struct Case {
        float rate;
        float corrected;
        int64_t period;
    };
    // Above 500 the rate falls back to 100, while 500 itself is kept. Zero, negative numbers and
    // NaN become 0.0001. As a float that is slightly less than 0.0001, so 44100 divided by it is
    // 441000011 and not 441000000; single precision could not hold that result.
    const Case cases[] = {
        {1000.0f, 100.0f, 441},
        {500.0f, 500.0f, 88},
        {499.0f, 499.0f, 88},
        {40.0f, 40.0f, 1102},
        {0.0f, 0.0001f, 441000011},
        {-3.0f, 0.0001f, 441000011},
        {std::numeric_limits<float>::quiet_NaN(), 0.0001f, 441000011},
        {0.0001f, 0.0001f, 441000011},
    };
    for (const Case& c : cases) {
        auto instance = conformance::openInstance("volts2guitext");
        // editFloat goes through the GUI side, which setInputFloat is not used for here, because
        // the test has to compare what each half keeps.
        instance->editFloat(kRate, c.rate);  // the user's entry reaches the DSP half too
        // The storage is read as an integer and compared by bits, and so is the GUI value below.
        // An ordinary comparison would fail for NaN, which is not equal to itself.
        EXPECT_EQ(static_cast<uint32_t>(instance->dspStorageInt(kRate)), bitsOf(c.corrected)) << c.rate;
        EXPECT_EQ(bitsOf(instance->floatValue(kRate)), bitsOf(c.rate)) << "the GUI keeps the entry";
        stream(*instance);
        instance->run(1024);  // the first tick schedules the second
        std::vector<int64_t> scheduled;
        // The queue may hold other kinds of events; only deferred calls are ticks. The run ends on
        // the clock of the first tick, which has then already queued its successor.
        for (const DspEvent& event : instance->queuedEvents())
            if (event.kind == kEventDeferredCall) scheduled.push_back(event.timeStamp);
        EXPECT_EQ(scheduled, std::vector<int64_t>{1024 + c.period}) << c.rate;
    }
}

// A stream that stops: the constant value is relayed at once, the tick still
// pending relays once more (End: the last sample, now the constant) and the
// part sleeps without scheduling another.
TEST(VoltsDsp, StreamThatStopsEndsItsChainAfterThePendingTick) {
    auto instance = conformance::openInstance("volts2guitext");
    instance->setInputFloat(kRate, 40.0f);
    stream(*instance);
    instance->run(2200);  // ticks at 1024 and 2126
    instance->setInputVolts(kVolts, constant(0.3f), kPinChanged);
    instance->run(10000);
    const auto found = relays(*instance);
    ASSERT_EQ(clocksOf(found), (std::vector<int64_t>{1024, 2126, 2200, 3228}));
    // 0.3f is 10066330 / 2^25. Ten times that lies exactly halfway between 3.0f and the next
    // float, and the tie goes to the even one, so the exact comparison with 3.0f holds.
    EXPECT_EQ(found[2].floatValue, 3.0f);
    EXPECT_EQ(found[3].floatValue, 3.0f);
    EXPECT_TRUE(instance->asleep());
    EXPECT_TRUE(instance->queuedEvents().empty());
}

// A stream that stops, with every method: the constant is relayed at once
// and by the tick still pending (never a value of the old stream); that tick
// starts no capture and schedules no successor, so the part sleeps when its
// wind-down ends and stays asleep. The input turns constant between two
// ticks (2200) or at the clock of a tick (2126).
TEST(VoltsDsp, StreamThatStopsWindsDownWithEveryMethod) {
    for (const int16_t method : {Start, End, StartEnd, All}) {
        for (const int64_t stopAt : {2200, 2126}) {
            const std::string where = "method " + std::to_string(method) + " stopped at " + std::to_string(stopAt);
            auto instance = conformance::openInstance("volts2guitext");
            instance->setInputFloat(kRate, 40.0f);
            instance->setInputEnum(kMethod, method);
            stream(*instance);
            instance->run(stopAt);
            instance->clearDspNotices();
            // A constant of 5 volts can be told from the old stream, so an average or a start
            // sample still mixed with streamed values would show in the loop below.
            instance->setInputVolts(kVolts, constant(0.5f), kPinChanged);
            instance->run(20000);
            const auto found = relays(*instance);
            ASSERT_FALSE(found.empty()) << where;
            // The upper limit is what matters here: a third relay would mean that the pending tick
            // had scheduled a successor. The exact clocks are checked for End in the test before
            // this one.
            EXPECT_LE(found.size(), 2u) << where << ": at the change and at the pending tick only";
            for (const Relay& relay : found) EXPECT_EQ(relay.floatValue, 5.0f) << where << " at " << relay.clock;
            EXPECT_TRUE(instance->asleep()) << where;
            EXPECT_TRUE(instance->queuedEvents().empty()) << where;
        }
    }
}

// A stream that stops and starts again after the wind-down ended, while a
// tick of the old chain is still pending: the new chain replaces the old one,
// whose pending tick does nothing, however far off it is.
TEST(VoltsDsp, RestartedStreamReplacesThePendingChain) {
    // A rate, and with it how far off the old chain's pending tick is when the stream starts
    // again. At 40 Hz it is due 2 samples after the restart, at 1 Hz about 43000 samples after it
    // and between two ticks of the new chain.
    struct Case {
        float rate;
        std::vector<int64_t> relays;  // after the first tick at 1024 and the constant at 1100
    };
    // The restart is at 1100 + 1024 = 2124, so the new chain begins at 2124 + 1024 = 3148 and
    // continues in steps of 1102 or 44100. A relay at 2126 or 45124 would come from the old chain
    // and break the comparison.
    const Case cases[] = {
        {40.0f, {3148, 4250, 5352, 6454, 7556, 8658, 9760}},  // the old tick was due at 2126
        {1.0f, {3148, 47248, 91348}},                         // the old tick was due at 45124
    };
    for (const Case& c : cases) {
        for (int16_t method : {Start, End, All}) {
            const std::string where = "rate " + std::to_string(c.rate) + " method " + std::to_string(method);
            auto instance = conformance::openInstance("volts2guitext");
            instance->setInputFloat(kRate, c.rate);
            instance->setInputEnum(kMethod, method);
            instance->clearDspNotices();
            stream(*instance);
            instance->run(1100);  // a tick at 1024
            instance->setInputVolts(kVolts, constant(0.1f), kPinChanged);
            instance->run(1024);
            ASSERT_TRUE(instance->asleep()) << where << ": the wind-down has ended";
            stream(*instance);  // at 2124: a new chain from 3148
            instance->run(c.relays.back() - 2124 + 1);
            // The two relays before the restart are the same for both rates, so the table leaves
            // them out and they are put in front here.
            std::vector<int64_t> expected = {1024, 1100};
            expected.insert(expected.end(), c.relays.begin(), c.relays.end());
            const auto found = relays(*instance);
            EXPECT_EQ(clocksOf(found), expected) << where;
            // Each period of the new chain is sampled whole.
            for (size_t i = 3; i < found.size() && i < expected.size(); ++i)
                EXPECT_EQ(bitsOf(found[i].floatValue),
                          bitsOf(expectedVolts(static_cast<Method>(method), expected[i - 1], expected[i])))
                    << where << " tick " << i;
            // Counts the ticks still queued. If the old tick had scheduled a successor, two chains
            // would be running and the count would be 2.
            size_t scheduledTicks = 0;
            for (const DspEvent& event : instance->queuedEvents()) scheduledTicks += event.kind == kEventDeferredCall;
            EXPECT_EQ(scheduledTicks, 1u) << where << ": the old tick ran without a successor";
        }
    }
}

// ------------------------------------------------------------ GUI halves

TEST(VoltsInt, RoundingModeChangeReroundsTheLastValueAtOnce) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = conformance::openInstance("volts2guiint", conformance::withEcho(echo));
        instance->setInputVolts(kVolts, constant(0.25f), kPinChanged);
        instance->run(2000);
        ASSERT_EQ(instance->intValue(kOutput), 2);
        // The mode to set and the number shown for 2.5 volts afterwards. Mode -1 lies outside the
        // list and truncates.
        struct Step {
            int32_t mode;
            int32_t shown;
        };
        for (const Step& step : {Step{1, 3}, Step{2, 3}, Step{0, 2}, Step{-1, 2}, Step{2, 3}}) {
            instance->clearDspNotices();
            edit(*instance, "Rounding Mode", step.mode);
            // Exactly one relay per step is expected even where the number stays the same, as in
            // the step from mode 0 to -1, which shows 2 both times.
            EXPECT_EQ(relays(*instance).size(), 1u) << echoName(echo) << ": relayed without a new sample";
            EXPECT_EQ(instance->intValue(kOutput), step.shown) << "mode " << step.mode << " " << echoName(echo);
        }
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
    // While streaming, too: the value of the last tick, rounded anew.
    auto instance = conformance::openInstance("volts2guiint");
    instance->setInputFloat(kRate, 40.0f);
    // The signal jumps at clock 1023, the very sample that End takes for the tick at 1024, so that
    // tick sees 3.5 volts. The run ends at 1500, before the next tick at 2126: the change from 3
    // to 4 can only come from the value kept since the last tick.
    instance->setInputVolts(
        kVolts, [](int64_t clock) { return clock < 1023 ? 0.0f : 0.35f; }, kPinStreaming);
    instance->run(1500);
    ASSERT_EQ(instance->intValue(kOutput), 3);
    edit(*instance, "Rounding Mode", 1);
    EXPECT_EQ(instance->intValue(kOutput), 4);
}

TEST(VoltsText, OpenAndRelays) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = conformance::makeInstance("volts2guitext", conformance::withEcho(echo));
        instance->presetText(kOutput, "old");
        instance->presetFloat(kLinkIn, 2.5f);
        instance->open(0);
        // "At least two" allows for the echo modes in which the host reports the write to the
        // relay input back, since that makes the module write its output again. The first two
        // writes and their order are the same in any mode.
        ASSERT_GE(instance->guiWrites().size(), 2u);
        EXPECT_EQ(instance->guiWrites()[0].tablePin, kOutput);
        // Open writes the fixed text "0.0", whereas a relayed zero is formatted as "0.". The
        // difference shows below whether the echo has reached the module.
        EXPECT_EQ(instance->guiWrites()[0].text, "0.0");
        EXPECT_EQ(instance->guiWrites()[1].tablePin, kLinkIn);
        EXPECT_TRUE(instance->guiWrites()[1].isFloat);
        EXPECT_EQ(instance->floatValue(kLinkIn), 0.0f);
        // The part keeps no busy flag: a host that reports the write of 0.0
        // to the relay input back shows that value as any relayed one.
        EXPECT_EQ(instance->textValue(kOutput), echo == EchoMode::Never ? "0.0" : "0.") << echoName(echo);
        instance->setInputVolts(kVolts, constant(-0.25f), kPinChanged);
        EXPECT_EQ(instance->textValue(kOutput), "-2.5") << echoName(echo);
        // Notices for other pins write nothing.
        instance->clearGuiWrites();
        // Only a change of the relay input may lead to a write. Reacting to its own output could
        // make the module answer its own writes.
        instance->pinChanged(kOutput);
        instance->pinChanged(kMethod);
        EXPECT_TRUE(instance->guiWrites().empty());
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
    // Opening with 1 must leave the host's stored values alone, so that a saved text survives;
    // nothing is written, neither to the output nor to the relay input.
    auto kept = conformance::makeInstance("volts2guitext", conformance::withEcho(EchoMode::Never));
    kept->presetText(kOutput, "old");
    kept->open(1);
    EXPECT_TRUE(kept->guiWrites().empty());
    EXPECT_EQ(kept->textValue(kOutput), "old");
}

// Volts2GuiFloat shows every relayed value unchanged, writes 0.0 to the
// output and then to the relay input at Open with false, and, like the other
// voltage displays, keeps showing the last value through connection changes:
// a constant voltage is relayed only once.
TEST(VoltsFloat, ShowsTheRelayedVoltsAndKeepsThem) {
    for (EchoMode echo : kAllEchoModes) {
        const std::string where = echoName(echo);
        auto instance = conformance::makeInstance("volts2guifloat", conformance::withEcho(echo));
        instance->presetFloat(kOutput, 7.0f);
        instance->presetFloat(kLinkIn, 7.0f);
        instance->open(0);
        ASSERT_GE(instance->guiWrites().size(), 2u) << where;
        EXPECT_EQ(instance->guiWrites()[0].tablePin, kOutput) << where;
        EXPECT_EQ(instance->guiWrites()[1].tablePin, kLinkIn) << where;
        // Compared by bits, so that only a positive zero passes.
        EXPECT_EQ(bitsOf(instance->floatValue(kOutput)), 0u) << where;
        // -0.0f is in the list because "unchanged" includes the sign of zero, which an ordinary
        // comparison would not notice.
        for (float sample : {0.25f, -0.27f, 0.123456f, -0.0f}) {
            instance->setInputVolts(kVolts, constant(sample), kPinChanged);
            // The same calculation as in expectedVolts: multiply in double, then round once to
            // single precision.
            const float volts = static_cast<float>(static_cast<double>(sample) * 10.0);
            EXPECT_EQ(bitsOf(instance->floatValue(kOutput)), bitsOf(volts)) << where << " sample " << sample;
        }
        instance->setInputVolts(kVolts, constant(0.25f), kPinChanged);
        instance->run(5000);
        ASSERT_TRUE(instance->asleep()) << where;
        // The module is asleep and will not relay again by itself, so a display that reset on a
        // connection change would stay wrong until the next change of the voltage.
        for (TablePin pin : {kOutput, kVolts}) {
            instance->disconnect(pin);
            instance->connect(pin);
            instance->pinChanged(kOutput);
            EXPECT_EQ(instance->floatValue(kOutput), 2.5f) << where << ": connection change at pin " << pin;
        }
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
    auto kept = conformance::makeInstance("volts2guifloat", conformance::withEcho(EchoMode::Never));
    kept->presetFloat(kOutput, 7.0f);
    kept->open(1);
    EXPECT_TRUE(kept->guiWrites().empty());
    EXPECT_EQ(kept->floatValue(kOutput), 7.0f);
}

TEST(VoltsInt, OpenWritesZerosOnlyWithFalse) {
    for (int32_t index : {0, 1}) {
        auto instance = conformance::makeInstance("volts2guiint", conformance::withEcho(EchoMode::DuringWrite));
        instance->presetInt(kOutput, 9);
        instance->presetInt(kLinkIn, 9);
        instance->open(index);
        // Collects only the pins, in the order of writing. The output must come before the relay
        // input; with the host reporting writes back, more may follow, so only the first two are
        // compared.
        std::vector<TablePin> written;
        for (const auto& write : instance->guiWrites()) written.push_back(write.tablePin);
        if (index == 1) {
            EXPECT_TRUE(written.empty());
            EXPECT_EQ(instance->intValue(kOutput), 9);
            // With index 1 there are no writes, so the checks below would not apply.
            continue;
        }
        ASSERT_GE(written.size(), 2u);
        EXPECT_EQ(std::vector<TablePin>(written.begin(), written.begin() + 2),
                  (std::vector<TablePin>{kOutput, kLinkIn}));
        EXPECT_EQ(instance->intValue(kOutput), 0);
        EXPECT_EQ(instance->intValue(kLinkIn), 0);
    }
}

// Volts2GuiList: pins 6 "Rounding Mode", 7 "Choose by ", 8 "Check For Valid
// Choice", 9 "Update".
std::unique_ptr<Instance> voltsList(const std::string& list, EchoMode echo = EchoMode::AfterWrite) {
    auto instance = conformance::makeInstance("volts2guilist", conformance::withEcho(echo));
    instance->setExtraText(kOutput, std::u16string(list.begin(), list.end()));
    instance->open(0);
    return instance;
}

TEST(VoltsList, ChoosesAnEntryFromTheRoundedVolts) {
    struct Case {
        // The list on the output pin, the three settings, one constant sample and the choice
        // expected. `chooseBy` is 0 for Value and 1 for Index.
        const char* list;
        int32_t mode;
        int32_t chooseBy;
        bool checkValid;
        float sample;
        int32_t expected;
    };
    // The volts are rounded first, then turned into a choice, then checked against the list. In
    // the Low/Mid/High row 40 volts is not one of the values, and the check turns it into 50.
    // Without the check, -2.7 volts passes through as -3. An empty list gives 0 for 5 volts.
    const Case cases[] = {
        {"A,B,C,D,E", 0, 1, true, 0.3f, 3},  // 3.0 volts: position 3
        {"A,B", 0, 1, true, 0.3f, 1},        // clamped into the list
        {"A,B,C", 0, 0, true, 0.05f, 0},     // 0.5 volts
        {"A,B,C", 1, 0, true, 0.05f, 1},
        {"A,B,C", 2, 0, true, 0.05f, 1},
        {"A,B,C", 0, 1, true, -0.2f, 0},     // negative positions give the first choice
        {"A,B,C", 0, 0, false, -0.27f, -3},  // unchecked values pass through
        {"Low=10,Mid=50,High=100", 0, 0, true, 4.0f, 50},
        {"", 0, 0, true, 0.5f, 0},
    };
    for (EchoMode echo : kAllEchoModes) {
        for (const Case& c : cases) {
            auto instance = voltsList(c.list, echo);
            edit(*instance, "Rounding Mode", c.mode);
            edit(*instance, "Choose by", c.chooseBy);
            edit(*instance, "Check For Valid Choice", c.checkValid);
            instance->setInputVolts(kVolts, constant(c.sample), kPinChanged);
            EXPECT_EQ(instance->intValue(kOutput), c.expected) << c.list << " mode " << c.mode << " by " << c.chooseBy
                                                               << " sample " << c.sample << " " << echoName(echo);
            EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
        }
    }
}

TEST(VoltsList, RoundingModeChangesTheChoiceAtOnceSamplingSettingsDoNot) {
    for (EchoMode echo : kAllEchoModes) {
        auto instance = voltsList("A,B,C", echo);
        // 0.5 volts truncates to 0 and rounds up to 1, so the choice depends on the mode alone.
        instance->setInputVolts(kVolts, constant(0.05f), kPinChanged);
        EXPECT_EQ(instance->intValue(kOutput), 0);
        edit(*instance, "Rounding Mode", 2);  // Round Up
        EXPECT_EQ(instance->intValue(kOutput), 1) << echoName(echo);
        instance->clearDspNotices();
        instance->setInputEnum(kMethod, StartEnd);
        instance->setInputFloat(kRate, 100.0f);
        // One relay for two changes: the new rate relays nothing by itself. The choice stays at 1,
        // so the repeated value is still rounded up.
        EXPECT_EQ(relays(*instance).size(), 1u) << "the method change relays the value again";
        EXPECT_EQ(instance->intValue(kOutput), 1) << echoName(echo);
        EXPECT_TRUE(instance->findings().empty()) << findingsOf(*instance);
    }
}

TEST(VoltsList, OpenWithFalseWritesItsDefaultsInOrder) {
    // Echo is switched off so that the list of writes holds only what Open itself does.
    auto instance = conformance::makeInstance("volts2guilist", conformance::withEcho(EchoMode::Never));
    instance->setExtraText(kOutput, u"A,B,C");
    // The presets differ from the defaults on purpose, so that each check of a default below fails
    // if Open skips that pin.
    instance->presetFloat(kLinkIn, 2.7f);
    instance->presetInt(kMethod, 3);
    instance->presetFloat(kRate, 7.0f);
    for (TablePin pin : {TablePin{6}, TablePin{7}, TablePin{9}}) instance->presetInt(pin, pin == TablePin{6} ? 2 : 1);
    instance->presetInt(TablePin{8}, 0);
    instance->open(0);
    std::vector<TablePin> written;
    for (const auto& write : instance->guiWrites()) written.push_back(write.tablePin);
    // The output is not among the pins written: Open sets the relay input and the settings, and
    // the choice waits for a relayed value.
    EXPECT_EQ(written,
              (std::vector<TablePin>{kLinkIn, kMethod, kRate, TablePin{6}, TablePin{7}, TablePin{8}, TablePin{9}}));
    EXPECT_TRUE(instance->guiWrites()[0].isFloat);
    EXPECT_TRUE(instance->guiWrites()[2].isFloat);
    EXPECT_EQ(instance->floatValue(kLinkIn), 0.0f);
    EXPECT_EQ(instance->intValue(kMethod), End);
    EXPECT_EQ(instance->floatValue(kRate), 40.0f);
    EXPECT_EQ(instance->intValue(TablePin{6}), 0);
    EXPECT_EQ(instance->intValue(TablePin{7}), 0);
    EXPECT_EQ(instance->intValue(TablePin{8}), 1);
    EXPECT_EQ(instance->intValue(TablePin{9}), 0);
    // Under Round Off or Round Up the choice would be 2, so 1 also shows that the mode written at
    // Open is in force.
    instance->setInputVolts(kVolts, constant(0.19f), kPinChanged);  // 1.9 volts: Truncate, by Value, checked
    EXPECT_EQ(instance->intValue(kOutput), 1);
}

TEST(VoltsList, OpenWithTrueReadsTheHostsSettings) {
    auto instance = conformance::makeInstance("volts2guilist", conformance::withEcho(EchoMode::Never));
    instance->setExtraText(kOutput, u"A,B,C");
    instance->presetInt(TablePin{6}, 2);  // Round Up
    instance->presetInt(TablePin{7}, 1);  // by Index
    instance->presetInt(TablePin{8}, 1);
    instance->open(1);
    EXPECT_TRUE(instance->guiWrites().empty());
    // 0.2 volts is 0 when truncated or rounded off, and 1 only when rounded up. The result proves
    // that the preset mode was read at Open, without any change notice for it.
    instance->setInputVolts(kVolts, constant(0.02f), kPinChanged);
    EXPECT_EQ(instance->intValue(kOutput), 1);
}

// ------------------------------------------------------------ audio path

TEST(VoltsDsp, NoAllocationAfterOpen) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    for (const VoltsModule& module : kModules) {
        auto instance = conformance::openInstance(module.deliverable);
        // Created after Open, because the module may allocate while opening but not afterwards.
        conformance::DspAllocationWatch watch(*instance);
        instance->setInputFloat(kRate, 500.0f);
        // Walks through the paths of the DSP half: each method with a stream, a rate that gets
        // corrected, a mode change in Volts2GuiInt and a wind-down to sleep. Each round begins
        // with the previous one's stream stopped and, except for the first, with a chain that has
        // to be started again.
        for (int16_t method : {Start, End, StartEnd, All}) {
            instance->setInputEnum(kMethod, method);
            stream(*instance);
            instance->run(3000);
            // Both values are corrected by the module, 1000 to 100 and 0 to 0.0001, so the
            // correction is covered too. The rate is set back to 500 at the end of the round, so
            // that the next stream ticks often.
            instance->setInputFloat(kRate, method == All ? 1000.0f : 0.0f);
            instance->run(1500);
            if (module.relaysInt) instance->setInputEnum(kIntRounding, static_cast<int16_t>(method % 3));
            instance->setInputVolts(kVolts, constant(0.1f * method), kPinChanged);
            instance->run(3000);
            instance->setInputFloat(kRate, 500.0f);
        }
        // Guards against an empty success: a module that did nothing would not allocate either.
        EXPECT_GT(relays(*instance).size(), 20u);
        conformance::expectNoDspHeapUse(watch, module.deliverable);
    }
}

}  // namespace
