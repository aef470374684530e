// The plughost command: info, run, check and doc on module files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "host/loader/module_library.h"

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

// Runs one command line (without the program name).
int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment);

// Paths as the platform's file functions take them (module_library.h).
using plughost::nativePath;

}  // namespace plughost::command
