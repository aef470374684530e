// Checks in child processes. How a child is started, watched and stopped is
// the platform's (child_process_posix.cpp: one forked child per check;
// child_process_windows.cpp: one child per module, started again after a
// crash); check_runner.cpp holds what both share: the lines a child answers
// with, a check run with its exceptions contained, and the result of a
// check that did not come back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/command/check/check.h"

namespace plughost::command {

// ---- the platform's part

// Runs the checks `selected` (positions in checkNames(), in order) on one
// module in child processes; `childProgram` is the plughost executable where
// the platform starts one.
std::vector<CheckResult> runChecksInChildren(const std::string& path, const CheckOptions& options,
                                             const std::vector<size_t>& selected, const std::string& childProgram);

// Makes this process a check child: a crash ends it at once, and the journal
// is the one the parent shares (`journalName`), else `local`.
Journal* enterCheckChild(const std::string& journalName, Journal& local);

// ---- shared by both platforms

// A result crosses from the child as lines: "replay <line>" for each replay
// line, then "result <index> <status> <message>".
std::string encodeResult(size_t index, const CheckResult& result);
// Takes one line of a child's answer; true when it completed a result.
// Replay lines gather in `pending` until their result line comes.
bool decodeLine(const std::string& line, std::vector<std::string>& pending, size_t& index, CheckResult& result);

// A check run with exceptions contained: anything thrown out of the module
// is a finding, not the end of the tool.
CheckResult guardedCheck(const std::string& check, const std::string& path, const CheckOptions& options,
                         Journal& journal);
// The result of a check that did not come back: `how`, the line of what the
// child printed that says most, and the journal's last host actions.
CheckResult lostCheck(const std::string& check, CheckStatus status, const std::string& how,
                      const std::string& output, const Journal& journal);
// The checks from position `from` of `selected` on, skipped for `why`.
void skipChecks(std::vector<CheckResult>& results, const std::vector<size_t>& selected, size_t from,
                const std::string& why);

// "2.5": seconds as messages and command lines give them.
std::string secondsText(double seconds);

}  // namespace plughost::command
