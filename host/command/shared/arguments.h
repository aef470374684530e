// Command lines of the plughost subcommands: options as `--name value` or
// `--name=value`, switches as `--name` (or `--name=1|0|true|false`), `-h`
// and `--help` everywhere, `--` before names that start with a dash.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace plughost::command {

struct OptionRule {
    const char* name;   // "--json", "-o"
    bool takesValue;
    const char* alias = nullptr;  // another spelling ("--output" for "-o")
};

struct Arguments {
    bool help = false;
    std::map<std::string, std::string> values;  // by the option's first name; switches hold "1"
    std::vector<std::string> positional;

    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::string value(const std::string& name) const {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    }
};

// False, with a one-line `error`, for an unknown option, an option without
// its value or a switch with a value that is no yes or no.
bool parseArguments(const std::vector<std::string>& arguments, const std::vector<OptionRule>& options,
                    Arguments& parsed, std::string& error);

// A command's failure in one line, with where to read more; answers the
// exit code of a bad command line.
int usageError(std::ostream& err, const std::string& command, const std::string& message);

// Parses a command's arguments; false, with the message written, on a bad
// command line.
bool readArguments(const std::string& command, const std::vector<std::string>& arguments,
                   const std::vector<OptionRule>& options, Arguments& parsed, std::ostream& err);

// Seconds from 0 to 86400 (a day); false for anything else.
bool parseSeconds(const std::string& text, double& seconds);

}  // namespace plughost::command
