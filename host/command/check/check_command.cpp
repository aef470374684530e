// plughost check: the checks run on each module named, their results as
// lines or as JSON.
#include <algorithm>
#include <fstream>
#include <ostream>

#include "host/command/check/check.h"
#include "host/command/commands.h"
#include "host/command/shared/arguments.h"
#include "host/command/shared/help.h"
#include "host/command/shared/i386_plughost.h"
#include "host/command/shared/module_argument.h"
#include "host/command/shared/module_lookup.h"
#include "host/command/subcommands.h"
#include "host/loader/module_library.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// `command` (when given) and the arguments without the named modules, each
// taken out where it stands.
std::vector<std::string> withoutArguments(const std::vector<std::string>& arguments, const std::string& command,
                                          const std::vector<std::string>& modules) {
    // The modules must stand in the same order as in the arguments, since only the next one is
    // looked for and each entry removes one argument. Arguments {a, --time, 5, b} with command
    // "check" and modules {a} give {check, --time, 5, b}.
    std::vector<std::string> kept;
    if (!command.empty()) kept.push_back(command);
    size_t next = 0;
    for (const std::string& argument : arguments) {
        if (next < modules.size() && argument == modules[next]) {
            ++next;
            continue;
        }
        kept.push_back(argument);
    }
    return kept;
}

}  // namespace

// Reads the options, then either acts as the child for one module or sorts the modules by the
// program that has to load them, runs checkModule on each and prints the results as they come.
// Wrong usage returns kExitUsage before any check has run.
int commandCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 const Environment& environment) {
    Arguments parsed;
    if (!readArguments("check", arguments,
                       {{"--json", false},
                        {"--time", true},
                        {"--timeout", true},
                        {"--seed", true},
                        {"--sequences", true},
                        {"--record", true},
                        {"--checks", true},
                        {"--child", true},
                        {"--journal", true}},
                       parsed, err))
        return kExitUsage;
    if (parsed.help) return out << helpText("check"), kExitOk;
    CheckOptions options;
    const bool json = parsed.has("--json");
    // Both options share one parser and one message; the name picks the field that receives the
    // value.
    for (const char* name : {"--time", "--timeout"})
        if (parsed.has(name) && !parseSeconds(parsed.value(name), name == std::string("--time") ? options.seconds
                                                                                                : options.timeout))
            return usageError(err, "check", std::string(name) + " takes seconds (0 to 86400)");
    if (parsed.has("--seed")) {
        // Parsed as a signed number so that a negative seed can be refused before the cast to
        // unsigned.
        int64_t seed;
        if (!parseInt64(parsed.value("--seed"), seed) || seed < 0)
            return usageError(err, "check", "--seed takes a number 0 or above");
        options.seed = static_cast<uint64_t>(seed);
    }
    // Leaving the option out keeps 0, which means running by time; a 0 given explicitly is
    // refused.
    if (parsed.has("--sequences") &&
        (!parseInt64(parsed.value("--sequences"), options.sequences) || options.sequences < 1))
        return usageError(err, "check", "--sequences takes a count of 1 or more");
    if (parsed.has("--time") && parsed.has("--sequences"))
        return usageError(err, "check", "give --time or --sequences, not both: --sequences replaces the time");
    if (parsed.has("--record")) options.recordPath = parsed.value("--record");
    if (parsed.has("--checks")) {
        const std::string list = parsed.value("--checks");
        size_t start = 0;
        // The comparison includes the end of the list so that an empty last name is seen too:
        // "load," gives "load", then start is 5, equal to the size, and the empty name is refused
        // as unknown.
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            const std::string name = list.substr(start, comma - start);
            const auto& names = checkNames();
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                std::string known;
                for (size_t k = 0; k < names.size(); ++k) known += (k ? ", " : "") + names[k];
                return usageError(err, "check", "no check " + plughost::quoted(name) + " (" + known + ")");
            }
            // Neither the order nor a repeated name matters here, because selectedChecks walks the
            // table and only asks whether a name is in this list.
            options.only.push_back(name);
            start = comma + 1;
        }
    }
    const std::vector<std::string>& modules = parsed.positional;
    if (modules.empty()) return usageError(err, "check", "name at least one module");
    // The child branch has to return before the record file is emptied below, or a child given
    // --record would wipe what earlier runs wrote. It uses the first module only, and its number
    // is the check to start from.
    if (parsed.has("--child")) {
        int64_t first;
        if (!parseInt64(parsed.value("--child"), first) || first < 0) return kExitUsage;
        return runCheckChild(nativePath(modules.front()), options, static_cast<size_t>(first),
                             parsed.value("--journal"));
    }
    // Each module is checked by the plughost that loads it: the 32-bit ones
    // by the i386 plughost, after the others.
    std::vector<std::string> paths(modules.size()), ownModules, handedModules, handedPaths;
    // A module that is not found keeps the path as it was typed, so the command goes on and the
    // failure shows up in that module's results instead of ending the run here.
    for (size_t m = 0; m < modules.size(); ++m) {
        std::string error;
        if (!findModule(modules[m], environment.program, paths[m], error)) paths[m] = nativePath(modules[m]);
        if (loadedByI386Plughost(paths[m])) {
            handedModules.push_back(modules[m]);
            handedPaths.push_back(paths[m]);
        } else {
            ownModules.push_back(modules[m]);
        }
    }
    if (!handedModules.empty() && !ownModules.empty()) {
        // A mixed run takes two separate runs of the command. Each would print a JSON document of
        // its own, and the second would empty the record file the first had filled, so both
        // options are refused here.
        if (json || !options.recordPath.empty())
            return usageError(err, "check", std::string(json ? "--json" : "--record") +
                                                " takes the 32-bit modules (" + handedModules.front() +
                                                ", ...) in a check of their own");
        const I386Plughost i386 = findI386Plughost(environment.program);
        if (!i386.error.empty()) return err << "plughost check: " << i386.error << "\n", kExitUsage;
        // With neither an error nor a path, control falls through and the modules of both kinds
        // are checked by this program.
        if (!i386.path.empty()) {
            // The command runs again with only the modules this program loads itself, so the
            // nested call does not reach this branch a second time. The other modules follow with
            // the same options.
            const int own = runCommand(withoutArguments(arguments, "check", handedModules), out, err, environment);
            std::vector<std::string> handed = withoutArguments(arguments, "", ownModules);
            int code = kExitOk;
            handOverToI386Plughost("check", handed, handedModules, handedPaths, environment.program, out, err, code);
            // One exit code has to stand for both runs; the larger of the two is returned.
            return std::max(own, code);
        }
    } else if (!handedModules.empty()) {
        // Here the arguments can be passed on whole, as there is no module to take out. When the
        // handover returns false, the modules are checked below by this program.
        if (int code = 0;
            handOverToI386Plughost("check", arguments, modules, paths, environment.program, out, err, code))
            return code;
    }
    if (!options.recordPath.empty()) {
        // Each module's random run adds its part.
        std::ofstream record(nativePath(options.recordPath), std::ios::binary | std::ios::trunc);
        // The stream only empties the file and proves that it can be written; it closes at the end
        // of this block, before the first check starts. A bad path thus ends the command early.
        if (!record) return usageError(err, "check", "cannot write " + options.recordPath);
    }

    // Has to equal the number of CheckStatus values, since a status is used directly as an index:
    // 0 passed, 1 failed, 2 crashed, 3 hung, 4 skipped. The totals printed below rely on the same
    // order.
    constexpr size_t kStatuses = 5;
    size_t counts[kStatuses] = {};
    bool unloadable = false;
    if (json) out << "{\n  \"modules\": [";
    for (size_t m = 0; m < modules.size(); ++m) {
        const std::string& path = paths[m];
        // Flushed so that the path is visible while the checks, which may take many seconds, are
        // running.
        if (!json) out << path << "\n" << std::flush;
        const std::vector<CheckResult> results = checkModule(path, options, environment.program);
        size_t moduleCounts[kStatuses] = {};
        if (json) out << (m ? "," : "") << "\n    {\"module\": " << jsonString(path) << ", \"checks\": [";
        for (size_t r = 0; r < results.size(); ++r) {
            const CheckResult& result = results[r];
            ++moduleCounts[static_cast<size_t>(result.status)];
            ++counts[static_cast<size_t>(result.status)];
            // Only a result of the "load" check counts here. When --checks leaves it out, a module
            // that cannot be loaded shows as failed in the other checks and leads to
            // kExitFindings.
            unloadable = unloadable || (result.check == "load" && result.status != CheckStatus::Passed);
            if (json) {
                out << (r ? "," : "") << "\n      {\"check\": " << jsonString(result.check)
                    << ", \"status\": " << jsonString(statusName(result.status))
                    << ", \"message\": " << jsonString(result.message) << ", \"replay\": [";
                for (size_t k = 0; k < result.replay.size(); ++k)
                    out << (k ? ", " : "") << jsonString(result.replay[k]);
                out << "]}";
                continue;
            }
            std::string status = statusName(result.status);
            std::string name = result.check;
            // resize pads short text and would cut long text, so the widths must exceed the
            // longest status (7 characters) and the longest check name ("independence", 12).
            status.resize(8, ' ');
            name.resize(13, ' ');
            std::string message = result.message;
            for (const std::string& line : result.replay) message += "\n  " + line;
            // Continuation lines are indented to the column where the message starts: 2 + 8 + 1 +
            // 13 + 1 = 25. The search resumes after the line feed just written, so it is not found
            // again.
            for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at + 1))
                message.replace(at, 1, "\n" + std::string(25, ' '));
            out << "  " << status << " " << name << " " << message << "\n" << std::flush;
        }
        if (json) {
            out << "\n    ]}";
        } else {
            out << "  " << moduleCounts[0] << " passed, " << moduleCounts[1] << " failed, " << moduleCounts[2]
                << " crashed, " << moduleCounts[3] << " hung, " << moduleCounts[4] << " skipped\n";
        }
    }
    if (json) {
        out << "\n  ],\n  \"passed\": " << counts[0] << ",\n  \"failed\": " << counts[1] << ",\n  \"crashed\": "
            << counts[2] << ",\n  \"hung\": " << counts[3] << ",\n  \"skipped\": " << counts[4] << "\n}\n";
    } else {
        out << "check: " << modules.size() << (modules.size() == 1 ? " module, " : " modules, ") << counts[0]
            << " passed, " << counts[1] << " failed, " << counts[2] << " crashed, " << counts[3] << " hung, "
            << counts[4] << " skipped\n";
    }
    // A module that does not load outranks the other findings in the exit code. Skipped checks
    // alone still give kExitOk.
    if (unloadable) return kExitModule;
    return counts[1] || counts[2] || counts[3] ? kExitFindings : kExitOk;
}

}  // namespace plughost::command
