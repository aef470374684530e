/*
 * Reads a scenario text into commands and plays them against one module instance. parseScenario
 * splits the text into lines and tokens, LineParser checks them against the pin table and fills a
 * Command, and ScenarioRunner::execute turns that into calls on the Instance. After a command the
 * runner reports the GUI part's writes and the findings from the trace, then clears both, so
 * output stands under the command that caused it. Host settings come first because the instance is
 * created with them at the first other command.
 */
#include "host/command/scenario.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include "host/command/pin_text.h"
#include "host/command/text.h"

namespace plughost::command {

namespace {

// Bounds both `run` and the length of a ramp. At 44100 samples a second it is about 2268 seconds,
// or 38 minutes.
constexpr int64_t kMaxRunSamples = 100000000;

// ------------------------------------------------------------------ words

struct Token {
    std::string text;
    // Kept because quoting changes the meaning: 2 is a pin number but "2" a pin name, and a bare
    // null is no text while "null" is a text of four letters.
    bool quoted = false;
};

// Gives 0 to 15, or -1 for any other character; callers test for the negative value before they
// use the digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes a code point as one to four bytes: the first byte's high bits tell the length, and each
// following byte carries six bits. U+00E9 takes the second branch, where 0xC0 | 3 and 0x80 | 0x29
// give C3 A9.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Splits a line into words; a quoted word keeps its blanks, '#' outside
// quotes ends the line.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // Reached between words only; inside quotes the loop further down takes '#' as an ordinary
        // character.
        if (c == '#') break;
        Token token;
        if (c != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') token.text += line[i++];
            tokens.push_back(token);
            continue;
        }
        token.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char d = line[i++];
            if (d == '"') {
                closed = true;
                break;
            }
            if (d != '\\') {
                token.text += d;
                continue;
            }
            // A backslash as the last character leaves `closed` false, so the line is reported as
            // a text without its closing quote.
            if (i >= line.size()) break;
            const char e = line[i++];
            switch (e) {
                case '"':
                case '\\':
                    token.text += e;
                    break;
                case 'n':
                    token.text += '\n';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case 'x': {
                    // The length is tested before each look-ahead, so a line that ends early gives
                    // -1 and not a read past its end.
                    const int high = i < line.size() ? hexDigit(line[i]) : -1;
                    const int low = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
                    if (high < 0 || low < 0) {
                        error = "\\x in a text needs two hexadecimal digits";
                        return false;
                    }
                    // The byte goes in as it stands: \x41 adds 4 * 16 + 1 = 65, the letter A. A
                    // character beyond ASCII therefore takes several \x escapes, one for each
                    // UTF-8 byte.
                    token.text += static_cast<char>(high * 16 + low);
                    i += 2;
                    break;
                }
                case 'u': {
                    uint32_t code = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int digit = i < line.size() ? hexDigit(line[i]) : -1;
                        if (digit < 0) {
                            error = "\\u in a text needs four hexadecimal digits";
                            return false;
                        }
                        code = code * 16 + static_cast<uint32_t>(digit);
                        ++i;
                    }
                    // Unlike \x, the number is a code point and may add up to three bytes to the
                    // text.
                    appendUtf8(token.text, code);
                    break;
                }
                default:
                    error = std::string("unknown escape \\") + e + " in a text";
                    return false;
            }
        }
        if (!closed) {
            error = "a text is missing its closing quote";
            return false;
        }
        // The token is added even when its text is empty, so "" can serve as a value. No blank is
        // needed after the closing quote: "a"b gives two words.
        tokens.push_back(token);
    }
    return true;
}

// Removes spaces at the end only, not tabs; a text of nothing but spaces becomes empty. resolvePin
// uses it on both sides of a comparison, so neither the table's nor the scenario's padding
// matters.
std::string trimTrailingBlanks(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// ------------------------------------------------------------------ pins

enum class PinUse { DspInput, GuiSide, HeldValue, Volts, Any };

// Tells whether a pin fits what a command does with it. resolvePin asks this just to choose among
// pins of the same name, so a command that depends on the answer has to check its pin again.
bool suits(const PinInfo& pin, PinUse use) {
    switch (use) {
        case PinUse::DspInput:
            // Parameters count as inputs here, since the test excludes output pins alone.
            return pin.dspNumber >= 0 && pin.direction != kPinOut;
        case PinUse::GuiSide:
            return (pin.flags & kPinFlagGuiSide) != 0;
        case PinUse::HeldValue:
            return (pin.flags & kPinFlagGuiSide) != 0 && holdsValue(pin.datatype);
        case PinUse::Volts:
            return pin.dspNumber >= 0 && pin.datatype == kPinVolts;
        case PinUse::Any:
            return true;
    }
    return true;
}

// Finds a pin by number, then by exact name, then by name without trailing spaces. On success
// `pin` is an index into `pins`; on failure `pin` is left as it was and `error` is set.
bool resolvePin(const Token& token, const std::vector<PinInfo>& pins, PinUse use, int32_t& pin, std::string& error) {
    // Bare digits are a table number. A pin whose name consists of digits can still be reached by
    // quoting it.
    if (!token.quoted && !token.text.empty() && token.text.find_first_not_of("0123456789") == std::string::npos) {
        int32_t number;
        // The word has digits alone, so it cannot be negative; a number too large for 32 bits
        // fails in parseInt32 and is reported like one beyond the table.
        if (!parseInt32(token.text, number) || static_cast<size_t>(number) >= pins.size()) {
            error = "no pin " + token.text + " (the table has pins 0 to " + std::to_string(pins.size() - 1) + ")";
            return false;
        }
        pin = number;
        return true;
    }
    // All matches are collected, not just the first, because a table may use one name for several
    // pins.
    std::vector<int32_t> matches;
    for (const PinInfo& info : pins)
        if (info.name == token.text) matches.push_back(info.tablePin);
    // The looser comparison runs only when no name matches exactly, so an exact name is not made
    // ambiguous by another that differs in trailing spaces.
    if (matches.empty())
        for (const PinInfo& info : pins)
            if (trimTrailingBlanks(info.name) == trimTrailingBlanks(token.text)) matches.push_back(info.tablePin);
    if (matches.empty()) {
        error = "no pin named " + quoted(token.text);
        return false;
    }
    // Say pins 0 and 3 are both named "Value", 0 a DSP input and 3 on the GUI side alone: `set`
    // then finds pin 0 and `edit` pin 3.
    if (matches.size() > 1) {
        std::vector<int32_t> suited;
        for (int32_t match : matches)
            if (suits(pins[static_cast<size_t>(match)], use)) suited.push_back(match);
        // The full list is kept when none or several pins suit, so that the message below names
        // all the candidates.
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

// Reads a token as a value of the pin's datatype and fills the matching member of `value`. The
// accepted range depends on `use`: Set is narrower for Bool and Enum, because the runner passes
// those as a byte and as 16 bits.
bool parseValue(const Token& token, const PinInfo& pin, ValueUse use, Value& value, std::string& error) {
    const std::string& text = token.text;
    const std::string what = "pin " + pinLabel(pin) + " is " + datatypeName(pin.datatype);
    switch (pin.datatype) {
        case kPinText:
            // A null text can be given to `set` alone; for edit, preset and expect a bare null is
            // the four-letter text.
            if (use == ValueUse::Set && !token.quoted && text == "null") {
                value.nullText = true;
                return true;
            }
            value.text = text;
            return true;
        case kPinFloat:
            if (use == ValueUse::Expect && !token.quoted && text == "nan") {
                // Marks that any NaN will do, since expect otherwise compares floats bit by bit
                // and NaNs come in many bit patterns.
                value.anyNan = true;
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
            // A quoted number is refused, as it would be a text. With `set`, 2 is accepted and
            // reaches the module as the byte 2, so a scenario can try a Bool that is neither 0 nor
            // 1.
            const bool ok = !token.quoted && parseInt32(text, value.intValue);
            if (!ok || (use == ValueUse::Set && (value.intValue < 0 || value.intValue > 255))) {
                error = "bad value " + quoted(text) + ": " + what + ", which takes true, false or " +
                        (use == ValueUse::Set ? "a byte 0 to 255" : "an integer");
                return false;
            }
            return true;
        }
        case kPinEnum: {
            // A number is taken as it is, without a look at the list, so a scenario can also use
            // values that the list does not contain. A quoted word goes straight to the names.
            bool ok = !token.quoted && parseInt32(text, value.intValue);
            if (!ok && pin.hasEnumList) {
                std::vector<EnumEntry> entries;
                std::string listError;
                // An unreadable list adds no names; the word then fails with the general message
                // below, and listError is not shown.
                if (parseEnumList(pin.enumList, entries, listError))
                    for (const EnumEntry& entry : entries)
                        if (entry.name == text) {
                            value.intValue = entry.value;
                            ok = true;
                            break;
                        }
            }
            // Checked after the names are resolved, so an entry whose value does not fit in 16
            // bits is refused too. The runner's cast to int16_t would otherwise change the number:
            // 40000 would become -25536.
            if (ok && use == ValueUse::Set && (value.intValue < -32768 || value.intValue > 32767)) {
                error = "bad value " + quoted(text) + ": " + what + ", stored in 16 bits (-32768 to 32767)";
                return false;
            }
            if (!ok) {
                error = "bad value " + quoted(text) + ": " + what + ", which takes an integer" +
                        (pin.hasEnumList ? " or an entry of " + quoted(pin.enumList) : std::string());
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
            // Reached for datatypes without a case above. The parser calls needsValue first, which
            // gives a more helpful message for Volts and MIDI pins.
            error = what + ", which holds no value here";
            return false;
    }
}

// ------------------------------------------------------------------ parser

class LineParser {
public:
    // Keeps references, so the tokens, the pin table and the command must outlive the parser;
    // parseScenario makes a new one for each line.
    LineParser(const std::vector<Token>& tokens, const std::vector<PinInfo>& pins, Command& command)
        : tokens_(tokens), pins_(pins), command_(command) {}

    bool parse(std::string& error);

private:
    size_t count() const { return tokens_.size(); }
    const std::string& word(size_t i) const { return tokens_[i].text; }
    // The limits count the words after the command word. The subtraction relies on at least one
    // token being there, which parseScenario ensures by skipping empty lines.
    bool arguments(size_t minimum, size_t maximum, const char* usage, std::string& error) const {
        if (count() - 1 >= minimum && count() - 1 <= maximum) return true;
        error = std::string("usage: ") + usage;
        return false;
    }
    // Stores the datatype together with the pin, because formatCommand and the runner choose the
    // kind of value from the command without a look at the table.
    bool pinAt(size_t i, PinUse use, std::string& error) {
        if (!resolvePin(tokens_[i], pins_, use, command_.pin, error)) return false;
        command_.datatype = pins_[static_cast<size_t>(command_.pin)].datatype;
        return true;
    }
    // Valid only after pinAt has succeeded, since it indexes the table with the command's pin.
    const PinInfo& pin() const { return pins_[static_cast<size_t>(command_.pin)]; }
    // Refuses pins whose datatype has no single value to set or compare, and points Volts and MIDI
    // pins to the commands that do serve them.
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

    bool parseHost(std::string& error);
    bool parseOpen(std::string& error);
    bool parseMidi(std::string& error);
    bool parseVolts(std::string& error);

    const std::vector<Token>& tokens_;
    const std::vector<PinInfo>& pins_;
    Command& command_;
};

// Fills the command from one line. The kind is set before the arguments are checked, so a command
// is complete only when this returns true; parseScenario drops it otherwise.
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
            // A line of two words cannot have nine arguments, so this call just writes the usage
            // text and returns false.
            if (word(1) != "dsp" && word(1) != "gui") return arguments(9, 9, "close [dsp|gui]", error);
            command_.part = word(1) == "dsp" ? Command::Part::Dsp : Command::Part::Gui;
        }
        return true;
    }
    if (name == "set" || name == "edit" || name == "preset") {
        command_.kind = name == "set" ? Kind::Set : name == "edit" ? Kind::Edit : Kind::Preset;
        const char* usage = name == "set" ? "set <pin> <value> [streaming]" : name == "edit" ? "edit <pin> <value>"
                                                                                           : "preset <pin> <value>";
        if (!arguments(2, name == "set" ? 3 : 2, usage, error)) return false;
        // The PinUse settles names that several pins share and rejects nothing by itself. A pin
        // given by number may still lie on the wrong side, hence the checks that follow.
        if (!pinAt(1, name == "set" ? PinUse::DspInput : PinUse::HeldValue, error)) return false;
        if (command_.kind == Kind::Set) {
            if (pin().dspNumber < 0) {
                error = "pin " + pinLabel(pin()) + " belongs to the GUI part; use edit";
                return false;
            }
            // Four words are possible for `set` alone, whose last word may be "streaming"; it
            // turns the pin status into kPinStreaming when the command is played.
            if (count() == 4) {
                if (word(3) != "streaming") return arguments(9, 9, usage, error);
                command_.streaming = true;
            }
        }
        if (command_.kind == Kind::Edit && !(pin().flags & kPinFlagGuiSide)) {
            error = "pin " + pinLabel(pin()) + " belongs to the DSP part; use set";
            return false;
        }
        if (!needsValue(error)) return false;
        // A preset is read by the same rules as an edit, without the byte and 16-bit limits of
        // `set`.
        return parseValue(tokens_[2], pin(), command_.kind == Kind::Set ? ValueUse::Set : ValueUse::Edit,
                          command_.value, error);
    }
    if (name == "expect") {
        command_.kind = Kind::Expect;
        if (!arguments(2, 2, "expect <pin> <value>", error)) return false;
        // The order matters: needsValue looks at the pin that pinAt has just stored.
        if (!pinAt(1, PinUse::HeldValue, error) || !needsValue(error)) return false;
        return parseValue(tokens_[2], pin(), ValueUse::Expect, command_.value, error);
    }
    if (name == "print") {
        command_.kind = Kind::Print;
        if (!arguments(0, 1, "print [<pin>]", error)) return false;
        // Without an argument the command's pin stays as it started; the runner takes a negative
        // pin to mean all GUI-side outputs that hold a value.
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
        // The text is kept in both forms: UTF-8 for formatCommand to write back, UTF-16 for the
        // runner to hand to the instance.
        command_.listText = word(2);
        command_.list = utf8ToUtf16(word(2));
        return true;
    }
    if (name == "midi") return parseMidi(error);
    if (name == "volts") return parseVolts(error);
    if (name == "run") {
        command_.kind = Kind::Run;
        if (!arguments(1, 1, "run <samples>", error)) return false;
        // Zero samples are allowed. Negative counts parse as numbers and so need their own test.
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

// Checks a setting and its value but applies nothing; the runner copies it into the options when
// the line is played. The number of words is fixed, so each setting needs a line of its own.
bool LineParser::parseHost(std::string& error) {
    command_.kind = Command::Kind::Host;
    const char* usage = "host echo during|after|never, host blocksize <n>, host samplerate <hz>, host pins <n>";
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
        // No pins at all is a valid setting, but a block needs at least one sample.
        const int32_t low = command_.setting == "pins" ? 0 : 1;
        const int32_t high = command_.setting == "pins" ? 4096 : 65536;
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
        // Written as !(rate > 0) so that NaN fails as well; `rate <= 0` would let it through,
        // because comparisons with NaN are false.
        if (!parseFloat(value, rate) || !(rate > 0.0f) || rate > 1e7f) {
            error = "bad sample rate " + quoted(value);
            return false;
        }
        command_.number = rate;
        return true;
    }
    error = "unknown host setting " + quoted(command_.setting) + " (echo, blocksize, samplerate, pins)";
    return false;
}

// Both words are optional, so `next` moves on only past a word that was recognised. "open gui
// keep" takes two steps, and "open 3" goes straight to the index.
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
        // The index belongs to the GUI part, so a line that opens the DSP part alone cannot carry
        // one.
        if (command_.part == Command::Part::Dsp) return arguments(9, 9, usage, error);
        // "keep" is another way to write index 1, and formatCommand writes 1 back as "keep".
        if (word(next) == "keep")
            command_.guiIndex = 1;
        else if (!parseInt32(word(next), command_.guiIndex))
            return error = "bad open index " + quoted(word(next)) + " (keep or an integer)", false;
        ++next;
    }
    // A word left over, as in "open keep 5", is a usage error: `next` stops at 2 while the line
    // has 3 words.
    return next == count() || arguments(9, 9, usage, error);
}

// Takes an optional "value <n>" off the end of the line first, then packs what remains into one
// 32-bit number.
bool LineParser::parseMidi(std::string& error) {
    command_.kind = Command::Kind::Midi;
    const char* usage = "midi <hex bytes, 1 to 4> [value <n>]";
    size_t end = count();
    // With "midi 90 3C 7F value 5" there are six words; the one at index 4 is "value", so `end`
    // becomes 4 and the bytes are words 1 to 3.
    if (end >= 3 && word(end - 2) == "value") {
        if (!parseInt32(word(end - 1), command_.midiValue))
            return error = "bad MIDI value " + quoted(word(end - 1)), false;
        end -= 2;
    }
    if (end < 2 || end > 5) return arguments(9, 9, usage, error);
    uint32_t packed = 0;
    for (size_t i = 1; i < end; ++i) {
        std::string byte = word(i);
        // The prefix is removed before the length test, so 0x90 and 90 both count as two digits.
        if (startsWith(byte, "0x") || startsWith(byte, "0X")) byte = byte.substr(2);
        int value = 0;
        bool ok = !tokens_[i].quoted && !byte.empty() && byte.size() <= 2;
        // A bad digit counts as 0 and only clears `ok`; the loop goes on and the value is thrown
        // away with the error.
        for (char c : byte) {
            const int digit = hexDigit(c);
            ok = ok && digit >= 0;
            value = value * 16 + (digit < 0 ? 0 : digit);
        }
        if (!ok) {
            error = "bad hex byte " + quoted(word(i)) + " (a byte is one or two hexadecimal digits)";
            return false;
        }
        // The first byte takes the lowest eight bits: 90 3C 7F becomes 0x7F3C90. formatCommand
        // unpacks in the same order.
        packed |= static_cast<uint32_t>(value) << (8 * (i - 1));
    }
    command_.packedMidi = static_cast<int32_t>(packed);
    return true;
}

// The word after the pin chooses the shape; anything but "ramp" or "sine" must be the number of a
// constant. The meaning of a, b and c depends on that shape, and makeSampleSource reads them
// accordingly.
bool LineParser::parseVolts(std::string& error) {
    command_.kind = Command::Kind::Volts;
    const char* usage = "volts <pin> <value> | volts <pin> ramp <from> <to> <samples> | "
                        "volts <pin> sine <amplitude> <hz> [<offset>]";
    if (count() < 3) return arguments(9, 9, usage, error);
    if (!pinAt(1, PinUse::Volts, error)) return false;
    // Needed although pinAt was asked for a Volts pin: a number, or a name that only one pin has,
    // is accepted there without a look at its datatype.
    if (pin().datatype != kPinVolts || pin().dspNumber < 0) {
        error = "pin " + pinLabel(pin()) + " is no Volts input of the DSP part";
        return false;
    }
    VoltsSource& source = command_.volts;
    if (word(2) == "ramp") {
        source.shape = VoltsSource::Shape::Ramp;
        if (count() != 6) return arguments(9, 9, usage, error);
        if (!number(3, source.a, error) || !number(4, source.b, error)) return false;
        // At least one sample, because makeSampleSource divides by this length.
        if (!parseInt64(word(5), source.samples) || source.samples < 1 || source.samples > kMaxRunSamples)
            return error = "bad ramp length " + quoted(word(5)), false;
        return true;
    }
    if (word(2) == "sine") {
        source.shape = VoltsSource::Shape::Sine;
        if (count() != 5 && count() != 6) return arguments(9, 9, usage, error);
        // Here a is the amplitude and b the frequency in hertz, while for a ramp they are the
        // start and the end.
        if (!number(3, source.a, error) || !number(4, source.b, error)) return false;
        return count() == 5 || number(5, source.c, error);
    }
    source.shape = VoltsSource::Shape::Constant;
    if (count() != 3) return arguments(9, 9, usage, error);
    return number(2, source.a, error);
}

// ------------------------------------------------------------- formatting

std::string formatValue(int32_t datatype, const Value& value) {
    switch (datatype) {
        case kPinText:
            return value.nullText ? "null" : quoted(value.text);
        case kPinFloat:
            return formatFloat(value.floatValue);
        default:
            return std::to_string(value.intValue);
    }
}

// The leading blank belongs to the word, so a command for both parts gets no stray blank at its
// end.
const char* partWord(Command::Part part) {
    switch (part) {
        case Command::Part::Dsp:
            return " dsp";
        case Command::Part::Gui:
            return " gui";
        default:
            return "";
    }
}

// ----------------------------------------------------------- sample sources

// sin(2 pi x) for x in [0, 1), from plain double arithmetic: the C
// libraries' sin() differ in the last bit, which would make transcripts of
// the same scenario differ between platforms.
double sineOfCycles(double x) {
    constexpr double kPi = 3.14159265358979323846;
    // The second half of the cycle is moved down by one whole turn, which leaves the sine
    // unchanged: x = 0.75 becomes -0.25 and the angle -pi/2.
    double angle = 2.0 * kPi * (x < 0.5 ? x : x - 1.0);        // [-pi, pi)
    // Uses sin(pi - a) = sin(a): x = 0.4 gives 0.8 pi, which folds to 0.2 pi. Small angles keep
    // the terms of the series small, so a fixed number of them is enough.
    if (angle > kPi / 2) angle = kPi - angle;                    // fold into [-pi/2, pi/2]
    if (angle < -kPi / 2) angle = -kPi - angle;
    const double square = angle * angle;
    double term = angle;
    double sum = angle;
    // Each term of the Taylor series comes from the one before: for k = 1 it is -angle^3 / (2 *
    // 3), for k = 2 angle^5 / 120. The loop ends with the power 25, and the fixed count keeps the
    // steps the same on each machine.
    for (int k = 1; k <= 12; ++k) {
        term = -term * square / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

}  // namespace

// Writes a command as a scenario line in one uniform form: pins appear by number, and names,
// comments and spacing of the source are gone. The runner's echo does not use this; it prints the
// source line.
std::string formatCommand(const Command& command) {
    using Kind = Command::Kind;
    const std::string pin = std::to_string(command.pin);
    switch (command.kind) {
        case Kind::Host:
            if (command.setting == "echo")
                return std::string("host echo ") + (command.echo == EchoMode::DuringWrite ? "during"
                                                    : command.echo == EchoMode::AfterWrite ? "after"
                                                                                           : "never");
            // The rate may have a fraction and is written as a float; block size and pin count are
            // whole numbers, so they go through an integer.
            if (command.setting == "samplerate") return "host samplerate " + formatFloat(static_cast<float>(command.number));
            return "host " + command.setting + " " + std::to_string(static_cast<long long>(command.number));
        case Kind::Open: {
            std::string line = std::string("open") + partWord(command.part);
            // Index 0 is left out, and so is an index on a line for the DSP part alone, which
            // parseOpen would refuse.
            if (command.part != Command::Part::Dsp && command.guiIndex != 0)
                line += command.guiIndex == 1 ? " keep" : " " + std::to_string(command.guiIndex);
            return line;
        }
        case Kind::Close:
            return std::string("close") + partWord(command.part);
        case Kind::Preset:
            return "preset " + pin + " " + formatValue(command.datatype, command.value);
        case Kind::Set:
            return "set " + pin + " " + formatValue(command.datatype, command.value) +
                   (command.streaming ? " streaming" : "");
        case Kind::Edit:
            return "edit " + pin + " " + formatValue(command.datatype, command.value);
        case Kind::Expect:
            // Tested before the value is formatted, because `nan` in an expectation means any NaN
            // and not one particular float.
            return "expect " + pin + " " + (command.value.anyNan ? "nan" : formatValue(command.datatype, command.value));
        case Kind::Changed:
            return "changed " + pin;
        case Kind::Connect:
            return "connect " + pin;
        case Kind::Disconnect:
            return "disconnect " + pin;
        case Kind::Print:
            return command.pin < 0 ? "print" : "print " + pin;
        case Kind::List:
            return "list " + pin + " " + quoted(command.listText);
        case Kind::Midi: {
            std::string line = "midi";
            const auto packed = static_cast<uint32_t>(command.packedMidi);
            // Three bytes are written unless the fourth is in use, so "midi C0 05" comes back as
            // C0 05 and a zero byte. Both pack to the same number.
            const int bytes = (packed >> 24) ? 4 : 3;
            for (int i = 0; i < bytes; ++i) {
                const std::string hex = hex32((packed >> (8 * i)) & 0xFF);
                // Keeps the text that hex32 gives from its ninth character on, which is the end
                // that holds the one byte left by the mask.
                line += " " + hex.substr(8);
            }
            if (command.midiValue != 0) line += " value " + std::to_string(command.midiValue);
            return line;
        }
        case Kind::Volts:
            switch (command.volts.shape) {
                case VoltsSource::Shape::Constant:
                    return "volts " + pin + " " + formatFloat(command.volts.a);
                case VoltsSource::Shape::Ramp:
                    return "volts " + pin + " ramp " + formatFloat(command.volts.a) + " " +
                           formatFloat(command.volts.b) + " " + std::to_string(command.volts.samples);
                case VoltsSource::Shape::Sine:
                    // The offset is written even when the source line left it out; parseVolts
                    // accepts both forms.
                    return "volts " + pin + " sine " + formatFloat(command.volts.a) + " " +
                           formatFloat(command.volts.b) + " " + formatFloat(command.volts.c);
            }
            return "volts";
        case Kind::Run:
            return "run " + std::to_string(command.samples);
    }
    return "?";
}

// Returns the commands that could be read and adds an entry to `errors` for each line that could
// not, so one pass shows all faults. The caller has to look at `errors`, since the returned list
// may have gaps.
std::vector<Command> parseScenario(const std::string& text, const std::vector<PinInfo>& pins,
                                   std::vector<ScenarioError>& errors) {
    std::vector<Command> commands;
    bool pastHost = false;
    size_t start = 0;
    // Lines count from 1, blank and comment lines included, so the numbers agree with an editor. A
    // last line without a newline is read too, and an empty text runs no turn at all.
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string source = text.substr(start, end - start);
        start = end + 1;
        // Accepts files with CR LF line ends; the carriage return would otherwise become part of
        // the last word.
        if (!source.empty() && source.back() == '\r') source.pop_back();

        std::vector<Token> tokens;
        std::string error;
        if (!tokenize(source, tokens, error)) {
            errors.push_back({line, error});
            continue;
        }
        if (tokens.empty()) continue;
        Command command;
        command.line = line;
        // The tokens are not empty, so a character other than a blank exists and find_first_not_of
        // finds it. A comment at the line's end stays in the source and shows up in the echo.
        command.source = source.substr(source.find_first_not_of(" \t"));
        LineParser parser(tokens, pins, command);
        if (!parser.parse(error)) {
            errors.push_back({line, error});
            continue;
        }
        // The runner creates the instance with its options at the first command that is no host
        // setting, so a later setting would have no effect on it.
        if (command.kind == Command::Kind::Host && pastHost) {
            errors.push_back({line, "host settings come before every other line"});
            continue;
        }
        // Reached only by lines that were read without error; a faulty command does not close the
        // host section.
        if (command.kind != Command::Kind::Host) pastHost = true;
        commands.push_back(std::move(command));
    }
    return commands;
}

// Builds the function that gives a Volts input its value at a sample clock. The lambdas copy what
// they need, so the VoltsSource may go away afterwards, and the value depends on the clock alone,
// not on earlier calls.
SampleSource makeSampleSource(const VoltsSource& source, int64_t startClock, float sampleRate) {
    switch (source.shape) {
        case VoltsSource::Shape::Constant: {
            const float value = source.a;
            return [value](int64_t) { return value; };
        }
        case VoltsSource::Shape::Ramp: {
            const double from = source.a, to = source.b;
            const int64_t length = source.samples;
            return [=](int64_t clock) {
                // Counted from the clock at which the command was played, so a ramp starts there
                // and not at the beginning of the scenario. Earlier clocks give the start value.
                int64_t done = clock - startClock;
                if (done < 0) done = 0;
                // A ramp from 0 to 10 over 4 samples gives 0, 2.5, 5 and 7.5; the end value comes
                // at the fifth clock and is held from then on.
                if (done >= length) return static_cast<float>(to);
                // Worked out in double and rounded to float once, which keeps long ramps even.
                return static_cast<float>(from + (to - from) * static_cast<double>(done) / static_cast<double>(length));
            };
        }
        case VoltsSource::Shape::Sine: {
            const double amplitude = source.a, frequency = source.b, offset = source.c;
            // A fallback for a rate of zero or less, which would make the division below
            // meaningless.
            const double rate = sampleRate > 0.0f ? sampleRate : 44100.0;
            return [=](int64_t clock) {
                const double cycles = frequency * static_cast<double>(clock - startClock) / rate;
                // sineOfCycles needs an argument from 0 up to but not including 1. Subtracting
                // floor gives that for negative numbers too: -0.25 becomes 0.75.
                const double fraction = cycles - std::floor(cycles);
                return static_cast<float>(offset + amplitude * sineOfCycles(fraction));
            };
        }
    }
    return [](int64_t) { return 0.0f; };
}

// Checks the requests recorded from index `from` on against the pin table and returns a sentence
// for each breach. It changes nothing and keeps no state, so the caller decides which entries are
// new.
std::vector<std::string> interfaceFindings(const std::vector<TraceEntry>& entries, size_t from,
                                           const std::vector<PinInfo>& pins, int32_t dspPinCount) {
    std::vector<std::string> findings;
    // Gives null for an index outside the table, negative ones included, so a module's bad index
    // is not used to read the table.
    auto tablePin = [&](int32_t index) -> const PinInfo* {
        return index >= 0 && static_cast<size_t>(index) < pins.size() ? &pins[static_cast<size_t>(index)] : nullptr;
    };
    for (size_t i = from; i < entries.size(); ++i) {
        const TraceEntry& entry = entries[i];
        if (entry.kind == TraceEntry::Kind::GuiHostRequest) {
            const PinInfo* pin = tablePin(entry.index);
            if (!pin) continue;  // the host reports unknown pins itself
            const std::string name = guiHostRequestName(entry.request) + " on pin " + pinLabel(*pin);
            const std::string type = datatypeName(pin->datatype);
            const bool isWrite = entry.request == kGuiHostSetPinText || entry.request == kGuiHostSetPinValue;
            // A parameter's value is the host's to keep whichever side reads
            // it, so the GUI part may set it (setting a DSP parameter's default
            // on Open, say); other DSP-side pins are not the GUI part's to write.
            if (isWrite && !(pin->flags & kPinFlagGuiSide) && pin->direction != kPinParameter)
                findings.push_back(name + ": the GUI part wrote a pin that is not GUI-side (flags " +
                                   flagsText(pin->flags) + ")");
            switch (entry.request) {
                case kGuiHostSetPinText:
                case kGuiHostGetPinText:
                    if (pin->datatype != kPinText)
                        findings.push_back(name + ": a " + type + " pin; only Text pins go through texts");
                    break;
                case kGuiHostGetPinValue:
                case kGuiHostSetPinValue: {
                    // Text pins hold a value as well, but it travels through the text requests, so
                    // the 32-bit requests are wrong for them.
                    if (!holdsValue(pin->datatype) || pin->datatype == kPinText) {
                        findings.push_back(name + ": a " + type + " pin holds no 32-bit value");
                        break;
                    }
                    // A read carries no value to check; the tests below concern writes.
                    if (entry.request != kGuiHostSetPinValue) break;
                    uint32_t numberBits;
                    // The bits are compared instead of the number, so that -0.0, which equals 0 as
                    // a float, still counts as something other than zero.
                    std::memcpy(&numberBits, &entry.number, 4);
                    // A write has two fields for the value, and the datatype says which one
                    // counts. The other must be zero, which shows a module that fills in the wrong
                    // one.
                    if (pin->datatype == kPinFloat && entry.value != 0)
                        findings.push_back(name + ": expected value 0 with the float in number, actual value " +
                                           std::to_string(entry.value));
                    if (pin->datatype != kPinFloat && numberBits != 0)
                        findings.push_back(name + ": expected number 0 with the integer in value, actual number " +
                                           formatFloat(entry.number));
                    if (pin->datatype == kPinBool && entry.value != 0 && entry.value != 1)
                        findings.push_back(name + ": expected 0 or 1 for a Bool, actual " +
                                           std::to_string(entry.value));
                    break;
                }
                case kGuiHostSetPinExtraText:
                    if (!entry.pointer) findings.push_back(name + ": null text");
                    if (entry.value != 1000)
                        findings.push_back(name + ": expected value 1000, actual " + std::to_string(entry.value));
                    break;
                case kGuiHostGetPinExtraText:
                    if (!entry.pointer || entry.value <= 0)
                        findings.push_back(name + ": no buffer to write into (capacity " +
                                           std::to_string(entry.value) + ")");
                    break;
                default:
                    break;
            }
        } else if (entry.kind == TraceEntry::Kind::DspHostRequest) {
            if (entry.request == kDspHostSendText) {
                // The request names the pin by its DSP number, which may differ from its place in
                // the table, so the table is searched for it. A number that no pin has leaves this
                // null and gives no finding here.
                const PinInfo* pin = nullptr;
                for (const PinInfo& candidate : pins)
                    if (candidate.dspNumber == entry.index && entry.index >= 0 && entry.index < dspPinCount)
                        pin = &candidate;
                if (pin && pin->datatype != kPinText)
                    findings.push_back("SendText on dsp pin " + std::to_string(entry.index) + " (" + pinLabel(*pin) +
                                       "), a " + datatypeName(pin->datatype) + " pin; texts are for Text pins");
            }
            // The range test relies on the statuses being consecutive numbers, 0 to 2, as the
            // message says.
            if (entry.request == kDspHostSetPinStatus && (entry.value < kPinIdle || entry.value > kPinStreaming))
                findings.push_back("SetPinStatus on dsp pin " + std::to_string(entry.index) + ": expected status 0, 1 "
                                   "or 2, actual " + std::to_string(entry.value));
        }
    }
    return findings;
}

// ------------------------------------------------------------------ runner

ScenarioRunner::ScenarioRunner(const ModuleLibrary& library, std::ostream& out, Settings settings)
    : library_(library), out_(out), settings_(settings) {}

ScenarioRunner::~ScenarioRunner() = default;

// Creates the instance when a command first needs it and not in the constructor, so that the host
// lines before it have already filled options_.
bool ScenarioRunner::ensureInstance() {
    if (instance_) return true;
    if (!creationError_.empty()) return false;
    instance_ = std::make_unique<Instance>(library_, options_);
    if (!instance_->create()) {
        // When creation fails with a DSP part in place, it was the GUI part that came back null;
        // otherwise it was the DSP part.
        creationError_ = std::string("makeModule answered null for the ") +
                         (instance_->dspPlug() ? "GUI part" : "DSP part");
        return false;
    }
    return true;
}

// Plays one command: echo, action, report, then the value for print or expect. It returns false
// when the instance cannot be created. A failed expectation or a finding is only recorded and
// still returns true, so the rest of the scenario can be played.
bool ScenarioRunner::execute(const Command& command) {
    using Kind = Command::Kind;
    if (settings_.echoCommands) out_ << "> " << command.source << "\n";
    // Handled before ensureInstance, because these lines must change the options while no instance
    // exists yet.
    if (command.kind == Kind::Host) {
        if (command.setting == "echo") options_.echo = command.echo;
        if (command.setting == "blocksize") options_.blockSize = static_cast<int32_t>(command.number);
        if (command.setting == "samplerate") options_.sampleRate = static_cast<float>(command.number);
        if (command.setting == "pins") options_.pinCount = static_cast<int32_t>(command.number);
        return true;
    }
    if (!ensureInstance()) return false;
    Instance& instance = *instance_;
    const int32_t pin = command.pin;
    const Value& value = command.value;
    const int32_t status = command.streaming ? kPinStreaming : kPinChanged;
    switch (command.kind) {
        case Kind::Host:
            break;
        case Kind::Open:
            // The conditions name the part to leave out, so a line without a part opens both, the
            // DSP part first.
            if (command.part != Command::Part::Gui) instance.openDsp();
            if (command.part != Command::Part::Dsp) instance.openGui(command.guiIndex);
            break;
        case Kind::Close:
            // The reverse of opening: the GUI part is closed first, while the DSP part is still
            // there.
            if (command.part != Command::Part::Dsp) instance.closeGui();
            if (command.part != Command::Part::Gui) instance.closeDsp();
            break;
        case Kind::Preset:
            if (command.datatype == kPinText)
                instance.presetText(pin, value.text);
            else if (command.datatype == kPinFloat)
                instance.presetFloat(pin, value.floatValue);
            else
                instance.presetInt(pin, value.intValue);
            break;
        case Kind::Set:
            switch (command.datatype) {
                case kPinBool:
                    // The casts here and for Enum lose nothing, because parseValue has limited
                    // `set` to a byte and to 16 bits.
                    instance.setInputBool(pin, static_cast<uint8_t>(value.intValue), status);
                    break;
                case kPinEnum:
                    instance.setInputEnum(pin, static_cast<int16_t>(value.intValue), status);
                    break;
                case kPinFloat:
                    instance.setInputFloat(pin, value.floatValue, status);
                    break;
                case kPinText:
                    // The pointer is null for the bare word null, which is how a scenario plays an
                    // input without a text. The string belongs to the command.
                    instance.setInputText(pin, value.nullText ? nullptr : value.text.c_str(), status);
                    break;
                default:
                    instance.setInputInt(pin, value.intValue, status);
                    break;
            }
            break;
        case Kind::Edit:
            if (command.datatype == kPinText)
                instance.editText(pin, value.text);
            else if (command.datatype == kPinFloat)
                instance.editFloat(pin, value.floatValue);
            else
                instance.editInt(pin, value.intValue);
            break;
        case Kind::Changed:
            instance.pinChanged(pin);
            break;
        case Kind::List:
            instance.setExtraText(pin, command.list);
            break;
        case Kind::Midi:
            instance.sendMidi(command.packedMidi, command.midiValue);
            break;
        case Kind::Volts: {
            const bool constant = command.volts.shape == VoltsSource::Shape::Constant;
            // The current clock becomes the start of the ramp or sine, so the same line played
            // later starts afresh. A constant is reported as a single change, the other shapes as
            // streaming, since their values go on changing.
            instance.setInputVolts(pin, makeSampleSource(command.volts, instance.clock(), options_.sampleRate),
                                   constant ? kPinChanged : kPinStreaming);
            break;
        }
        case Kind::Run:
            instance.run(command.samples);
            break;
        case Kind::Connect:
            instance.connect(pin);
            break;
        case Kind::Disconnect:
            instance.disconnect(pin);
            break;
        case Kind::Print:
        case Kind::Expect:
            // Nothing is sent to the module for these two; they are dealt with after the report
            // below.
            break;
    }
    // Runs before print and expect, so that writes and findings caused by the command stand above
    // the value that is shown or compared.
    afterCommand(command);
    if (command.kind == Kind::Print) {
        if (pin >= 0) {
            printValue(instance.pin(pin));
        } else {
            // A bare `print` shows the outputs of the GUI side; inputs, DSP-side pins and pins
            // without a value are left out.
            for (const PinInfo& info : instance.pins())
                if ((info.flags & kPinFlagGuiSide) && info.direction == kPinOut && holdsValue(info.datatype))
                    printValue(info);
        }
    }
    if (command.kind == Kind::Expect) expect(command);
    return true;
}

// Reports what the last command caused: the trace if asked for, then the GUI part's writes, then
// the findings. The trace must be read by both the printout and interfaceFindings before it is
// cleared at the end.
void ScenarioRunner::afterCommand(const Command& command) {
    Instance& instance = *instance_;
    const auto& trace = instance.trace();
    if (settings_.trace)
        for (size_t i = traceSeen_; i < trace.size(); ++i)
            out_ << "  | " << formatTraceEntry(trace[i], instance.pins()) << "\n";
    for (const Instance::Write& write : instance.guiWrites()) {
        // A module may write to a pin that does not exist; such a write has no label to print and
        // is left out of the log.
        if (write.tablePin < 0 || static_cast<size_t>(write.tablePin) >= instance.pins().size()) continue;
        const PinInfo& info = instance.pin(write.tablePin);
        const std::string line = pinLabel(info) + " = " +
                                 (write.isText ? quoted(write.text)
                                               : formatPinValue(info, write.intValue, write.floatValue, write.text));
        out_ << "  wrote " << line << "\n";
        writeLog_.push_back(line);
    }
    // Emptied after each command, or the next one would print the same writes again.
    instance.clearGuiWrites();
    std::vector<std::string> found = interfaceFindings(trace, traceSeen_, instance.pins(), instance.dspPinCount());
    const auto& hostFindings = instance.findings();
    // The instance's own findings are not cleared here, unlike the trace, so findingsSeen_
    // remembers how many have been reported. With 3 known and 5 present, entries 3 and 4 are new.
    for (size_t i = findingsSeen_; i < hostFindings.size(); ++i) found.push_back(hostFindings[i]);
    findingsSeen_ = hostFindings.size();
    for (const std::string& finding : found) {
        out_ << "  finding: " << finding << "\n";
        // The stored form adds the scenario line, because it is read apart from the transcript,
        // where the echoed command would show the place.
        findings_.push_back("line " + std::to_string(command.line) + " (" + command.source + "): " + finding);
    }
    // Long runs would keep every request otherwise.
    instance.clearTrace();
    // Goes together with clearTrace: a count left from the old trace would skip the first entries
    // of the next one.
    traceSeen_ = 0;
}

void ScenarioRunner::printValue(const PinInfo& pin) {
    out_ << "  " << pinLabel(pin) << " = " << formatHeldValue(*instance_, pin) << "\n";
}

// Compares the value a pin holds now with the wanted one. The comparison follows the pin's
// datatype, which is also what parseValue used to choose the member of `wanted`.
void ScenarioRunner::expect(const Command& command) {
    const Instance& instance = *instance_;
    const PinInfo& pin = instance.pin(command.pin);
    const Value& wanted = command.value;
    bool same = false;
    switch (pin.datatype) {
        case kPinText:
            same = instance.textValue(pin.tablePin) == wanted.text;
            break;
        case kPinFloat: {
            const float actual = instance.floatValue(pin.tablePin);
            if (wanted.anyNan) {
                // NaN is the one value that differs from itself, so this is true for any NaN and
                // false for all other numbers.
                same = actual != actual;
            } else {
                // Floats must agree bit for bit, without a tolerance: 0 and -0 count as different,
                // although == would call them equal. memcpy reads the bits without breaking the
                // aliasing rules.
                uint32_t a, b;
                std::memcpy(&a, &actual, 4);
                std::memcpy(&b, &wanted.floatValue, 4);
                same = a == b;
            }
            break;
        }
        default:
            same = instance.intValue(pin.tablePin) == wanted.intValue;
            break;
    }
    if (same) {
        out_ << "  ok\n";
        return;
    }
    // formatPinValue would show the one NaN that was parsed, so the word is put in by hand when
    // any NaN was wanted.
    const std::string expected =
        wanted.anyNan ? "nan" : formatPinValue(pin, wanted.intValue, wanted.floatValue, wanted.text);
    const std::string message = "expect pin " + pinLabel(pin) + ": expected " + expected + ", actual " +
                                formatHeldValue(instance, pin);
    out_ << "  FAILED: expected " << expected << ", actual " << formatHeldValue(instance, pin) << "\n";
    // The failure is counted and kept with its line number, and the scenario goes on, so one run
    // can show several failures.
    ++expectFailures_;
    failureMessages_.push_back("line " + std::to_string(command.line) + ": " + message);
}

}  // namespace plughost::command
