// The plughost command: info, run, check and doc on module files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "host/command/shared/environment.h"
#include "host/loader/module_library.h"

namespace plughost::command {

// Runs one command line (without the program name).
int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment);

// Paths as the platform's file functions take them (module_library.h).
using plughost::nativePath;

}  // namespace plughost::command
