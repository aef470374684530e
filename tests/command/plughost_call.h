// Running a plughost command inside the test program, as the command line
// would, and the module files the command tests name.
#pragma once

#include <cstdlib>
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

// Sets an environment variable for one test and puts it back after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        set(value);
    }
    ~ScopedVariable() { set(had_ ? old_.c_str() : nullptr); }

    void set(const char* value) {
#ifdef _WIN32
        _putenv_s(name_, value ? value : "");
#else
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
#endif
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

inline std::string testModule(const std::string& name) {
    return plughost::command::nativePath(std::string(DSP2GUI_TEST_MODULE_DIR) + "/" + name + ".sem");
}

}  // namespace commandtest
