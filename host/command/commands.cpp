#include "host/command/commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>

#include "host/command/arguments.h"
#include "host/command/check.h"
#include "host/command/containment.h"
#include "host/command/help.h"
#include "host/command/reference.h"
#include "host/command/scenario_play.h"
#include "host/command/scenario_runner.h"
#include "host/command/series.h"
#include "host/instance.h"
#include "host/module_library.h"
#include "host/pin_text.h"
#include "host/text.h"

namespace plughost::command {

namespace {

// A command's failure in one line, with where to read more.
int usageError(std::ostream& err, const std::string& command, const std::string& message) {
    err << "plughost " << command << ": " << message << " (plughost " << command << " --help tells more)\n";
    return kExitUsage;
}

// Parses a command's arguments; false, with the message written, on a bad
// command line.
bool readArguments(const std::string& command, const std::vector<std::string>& arguments,
                   const std::vector<OptionRule>& options, Arguments& parsed, std::ostream& err) {
    std::string error;
    if (parseArguments(arguments, options, parsed, error)) return true;
    usageError(err, command, error);
    return false;
}

// Writes to two streams at once: standard output and a transcript file.
class TeeBuffer : public std::streambuf {
public:
    TeeBuffer(std::streambuf* first, std::streambuf* second) : first_(first), second_(second) {}

protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = static_cast<char>(c);
        first_->sputc(ch);
        if (second_) second_->sputc(ch);
        return c;
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        first_->sputn(data, count);
        if (second_) second_->sputn(data, count);
        return count;
    }
    int sync() override {
        first_->pubsync();
        if (second_) second_->pubsync();
        return 0;
    }

private:
    std::streambuf* first_;
    std::streambuf* second_;
};

bool isFile(const std::string& path) {
    std::error_code code;
    return std::filesystem::is_regular_file(std::filesystem::path(path), code);
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a whole file; false with a one-line reason for a folder, a missing
// or an unreadable file.
bool readFile(const std::string& path, std::string& text, std::string& error) {
    const std::string native = nativePath(path);
    std::error_code code;
    if (std::filesystem::is_directory(std::filesystem::path(native), code)) {
        error = path + " is a folder, not a file";
        return false;
    }
    std::ifstream file(native, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + (std::filesystem::exists(std::filesystem::path(native), code)
                                             ? ""
                                             : ": no such file");
        return false;
    }
    std::ostringstream content;
    if (!(content << file.rdbuf()) && file.peek() != std::ifstream::traits_type::eof()) {
        error = "cannot read " + path;
        return false;
    }
    text = content.str();
    return true;
}

// Writes a whole file; false with a one-line reason when it cannot be
// written whole (a folder, no permission, a full disk).
bool writeFile(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream file(nativePath(path), std::ios::binary | std::ios::trunc);
    if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (file) file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// A module argument: a file (a bare name in the current folder included), or
// a deliverable name found in the search path or next to this program in the
// build tree.
std::string resolveModule(const std::string& argument, const Environment& environment) {
    const std::string given = nativePath(argument);
    const bool hasFolder = argument.find_first_of("/\\") != std::string::npos;
    // A bare name would send the loader to its own search path.
    if (isFile(given)) return hasFolder ? given : "./" + given;
    if (hasFolder) return given;
    std::vector<std::string> directories;
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    if (const char* search = std::getenv("PLUGHOST_MODULE_PATH")) {
        std::string list = search;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(separator, start);
            if (end == std::string::npos) end = list.size();
            if (end > start) directories.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    // The program is build/<preset>/host/plughost; the modules are in build/<preset>/modules.
    if (!environment.program.empty()) directories.push_back(directoryOf(directoryOf(environment.program)) + "/modules");
    const std::string file = argument.size() > 4 && argument.substr(argument.size() - 4) == ".sem" ? argument
                                                                                                    : argument + ".sem";
    for (const std::string& directory : directories) {
        const std::string candidate = nativePath(directory + "/" + file);
        if (isFile(candidate)) return candidate;
    }
    return given;
}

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

bool describe(const std::string& path, Description& description, std::string& error) {
    auto library = ModuleLibrary::load(path, error);
    if (!library) return false;
    description.file = baseName(path);
    noteAction("getModuleProperties");
    ModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    properties.flags = 0x5A5A5A5A;
    description.result = library->getModuleProperties(0, &properties);
    description.hasIdentifier = properties.identifier != nullptr;
    description.identifier = properties.identifier ? properties.identifier : "";
    description.name = properties.name ? properties.name : "";
    description.nameIsIdentifier = properties.name == properties.identifier;
    description.about = properties.about ? properties.about : "";
    description.flagsWritten = properties.flags != 0x5A5A5A5A;
    description.flags = properties.flags;
    description.interfaceVersion = properties.interfaceVersion;
    noteAction("makeModule and the pin table");
    Instance instance(*library);
    if (!instance.create()) {
        error = path + ": makeModule answered null";
        return false;
    }
    description.pins = instance.pins();
    noteAction("closing the instance");
    return true;
}

std::string optionalText(bool present, const std::string& text) { return present ? plughost::quoted(text) : "-"; }

std::string jsonOptional(bool present, const std::string& text) { return present ? jsonString(text) : "null"; }

// Columns padded to their widest cell.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        out << line << "\n";
    }
}

bool parseSeconds(const std::string& text, double& seconds) {
    float value;
    if (!parseFloat(text, value) || !(value >= 0.0f) || value > 86400.0f) return false;
    seconds = value;
    return true;
}

// --timeout and --in-process, which info, run and doc take: false, with the
// message written, when --timeout has no number of seconds.
bool readContainment(const std::string& command, const std::vector<std::string>& arguments, const Arguments& parsed,
                     Containment& containment, std::ostream& err) {
    containment.command = command;
    containment.arguments = arguments;
    containment.inProcess = parsed.has("--in-process");
    if (parsed.has("--timeout") && !parseSeconds(parsed.value("--timeout"), containment.timeout)) {
        usageError(err, command, "--timeout takes seconds (0 to 86400)");
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ info

int showInfo(const std::string& path, bool json, std::ostream& out, std::ostream& err);

int commandInfo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const Environment& environment) {
    Arguments parsed;
    if (!readArguments("info", arguments, {{"--json", false}, {"--timeout", true}, {"--in-process", false}}, parsed,
                       err))
        return kExitUsage;
    if (parsed.help) return out << helpText("info"), kExitOk;
    Containment containment;
    if (!readContainment("info", arguments, parsed, containment, err)) return kExitUsage;
    if (parsed.positional.size() != 1) return usageError(err, "info", "name one module");
    const std::string path = resolveModule(parsed.positional[0], environment);
    return runContained(containment, [&](std::ostream& out, std::ostream& err) {
        return showInfo(path, parsed.has("--json"), out, err);
    }, out, err);
}

int showInfo(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    Description d;
    std::string error;
    if (!describe(path, d, error)) return err << "plughost info: " << error << "\n", kExitModule;

    if (json) {
        out << "{\n  \"file\": " << jsonString(path) << ",\n  \"result\": " << d.result
            << ",\n  \"identifier\": " << jsonOptional(d.hasIdentifier, d.identifier)
            << ",\n  \"name\": " << jsonString(d.name) << ",\n  \"nameIsIdentifier\": "
            << (d.nameIsIdentifier ? "true" : "false") << ",\n  \"about\": " << jsonString(d.about)
            << ",\n  \"flags\": " << (d.flagsWritten ? std::to_string(d.flags) : "null")
            << ",\n  \"interfaceVersion\": " << d.interfaceVersion << ",\n  \"pins\": [";
        for (size_t i = 0; i < d.pins.size(); ++i) {
            const PinInfo& pin = d.pins[i];
            out << (i ? "," : "") << "\n    {\"pin\": " << pin.tablePin << ", \"dsp\": "
                << (pin.dspNumber >= 0 ? std::to_string(pin.dspNumber) : "null") << ", \"name\": "
                << jsonString(pin.name) << ", \"direction\": " << jsonString(directionName(pin.direction))
                << ", \"datatype\": " << jsonString(datatypeName(pin.datatype))
                << ", \"default\": " << jsonOptional(pin.hasDefault, pin.defaultValue)
                << ", \"list\": " << jsonOptional(pin.hasEnumList, pin.enumList) << ", \"flags\": " << pin.flags
                << ", \"flagNames\": " << jsonString(flagsText(pin.flags)) << "}";
        }
        out << "\n  ]\n}\n";
        return kExitOk;
    }

    out << "file        " << path << "\n";
    out << "identifier  " << optionalText(d.hasIdentifier, d.identifier) << "\n";
    out << "name        " << (d.nameIsIdentifier ? "same as the identifier" : plughost::quoted(d.name)) << "\n";
    out << "flags       " << (d.flagsWritten ? hex32(static_cast<uint32_t>(d.flags)) : "none") << "\n";
    out << "interface   " << d.interfaceVersion << "\n";
    std::istringstream about(d.about);
    std::string line;
    bool first = true;
    while (std::getline(about, line)) {
        if (line.empty() && !first)
            out << "\n";
        else
            out << (first ? "about       " : "            ") << line << "\n";
        first = false;
    }
    size_t dspPins = 0;
    for (const PinInfo& pin : d.pins) dspPins += pin.dspNumber >= 0;
    out << "pins        " << d.pins.size() << " in the table, " << dspPins << " on the DSP side\n";
    std::vector<std::vector<std::string>> rows = {
        {"pin", "dsp", "name", "direction", "type", "default", "list", "flags"}};
    for (const PinInfo& pin : d.pins)
        rows.push_back({std::to_string(pin.tablePin), pin.dspNumber >= 0 ? std::to_string(pin.dspNumber) : "-",
                        plughost::quoted(pin.name), directionName(pin.direction), datatypeName(pin.datatype),
                        optionalText(pin.hasDefault, pin.defaultValue), optionalText(pin.hasEnumList, pin.enumList),
                        flagsText(pin.flags)});
    printTable(out, rows, "  ");
    return kExitOk;
}

// ------------------------------------------------------------------- run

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
    if (parsed.help) return out << helpText("run"), kExitOk;
    if (parsed.has("--help-scenario")) return out << helpText("scenario"), kExitOk;
    Containment containment;
    if (!readContainment("run", arguments, parsed, containment, err)) return kExitUsage;
    const std::vector<std::string>& positional = parsed.positional;
    if (positional.empty() || positional.size() > 2)
        return usageError(err, "run", "name a module and at most one scenario");
    PlayRequest request;
    request.modulePath = resolveModule(positional[0], environment);
    request.scenarioPath = positional.size() == 2 ? positional[1] : "";
    request.trace = parsed.has("--trace");
    request.transcriptPath = parsed.value("--transcript");
    request.seriesPath = parsed.value("--series");
    return runContained(containment, [&](std::ostream& out, std::ostream& err) {
        return playScenario(request, out, err, environment);
    }, out, err);
}

// ----------------------------------------------------------------- check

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

// ------------------------------------------------------------------- doc

int writeReference(const Arguments& parsed, std::ostream& out, std::ostream& err, const Environment& environment);

int commandDoc(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment) {
    Arguments parsed;
    if (!readArguments("doc", arguments,
                       {{"-o", true, "--output"},
                        {"--check", true},
                        {"--notes", true},
                        {"--examples", true},
                        {"--timeout", true},
                        {"--in-process", false}},
                       parsed, err))
        return kExitUsage;
    if (parsed.help) return out << helpText("doc"), kExitOk;
    Containment containment;
    if (!readContainment("doc", arguments, parsed, containment, err)) return kExitUsage;
    return runContained(containment, [&](std::ostream& out, std::ostream& err) {
        return writeReference(parsed, out, err, environment);
    }, out, err);
}

int writeReference(const Arguments& parsed, std::ostream& out, std::ostream& err, const Environment& environment) {
    const std::string outputPath = parsed.value("-o"), checkPath = parsed.value("--check");
    const std::string notesDir = parsed.value("--notes"), examplesDir = parsed.value("--examples");
    if (parsed.has("-o") && parsed.has("--check")) return usageError(err, "doc", "give -o or --check, not both");
    const std::vector<std::string>& modules = parsed.positional;
    if (modules.empty()) return usageError(err, "doc", "name at least one module");
    std::vector<ReferenceModule> descriptions;
    for (const std::string& module : modules) {
        Description d;
        std::string error;
        const std::string path = resolveModule(module, environment);
        if (!describe(path, d, error)) return err << "plughost doc: " << error << "\n", kExitModule;
        ReferenceModule entry{d.file, d.identifier, d.about, d.interfaceVersion, d.pins, {}, {}, {}};
        const auto play = [&](const std::string& scenario, std::string& transcript) {
            std::ostringstream played, problems;
            // Already contained with the whole doc command.
            const int code = runCommand({"run", "--in-process", path, scenario}, played, problems, environment);
            transcript = played.str();
            return code == kExitOk;
        };
        if (!readModuleWriting(entry, notesDir.empty() ? "" : nativePath(notesDir),
                               examplesDir.empty() ? "" : nativePath(examplesDir), play, error))
            return err << "plughost doc: " << error << "\n", kExitUsage;
        descriptions.push_back(entry);
    }
    std::sort(descriptions.begin(), descriptions.end(),
              [](const ReferenceModule& a, const ReferenceModule& b) { return a.file < b.file; });
    std::vector<std::string> problems;
    const std::string doc = generateReference(descriptions, problems);
    for (const std::string& problem : problems) err << problem << "\n";
    if (!problems.empty()) return kExitFindings;
    const std::string count =
        std::to_string(descriptions.size()) + (descriptions.size() == 1 ? " module" : " modules");
    if (parsed.has("--check")) {
        std::string committed, error;
        const bool present = readFile(checkPath, committed, error);
        std::error_code code;
        if (!present && std::filesystem::exists(std::filesystem::path(nativePath(checkPath)), code))
            return err << "plughost doc: " << error << "\n", kExitUsage;
        if (present && committed == doc) {
            out << checkPath << " is up to date (" << count << ")\n";
            return kExitOk;
        }
        if (present) {
            size_t line = 1, at = 0;
            while (at < doc.size() && at < committed.size() && doc[at] == committed[at]) line += doc[at++] == '\n';
            const size_t lineStart = doc.rfind('\n', at ? at - 1 : 0);
            const size_t from = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
            err << checkPath << " differs from the reference of " << count << " generated now, first at line " << line
                << ": " << doc.substr(from, doc.find('\n', from) - from) << "\n";
        } else {
            err << checkPath << " is missing (" << error << ")\n";
        }
        err << "write it anew with: plughost doc -o " << checkPath;
        for (const std::string& module : modules) err << " " << module;
        err << "\n";
        return kExitFindings;
    }
    if (parsed.has("-o")) {
        std::string error;
        if (!writeFile(outputPath, doc, error)) return err << "plughost doc: " << error << "\n", kExitUsage;
        return kExitOk;
    }
    out << doc;
    return kExitOk;
}

}  // namespace

namespace {

int dispatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const Environment& environment) {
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
    return kExitUsage;
}

}  // namespace plughost::command
