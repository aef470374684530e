// Reading scenarios: each line's words become a Command, its pins resolved
// against the module's table and its values checked against their types.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

#include "host/command/scenario/scenario.h"
#include "host/command/scenario/scenario_words.h"
#include "host/report/pin_text.h"
#include "host/text/enum_list.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// Bounds a `run` count and a ramp length alike.
constexpr int64_t kMaxRunSamples = 100000000;

// ------------------------------------------------------------------ pins

enum class PinUse { DspInput, GuiSide, HeldValue, Volts, Any };

// Used by resolvePin to choose between pins that share a name. It does not vet a pin given by
// number or by a unique name, so commands that depend on the kind of pin test it again after
// resolving.
bool suits(const PinInfo& pin, PinUse use) {
    switch (use) {
        case PinUse::DspInput:
            return pin.hasDspPin() && pin.direction != kPinOut;
        case PinUse::GuiSide:
            return (pin.flags & kPinFlagGuiSide) != 0;
        case PinUse::HeldValue:
            return (pin.flags & kPinFlagGuiSide) != 0 && holdsValue(pin.datatype);
        case PinUse::Volts:
            return pin.hasDspPin() && pin.datatype == kPinVolts;
        case PinUse::Any:
            return true;
    }
    return true;
}

// Tries bare digits as a table number, then the exact name, then the name without trailing blanks,
// and last the intended use to separate equal names. `pin` is written only on success; a failure
// fills `error`.
bool resolvePin(const Token& token, const std::vector<PinInfo>& pins, PinUse use, int32_t& pin, std::string& error) {
    // Quoting makes digits a name: 7 is table pin 7, while "7" looks for a pin called 7.
    if (!token.quoted && !token.text.empty() && token.text.find_first_not_of("0123456789") == std::string::npos) {
        int32_t number;
        // With digits alone the number cannot be negative, so the cast to size_t keeps its value;
        // a number too large for 32 bits fails in parseInt32.
        if (!parseInt32(token.text, number) || static_cast<size_t>(number) >= pins.size()) {
            error = "no pin " + token.text + " (the table has pins 0 to " + std::to_string(pins.size() - 1) + ")";
            return false;
        }
        pin = number;
        return true;
    }
    // The matches hold table numbers and are used below as positions in `pins`, so the vector has
    // to be in table order.
    std::vector<int32_t> matches;
    for (const PinInfo& info : pins)
        if (info.name == token.text) matches.push_back(indexOf(info.tablePin));
    // Runs only without an exact match, so a pin whose name fits to the last blank wins over one
    // that differs in its trailing blanks.
    if (matches.empty())
        for (const PinInfo& info : pins)
            if (trimTrailingBlanks(info.name) == trimTrailingBlanks(token.text))
                matches.push_back(indexOf(info.tablePin));
    if (matches.empty()) {
        error = "no pin named " + quoted(token.text);
        return false;
    }
    // If pins 2 and 7 share a name, 2 being a DSP input and 7 a GUI-side pin that holds a value,
    // `set` gets 2 and `edit` gets 7.
    if (matches.size() > 1) {
        std::vector<int32_t> suited;
        for (int32_t match : matches)
            if (suits(pins[static_cast<size_t>(match)], use)) suited.push_back(match);
        // Narrowed only when a single pin suits. With none or several the full list stays, and the
        // error names all the candidates.
        if (suited.size() == 1) matches = suited;
    }
    if (matches.size() > 1) {
        error = "pin name " + quoted(token.text) + " is ambiguous (pins";
        for (int32_t match : matches) error += " " + std::to_string(match);
        error += "); name the pin by its number";
        return false;
    }
    pin = matches.front();
    return true;
}

// ------------------------------------------------------------------ values

enum class ValueUse { Set, Edit, Expect };

// `list`: the enumeration list an Enum value may name an entry of (the
// pin's own, or the one a `list` line gave it); null for none.
bool parseValue(const Token& token, const PinInfo& pin, ValueUse use, const ScenarioList* list, Value& value,
                std::string& error) {
    // The data type selects which member of `value` is filled, and `use` sets the limits: `set` is
    // held to the range its data type accepts there, while Edit and Expect take wider integers.
    const std::string& text = token.text;
    const std::string what = "pin " + pinLabel(pin) + " is " + datatypeName(pin.datatype);
    switch (pin.datatype) {
        case kPinText:
            // Only the bare word in a `set` line means no text. A quoted "null", or null in any
            // other command, is the four-letter text.
            if (use == ValueUse::Set && !token.quoted && text == "null") {
                value.nullText = true;
                return true;
            }
            value.text = text;
            return true;
        case kPinFloat:
            if (use == ValueUse::Expect && !token.quoted && text == "nan") {
                value.anyNan = true;
                // The number is read as well, so floatValue is filled from the word and the line
                // is good only if parseFloat accepts it.
                return parseFloat(text, value.floatValue);
            }
            if (token.quoted || !parseFloat(text, value.floatValue)) {
                error = "bad value " + quoted(text) + ": " + what + ", which takes a number";
                return false;
            }
            return true;
        case kPinBool: {
            if (!token.quoted && (text == "true" || text == "TRUE")) {
                value.intValue = 1;
                return true;
            }
            if (!token.quoted && (text == "false" || text == "FALSE")) {
                value.intValue = 0;
                return true;
            }
            // The byte range binds `set` alone: 256 is refused there but accepted by `edit` and
            // `expect`.
            const bool ok = !token.quoted && parseInt32(text, value.intValue);
            if (!ok || (use == ValueUse::Set && (value.intValue < 0 || value.intValue > 255))) {
                error = "bad value " + quoted(text) + ": " + what + ", which takes true, false or " +
                        (use == ValueUse::Set ? "a byte 0 to 255" : "an integer");
                return false;
            }
            return true;
        }
        case kPinEnum: {
            // A bare number is taken as the value itself before any name is looked up. For an
            // entry named 10 with value 0, a bare 10 gives 10 and a quoted "10" gives 0.
            bool ok = !token.quoted && parseInt32(text, value.intValue);
            if (!ok && list) {
                const auto found = list->values.find(text);
                ok = found != list->values.end();
                if (ok) value.intValue = found->second;
            }
            // Checked after the lookup, so it also covers values from the list: an entry worth
            // 40000 cannot be `set`.
            if (ok && use == ValueUse::Set && (value.intValue < -32768 || value.intValue > 32767)) {
                error = "bad value " + quoted(text) + ": " + what + ", stored in 16 bits (-32768 to 32767)";
                return false;
            }
            if (!ok) {
                // The list is quoted in the message when there is one, to show which names would
                // have been accepted.
                error = "bad value " + quoted(text) + ": " + what + ", which takes an integer" +
                        (list ? " or an entry of " + quoted(list->text) : std::string());
                return false;
            }
            return true;
        }
        case kPinInt:
            if (token.quoted || !parseInt32(text, value.intValue)) {
                error = "bad value " + quoted(text) + ": " + what + ", which takes a 32-bit integer";
                return false;
            }
            return true;
        default:
            error = what + ", which holds no value here";
            return false;
    }
}

// ------------------------------------------------------------------ parser

class LineParser {
public:
    // Everything is held by reference, so a parser lives no longer than the tokens and the command
    // of its line; readLine makes a new one each time. pin(), needsValue() and listOfPin() index
    // by command_.pin, which is -1 until pinAt has succeeded.
    LineParser(const std::vector<Token>& tokens, const std::vector<PinInfo>& pins,
               const std::map<int32_t, ScenarioList>& tableLists, const std::map<int32_t, ScenarioList>& givenLists,
               Command& command)
        : tokens_(tokens), pins_(pins), tableLists_(tableLists), givenLists_(givenLists), command_(command) {}

    bool parse(std::string& error);

private:
    size_t count() const { return tokens_.size(); }
    const std::string& word(size_t i) const { return tokens_[i].text; }
    bool arguments(size_t minimum, size_t maximum, const char* usage, std::string& error) const {
        // The command word is not counted. There is at least one token, since readLine drops empty
        // lines first, so the subtraction cannot wrap.
        if (count() - 1 >= minimum && count() - 1 <= maximum) return true;
        error = std::string("usage: ") + usage;
        return false;
    }
    bool pinAt(size_t i, PinUse use, std::string& error) {
        if (!resolvePin(tokens_[i], pins_, use, command_.pin, error)) return false;
        // The type is stored beside the pin because formatCommand has no pin table and needs it to
        // choose the value's form.
        command_.datatype = pins_[static_cast<size_t>(command_.pin)].datatype;
        return true;
    }
    const PinInfo& pin() const { return pins_[static_cast<size_t>(command_.pin)]; }
    // Kept apart from parseValue so that Volts and MIDI pins get an error that names the command
    // to use instead.
    bool needsValue(std::string& error) const {
        if (holdsValue(pin().datatype)) return true;
        error = "pin " + pinLabel(pin()) + " is " + datatypeName(pin().datatype) + ", which holds no value here";
        if (pin().datatype == kPinVolts) error += "; use volts";
        if (pin().datatype == kPinMidi) error += "; use midi";
        return false;
    }
    bool number(size_t i, float& value, std::string& error) const {
        if (!tokens_[i].quoted && parseFloat(word(i), value)) return true;
        error = "bad number " + quoted(word(i));
        return false;
    }
    // A value of the audio line (0.1 is 1 V), or volts with a V suffix.
    bool lineValue(size_t i, float& value, std::string& error) const {
        const std::string& text = word(i);
        // A lone V is too short to hold a number, so it goes to number(), which reports it as bad.
        if (tokens_[i].quoted || text.size() < 2 || (text.back() != 'V' && text.back() != 'v'))
            return number(i, value, error);
        float volts;
        if (!parseFloat(std::string_view(text).substr(0, text.size() - 1), volts)) {
            error = "bad number " + quoted(text);
            return false;
        }
        // 5V becomes 0.5, the same as writing 0.5. The division is done in double, so the result
        // is rounded to float once.
        value = static_cast<float>(static_cast<double>(volts) / 10.0);
        return true;
    }

    bool parseHost(std::string& error);
    bool parseOpen(std::string& error);
    bool parseMidi(std::string& error);
    bool parseVolts(std::string& error);

    const std::vector<Token>& tokens_;
    // The enumeration list names of the current pin's values are looked up in.
    const ScenarioList* listOfPin() const {
        // A pin with a list in the table is looked up there alone, so a `list` line does not
        // change which names it accepts. Other pins use their latest `list` line, or none.
        const auto& lists = pin().hasEnumList ? tableLists_ : givenLists_;
        const auto found = lists.find(command_.pin);
        return found == lists.end() ? nullptr : &found->second;
    }

    const std::vector<PinInfo>& pins_;
    const std::map<int32_t, ScenarioList>& tableLists_;  // the lists of the pin table
    const std::map<int32_t, ScenarioList>& givenLists_;  // the last `list` line of each pin so far
    Command& command_;
};

// Picks the branch by the first word, and each branch checks the word count before it touches
// further tokens. On false the command may be half filled, and readLine reports the error instead
// of returning it as read.
bool LineParser::parse(std::string& error) {
    using Kind = Command::Kind;
    const std::string& name = word(0);
    if (tokens_[0].quoted) {
        error = "a line starts with a command, not a text";
        return false;
    }
    if (name == "host") return parseHost(error);
    if (name == "open") return parseOpen(error);
    if (name == "close") {
        command_.kind = Kind::Close;
        if (!arguments(0, 1, "close [dsp|gui]", error)) return false;
        if (count() == 2) {
            // At most one argument gets this far, so asking for nine is sure to fail and fills in
            // the usage text.
            if (word(1) != "dsp" && word(1) != "gui") return arguments(9, 9, "close [dsp|gui]", error);
            command_.part = word(1) == "dsp" ? Command::Part::Dsp : Command::Part::Gui;
        }
        return true;
    }
    if (name == "set" || name == "edit" || name == "preset") {
        command_.kind = name == "set" ? Kind::Set : name == "edit" ? Kind::Edit : Kind::Preset;
        const char* usage = name == "set" ? "set <pin> <value> [streaming]" : name == "edit" ? "edit <pin> <value>"
                                                                                           : "preset <pin> <value>";
        // Only `set` may have a third argument, which has to be the word streaming.
        if (!arguments(2, name == "set" ? 3 : 2, usage, error)) return false;
        if (!pinAt(1, name == "set" ? PinUse::DspInput : PinUse::HeldValue, error)) return false;
        if (command_.kind == Kind::Set) {
            // A pin given by number passes resolvePin whichever part it belongs to, so the part is
            // checked here and the error points to the other command.
            if (!pin().hasDspPin()) {
                error = "pin " + pinLabel(pin()) + " belongs to the GUI part; use edit";
                return false;
            }
            if (count() == 4) {
                if (word(3) != "streaming") return arguments(9, 9, usage, error);
                command_.streaming = true;
            }
        }
        // `preset` has no such test, so by number it reaches any pin that holds a value.
        if (command_.kind == Kind::Edit && !(pin().flags & kPinFlagGuiSide)) {
            error = "pin " + pinLabel(pin()) + " belongs to the DSP part; use set";
            return false;
        }
        if (!needsValue(error)) return false;
        // `preset` is read by the rules of `edit`: integers are not limited to the ranges of
        // `set`, and a bare null is plain text.
        return parseValue(tokens_[2], pin(), command_.kind == Kind::Set ? ValueUse::Set : ValueUse::Edit,
                          listOfPin(), command_.value, error);
    }
    if (name == "expect") {
        command_.kind = Kind::Expect;
        if (!arguments(2, 2, "expect <pin> <value>", error)) return false;
        if (!pinAt(1, PinUse::HeldValue, error) || !needsValue(error)) return false;
        return parseValue(tokens_[2], pin(), ValueUse::Expect, listOfPin(), command_.value, error);
    }
    if (name == "print") {
        command_.kind = Kind::Print;
        if (!arguments(0, 1, "print [<pin>]", error)) return false;
        // Without an argument the pin stays -1, the mark for printing every output.
        return count() == 1 || (pinAt(1, PinUse::HeldValue, error) && needsValue(error));
    }
    if (name == "changed" || name == "connect" || name == "disconnect") {
        command_.kind = name == "changed" ? Kind::Changed : name == "connect" ? Kind::Connect : Kind::Disconnect;
        const std::string usage = name + " <pin>";
        if (!arguments(1, 1, usage.c_str(), error)) return false;
        return pinAt(1, PinUse::GuiSide, error);
    }
    if (name == "list") {
        command_.kind = Kind::List;
        if (!arguments(2, 2, "list <pin> <text>", error)) return false;
        if (!pinAt(1, PinUse::GuiSide, error)) return false;
        // Both encodings are kept: the UTF-8 text serves formatCommand and the entry lookup in
        // readLine, the UTF-16 one is the list member itself.
        command_.listText = word(2);
        command_.list = utf8ToUtf16(word(2));
        return true;
    }
    if (name == "midi") return parseMidi(error);
    if (name == "volts") return parseVolts(error);
    if (name == "run") {
        command_.kind = Kind::Run;
        if (!arguments(1, 1, "run <samples>", error)) return false;
        // The conversion comes first, so the range tests see a number that was really read; 0
        // samples is allowed.
        if (tokens_[1].quoted || !parseInt64(word(1), command_.samples) || command_.samples < 0 ||
            command_.samples > kMaxRunSamples) {
            error = "bad sample count " + quoted(word(1)) + " (0 to " + std::to_string(kMaxRunSamples) + ")";
            return false;
        }
        return true;
    }
    error = "unknown command " + quoted(name) +
            " (host, open, close, preset, set, edit, changed, list, midi, volts, run, connect, disconnect, print, "
            "expect)";
    return false;
}

// Stores the setting's name and puts the value into `echo` or `number`. The number of words is
// fixed, so each setting has exactly one value.
bool LineParser::parseHost(std::string& error) {
    command_.kind = Command::Kind::Host;
    const char* usage = "host echo during|after|never, host blocksize <n>, host samplerate <hz>, host pins <n>, "
                        "host startup report|quiet";
    if (!arguments(2, 2, usage, error)) return false;
    command_.setting = word(1);
    const std::string& value = word(2);
    if (command_.setting == "echo") {
        if (value == "during")
            command_.echo = EchoMode::DuringWrite;
        else if (value == "after")
            command_.echo = EchoMode::AfterWrite;
        else if (value == "never")
            command_.echo = EchoMode::Never;
        else
            return error = "bad echo mode " + quoted(value) + " (during, after or never)", false;
        return true;
    }
    if (command_.setting == "blocksize" || command_.setting == "pins") {
        int32_t n;
        // A host may hold 0 pins, but a block has at least one sample.
        const int32_t low = command_.setting == "pins" ? 0 : 1;
        const int32_t high = command_.setting == "pins" ? 4096 : 65536;
        // `n` has no initial value and is compared only once parseInt32 has succeeded.
        if (!parseInt32(value, n) || n < low || n > high) {
            error = "bad " + command_.setting + " " + quoted(value) + " (" + std::to_string(low) + " to " +
                    std::to_string(high) + ")";
            return false;
        }
        command_.number = n;
        return true;
    }
    if (command_.setting == "samplerate") {
        float rate;
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // refused too; the upper limit also stops infinity.
        if (!parseFloat(value, rate) || !(rate > 0.0f) || rate > 1e7f) {
            error = "bad sample rate " + quoted(value);
            return false;
        }
        command_.number = rate;
        return true;
    }
    if (command_.setting == "startup") {
        if (value != "report" && value != "quiet")
            return error = "bad startup " + quoted(value) + " (report or quiet)", false;
        command_.number = value == "report" ? 1 : 0;
        return true;
    }
    error = "unknown host setting " + quoted(command_.setting) + " (echo, blocksize, samplerate, pins, startup)";
    return false;
}

// `next` walks over the optional words, first a part and then an index. `open keep` means both
// parts with index 1, and `open gui 3` the GUI part with index 3.
bool LineParser::parseOpen(std::string& error) {
    command_.kind = Command::Kind::Open;
    const char* usage = "open [dsp|gui] [keep|<index>]";
    if (!arguments(0, 2, usage, error)) return false;
    size_t next = 1;
    if (next < count() && (word(next) == "dsp" || word(next) == "gui")) {
        command_.part = word(next) == "dsp" ? Command::Part::Dsp : Command::Part::Gui;
        ++next;
    }
    if (next < count()) {
        // The index belongs to the GUI open, so `open dsp keep` is an error.
        if (command_.part == Command::Part::Dsp) return arguments(9, 9, usage, error);
        if (word(next) == "keep")
            command_.guiIndex = 1;
        else if (!parseInt32(word(next), command_.guiIndex))
            return error = "bad open index " + quoted(word(next)) + " (keep or an integer)", false;
        ++next;
    }
    // A word left over, such as the 2 in `open keep 2`, leads to the usage text; two arguments at
    // most can never meet the count of nine.
    return next == count() || arguments(9, 9, usage, error);
}

bool LineParser::parseMidi(std::string& error) {
    command_.kind = Command::Kind::Midi;
    const char* usage = "midi <hex bytes, 1 to 4> [value <n>]";
    bool hasMidiInput = false;
    // A `midi` line names no pin, so the whole table is searched for a MIDI pin on the DSP side
    // before the bytes are read.
    for (const PinInfo& pin : pins_) hasMidiInput = hasMidiInput || (pin.datatype == kPinMidi && pin.hasDspPin());
    if (!hasMidiInput) {
        error = "the module has no MIDI input; midi lines are for modules with one";
        return false;
    }
    size_t end = count();
    // The optional pair is cut from the end, so the bytes are what remains between word 1 and
    // `end`. With three words or more the index stays past the command word.
    if (end >= 3 && word(end - 2) == "value") {
        if (!parseInt32(word(end - 1), command_.midiValue))
            return error = "bad MIDI value " + quoted(word(end - 1)), false;
        end -= 2;
    }
    if (end < 2 || end > 5) return arguments(9, 9, usage, error);
    uint32_t packed = 0;
    for (size_t i = 1; i < end; ++i) {
        std::string byte = word(i);
        // 0x90 and 90 are the same byte; the length test below applies after the prefix is gone.
        if (startsWith(byte, "0x") || startsWith(byte, "0X")) byte = byte.substr(2);
        int value = 0;
        bool ok = !tokens_[i].quoted && !byte.empty() && byte.size() <= 2;
        for (size_t k = 0; ok && k < byte.size(); ++k) {
            const int digit = hexDigit(byte[k]);
            // A character that is no hex digit clears `ok`, which ends the loop and discards the
            // value computed with it.
            ok = digit >= 0;
            value = value * 16 + digit;
        }
        if (!ok) {
            error = "bad hex byte " + quoted(word(i)) + " (a byte is one or two hexadecimal digits)";
            return false;
        }
        // The first byte lands lowest: 90 3C 64 gives 0x90 + 0x3C00 + 0x640000 = 0x00643C90. Four
        // bytes at most keep the shift at 24 or below.
        packed |= static_cast<uint32_t>(value) << (8 * (i - 1));
    }
    command_.packedMidi = static_cast<int32_t>(packed);
    return true;
}

bool LineParser::parseVolts(std::string& error) {
    command_.kind = Command::Kind::Volts;
    const char* usage = "volts <pin> <value> | volts <pin> ramp <from> <to> <samples> | "
                        "volts <pin> sine <amplitude> <hz> [<offset>]";
    if (count() < 3) return arguments(9, 9, usage, error);
    if (!pinAt(1, PinUse::Volts, error)) return false;
    // Needed for pins given by number or by a unique name, which resolvePin accepts whatever their
    // type.
    if (pin().datatype != kPinVolts || !pin().hasDspPin()) {
        error = "pin " + pinLabel(pin()) + " is no Volts input of the DSP part";
        return false;
    }
    VoltsSource& source = command_.volts;
    if (word(2) == "ramp") {
        source.shape = VoltsSource::Shape::Ramp;
        if (count() != 6) return arguments(9, 9, usage, error);
        if (!lineValue(3, source.a, error) || !lineValue(4, source.b, error)) return false;
        // The length is at least 1, so the ramp has a sample at its start value before it reaches
        // its end.
        if (!parseInt64(word(5), source.samples) || source.samples < 1 || source.samples > kMaxRunSamples)
            return error = "bad ramp length " + quoted(word(5)), false;
        return true;
    }
    if (word(2) == "sine") {
        source.shape = VoltsSource::Shape::Sine;
        if (count() != 5 && count() != 6) return arguments(9, 9, usage, error);
        // The frequency goes through number(), so a V suffix is refused there, while amplitude and
        // offset may be given in volts.
        if (!lineValue(3, source.a, error) || !number(4, source.b, error)) return false;
        // Without an offset `c` keeps the 0 of the fresh command.
        return count() == 5 || lineValue(5, source.c, error);
    }
    source.shape = VoltsSource::Shape::Constant;
    if (count() != 3) return arguments(9, 9, usage, error);
    return lineValue(2, source.a, error);
}

}  // namespace

// A text that does not parse still gives a list, with its text but no names, so a lookup fails and
// the message can quote the text. emplace leaves an existing name alone, which is how the first
// entry of a name wins.
ScenarioList readScenarioList(const std::string& text) {
    ScenarioList list{text, {}};
    std::vector<EnumEntry> entries;
    std::string error;
    if (parseEnumList(text, entries, error))
        for (const EnumEntry& entry : entries) list.values.emplace(entry.name, entry.value);
    return list;
}

// Keeps a reference to the pin table, so the table must outlive the reader. The lists are parsed
// once here and keyed by the same table number that command.pin holds.
ScenarioReader::ScenarioReader(const std::vector<PinInfo>& pins) : pins_(pins) {
    for (const PinInfo& pin : pins)
        if (pin.hasEnumList) tableLists_.emplace(indexOf(pin.tablePin), readScenarioList(pin.enumList));
}

// Checks a line on its own first and then against what earlier lines left behind. A line that
// fails to parse changes none of that state: a misspelt command, for example, does not end the
// host lines.
bool ScenarioReader::readLine(std::string source, int line, Command& command, std::vector<ScenarioError>& errors,
                              std::vector<ScenarioError>* warnings) {
    auto warn = [&](const std::string& message) {
        if (warnings) warnings->push_back({line, message});
    };
    // Splitting at \n leaves the \r of a Windows line end, which would otherwise count as part of
    // the last word.
    if (!source.empty() && source.back() == '\r') source.pop_back();
    std::vector<Token> tokens;
    std::string error;
    if (!tokenize(source, tokens, error)) {
        errors.push_back({line, error});
        return false;
    }
    if (tokens.empty()) return false;
    // The caller may pass the same object again, so it is reset; otherwise a part, an index or
    // `streaming` could carry over from the line before.
    command = Command{};
    command.line = line;
    // There is at least one token, so a character that is not blank exists and the search finds
    // it.
    command.source = source.substr(source.find_first_not_of(" \t"));
    LineParser parser(tokens, pins_, tableLists_, givenLists_, command);
    if (!parser.parse(error)) {
        errors.push_back({line, error});
        return false;
    }
    if (command.kind == Command::Kind::Host && pastHost_) {
        errors.push_back({line, "host settings come before every other line"});
        return false;
    }
    if (command.kind != Command::Kind::Host) pastHost_ = true;
    using Kind = Command::Kind;
    // `opened_` is updated at the end of this method, so only opens on earlier lines count.
    if ((command.kind == Kind::Print || command.kind == Kind::Expect) && !opened_)
        warn("a value read before any open: nothing has run yet, so it is the host's default");
    if (command.kind == Kind::List) {
        const PinInfo& pin = pins_[static_cast<size_t>(command.pin)];
        // A list module's output: a GUI-side Enum output whose list comes from its control.
        if (guiOpened_ && pin.datatype == kPinEnum && pin.direction == kPinOut && !pin.hasEnumList)
            warn("a list given after the GUI part opened: a list module reads its list at open and "
                 "on Update, not when the control reports a new one");
        // Only a warning: the line is still returned as a command and its list is still kept.
        if (pin.datatype != kPinEnum)
            warn("pin " + pinLabel(pin) + " is " + datatypeName(pin.datatype) +
                 ", not a list: a control reports its list for a list pin; the module is given "
                 "this one all the same");
        // A new list replaces the pin's former one for the lines that follow. Commands already
        // read are unaffected, since they hold integers and not entry names.
        givenLists_.insert_or_assign(command.pin, readScenarioList(command.listText));
    }
    // Commands in neither group, such as `preset`, `print`, `expect` and `close`, remain allowed
    // after a close.
    const bool actsOnDsp = command.kind == Kind::Set || command.kind == Kind::Volts || command.kind == Kind::Midi ||
                           command.kind == Kind::Run;
    const bool actsOnGui = command.kind == Kind::Edit || command.kind == Kind::Changed ||
                           command.kind == Kind::List || command.kind == Kind::Connect ||
                           command.kind == Kind::Disconnect;
    const int closedAt = command.kind == Kind::Open ? std::max(dspClosedAt_, guiClosedAt_)
                         : actsOnDsp                ? dspClosedAt_
                         : actsOnGui                ? guiClosedAt_
                                                    : 0;
    if (closedAt) {
        // Takes the first word of the line for the message, so `run 64` is reported as run; a line
        // of one word is used whole.
        errors.push_back({line, command.source.substr(0, command.source.find_first_of(" \t")) + " after close on line " +
                                    std::to_string(closedAt) +
                                    ": a closed part is gone and does not open again; close ends the scenario"});
        return false;
    }
    if (command.kind == Kind::Close) {
        // The first close of a part is kept, so a second one does not move the line number named
        // in later errors. A plain `close` marks both parts.
        if (command.part != Command::Part::Gui && !dspClosedAt_) dspClosedAt_ = line;
        if (command.part != Command::Part::Dsp && !guiClosedAt_) guiClosedAt_ = line;
    }
    if (command.kind == Kind::Open) {
        opened_ = true;
        // Once set it stays set, so a later `open dsp` does not undo an earlier GUI open.
        guiOpened_ = guiOpened_ || command.part != Command::Part::Dsp;
    }
    return true;
}

// Cuts the text at each \n and passes the pieces to one reader, which carries the state between
// them. Lines with errors add no command, so the result may be incomplete and `errors` has to be
// checked before it is played.
std::vector<Command> parseScenario(const std::string& text, const std::vector<PinInfo>& pins,
                                   std::vector<ScenarioError>& errors, std::vector<ScenarioError>* warnings) {
    std::vector<Command> commands;
    ScenarioReader reader(pins);
    size_t start = 0;
    // Blank lines and comments count too, so the numbers match the text as written. A final \n
    // adds no empty line, and an empty text gives no commands.
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Command command;
        if (reader.readLine(text.substr(start, end - start), line, command, errors, warnings))
            commands.push_back(std::move(command));
        // For a last line without \n, `end` is the text's size, so this steps past it and ends the
        // loop.
        start = end + 1;
    }
    return commands;
}

}  // namespace plughost::command
