/*
 * Builds a repeatable list of commands from a seed and a pin table. sequence() puts the setup
 * first, then calls action() once for each further command; action() rolls a kind, pick() finds a
 * pin that suits it, and valueCommand() and randomValue() fill in the value. Every choice comes
 * from the one counter state_ through next() and below(). A draw that is added, dropped or moved,
 * or a table that changes length, therefore changes what follows it for the same seed.
 */
#include "host/command/check/random_actions.h"

#include <cstring>
#include <limits>
#include <string>

#include "host/report/pin_text.h"
#include "host/text/enum_list.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// Only outputs are ruled out by direction, so a parameter with a DSP pin passes as well as an
// input.
bool isDspInput(const PinInfo& pin) { return pin.hasDspPin() && pin.direction != kPinOut && holdsValue(pin.datatype); }
bool isGuiValue(const PinInfo& pin) { return (pin.flags & kPinFlagGuiSide) && holdsValue(pin.datatype); }
bool isGuiSide(const PinInfo& pin) { return (pin.flags & kPinFlagGuiSide) != 0; }
bool isVoltsInput(const PinInfo& pin) { return pin.hasDspPin() && pin.datatype == kPinVolts; }
bool isMidiInput(const PinInfo& pin) { return pin.hasDspPin() && pin.datatype == kPinMidi; }
bool anyPin(const PinInfo&) { return true; }

// randomValue() takes GUI-side booleans from the first four entries, so 0, 1, -1 and 2 must stay
// in front. (1 << 24) + 1 is the first whole number a 32-bit float cannot hold. The lowest int32
// is written as a subtraction because 2147483648 does not fit an int.
constexpr int32_t kIntegers[] = {0,      1,      -1,     2,       3,          7,           10,
                                 16,     100,    127,    128,     255,        256,         1000,
                                 -1000,  32767,  32768,  -32768,  65535,      2147483647,  -2147483647 - 1,
                                 1 << 24, (1 << 24) + 1, -5};
// Kept as bit patterns because a decimal literal cannot state a NaN payload.
constexpr uint32_t kFloatBits[] = {
    0x00000000u,  // 0
    0x80000000u,  // -0
    0x3F800000u,  // 1
    0xBF800000u,  // -1
    0x3F000000u,  // 0.5
    0xBF000000u,  // -0.5
    0x3FC00000u,  // 1.5
    0x40200000u,  // 2.5
    0x3EFFFFFFu,  // just below 0.5
    0x41200000u,  // 10
    0x00000001u,  // smallest subnormal
    0x00800000u,  // smallest normal
    0x7F7FFFFFu,  // largest
    0xFF7FFFFFu,  // most negative
    0x4B800001u,  // 16777218
    0x4F000000u,  // 2^31
    0xCF000001u,  // just below -2^31
    0x7F800000u,  // inf
    0xFF800000u,  // -inf
    0x7FC00000u,  // nan
    0xFFC00001u,  // nan with payload
    0x42C80000u,  // 100
};
// Includes numbers one past either end of int32 (2147483648 and -2147483649) and two entries that
// are not valid UTF-8, "\xe9t\xe9" and "\xff\x80".
const char* const kTexts[] = {"",      "0",     "1",     "-1",     "42",     " 12 ",  "abc",   "true", "False",
                              "yes",   "off",   "twenty one", "1.5", "1e5",  "0x10",  "-0",    "3rd",  "a,b,c",
                              "\t\n",  "\xe9t\xe9", "\xff\x80", "2147483648", "-2147483649", "NaN", "inf",
                              "  ", "one=1,two", "\"quoted\""};
// Unlike kTexts, the entries with high bytes are valid UTF-8 here, since action() converts them to
// UTF-16.
const char* const kLists[] = {"",          "A,B,C",       "Zero=0,One,Two", "x=5,y=-3,z",       "a,,b",
                              "=,=",       "no list",     "One=1,One=1",    "\xc3\x9cml=1,\xe2\x82\xac=2",
                              "\xe6\x97\xa5=7", "Neg=-2147483648,Next", "9=9,8,7", " spaced = 3 , x"};

}  // namespace

// The pins are copied, so the pointers pick() returns stay valid as long as this object, whatever
// becomes of the caller's vector.
RandomActions::RandomActions(uint64_t seed, const std::vector<PinInfo>& pins) : state_(seed), pins_(pins) {}

// SplitMix64: small, fast and the same everywhere.
uint64_t RandomActions::next() {
    // The state moves on before it is mixed, so seed 0 works like any other. The unsigned sum
    // wraps by design.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const PinInfo* RandomActions::pick(bool (*suits)(const PinInfo&)) {
    std::vector<const PinInfo*> candidates;
    for (const PinInfo& pin : pins_)
        if (suits(pin)) candidates.push_back(&pin);
    // below(0) would divide by zero. Leaving here also means that a search without candidates uses
    // up no random number.
    if (candidates.empty()) return nullptr;
    return candidates[below(static_cast<uint32_t>(candidates.size()))];
}

Value RandomActions::randomValue(const PinInfo& pin, bool dspSide) {
    Value value;
    switch (pin.datatype) {
        case kPinText: {
            // Three choices lie past the table: a letter repeated 300 to 399 times, a run of 1000
            // to 2199 sevens, and the null case.
            const uint32_t choice = below(std::size(kTexts) + 3);
            if (choice < std::size(kTexts)) {
                value.text = kTexts[choice];
            } else if (choice == std::size(kTexts)) {
                value.text.assign(300 + below(100), static_cast<char>('a' + below(26)));
            } else if (choice == std::size(kTexts) + 1) {
                value.text.assign(1000 + below(1200), '7');
            } else {
                // Only the DSP side can carry a null text; the GUI side gets the ordinary word
                // "null" instead.
                value.nullText = dspSide;
                if (!dspSide) value.text = "null";
            }
            return value;
        }
        case kPinFloat: {
            // One time in five any 32-bit pattern at all, otherwise one from the table.
            uint32_t bits = below(5) == 0 ? static_cast<uint32_t>(next()) : kFloatBits[below(std::size(kFloatBits))];
            // Copies the bits without converting them: 0x3F800000 becomes 1.0, not 1065353216.
            std::memcpy(&value.floatValue, &bits, 4);
            return value;
        }
        case kPinBool:
            // On the DSP side 0, 1, 2 and 255 are equally likely, so true is not always 1.
            value.intValue = dspSide ? static_cast<int32_t>(below(4) == 3 ? 255 : below(3))
                                     : kIntegers[below(4)];
            return value;
        case kPinEnum: {
            std::vector<EnumEntry> entries;
            std::string error;
            // Half the time a listed value is used, if the pin has a list that parses and is not
            // empty. In the other cases the value is mostly one outside the list's control, which
            // tests how the module takes unlisted numbers.
            if (pin.hasEnumList && below(2) == 0 && parseEnumList(pin.enumList, entries, error) && !entries.empty()) {
                value.intValue = entries[below(static_cast<uint32_t>(entries.size()))].value;
            } else {
                value.intValue = below(5) == 0 ? static_cast<int32_t>(next()) : kIntegers[below(std::size(kIntegers))];
            }
            // Cuts the value to the 16 bits an enum has on the DSP side: 65535 becomes -1, and
            // 32768 becomes -32768.
            if (dspSide) value.intValue = static_cast<int16_t>(value.intValue);
            return value;
        }
        default:
            value.intValue = below(5) == 0 ? static_cast<int32_t>(next()) : kIntegers[below(std::size(kIntegers))];
            return value;
    }
}

Command RandomActions::valueCommand(Command::Kind kind, const PinInfo& pin) {
    Command command;
    command.kind = kind;
    command.pin = indexOf(pin.tablePin);
    command.datatype = pin.datatype;
    // Only Set speaks to the DSP side; Edit and Preset get GUI-side values.
    command.value = randomValue(pin, kind == Command::Kind::Set);
    command.streaming = kind == Command::Kind::Set && below(8) == 0;
    return command;
}

Command RandomActions::action() {
    using Kind = Command::Kind;
    // A kind for which the module has no suitable pin falls out of its branch and the loop rolls
    // again. Run needs no pin, so the rolls do reach a kind that returns.
    for (;;) {
        Command command;
        // The limits below are cumulative. Of 100 rolls, 28 are Set, 20 Edit, 8 Changed, 7 List, 8
        // connection changes, 10 Run, 10 Midi and 9 Volts. Moving one limit changes the share of
        // both neighbours.
        const uint32_t roll = below(100);
        if (roll < 28) {
            if (const PinInfo* pin = pick(isDspInput)) return valueCommand(Kind::Set, *pin);
        } else if (roll < 48) {
            if (const PinInfo* pin = pick(isGuiValue)) return valueCommand(Kind::Edit, *pin);
        } else if (roll < 56) {
            if (const PinInfo* pin = pick(isGuiSide)) {
                command.kind = Kind::Changed;
                command.pin = indexOf(pin->tablePin);
                return command;
            }
        } else if (roll < 63) {
            if (const PinInfo* pin = pick(isGuiSide)) {
                command.kind = Kind::List;
                command.pin = indexOf(pin->tablePin);
                // The one choice past the table is a list of 400 entries, Entry0 to Entry399,
                // ending in a comma.
                const uint32_t choice = below(std::size(kLists) + 1);
                if (choice < std::size(kLists)) {
                    command.listText = kLists[choice];
                } else {
                    for (int i = 0; i < 400; ++i) command.listText += "Entry" + std::to_string(i) + ",";
                }
                command.list = utf8ToUtf16(command.listText);
                return command;
            }
        } else if (roll < 71) {
            command.kind = below(2) ? Kind::Connect : Kind::Disconnect;
            command.pin = indexOf(pick(anyPin)->tablePin);
            return command;
        } else if (roll < 81) {
            constexpr int64_t kLengths[] = {1, 16, 100, 512, 1024, 3000};
            command.kind = Kind::Run;
            command.samples = kLengths[below(std::size(kLengths))];
            return command;
        } else if (roll < 91) {
            // Only asks whether a MIDI input exists; the command names no pin.
            if (pick(isMidiInput)) {
                command.kind = Kind::Midi;
                // The status byte is lowest in the packed message, followed by two data bytes and
                // a high byte that is mostly 0. Status 0x90 with data 60 and 100 gives 0x643C90.
                // Three times in four the status has its top bit set; otherwise it is any byte.
                const uint32_t status = below(4) == 0 ? below(256) : 0x80 + below(128);
                const uint32_t high = below(8) == 0 ? below(256) : 0;
                command.packedMidi = static_cast<int32_t>(status | (below(4) == 0 ? below(256) : below(128)) << 8 |
                                                          (below(4) == 0 ? below(256) : below(128)) << 16 | high << 24);
                command.midiValue = below(4) == 0 ? static_cast<int32_t>(below(65536)) : 0;
                return command;
            }
        } else {
            if (const PinInfo* pin = pick(isVoltsInput)) {
                command.kind = Kind::Volts;
                command.pin = indexOf(pin->tablePin);
                // Bit patterns for the same reason as kFloatBits.
                constexpr uint32_t kVolts[] = {0x00000000u, 0x3F800000u, 0xBF800000u, 0x41200000u, 0xC1200000u,
                                               0x3F000000u, 0x7149F2CAu, 0x7FC00000u, 0x7F800000u, 0x3DCCCCCDu};
                auto volts = [&] {
                    float v;
                    const uint32_t bits = kVolts[below(std::size(kVolts))];
                    std::memcpy(&v, &bits, 4);
                    return v;
                };
                // Shape 0 keeps the default shape and sets only a. A ramp lasts 1 to 5000 samples,
                // never 0, and the sine's b is a whole number from 1 to 2000 instead of a table
                // voltage.
                const uint32_t shape = below(3);
                command.volts.a = volts();
                if (shape == 1) {
                    command.volts.shape = VoltsSource::Shape::Ramp;
                    command.volts.b = volts();
                    command.volts.samples = 1 + below(5000);
                } else if (shape == 2) {
                    command.volts.shape = VoltsSource::Shape::Sine;
                    command.volts.b = static_cast<float>(1 + below(2000));
                    command.volts.c = volts();
                }
                return command;
            }
        }
    }
}

std::vector<Command> RandomActions::sequence(int actions) {
    using Kind = Command::Kind;
    std::vector<Command> commands;
    Command echo;
    echo.kind = Kind::Host;
    echo.setting = "echo";
    echo.echo = below(2) ? EchoMode::DuringWrite : EchoMode::AfterWrite;
    commands.push_back(echo);
    // The count, 0 to 2, is drawn once at the start. A module without GUI-side values gets no
    // presets, and the rounds pass without adding anything.
    for (uint32_t presets = below(3); presets > 0; --presets)
        if (const PinInfo* pin = pick(isGuiValue)) commands.push_back(valueCommand(Kind::Preset, *pin));
    Command open;
    open.kind = Kind::Open;
    constexpr int32_t kOpenIndexes[] = {0, 1, 2};
    open.guiIndex = kOpenIndexes[below(3)];
    commands.push_back(open);
    for (int i = 0; i < actions; ++i) commands.push_back(action());
    // Comes last because the scenario line is made from the finished command; a field changed
    // after this would not show in it.
    for (Command& command : commands) command.source = formatCommand(command);
    return commands;
}

}  // namespace plughost::command
