/*
 * Takes the first argument as the command's name and passes the rest, with the streams and the
 * environment, to the function for it, whose result becomes the exit code. runCommand() is the way
 * in and wraps dispatch(), so that an exception turns into a message and an exit code. The doc
 * command also enters here, to play its examples through run.
 */
#include "host/command/commands.h"

#include <exception>
#include <ostream>

#include "host/command/shared/help.h"
#include "host/command/subcommands.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

int dispatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const Environment& environment) {
    // The comma writes the help first and then returns the code on its right.
    if (arguments.empty()) return err << helpText(""), kExitUsage;
    const std::string& command = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "info") return commandInfo(rest, out, err, environment);
    if (command == "run") return commandRun(rest, out, err, environment);
    if (command == "check") return commandCheck(rest, out, err, environment);
    if (command == "doc") return commandDoc(rest, out, err, environment);
    if (command == "--version" || command == "version") return out << versionText() << "\n", kExitOk;
    if (command == "help" || command == "--help" || command == "-h") {
        const std::string topic = rest.empty() ? "" : rest[0];
        // Null for an unknown topic, so it is tested before it is printed. Without a topic the
        // empty string asks for the general help.
        const char* text = helpText(topic);
        if (!text || rest.size() > 1) {
            err << "plughost help: no help on " << plughost::quoted(topic) << " (info, run, check, doc, scenario)\n";
            return kExitUsage;
        }
        out << text;
        return kExitOk;
    }
    err << "plughost: unknown command " << plughost::quoted(command) << " (plughost help lists the commands)\n";
    return kExitUsage;
}

}  // namespace

int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment) {
    // Whatever the standard library throws (memory, a stream) ends the
    // command with a message, not with an abort.
    try {
        return dispatch(arguments, out, err, environment);
    } catch (const std::exception& error) {
        err << "plughost: " << error.what() << "\n";
    } catch (...) {
        err << "plughost: an unexpected failure\n";
    }
    // Reached only after an exception, from either handler.
    return kExitUsage;
}

}  // namespace plughost::command
