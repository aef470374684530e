// Plays scenario commands on one instance of a module through plughost.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/command/scenario/scenario.h"
#include "host/protocol/instance.h"
#include "host/loader/module_library.h"

namespace plughost::command {

// Plays commands on one instance of a module and writes the transcript: each
// command, the GUI writes it caused, printed values, expectations and every
// finding about the module's use of the interface. What a command causes is
// written as it happens, host action by host action, and then forgotten, so
// a run of any length needs the same memory.
class ScenarioRunner {
public:
    struct Settings {
        bool trace = false;       // every request both ways
        bool echoCommands = true;
        bool keepWriteLog = false;  // keep writeLog() (it grows with the run)
        // The journal for comparing builds: each command as its scenario
        // line, then what it caused as comment lines, "#= notice <DSP pin>
        // @<clock> <value>" for the DSP part's change notices and "#= wrote
        // <pin> = <value>" for the GUI part's writes. A journal up to any of
        // its lines is a scenario that replays it.
        std::ostream* journal = nullptr;
    };

    // Watches a run from inside (plughost run --series): told once the
    // instance exists, after each host action with the records it left
    // (before the runner reports and forgets them), and after each command.
    struct Observer {
        virtual ~Observer() = default;
        virtual void instanceCreated(Instance& instance) = 0;
        virtual void recordsReady(Instance& instance) = 0;
        virtual void commandDone(const Command& command, Instance& instance) = 0;
    };

    ScenarioRunner(const ModuleLibrary& library, std::ostream& out, Settings settings);
    ~ScenarioRunner();

    // Runs one command; false when the instance could not be created.
    bool execute(const Command& command);
    void setObserver(Observer* observer) { observer_ = observer; }

    Instance* instance() { return instance_.get(); }
    // Host options the `host` lines set so far.
    Instance::Options& options() { return options_; }

    int expectFailures() const { return expectFailures_; }
    // Each expectation that failed, as "line N: message" (the first
    // kKeptFindings of them; expectFailures() counts them all).
    const std::vector<std::string>& failureMessages() const { return failureMessages_; }
    // Findings about the module: what the host saw (bad requests, misuse);
    // the first kKeptFindings of them, and how many there were.
    static constexpr size_t kKeptFindings = 100;
    const std::vector<std::string>& findings() const { return findings_; }
    size_t findingCount() const { return findingCount_; }
    const std::string& creationError() const { return creationError_; }

    // Every GUI write so far, one line each ("3 \"Text\" = \"42\""), for
    // comparing two runs of the same commands (with keepWriteLog).
    const std::vector<std::string>& writeLog() const { return writeLog_; }

private:
    bool ensureInstance();
    // Writes out and forgets the records the instance kept during the host
    // action that just ended.
    void takeRecords();
    void printValue(const PinInfo& pin);
    void expect(const Command& command);

    const ModuleLibrary& library_;
    std::ostream& out_;
    Settings settings_;
    Instance::Options options_;
    std::unique_ptr<Instance> instance_;
    const Command* current_ = nullptr;  // the command being executed
    size_t findingCount_ = 0;
    int expectFailures_ = 0;
    std::vector<std::string> failureMessages_;
    std::vector<std::string> findings_;
    std::vector<std::string> writeLog_;
    std::string creationError_;
    Observer* observer_ = nullptr;
};

}  // namespace plughost::command
