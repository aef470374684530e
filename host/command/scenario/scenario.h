// Scenarios: what a host does with one module instance, written one action
// per line (the runner that plays them is in scenario_runner.h).
//
//   # a comment                       blank lines and comments are ignored
//   host echo during|after|never      when GUI writes are reported back
//   host blocksize 256                (host lines come before all others)
//   host samplerate 48000
//   host pins 6                       DSP pins the host holds
//   host startup report|quiet         inputs reported to the DSP part after Open
//   open [keep|N]                     DSP Open, then GUI Open (keep = index 1)
//   open dsp | open gui [keep|N]      one part only
//   close [dsp|gui]
//   preset <pin> <value>              the host's value, nobody told
//   set <pin> <value> [streaming]     a DSP input changes (`null` for no text)
//   edit <pin> <value>                the user changes a GUI-side pin
//   changed <pin>                     PinChanged for a pin, value unchanged
//   list <pin> <text>                 the list an attached control reports
//   midi <hex bytes> [value N]        a MIDI message, e.g. midi 90 3C 64
//   volts <pin> <v>                   a constant on a Volts input
//   volts <pin> ramp <from> <to> <samples>
//   volts <pin> sine <amplitude> <hz> [<offset>]
//   run <samples>                     the DSP part runs
//   connect <pin> | disconnect <pin>
//   print [<pin>]                     the values of the GUI outputs
//   expect <pin> <value>              fails the run unless the pin holds it
//
// A pin is its table number or its name; names with blanks are quoted and a
// name may leave out its trailing blanks. Where pins share a name, `set` and
// `volts` take the DSP input, every other line the GUI-side pin. Texts are quoted with \" \\ \n \t
// \r \xNN escapes (a single word needs no quotes).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/protocol/instance.h"

namespace plughost::command {

struct Value {
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;
    bool nullText = false;  // `set <text pin> null`
    bool anyNan = false;    // `expect <pin> nan`: any NaN matches
};

struct VoltsSource {
    enum class Shape { Constant, Ramp, Sine };
    Shape shape = Shape::Constant;
    float a = 0.0f;  // constant value; ramp start; sine amplitude
    float b = 0.0f;  // ramp end; sine frequency in Hz
    float c = 0.0f;  // sine offset
    int64_t samples = 0;  // ramp length
};

struct Command {
    enum class Kind {
        Host,
        Open,
        Close,
        Preset,
        Set,
        Edit,
        Changed,
        List,
        Midi,
        Volts,
        Run,
        Connect,
        Disconnect,
        Print,
        Expect,
    };
    enum class Part { Both, Dsp, Gui };

    Kind kind = Kind::Run;
    int line = 0;
    std::string source;  // the line as written

    Part part = Part::Both;
    int32_t pin = -1;            // -1: none (print: every output)
    int32_t datatype = -1;       // the pin's data type, for the value's form
    std::string setting;         // host: echo, blocksize, samplerate, pins, startup
    EchoMode echo = EchoMode::AfterWrite;
    double number = 0;           // host blocksize / samplerate / pins; startup: 1 report, 0 quiet
    int32_t guiIndex = 0;        // open
    Value value;                 // preset, set, edit, expect
    bool streaming = false;      // set
    std::u16string list;         // list
    std::string listText;        // list, as written (UTF-8)
    int32_t packedMidi = 0;      // midi
    int32_t midiValue = 0;
    VoltsSource volts;           // volts
    int64_t samples = 0;         // run
};

// One problem found in a scenario: the line and what is wrong.
struct ScenarioError {
    int line = 0;
    std::string message;
};

// An enumeration list as scenario values name its entries: the text, and
// each name's value (the first entry of a name counts), read once per list.
struct ScenarioList {
    std::string text;
    std::unordered_map<std::string, int32_t> values;
};

// Reads a scenario line by line against a module's pin table, carrying what
// one line means for the next (the lists given, host lines first, the opens
// so far), so that a scenario of any length is read in constant memory.
class ScenarioReader {
public:
    explicit ScenarioReader(const std::vector<PinInfo>& pins);
    // Line number `line`: true with `command` when it holds one; false for
    // a blank line, a comment, or an error (added to `errors`).
    bool readLine(std::string source, int line, Command& command, std::vector<ScenarioError>& errors,
                  std::vector<ScenarioError>* warnings = nullptr);

private:
    const std::vector<PinInfo>& pins_;
    std::map<int32_t, ScenarioList> tableLists_;  // the lists of the pin table, by pin
    std::map<int32_t, ScenarioList> givenLists_;  // the last `list` line of each pin so far
    bool pastHost_ = false, opened_ = false, guiOpened_ = false;
    // Where each part was closed: a closed part is gone, so nothing after
    // reaches it and no open brings it back.
    int dspClosedAt_ = 0, guiClosedAt_ = 0;
};

// Parses a whole scenario against a module's pin table; every error is
// collected, none stops the parse. Warnings, when asked for, point out lines
// that are valid but seldom what was meant.
std::vector<Command> parseScenario(const std::string& text, const std::vector<PinInfo>& pins,
                                   std::vector<ScenarioError>& errors,
                                   std::vector<ScenarioError>* warnings = nullptr);

// A command as one scenario line, pins by number (the form the random checks
// write into their journals, readable back by parseScenario).
std::string formatCommand(const Command& command);

}  // namespace plughost::command
