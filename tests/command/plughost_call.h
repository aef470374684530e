// Running a plughost command inside the test program, as the command line
// would, and the module files the command tests name.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "host/command/commands.h"

namespace commandtest {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// The command with `input` as its standard input, run as if this program
// were `program` (where plughost looks for modules and the i386 plughost).
inline Outcome plughostAs(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    plughost::command::Environment environment;
    environment.program = program;
    environment.input = &in;
    const int code = plughost::command::runCommand(arguments, out, err, environment);
    return {code, out.str(), err.str()};
}

// The command with `input` as its standard input.
inline Outcome plughost(const std::vector<std::string>& arguments, const std::string& input = "") {
    return plughostAs(plughost::command::nativePath(PLUGHOST_PROGRAM), arguments, input);
}

inline std::string shipped(const std::string& deliverable) {
    return plughost::command::nativePath(std::string(DSP2GUI_MODULE_DIR) + "/" + deliverable + ".sem");
}

inline std::string testModule(const std::string& name) {
    return plughost::command::nativePath(std::string(DSP2GUI_TEST_MODULE_DIR) + "/" + name + ".sem");
}

}  // namespace commandtest
