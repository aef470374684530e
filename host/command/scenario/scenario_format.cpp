// Commands written back as scenario lines, pins by number.
#include "host/command/scenario/scenario.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// The data type picks the member to write. Bool, Enum and Int share the integer form, so an Enum
// value given by entry name comes back as its number.
std::string formatValue(int32_t datatype, const Value& value) {
    switch (datatype) {
        case kPinText:
            // The null goes out without quotes because the parser reads just the bare word as no
            // text.
            return value.nullText ? "null" : quoted(value.text);
        case kPinFloat:
            return formatFloat(value.floatValue);
        default:
            return std::to_string(value.intValue);
    }
}

// The word carries its leading blank, so callers append it without a separator, and Both adds
// nothing.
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
}  // namespace

// Builds the line from the parsed fields and not from command.source, so names, V suffixes and
// spacing take one uniform form. Volts levels are already on the line's scale: 5V was stored as
// 0.5 and is written as that number.
std::string formatCommand(const Command& command) {
    using Kind = Command::Kind;
    const std::string pin = std::to_string(command.pin);
    switch (command.kind) {
        case Kind::Host:
            if (command.setting == "echo")
                return std::string("host echo ") + (command.echo == EchoMode::DuringWrite ? "during"
                                                    : command.echo == EchoMode::AfterWrite ? "after"
                                                                                           : "never");
            if (command.setting == "startup")
                return std::string("host startup ") + (command.number != 0 ? "report" : "quiet");
            // A sample rate may have a fraction, so it is not cut to an integer like the block
            // size and pin count below.
            if (command.setting == "samplerate") return "host samplerate " + formatFloat(static_cast<float>(command.number));
            return "host " + command.setting + " " + std::to_string(static_cast<long long>(command.number));
        case Kind::Open: {
            std::string line = std::string("open") + partWord(command.part);
            // The parser refuses an index after `open dsp`, so none is written there; 0 is the
            // default and is left out.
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
            // The anyNan flag is looked at first, because the word must be nan whatever form the
            // stored number would take.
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
            // The number of bytes is not stored, so it is derived: a non-zero top byte means four,
            // anything else three. A shorter message gains zero bytes, so `midi F8` becomes `midi
            // F8 00 00`, which packs to the same integer.
            const int bytes = (packed >> 24) ? 4 : 3;
            for (int i = 0; i < bytes; ++i) {
                // The lowest byte goes first, the order parseMidi packs in: 0x00643C90 is written
                // as 90 3C 64.
                const std::string hex = hex32((packed >> (8 * i)) & 0xFF);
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
                    // The offset is written even when it is 0, which reads back the same as
                    // leaving it out.
                    return "volts " + pin + " sine " + formatFloat(command.volts.a) + " " +
                           formatFloat(command.volts.b) + " " + formatFloat(command.volts.c);
            }
            return "volts";
        case Kind::Run:
            return "run " + std::to_string(command.samples);
    }
    return "?";
}

}  // namespace plughost::command
