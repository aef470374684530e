// Scenarios: what a host does with one module instance, written one action
// per line, and the runner that plays them through plughost.
//
//   # a comment                       blank lines and comments are ignored
//   host echo during|after|never      when GUI writes are reported back
//   host blocksize 256                (host lines come before all others)
//   host samplerate 48000
//   host pins 6                       DSP pins the host holds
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
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/instance.h"
#include "host/module_library.h"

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
    std::string setting;         // host: echo, blocksize, samplerate, pins
    EchoMode echo = EchoMode::AfterWrite;
    double number = 0;           // host blocksize / samplerate / pins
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

// Parses a whole scenario against a module's pin table; every error is
// collected, none stops the parse.
std::vector<Command> parseScenario(const std::string& text, const std::vector<PinInfo>& pins,
                                   std::vector<ScenarioError>& errors);

// A command as one scenario line, pins by number (the form the random checks
// write into their journals, readable back by parseScenario).
std::string formatCommand(const Command& command);

// Plays commands on one instance of a module and writes the transcript: each
// command, the GUI writes it caused, printed values, expectations and every
// finding about the module's use of the interface.
class ScenarioRunner {
public:
    struct Settings {
        bool trace = false;       // every request both ways
        bool echoCommands = true;
    };

    ScenarioRunner(const ModuleLibrary& library, std::ostream& out, Settings settings);
    ~ScenarioRunner();

    // Runs one command; false when the instance could not be created.
    bool execute(const Command& command);

    Instance* instance() { return instance_.get(); }
    // Host options the `host` lines set so far.
    Instance::Options& options() { return options_; }

    int expectFailures() const { return expectFailures_; }
    // Each expectation that failed, as "line N: message".
    const std::vector<std::string>& failureMessages() const { return failureMessages_; }
    // Findings about the module: what the host saw (bad requests, misuse).
    const std::vector<std::string>& findings() const { return findings_; }
    const std::string& creationError() const { return creationError_; }

    // Every GUI write so far, one line each ("3 \"Text\" = \"42\""), for
    // comparing two runs of the same commands.
    const std::vector<std::string>& writeLog() const { return writeLog_; }

private:
    bool ensureInstance();
    void afterCommand(const Command& command);
    void printValue(const PinInfo& pin);
    void expect(const Command& command);

    const ModuleLibrary& library_;
    std::ostream& out_;
    Settings settings_;
    Instance::Options options_;
    std::unique_ptr<Instance> instance_;
    size_t traceSeen_ = 0;
    size_t findingsSeen_ = 0;
    int expectFailures_ = 0;
    std::vector<std::string> failureMessages_;
    std::vector<std::string> findings_;
    std::vector<std::string> writeLog_;
    std::string creationError_;
};

// A source of samples for a Volts input; the same values on every platform.
SampleSource makeSampleSource(const VoltsSource& source, int64_t startClock, float sampleRate);

// Findings about trace entries: requests a module sent that the interface
// does not allow (writes to pins that are not GUI-side, a value of the wrong
// kind, a text notice on a pin that carries no text, ...).
std::vector<std::string> interfaceFindings(const std::vector<TraceEntry>& entries, size_t from,
                                           const std::vector<PinInfo>& pins, int32_t dspPinCount);

}  // namespace plughost::command
