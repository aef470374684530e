// Running a command's work on a module in a child process, as check runs its
// checks: a module that crashes or hangs ends the child, and plughost says
// which module, what it was doing and how to run it again under a debugger.
// The child's output reaches the command's streams as it comes.
//
// On Windows the work runs in this process.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/command/shared/arguments.h"

namespace plughost::command {

struct Containment {
    std::string command;                 // "info", "run", "doc"
    std::vector<std::string> arguments;  // the command's arguments as given, for the rerun hint
    double timeout = 10.0;               // seconds one call into the module may take (0: no limit)
    bool inProcess = false;              // run here, for a debugger
};

// --timeout and --in-process, which info, run and doc take: false, with the
// message written, when --timeout has no number of seconds.
bool readContainment(const std::string& command, const std::vector<std::string>& arguments,
                     const Arguments& parsed, Containment& containment, std::ostream& err);

// The exit code of `work`, which writes to the streams it is given; for a
// module that crashed or did not come back in time, a report on `err` and
// kExitModule.
int runContained(const Containment& containment,
                 const std::function<int(std::ostream& out, std::ostream& err)>& work, std::ostream& out,
                 std::ostream& err);

}  // namespace plughost::command
