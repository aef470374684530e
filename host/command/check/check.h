// plughost check: validates a module of this binary interface without
// knowing what it converts. Each check looks at one thing the interface
// fixes (the exports, the properties record, the plug records, the answers
// to requests, the pin table) or at what any module must survive (many
// instances, pin counts, connection changes, random host actions with every
// write echoed, other instances alongside, the host's threads).
//
// The checks run in child processes, so that a module that crashes or hangs
// is reported as such and the next check still runs: on Linux one child per
// check, on Windows one per module, started again after a crash.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/command/check/check_result.h"

namespace plughost::command {

// The checks, in the order they run.
const std::vector<std::string>& checkNames();
// The time a check may take before it counts as hung.
double checkTimeLimit(const std::string& check, const CheckOptions& options);

// Runs one check here, in this process.
CheckResult runCheck(const std::string& check, const std::string& path, const CheckOptions& options,
                     Journal& journal);

// Runs the selected checks on one module in child processes. On Windows
// `childProgram` is the plughost executable started for them.
std::vector<CheckResult> checkModule(const std::string& path, const CheckOptions& options,
                                     const std::string& childProgram);

// The child side on Windows: runs the selected checks from number `first`
// on, printing one "result" line each. The exit code tells nothing.
int runCheckChild(const std::string& path, const CheckOptions& options, size_t first,
                  const std::string& journalName);

}  // namespace plughost::command
