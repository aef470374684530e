// plughost run: a scenario played on a module, its transcript printed (and
// written to a file), with the samples as a table on request; the module in
// a child process (scenario_play.h does the work).
#include <iostream>
#include <iterator>
#include <ostream>

#include "host/command/scenario/scenario_play.h"
#include "host/command/shared/arguments.h"
#include "host/command/shared/containment.h"
#include "host/command/shared/help.h"
#include "host/command/shared/module_argument.h"
#include "host/command/shared/i386_plughost.h"
#include "host/command/subcommands.h"

namespace plughost::command {

// Settles everything that needs no module first: bad options and both help requests return before
// a module is looked for. Then the module's path decides the way on. A module for the i386
// plughost is handed over with the arguments as given, and otherwise the options become a
// PlayRequest that is played under the containment read from the same arguments.
int commandRun(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment) {
    Arguments parsed;
    if (!readArguments("run", arguments,
                       {{"--trace", false},
                        {"--transcript", true},
                        {"--series", true},
                        {"--help-scenario", false},
                        {"--timeout", true},
                        {"--in-process", false}},
                       parsed, err))
        return kExitUsage;
    // The comma operator writes the text and then yields kExitOk. This comes before the positional
    // count is checked, so help needs no module name.
    if (parsed.help) return out << helpText("run"), kExitOk;
    if (parsed.has("--help-scenario")) return out << helpText("scenario"), kExitOk;
    Containment containment;
    if (!readContainment("run", arguments, parsed, containment, err)) return kExitUsage;
    const std::vector<std::string>& positional = parsed.positional;
    if (positional.empty() || positional.size() > 2)
        return usageError(err, "run", "name a module and at most one scenario");
    std::string path;
    if (!locateModule("run", positional[0], environment, path, err)) return kExitModule;
    if (loadedByI386Plughost(path)) {
        // A scenario from standard input goes on as the i386 plughost's input.
        const bool fromInput = positional.size() < 2 || positional[1] == "-";
        std::string text;
        if (fromInput) {
            std::istream& input = environment.input ? *environment.input : std::cin;
            text.assign(std::istreambuf_iterator<char>(input), {});
        }
        std::vector<std::string> handed = arguments;
        // Makes the input explicit for the other program: `run m` is handed on as `run m -`.
        if (fromInput && positional.size() < 2) handed.push_back("-");
        // The text goes along only when it was read here; a scenario named as a file passes null.
        if (int code = 0; handOverToI386Plughost("run", handed, {positional[0]}, {path}, environment.program, out, err,
                                                 code, fromInput ? &text : nullptr))
            return code;
    }
    PlayRequest request;
    request.modulePath = path;
    // An empty path means that no scenario was named; "-" is passed on as written.
    request.scenarioPath = positional.size() == 2 ? positional[1] : "";
    request.trace = parsed.has("--trace");
    request.transcriptPath = parsed.value("--transcript");
    request.seriesPath = parsed.value("--series");
    // The lambda's own out and err hide the outer ones, so the transcript goes to the streams
    // runContained supplies.
    return runContained(
        containment, [&](std::ostream& out, std::ostream& err) { return playScenario(request, out, err, environment); },
        out, err);
}

}  // namespace plughost::command
