// What every plughost command is given and answers: the program's
// surroundings and the exit codes.
#pragma once

#include <iosfwd>
#include <string>

namespace plughost::command {

// Exit codes of every subcommand.
enum ExitCode {
    kExitOk = 0,
    kExitFindings = 1,  // an expectation failed, a check found something, a file is out of date
    kExitUsage = 2,     // bad command line or scenario
    kExitModule = 3,    // the module does not load or makeModule fails
};

struct Environment {
    // The plughost executable, for the child processes of `check` on Windows.
    std::string program;
    // Where `run` reads a scenario given as "-" or not at all.
    std::istream* input = nullptr;
};

}  // namespace plughost::command
