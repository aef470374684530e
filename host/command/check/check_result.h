// What a check answers, what it is given, and the journal of what it is
// doing, shared by the checks and the processes that run them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plughost::command {

// Hung: the check gave no answer within its time limit.
enum class CheckStatus { Passed, Failed, Crashed, Hung, Skipped };
const char* statusName(CheckStatus status);

struct CheckResult {
    CheckResult() = default;
    CheckResult(std::string check_, CheckStatus status_, std::string message_,
                std::vector<std::string> replay_ = {})
        : check(std::move(check_)), status(status_), message(std::move(message_)), replay(std::move(replay_)) {}

    std::string check;
    CheckStatus status = CheckStatus::Passed;
    std::string message;
    // The host actions that led to a failure, crash or hang, as scenario
    // lines (comments for what a scenario cannot say): `plughost run`
    // replays them.
    std::vector<std::string> replay;
};

struct CheckOptions {
    double seconds = 2.0;   // time for the random host actions
    // Random sequences to run instead of a time (0: as many as `seconds`
    // allow); with a count, the same seed gives the same run on any build.
    int64_t sequences = 0;
    // Where the random run writes its record of host actions, change
    // notices and GUI writes (empty: nowhere), to compare two builds with.
    std::string recordPath;
    double timeout = 10.0;  // a check running longer than its own time plus this hangs
    uint64_t seed = 1;
    std::vector<std::string> only;  // run these checks only (empty: all)
};

// What a check is doing, in memory the parent can read after the child
// crashed or was stopped: the last lines of host actions in scenario form.
struct Journal {
    static constexpr int kLines = 64;
    static constexpr int kLineSize = 200;

    int32_t check;     // index of the running check
    uint32_t written;  // lines noted since the last clear
    char lines[kLines][kLineSize];

    void clear();
    void note(const std::string& line);
    // The noted lines still held, oldest first; a first line says how many
    // were dropped.
    std::vector<std::string> recent() const;
};

}  // namespace plughost::command
