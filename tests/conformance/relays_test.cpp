// The plain relays: those that pass a value through unchanged (Int2GuiInt)
// and those that change its type on the way (Int2GuiFloat, Int2GuiText).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "tests/conformance/allocation_counter.h"
#include "tests/conformance/module_fixture.h"
#include "tests/conformance/pin_table_checks.h"
#include "tests/conformance/registration_checks.h"

namespace {

using conformance::bitsOf;
using plughost::EchoMode;
using plughost::Instance;
using plughost::kLinkInTablePin;
using plughost::kLinkOutTablePin;
using plughost::TablePin;
using plughost::TraceEntry;
using Kind = TraceEntry::Kind;

// The kinds of value a relay's pins carry in these tests. datatypeOf and typeOf map them to and
// from the host's pin constants.
enum class Type { Bool, Int, Float, Text };

// A plain relay as its tests know it: the file, and what its pin table does
// not show. Its identifier, about text, pin names and types are read from the
// built module; docs/modules.md, checked against every build, holds them
// exactly.
struct RelayModule {
    // Handed to the fixture to load the module, compared with the lowered identifier, and used as
    // the GoogleTest name suffix, so it has to be unique and made of letters, digits or
    // underscores.
    const char* deliverable;
    // A new relay with a Text output has to set this: zeroShown appends it to a std::string, which
    // must not be done with a null pointer.
    const char* zeroText = nullptr;  // the zero value of a Text output
    bool keepsBusy = true;           // the GUI half ignores the notices of its own Open writes
};

// Each row runs through all the EachRelay tests and through the allocation test further down.
// Designated initialisers have to follow the field order; a field left out keeps its default.
constexpr RelayModule kRelays[] = {
    {.deliverable = "bool2guibool"},
    {.deliverable = "int2guiint"},
    {.deliverable = "float2guifloat"},
    {.deliverable = "text2guitext", .zeroText = ""},
    {.deliverable = "int2guifloat"},
    {.deliverable = "int2guitext", .zeroText = "0"},
    {.deliverable = "text2guifloat", .keepsBusy = false},
};

// GoogleTest finds this function by argument lookup and prints the module's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const RelayModule& module, std::ostream* out) { *out << module.deliverable; }

// Without a default case a compiler can warn when a Type is added and forgotten here. The -1 is
// reached only by a value outside the enum.
int32_t datatypeOf(Type type) {
    switch (type) {
        case Type::Bool:
            return kPinBool;
        case Type::Int:
            return kPinInt;
        case Type::Float:
            return kPinFloat;
        case Type::Text:
            return kPinText;
    }
    return -1;
}

// A datatype other than Bool, Int or Float is taken as Text without a failure. PinTable turns the
// result back with datatypeOf, so an unknown constant would come out there as an expected
// kPinText.
Type typeOf(int32_t datatype) {
    switch (datatype) {
        case kPinBool:
            return Type::Bool;
        case kPinInt:
            return Type::Int;
        case kPinFloat:
            return Type::Float;
        default:
            return Type::Text;
    }
}

// What the built module says of itself. A relay named "VEK <Input>2Gui<Output>"
// calls its input pin <Input> and its output pin <Output>.
struct RelayShape {
    std::string identifier;
    std::string about;
    // For "VEK Int2GuiFloat" this is "Int" and outputName is "Float", without the "Gui".
    std::string inputName;
    std::string outputName;
    Type input = Type::Int;  // pin 2
    Type relay = Type::Int;  // pin 3, and the link pins
};

// Takes the identifier and about text from the library, then the pin types from an instance that
// is made but not opened. A failed check records a test failure and returns what is filled so far,
// so the caller goes on with empty names or with Int types.
RelayShape shapeOf(const RelayModule& module) {
    RelayShape shape;
    ModuleProperties properties{};
    // Both pointers are tested here because the assignments below build strings from them, which
    // is undefined for null.
    if (conformance::library(module.deliverable).getModuleProperties(0, &properties) != 1 || !properties.identifier ||
        !properties.about) {
        ADD_FAILURE() << module.deliverable << ": no identifier or about text";
        return shape;
    }
    shape.identifier = properties.identifier;
    shape.about = properties.about;
    const std::string prefix = "VEK ";
    const size_t split = shape.identifier.find("2Gui");
    // rfind with position 0 can match only at the start, so this asks whether the identifier
    // begins with the prefix.
    if (shape.identifier.rfind(prefix, 0) != 0 || split == std::string::npos) {
        ADD_FAILURE() << module.deliverable << ": identifier \"" << shape.identifier << "\" is not VEK <Input>2Gui<Output>";
        return shape;
    }
    // In "VEK Int2GuiText" the prefix is 4 long and "2Gui" starts at 7: the input name is the 3
    // characters from 4, and the output name begins at 7 + 4 = 11.
    shape.inputName = shape.identifier.substr(prefix.size(), split - prefix.size());
    shape.outputName = shape.identifier.substr(split + 4);
    auto instance = conformance::makeInstance(module.deliverable);
    // The count is checked before pins 2 and 3 are looked up, so a module with fewer pins fails
    // with a message of its own.
    if (instance->pins().size() != 4) {
        ADD_FAILURE() << module.deliverable << ": " << instance->pins().size() << " pins, a plain relay has 4";
        return shape;
    }
    shape.input = typeOf(instance->pin(TablePin{2}).datatype);
    shape.relay = typeOf(instance->pin(TablePin{3}).datatype);
    return shape;
}

// An input value of any type; `text` null means a null text pointer.
struct Value {
    // Serves Bool inputs as well. setInput cuts it to one byte there, so 255 stays 255 but 256
    // would become 0.
    int32_t integer = 0;
    float real = 0.0f;
    const char* text = nullptr;
};

// Sets pin 2 from the one field that matches the type and ignores the others. A single Value such
// as {1, 1.0f, "1"} can therefore drive relays of every input type.
void setInput(Instance& instance, Type type, const Value& value) {
    switch (type) {
        case Type::Bool:
            instance.setInputBool(TablePin{2}, static_cast<uint8_t>(value.integer));
            break;
        case Type::Int:
            instance.setInputInt(TablePin{2}, value.integer);
            break;
        case Type::Float:
            instance.setInputFloat(TablePin{2}, value.real);
            break;
        case Type::Text:
            instance.setInputText(TablePin{2}, value.text);
            break;
    }
}

// The pin's value as text, bit-exact for floats, for comparisons and messages.
std::string shown(const Instance& instance, Type type, TablePin pin) {
    switch (type) {
        case Type::Bool:
        case Type::Int:
            // A Bool pin is read as its whole integer, so a raw 2 shows as 2 and is not mistaken
            // for 1.
            return std::to_string(instance.intValue(pin));
        case Type::Float:
            // Comparing bits keeps -0.0 apart from 0.0 and lets a NaN match itself; the float
            // operator == would do neither.
            return "float bits " + std::to_string(bitsOf(instance.floatValue(pin)));
        case Type::Text:
            return "'" + instance.textValue(pin) + "'";
    }
    return {};
}

// The result has to keep the exact format of shown, because the tests compare the two strings.
// Positive zero has no bit set, hence "float bits 0"; -0.0 has its sign bit set and would not
// match.
std::string zeroShown(const RelayModule& module, Type relay) {
    switch (relay) {
        case Type::Bool:
        case Type::Int:
            return "0";
        case Type::Float:
            return "float bits 0";
        case Type::Text:
            // The zero depends on the module, not only on the type: '' for text2guitext, but '0'
            // for int2guitext, whose text comes from the number 0.
            return std::string("'") + module.zeroText + "'";
    }
    return {};
}

// The fixture holds no state; each test opens its own instances, so nothing carries over from one
// relay to the next.
class EachRelay : public testing::TestWithParam<RelayModule> {};

// Accepts exactly three groups of digits with single dots between them. For "1.0.2" the groups
// start at 0, 2 and 4; start then becomes 6, past the size 5, and the loop ends with parts at 3.
bool isVersion(std::string_view text) {
    int parts = 0;
    // The <= matters for a trailing dot: "1.2." has size 4 and reaches start 4, where the empty
    // group is found and refused. With < it would end after two groups. An empty text is refused
    // in the same way.
    for (size_t start = 0; start <= text.size(); ++parts) {
        size_t end = text.find('.', start);
        if (end == std::string_view::npos) end = text.size();
        if (end == start || text.substr(start, end - start).find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return parts == 3;
}

// "VEK <Input>2Gui<Output>", its deliverable the same in small letters; the
// about text's title "VEK <Input> To Gui<Output> - v1.2.3", and one paragraph.
TEST_P(EachRelay, Registration) {
    const RelayModule& module = GetParam();
    const RelayShape shape = shapeOf(module);
    std::string lowered = shape.identifier;
    // tolower is undefined for negative values other than EOF, and char may be signed, hence the
    // cast to unsigned char first.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lowered, std::string("vek ") + module.deliverable);
    const size_t titleEnd = shape.about.find('\n');
    // The assertion on bodyStart covers titleEnd too, since a text with an empty line has a line
    // break. Without it, npos + 2 would wrap round to 1 and the description would be cut from the
    // wrong place.
    const size_t bodyStart = shape.about.find("\n\n");
    ASSERT_NE(bodyStart, std::string::npos) << shape.about;
    const std::string title = shape.about.substr(0, titleEnd);
    const std::string titleStart = "VEK " + shape.inputName + " To Gui" + shape.outputName + " - v";
    EXPECT_EQ(title.substr(0, titleStart.size()), titleStart);
    // substr throws when its start lies beyond the end. The min turns a title that is too short
    // into an empty version, which isVersion refuses.
    EXPECT_TRUE(isVersion(std::string_view(title).substr(std::min(titleStart.size(), title.size())))) << title;
    const std::string description = shape.about.substr(bodyStart + 2);
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find('\n'), std::string::npos) << "one paragraph: " << description;
    // Title and description were cut from this same about text, so what this call adds is the name
    // and the layout: the first empty line has to follow directly after a credit line that is not
    // empty.
    conformance::expectRegistration(module.deliverable, shape.identifier.c_str(), title.c_str(), {description});
}

TEST_P(EachRelay, PinTable) {
    const RelayModule& module = GetParam();
    const RelayShape shape = shapeOf(module);
    const int32_t relay = datatypeOf(shape.relay);
    // The expected types were read from the module's own pins 2 and 3, so the type column mainly
    // ties the link pins 0 and 1 to the output: in int2guitext they are Text although the input is
    // Int. The c_str pointers borrow from shape, which lives until the test ends.
    conformance::expectPinTable(
        module.deliverable,
        {
            {"DSP 2 GUI - Out", kPinOut, relay, nullptr, nullptr, 0x30100, 0},
            {"DSP 2 GUI - In", kPinIn, relay, nullptr, nullptr, 0x30500, -1},
            {shape.inputName.c_str(), kPinIn, datatypeOf(shape.input), nullptr, nullptr, 0x20000, 1},
            {shape.outputName.c_str(), kPinOut, relay, nullptr, nullptr, 0x20400, -1},
        });
}

// Looks straight into the DSP part's storage for the link out pin: it must hold a defined start
// value that no notice of either kind has announced.
TEST_P(EachRelay, InitialRelayValueIsNotSent) {
    const RelayModule& module = GetParam();
    const RelayShape shape = shapeOf(module);
    auto instance = conformance::openInstance(module.deliverable);
    switch (shape.relay) {
        case Type::Bool:
            EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), 116) << "the marker byte, neither FALSE nor TRUE";
            break;
        case Type::Int:
        case Type::Float:
            // A float zero has no bit set, so reading the storage as an integer works for Int and
            // Float alike.
            EXPECT_EQ(instance->dspStorageInt(kLinkOutTablePin), 0);
            break;
        case Type::Text:
            ASSERT_NE(instance->dspStorageText(kLinkOutTablePin), nullptr);
            EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), module.zeroText);
            break;
    }
    EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSetPinStatus), 0u);
    EXPECT_EQ(instance->count(Kind::DspHostRequest, kDspHostSendText), 0u);
}

// Sets the same value twice. A DSP part that compared the input with its last value would send
// only one notice, and the counts of 2 rule that out.
TEST_P(EachRelay, EveryInputChangeIsNoticedOnceEvenWhenEqual) {
    const RelayModule& module = GetParam();
    const RelayShape shape = shapeOf(module);
    auto instance = conformance::openInstance(module.deliverable);
    // Clears what Open left behind, so that the counts below belong to the two input changes
    // alone.
    instance->clearTrace();
    instance->clearGuiWrites();
    const Value value{1, 1.0f, "1"};
    setInput(*instance, shape.input, value);
    setInput(*instance, shape.input, value);
    const size_t statusNotices = instance->count(Kind::DspHostRequest, kDspHostSetPinStatus);
    const size_t textNotices = instance->count(Kind::DspHostRequest, kDspHostSendText);
    if (shape.relay == Type::Text) {
        EXPECT_EQ(textNotices, 2u);
        EXPECT_EQ(statusNotices, 0u) << "a text relay never uses SetPinStatus";
    } else {
        EXPECT_EQ(statusNotices, 2u);
        EXPECT_EQ(textNotices, 0u);
    }
    for (const auto& entry : instance->trace()) {
        if (entry.kind == Kind::DspHostRequest && entry.request == kDspHostSetPinStatus) {
            EXPECT_EQ(entry.index, 0);
            EXPECT_EQ(entry.value, kPinChanged);
            EXPECT_EQ(entry.pointer, instance->clock()) << "the current sample clock";
        }
    }
    size_t outputWrites = 0;
    // Adding the comparison counts 1 for each write to output pin 3. Writes to other pins are not
    // judged here.
    for (const auto& write : instance->guiWrites()) outputWrites += write.tablePin == TablePin{3};
    EXPECT_EQ(outputWrites, 2u);
}

TEST_P(EachRelay, OpenWithFalseWritesZerosUnderTheBusyGuard) {
    const RelayModule& module = GetParam();
    const RelayShape shape = shapeOf(module);
    for (EchoMode echo : conformance::kAllEchoModes) {
        auto instance = conformance::makeInstance(module.deliverable, conformance::withEcho(echo));
        // Presets of every type go to both pins, so whatever type the relay has, it starts from
        // something other than zero. Zeros seen after Open must then have been written by the
        // module.
        instance->presetInt(kLinkInTablePin, 5);
        instance->presetInt(TablePin{3}, 5);
        instance->presetFloat(kLinkInTablePin, 5.0f);
        instance->presetFloat(TablePin{3}, 5.0f);
        instance->presetText(kLinkInTablePin, "five");
        instance->presetText(TablePin{3}, "five");
        instance->openDsp();
        // The 0 asks the GUI half to start from zeros; opening with 1, as in the next test, leaves
        // the host's values alone.
        instance->openGui(0);
        EXPECT_EQ(shown(*instance, shape.relay, TablePin{3}), zeroShown(module, shape.relay))
            << conformance::echoName(echo);
        EXPECT_EQ(shown(*instance, shape.relay, kLinkInTablePin), zeroShown(module, shape.relay))
            << conformance::echoName(echo);
        std::vector<TablePin> written;
        for (const auto& write : instance->guiWrites()) written.push_back(write.tablePin);
        // The zeros go to the output, then to the link in pin. Reported
        // while they are made, the notices are ignored under the busy guard;
        // Text2GuiFloat keeps none, so its link-in notice copies the zero
        // to the output once more. Reported afterwards, the link in pin's
        // notice does that in every module.
        std::vector<TablePin> expected{TablePin{3}, kLinkInTablePin};
        // For text2guifloat the expected pins become 3, 1, 3 under both AfterWrite and
        // DuringWrite; for the other relays only under AfterWrite. In the remaining cases they
        // stay 3, 1.
        if (echo == EchoMode::AfterWrite || (echo == EchoMode::DuringWrite && !module.keepsBusy))
            expected.push_back(TablePin{3});
        EXPECT_EQ(written, expected) << conformance::echoName(echo);
    }
}

TEST_P(EachRelay, OpenWithTrueKeepsTheHostsValues) {
    const RelayModule& module = GetParam();
    auto instance = conformance::makeInstance(module.deliverable);
    instance->presetInt(TablePin{3}, 5);
    instance->presetText(TablePin{3}, "five");
    instance->presetFloat(TablePin{3}, 5.0f);
    instance->open(1);
    // Tests for the absence of writes, not for the values: with no GUI write at all, the presets
    // cannot have been replaced by the module.
    EXPECT_TRUE(instance->guiWrites().empty());
}

// A connection change by itself shows nothing; the reset waits for the next notice about output
// pin 3, which writes zero first to the output and then to the link in pin.
TEST_P(EachRelay, ConnectionChangeResetsOnTheNextOutputNotice) {
    const RelayModule& module = GetParam();
    const RelayShape shape = shapeOf(module);
    for (EchoMode echo : conformance::kAllEchoModes) {
        for (bool disconnect : {false, true}) {
            auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(echo));
            // Each field is non-zero, so the relayed value differs from the zero value for every
            // type. The assertion below makes sure of it, as a reset from zero to zero would prove
            // nothing.
            setInput(*instance, shape.input, Value{1, 3.0f, "3"});
            const std::string relayed = shown(*instance, shape.relay, TablePin{3});
            ASSERT_NE(relayed, zeroShown(module, shape.relay));
            // Losing the input's connection and gaining one at the output are different events
            // that have to lead to the same reset.
            if (disconnect)
                instance->disconnect(TablePin{2});
            else
                instance->connect(TablePin{3});
            EXPECT_EQ(shown(*instance, shape.relay, TablePin{3}), relayed) << "nothing happens until a notice";
            instance->clearGuiWrites();
            instance->pinChanged(TablePin{3});
            // At least two, not exactly two, because the host's echoes may cause further writes.
            // It is an assertion because the next lines index the first two entries.
            ASSERT_GE(instance->guiWrites().size(), 2u) << conformance::echoName(echo);
            EXPECT_EQ(instance->guiWrites()[0].tablePin, TablePin{3});
            EXPECT_EQ(instance->guiWrites()[1].tablePin, kLinkInTablePin);
            EXPECT_EQ(shown(*instance, shape.relay, TablePin{3}), zeroShown(module, shape.relay))
                << conformance::echoName(echo);
            EXPECT_EQ(shown(*instance, shape.relay, kLinkInTablePin), zeroShown(module, shape.relay))
                << conformance::echoName(echo);
            // The streamed front() is evaluated only when the check fails, so it is not called on
            // an empty list.
            EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
            // The reset is done: a second notice for the output changes nothing.
            instance->clearGuiWrites();
            instance->pinChanged(TablePin{3});
            EXPECT_TRUE(instance->guiWrites().empty()) << conformance::echoName(echo);
        }
    }
}

// The reverse order of the test above: the connection change comes first, then a new value. The
// value has to win, so the output notice that follows writes nothing.
TEST_P(EachRelay, RelayValueCancelsAPendingReset) {
    const RelayModule& module = GetParam();
    const RelayShape shape = shapeOf(module);
    // With echoes off, the explicit pinChanged below is the only notice for the output, and its
    // effect can be seen alone.
    auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(EchoMode::Never));
    instance->connect(TablePin{2});
    setInput(*instance, shape.input, Value{1, 3.0f, "3"});
    const std::string relayed = shown(*instance, shape.relay, TablePin{3});
    // Drops the write that the relayed value itself caused, so that an empty list afterwards
    // speaks for the notice only.
    instance->clearGuiWrites();
    instance->pinChanged(TablePin{3});
    EXPECT_TRUE(instance->guiWrites().empty());
    EXPECT_EQ(shown(*instance, shape.relay, TablePin{3}), relayed);
}

TEST_P(EachRelay, ReadsTheLinkInOnNoticesForOtherPins) {
    const RelayModule& module = GetParam();
    const RelayShape shape = shapeOf(module);
    auto instance = conformance::openInstance(module.deliverable, conformance::withEcho(EchoMode::Never));
    instance->clearGuiWrites();
    // A plain relay has pins 0 to 3, so 7 is a notice for a pin that does not exist; it has to be
    // handled like the others, without a write.
    for (TablePin pin : {kLinkOutTablePin, TablePin{2}, TablePin{3}, TablePin{7}}) {
        instance->clearTrace();
        instance->pinChanged(pin);
        // Text relays ask with one request and the others with another. The sum lets the same
        // expected count serve every type.
        const size_t reads = instance->count(Kind::GuiHostRequest, kGuiHostGetPinValue) +
                             instance->count(Kind::GuiHostRequest, kGuiHostGetPinText);
        // Bool2GuiBool reads it only for a relay notice.
        EXPECT_EQ(reads, shape.relay == Type::Bool ? 0u : 1u) << "notice for pin " << pin;
        EXPECT_TRUE(instance->guiWrites().empty());
    }
}

// The name function gives tests such as Relays/EachRelay.PinTable/int2guiint, which can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Relays, EachRelay, testing::ValuesIn(kRelays),
                         [](const testing::TestParamInfo<RelayModule>& info) { return info.param.deliverable; });

// ---------------------------------------------------------------- values

struct ValueCase {
    const char* deliverable;
    // The rows fill only the integer: {255} sets integer to 255 and leaves the other fields at
    // their defaults.
    Value input;
    Value relayed;  // expected on pin 3 (and pin 1, except Bool2GuiBool's raw byte)
};

TEST(RelayValues, IntegersAndBooleans) {
    const float inf = std::numeric_limits<float>::infinity();
    (void)inf;
    // Every non-zero byte has to come out as 1 from the Bool relay, while Int values pass
    // unchanged up to both ends of their range.
    const ValueCase cases[] = {
        {"bool2guibool", {0}, {0}},
        {"bool2guibool", {1}, {1}},
        {"bool2guibool", {2}, {1}},
        {"bool2guibool", {255}, {1}},
        {"int2guiint", {INT_MIN}, {INT_MIN}},
        {"int2guiint", {INT_MAX}, {INT_MAX}},
        {"int2guiint", {-5}, {-5}},
    };
    for (const ValueCase& c : cases) {
        auto instance = conformance::openInstance(c.deliverable);
        instance->setInputInt(TablePin{2}, c.input.integer);
        if (std::string(c.deliverable) == "bool2guibool") {
            // The Bool rows start over with a fresh instance and a real byte input. For 255 the
            // link in pin has to show 255 and the output 1, so the folding happens after the link
            // and not before it.
            instance = conformance::openInstance(c.deliverable);
            instance->setInputBool(TablePin{2}, static_cast<uint8_t>(c.input.integer));
            EXPECT_EQ(instance->intValue(kLinkInTablePin), c.input.integer) << "the byte is relayed unchanged";
        }
        EXPECT_EQ(instance->intValue(TablePin{3}), c.relayed.integer) << c.deliverable << " " << c.input.integer;
    }
}

TEST(RelayValues, BooleanOutputIsWrittenAsExactlyOneOrZero) {
    auto instance = conformance::openInstance("bool2guibool");
    instance->clearTrace();
    // 2 is the telling input: a module that copied the byte to the output would write 2 instead of
    // 1.
    instance->setInputBool(TablePin{2}, 2);
    // Without this flag the test would pass when no SetPinValue request was made, because the loop
    // would have nothing to check.
    bool sawWrite = false;
    for (const auto& entry : instance->trace())
        if (entry.kind == Kind::GuiHostRequest && entry.request == kGuiHostSetPinValue) {
            EXPECT_EQ(entry.value, 1);
            EXPECT_EQ(entry.number, 0.0f);
            sawWrite = true;
        }
    EXPECT_TRUE(sawWrite);
}

TEST(RelayValues, FloatsBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    // Values that == or arithmetic could blur: both zeros, both infinities, the largest finite
    // float, and -3.25e-40, which is subnormal and would become zero if such values were flushed.
    const float values[] = {0.0f, -0.0f, inf, -inf, 1.5f, -3.25e-40f, 3.4028235e38f};
    for (float value : values) {
        auto instance = conformance::openInstance("float2guifloat");
        instance->clearTrace();
        instance->setInputFloat(TablePin{2}, value);
        EXPECT_EQ(bitsOf(instance->floatValue(TablePin{3})), bitsOf(value)) << value;
        EXPECT_EQ(bitsOf(instance->floatValue(kLinkInTablePin)), bitsOf(value)) << value;
        for (const auto& entry : instance->trace())
            if (entry.kind == Kind::GuiHostRequest && entry.request == kGuiHostSetPinValue) {
                EXPECT_EQ(entry.value, 0) << "a float write carries its value in the number";
                EXPECT_EQ(bitsOf(entry.number), bitsOf(value));
            }
    }
    // NaN payloads pass unchanged as well.
    auto instance = conformance::openInstance("float2guifloat");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The minus flips the NaN's sign bit, which has to survive too. Only the bit comparison can
    // tell, as a NaN is not equal to itself.
    instance->setInputFloat(TablePin{2}, -nan);
    EXPECT_EQ(bitsOf(instance->floatValue(TablePin{3})), bitsOf(-nan));
}

TEST(RelayValues, IntegersToFloats) {
    struct Case {
        int32_t input;
        float expected;
    };
    // A float holds 24 significant bits, so odd integers above 16777216 lie halfway between two
    // floats and round to the even one: 16777217 goes down to 16777216, 16777219 up to 16777220.
    // INT_MAX rounds up to 2147483648.
    for (const Case& c : {Case{16777217, 16777216.0f}, Case{16777219, 16777220.0f}, Case{-5, -5.0f},
                          Case{INT_MIN, -2147483648.0f}, Case{INT_MAX, 2147483648.0f}, Case{0, 0.0f}}) {
        auto instance = conformance::openInstance("int2guifloat");
        instance->setInputInt(TablePin{2}, c.input);
        EXPECT_EQ(bitsOf(instance->floatValue(TablePin{3})), bitsOf(c.expected)) << c.input;
    }
}

TEST(RelayValues, IntegersToText) {
    struct Case {
        int32_t input;
        const char* expected;
    };
    // INT_MIN is the hard row: its positive counterpart does not fit in int32_t, so a conversion
    // that simply negates first would go wrong.
    for (const Case& c : {Case{INT_MIN, "-2147483648"}, Case{INT_MAX, "2147483647"}, Case{7, "7"}, Case{0, "0"},
                          Case{-1, "-1"}, Case{1000, "1000"}}) {
        auto instance = conformance::openInstance("int2guitext");
        instance->clearTrace();
        instance->setInputInt(TablePin{2}, c.input);
        EXPECT_EQ(instance->textValue(TablePin{3}), c.expected);
        // Exactly one SendText is required first, so the loop below is certain to check it.
        ASSERT_EQ(instance->count(Kind::DspHostRequest, kDspHostSendText), 1u);
        for (const auto& entry : instance->trace())
            if (entry.kind == Kind::DspHostRequest && entry.request == kDspHostSendText) {
                EXPECT_EQ(entry.index, 0);
                EXPECT_EQ(entry.text, c.expected);
            }
        EXPECT_STREQ(instance->dspStorageText(kLinkOutTablePin), c.expected) << "the link out pin names the same text";
    }
}

TEST(RelayValues, TextToFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        float expected;
    };
    // The longest decimal number at the start counts, after white space. "1e" and "1e+" stop
    // before the unfinished exponent, d serves as an exponent mark so that "1d3" is 1000, and
    // "0x1A" ends after its 0. Too large gives infinity, too small gives 0.
    const Case cases[] = {
        {"  12.5abc", 12.5f}, {".5", 0.5f},      {"5.", 5.0f},       {"1e", 1.0f},         {"1e+", 1.0f},
        {"1d3", 1000.0f},     {"1D-2", 0.01f},   {"0x1A", 0.0f},     {"inf", 0.0f},        {"abc", 0.0f},
        {"", 0.0f},           {"1e39", inf},     {"-1e400", -inf},   {"1e-50", 0.0f},      {"-2.5", -2.5f},
        {"\t\n+7", 7.0f},     {"3.4028235e38", 3.4028235e38f},       {"0.1", 0.1f},        {"1.5.5", 1.5f},
    };
    for (const Case& c : cases) {
        auto instance = conformance::openInstance("text2guifloat");
        instance->setInputText(TablePin{2}, c.text);
        // The bit comparison also demands a positive zero for texts without a number, such as
        // "abc".
        EXPECT_EQ(bitsOf(instance->floatValue(TablePin{3})), bitsOf(c.expected)) << "'" << c.text << "'";
    }
}

TEST(RelayValues, MissingInputTextReadsAsEmpty) {
    auto floats = conformance::openInstance("text2guifloat");
    floats->setInputText(TablePin{2}, nullptr);
    EXPECT_EQ(floats->floatValue(TablePin{3}), 0.0f);

    auto texts = conformance::openInstance("text2guitext");
    texts->setInputText(TablePin{2}, nullptr);
    EXPECT_EQ(texts->textValue(TablePin{3}), "");
    EXPECT_TRUE(texts->findings().empty()) << "SendText never carries a null text: " << texts->findings().front();
}

TEST(RelayValues, TextsCrossUnchanged) {
    // Long enough to show a fixed buffer that cuts the text short.
    const std::string longText(100000, 'x');
    // The third text has a byte above 127 and two control characters, so a change of encoding or a
    // cleaning step would show. No text may hold a zero byte, since c_str hands over only what
    // comes before it.
    for (const std::string& text : {std::string(""), std::string("hello"), std::string("caf\xE9 \x01\x7F"), longText}) {
        auto instance = conformance::openInstance("text2guitext");
        instance->setInputText(TablePin{2}, text.c_str());
        EXPECT_EQ(instance->textValue(TablePin{3}), text);
        EXPECT_EQ(instance->textValue(kLinkInTablePin), text);
    }
}

TEST(RelayValues, TextIsCopiedBeforeTheHostReusesItsBuffer) {
    Instance::Options options;
    options.reuseTextAnswers = true;
    auto instance = conformance::openInstance("text2guitext", options);
    instance->setInputText(TablePin{2}, "kept");
    // A module that kept the host's pointer instead of a copy could show whatever the reused
    // buffer holds by now.
    EXPECT_EQ(instance->textValue(TablePin{3}), "kept");
}

TEST(RelayValues, NullTextAnswerReadsAsEmpty) {
    Instance::Options options;
    options.nullTextAnswers = true;
    auto instance = conformance::openInstance("text2guitext", options);
    instance->setInputText(TablePin{2}, "lost");
    // The input really was "lost", so the empty output shows that the null answer was read as an
    // empty text and not skipped.
    EXPECT_EQ(instance->textValue(TablePin{3}), "");
    EXPECT_TRUE(instance->findings().empty()) << instance->findings().front();
}

}  // namespace

namespace {

// After Open, the DSP part of every relay allocates nothing, whatever it is
// given: it runs on the host's audio thread.
TEST(RelayRealTime, DspPartsNeverAllocate) {
    // Without counting, the totals would say nothing, so the test is skipped rather than passed.
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    for (const RelayModule& module : kRelays) {
        const RelayShape shape = shapeOf(module);
        auto instance = conformance::openInstance(module.deliverable);
        // Created after openInstance on purpose: allocating during Open is allowed, and only what
        // follows is held to zero.
        conformance::DspAllocationWatch watch(*instance);
        const std::string longText(20000, '7');
        // Round 0 sends 0, 0.0 and an empty text; rounds 1 and 2 send 1.5 and 3.0 and twice the
        // same 20000 digits. Text inputs thus see a jump in length and then an equal text.
        for (int i = 0; i < 3; ++i) setInput(*instance, shape.input, Value{i, 1.5f * i, i ? longText.c_str() : ""});
        instance->run(3000);
        conformance::expectNoDspHeapUse(watch, module.deliverable);
    }
}

}  // namespace

namespace {

// The watch itself sees an allocation made inside a DSP call.
TEST(RelayRealTime, WatchCountsAllocationsInsideDspCalls) {
    if (!conformance::DspAllocationWatch::available()) GTEST_SKIP() << "no allocation counting in this build";
    auto instance = conformance::openInstance("int2guiint");
    conformance::DspAllocationWatch watch(*instance);
    instance->onDspEnter("event");
    // The volatile pointer keeps the compiler from dropping the malloc and free as unused. The
    // block is freed after onDspLeave, outside the watched stretch.
    void* volatile block = std::malloc(24);
    instance->onDspLeave("event");
    std::free(block);
    EXPECT_EQ(watch.allocations(), 1);
    EXPECT_EQ(watch.firstEntry(), "event");
}

}  // namespace
