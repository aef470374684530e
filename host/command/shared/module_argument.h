// A module named on the command line: the file it means, and what that file
// says of itself (for `info` and `doc`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/command/shared/environment.h"
#include "host/protocol/instance.h"

namespace plughost::command {

// A module argument: a file (a bare name in the current folder included), or
// a deliverable name found in the search path or next to this program in the
// build tree.
std::string resolveModule(const std::string& argument, const Environment& environment);

// What `info` and `doc` show of a module.
struct Description {
    std::string file;
    int32_t result = 0;
    std::string identifier;
    bool hasIdentifier = false;
    bool nameIsIdentifier = false;
    std::string name;
    std::string about;
    bool flagsWritten = false;
    int32_t flags = 0;
    int32_t interfaceVersion = 0;
    std::vector<PinInfo> pins;
};

// Loads the module and reads its properties and pin table; false with a
// one-line reason when it does not load or makeModule fails.
bool describe(const std::string& path, Description& description, std::string& error);

}  // namespace plughost::command
