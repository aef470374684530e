// plughost check: the checks run on each module named, their results as
// lines or as JSON.
#include <algorithm>
#include <fstream>
#include <ostream>

#include "host/command/check/check.h"
#include "host/command/shared/arguments.h"
#include "host/command/shared/help.h"
#include "host/command/shared/module_argument.h"
#include "host/command/subcommands.h"
#include "host/loader/module_library.h"
#include "host/text/text.h"

namespace plughost::command {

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
    for (const char* name : {"--time", "--timeout"})
        if (parsed.has(name) && !parseSeconds(parsed.value(name), name == std::string("--time") ? options.seconds
                                                                                                : options.timeout))
            return usageError(err, "check", std::string(name) + " takes seconds (0 to 86400)");
    if (parsed.has("--seed")) {
        int64_t seed;
        if (!parseInt64(parsed.value("--seed"), seed) || seed < 0)
            return usageError(err, "check", "--seed takes a number 0 or above");
        options.seed = static_cast<uint64_t>(seed);
    }
    if (parsed.has("--sequences") &&
        (!parseInt64(parsed.value("--sequences"), options.sequences) || options.sequences < 1))
        return usageError(err, "check", "--sequences takes a count of 1 or more");
    if (parsed.has("--record")) options.recordPath = parsed.value("--record");
    if (parsed.has("--checks")) {
        const std::string list = parsed.value("--checks");
        size_t start = 0;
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
            options.only.push_back(name);
            start = comma + 1;
        }
    }
    const std::vector<std::string>& modules = parsed.positional;
    if (modules.empty()) return usageError(err, "check", "name at least one module");
    if (parsed.has("--child")) {
        int64_t first;
        if (!parseInt64(parsed.value("--child"), first) || first < 0) return kExitUsage;
        return runCheckChild(nativePath(modules.front()), options, static_cast<size_t>(first),
                             parsed.value("--journal"));
    }
    if (!options.recordPath.empty()) {
        // Each module's random run adds its part.
        std::ofstream record(nativePath(options.recordPath), std::ios::binary | std::ios::trunc);
        if (!record) return usageError(err, "check", "cannot write " + options.recordPath);
    }

    constexpr size_t kStatuses = 5;
    size_t counts[kStatuses] = {};
    bool unloadable = false;
    if (json) out << "{\n  \"modules\": [";
    for (size_t m = 0; m < modules.size(); ++m) {
        const std::string path = resolveModule(modules[m], environment);
        if (!json) out << path << "\n" << std::flush;
        const std::vector<CheckResult> results = checkModule(path, options, environment.program);
        size_t moduleCounts[kStatuses] = {};
        if (json) out << (m ? "," : "") << "\n    {\"module\": " << jsonString(path) << ", \"checks\": [";
        for (size_t r = 0; r < results.size(); ++r) {
            const CheckResult& result = results[r];
            ++moduleCounts[static_cast<size_t>(result.status)];
            ++counts[static_cast<size_t>(result.status)];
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
            status.resize(8, ' ');
            name.resize(13, ' ');
            std::string message = result.message;
            for (const std::string& line : result.replay) message += "\n  " + line;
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
    if (unloadable) return kExitModule;
    return counts[1] || counts[2] || counts[3] ? kExitFindings : kExitOk;
}

}  // namespace plughost::command
