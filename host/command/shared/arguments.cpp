/*
 * Reads a subcommand's arguments against its table of option rules. Parsing fills one Arguments
 * and stops at the first error, which readArguments turns into a usage message. Values are stored
 * under the rule's first name, so callers need not know about aliases.
 */
#include "host/command/shared/arguments.h"

#include <ostream>

#include "host/command/shared/environment.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// Returns a pointer into `options`, valid as long as that vector is unchanged, or null for an
// unknown name.
const OptionRule* findOption(const std::vector<OptionRule>& options, const std::string& name) {
    for (const OptionRule& option : options)
        if (name == option.name || (option.alias && name == option.alias)) return &option;
    return nullptr;
}

}  // namespace

bool parseArguments(const std::vector<std::string>& arguments, const std::vector<OptionRule>& options,
                    Arguments& parsed, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" or an empty argument counts as positional, and so does everything after "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Tested before the rules, so no command has to list it.
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            continue;
        }
        // Without '=' the position is npos and substr keeps the whole argument.
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionRule* option = findOption(options, name);
        if (!option) {
            error = "unknown option " + name;
            return false;
        }
        std::string value = "1";
        if (option->takesValue) {
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, even with a leading dash: "-o
                // --help" stores "--help" and does not ask for help.
                value = arguments[++i];
            } else {
                error = name + " needs a value";
                return false;
            }
        } else if (equals != std::string::npos) {
            // A "no" removes an earlier "yes", so the last one given counts: "--json --json=0"
            // leaves the switch unset.
            const std::string given = argument.substr(equals + 1);
            if (given == "0" || given == "false" || given == "no") {
                parsed.values.erase(option->name);
                continue;
            }
            if (given != "1" && given != "true" && given != "yes") {
                error = name + " is a switch: " + name + "=1 or " + name + "=0, or " + name + " alone";
                return false;
            }
        }
        parsed.values[option->name] = value;
    }
    return true;
}

int usageError(std::ostream& err, const std::string& command, const std::string& message) {
    err << "plughost " << command << ": " << message << " (plughost " << command << " --help tells more)\n";
    return kExitUsage;
}

// On failure `parsed` may hold the options read before the error.
bool readArguments(const std::string& command, const std::vector<std::string>& arguments,
                   const std::vector<OptionRule>& options, Arguments& parsed, std::ostream& err) {
    std::string error;
    if (parseArguments(arguments, options, parsed, error)) return true;
    usageError(err, command, error);
    return false;
}

// Written as !(value >= 0) so that a NaN is refused too. `seconds` changes only on success.
bool parseSeconds(const std::string& text, double& seconds) {
    float value;
    if (!parseFloat(text, value) || !(value >= 0.0f) || value > 86400.0f) return false;
    seconds = value;
    return true;
}

}  // namespace plughost::command
