#include "host/command/commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>

#include "host/command/check.h"
#include "host/command/reference.h"
#include "host/command/scenario_runner.h"
#include "host/command/series.h"
#include "host/instance.h"
#include "host/module_library.h"
#include "host/pin_text.h"
#include "host/text.h"

namespace plughost::command {

namespace {

const char kUsage[] =
    "usage: plughost <command> [options] ...\n"
    "\n"
    "  plughost info [--json] <module>\n"
    "      identifier, about text, flags, interface version and pin table\n"
    "  plughost run [--trace] [--transcript FILE] [--series FILE.csv] <module> [<scenario>|-]\n"
    "      plays a scenario (from standard input without a file) and checks its expect lines;\n"
    "      --series writes one CSV row per sample: clock, input, relayed value, GUI writes\n"
    "  plughost check [--json] [--time S] [--timeout S] [--seed N] [--checks a,b] <module>...\n"
    "      validates modules of this interface, each check in a child process\n"
    "  plughost doc [--notes DIR] [--examples DIR] [-o FILE | --check FILE] <module>...\n"
    "      the module reference in Markdown, with the notes DIR/<name>/reference.md and the examples\n"
    "\n"
    "A module is a .sem file, or a deliverable name looked up in PLUGHOST_MODULE_PATH and in\n"
    "the build tree's modules/ folder. Exit codes: 0 fine, 1 findings (failed expectations,\n"
    "failed checks, an out-of-date file), 2 bad command line or scenario, 3 the module does not\n"
    "load or cannot be created.\n";

const char kScenarioHelp[] =
    "scenario lines:\n"
    "  host echo during|after|never | host blocksize N | host samplerate HZ | host pins N\n"
    "  open [dsp|gui] [keep|N]      close [dsp|gui]\n"
    "  set <pin> <value> [streaming]   edit <pin> <value>   preset <pin> <value>   changed <pin>\n"
    "  list <pin> <text>   midi <hex bytes> [value N]   run <samples>\n"
    "  volts <pin> <v> | volts <pin> ramp <from> <to> <samples> | volts <pin> sine <amplitude> <hz> [<offset>]\n"
    "  connect <pin>   disconnect <pin>   print [<pin>]   expect <pin> <value>\n";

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

bool fileExists(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return static_cast<bool>(file);
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A module argument: a file, or a deliverable name found in the search path
// or next to this program in the build tree.
std::string resolveModule(const std::string& argument, const Environment& environment) {
    const std::string given = nativePath(argument);
    if (fileExists(given) || argument.find_first_of("/\\") != std::string::npos) return given;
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
    if (!environment.program.empty()) directories.push_back(directoryOf(environment.program) + "/../modules");
    const std::string file = argument.size() > 4 && argument.substr(argument.size() - 4) == ".sem" ? argument
                                                                                                    : argument + ".sem";
    for (const std::string& directory : directories) {
        const std::string candidate = nativePath(directory + "/" + file);
        if (fileExists(candidate)) return candidate;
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
    Instance instance(*library);
    if (!instance.create()) {
        error = path + ": makeModule answered null";
        return false;
    }
    description.pins = instance.pins();
    return true;
}

std::string optionalText(bool present, const std::string& text) { return present ? quoted(text) : "-"; }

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

// ------------------------------------------------------------------ info

int commandInfo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const Environment& environment) {
    bool json = false;
    std::vector<std::string> modules;
    for (const std::string& argument : arguments) {
        if (argument == "--json")
            json = true;
        else if (startsWith(argument, "-"))
            return err << "plughost info: unknown option " << argument << "\n" << kUsage, kExitUsage;
        else
            modules.push_back(argument);
    }
    if (modules.size() != 1) return err << "plughost info: name one module\n" << kUsage, kExitUsage;
    const std::string path = resolveModule(modules[0], environment);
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
    out << "name        " << (d.nameIsIdentifier ? "the identifier" : quoted(d.name)) << "\n";
    out << "flags       " << (d.flagsWritten ? hex32(static_cast<uint32_t>(d.flags)) : "not written") << "\n";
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
                        quoted(pin.name), directionName(pin.direction), datatypeName(pin.datatype),
                        optionalText(pin.hasDefault, pin.defaultValue), optionalText(pin.hasEnumList, pin.enumList),
                        flagsText(pin.flags)});
    printTable(out, rows, "  ");
    return kExitOk;
}

// ------------------------------------------------------------------- run

int commandRun(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment) {
    bool trace = false;
    std::string transcriptPath, seriesPath;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--trace") {
            trace = true;
        } else if (argument == "--transcript") {
            if (++i == arguments.size()) return err << "plughost run: --transcript needs a file\n", kExitUsage;
            transcriptPath = arguments[i];
        } else if (argument == "--series") {
            if (++i == arguments.size()) return err << "plughost run: --series needs a file\n", kExitUsage;
            seriesPath = arguments[i];
        } else if (argument == "--help-scenario") {
            out << kScenarioHelp;
            return kExitOk;
        } else if (startsWith(argument, "-") && argument != "-") {
            return err << "plughost run: unknown option " << argument << "\n" << kUsage, kExitUsage;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.empty() || positional.size() > 2)
        return err << "plughost run: name a module and at most one scenario\n" << kUsage, kExitUsage;

    std::string scenarioName = "<stdin>";
    std::string text;
    if (positional.size() == 2 && positional[1] != "-") {
        scenarioName = positional[1];
        std::ifstream file(nativePath(positional[1]), std::ios::binary);
        if (!file) return err << "plughost run: cannot read scenario " << positional[1] << "\n", kExitUsage;
        text.assign(std::istreambuf_iterator<char>(file), {});
    } else {
        std::istream& input = environment.input ? *environment.input : std::cin;
        text.assign(std::istreambuf_iterator<char>(input), {});
    }

    const std::string path = resolveModule(positional[0], environment);
    std::string error;
    auto library = ModuleLibrary::load(path, error);
    if (!library) return err << "plughost run: " << error << "\n", kExitModule;
    std::vector<PinInfo> pins;
    {
        Instance reader(*library);
        if (!reader.create()) return err << "plughost run: " << path << ": makeModule answered null\n", kExitModule;
        pins = reader.pins();
    }
    std::vector<ScenarioError> errors;
    const std::vector<Command> commands = parseScenario(text, pins, errors);
    for (const ScenarioError& problem : errors)
        err << scenarioName << ":" << problem.line << ": error: " << problem.message << "\n";
    if (!errors.empty()) return kExitUsage;

    std::ofstream transcript;
    if (!transcriptPath.empty()) {
        transcript.open(nativePath(transcriptPath), std::ios::binary | std::ios::trunc);
        if (!transcript) return err << "plughost run: cannot write " << transcriptPath << "\n", kExitUsage;
    }
    TeeBuffer tee(out.rdbuf(), transcript.is_open() ? transcript.rdbuf() : nullptr);
    std::ostream both(&tee);

    ModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    library->getModuleProperties(0, &properties);
    both << "# " << (properties.identifier ? properties.identifier : baseName(path).c_str()) << "\n";
    ScenarioRunner runner(*library, both, {trace, true});
    std::ofstream seriesFile;
    std::unique_ptr<SeriesWriter> series;
    if (!seriesPath.empty()) {
        seriesFile.open(nativePath(seriesPath), std::ios::binary | std::ios::trunc);
        if (!seriesFile) return err << "plughost run: cannot write " << seriesPath << "\n", kExitUsage;
        series = std::make_unique<SeriesWriter>(seriesFile, runner.options());
        runner.setObserver(series.get());
    }
    int expectations = 0;
    for (const Command& command : commands) {
        expectations += command.kind == Command::Kind::Expect;
        if (!runner.execute(command)) {
            both.flush();
            err << "plughost run: " << path << ": " << runner.creationError() << "\n";
            return kExitModule;
        }
        both.flush();
    }
    const int failed = runner.expectFailures();
    const size_t findings = runner.findings().size();
    both << "# " << (expectations - failed) << " of " << expectations << " expectations met";
    if (findings) both << ", " << findings << " findings";
    both << "\n";
    both.flush();
    for (const std::string& message : runner.failureMessages()) {
        const std::string rest = message.substr(5);  // "line N: ..."
        const size_t colon = rest.find(':');
        err << scenarioName << ":" << rest.substr(0, colon) << ": " << rest.substr(colon + 2) << "\n";
    }
    for (const std::string& finding : runner.findings()) err << scenarioName << ": " << finding << "\n";
    return failed || findings ? kExitFindings : kExitOk;
}

// ----------------------------------------------------------------- check

bool parseSeconds(const std::string& text, double& seconds) {
    float value;
    if (!parseFloat(text, value) || !(value >= 0.0f) || value > 86400.0f) return false;
    seconds = value;
    return true;
}

int commandCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 const Environment& environment) {
    CheckOptions options;
    bool json = false;
    long long child = -1;
    std::string journalName;
    std::vector<std::string> modules;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--json") {
            json = true;
        } else if (argument == "--time" || argument == "--timeout") {
            if (!hasValue || !parseSeconds(arguments[i + 1], argument == "--time" ? options.seconds : options.timeout))
                return err << "plughost check: " << argument << " needs seconds\n", kExitUsage;
            ++i;
        } else if (argument == "--seed") {
            int64_t seed;
            if (!hasValue || !parseInt64(arguments[i + 1], seed) || seed < 0)
                return err << "plughost check: --seed needs a number\n", kExitUsage;
            options.seed = static_cast<uint64_t>(seed);
            ++i;
        } else if (argument == "--checks") {
            if (!hasValue) return err << "plughost check: --checks needs names\n", kExitUsage;
            std::string list = arguments[++i];
            size_t start = 0;
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                const std::string name = list.substr(start, comma - start);
                const auto& names = checkNames();
                if (std::find(names.begin(), names.end(), name) == names.end()) {
                    err << "plughost check: no check " << quoted(name) << " (";
                    for (size_t k = 0; k < names.size(); ++k) err << (k ? ", " : "") << names[k];
                    err << ")\n";
                    return kExitUsage;
                }
                options.only.push_back(name);
                start = comma + 1;
            }
        } else if (argument == "--child" && hasValue) {
            int64_t first;
            if (!parseInt64(arguments[++i], first) || first < 0) return kExitUsage;
            child = first;
        } else if (argument == "--journal" && hasValue) {
            journalName = arguments[++i];
        } else if (startsWith(argument, "-")) {
            return err << "plughost check: unknown option " << argument << "\n" << kUsage, kExitUsage;
        } else {
            modules.push_back(argument);
        }
    }
    if (modules.empty()) return err << "plughost check: name at least one module\n" << kUsage, kExitUsage;
    if (child >= 0)
        return runCheckChild(nativePath(modules.front()), options, static_cast<size_t>(child), journalName);

    int counts[4] = {0, 0, 0, 0};
    if (json) out << "{\n  \"modules\": [";
    for (size_t m = 0; m < modules.size(); ++m) {
        const std::string path = resolveModule(modules[m], environment);
        if (!json) out << path << "\n" << std::flush;
        const std::vector<CheckResult> results = checkModule(path, options, environment.program);
        int moduleCounts[4] = {0, 0, 0, 0};
        if (json) out << (m ? "," : "") << "\n    {\"module\": " << jsonString(path) << ", \"checks\": [";
        for (size_t r = 0; r < results.size(); ++r) {
            const CheckResult& result = results[r];
            ++moduleCounts[static_cast<int>(result.status)];
            ++counts[static_cast<int>(result.status)];
            if (json) {
                out << (r ? "," : "") << "\n      {\"check\": " << jsonString(result.check)
                    << ", \"status\": " << jsonString(statusName(result.status))
                    << ", \"message\": " << jsonString(result.message) << "}";
                continue;
            }
            std::string status = statusName(result.status);
            std::string name = result.check;
            status.resize(8, ' ');
            name.resize(13, ' ');
            std::string message = result.message;
            for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at + 1))
                message.replace(at, 1, "\n" + std::string(25, ' '));
            out << "  " << status << " " << name << " " << message << "\n" << std::flush;
        }
        if (json) {
            out << "\n    ]}";
        } else {
            out << "  " << moduleCounts[0] << " passed, " << moduleCounts[1] << " failed, " << moduleCounts[2]
                << " crashed, " << moduleCounts[3] << " skipped\n";
        }
    }
    if (json) {
        out << "\n  ],\n  \"passed\": " << counts[0] << ",\n  \"failed\": " << counts[1] << ",\n  \"crashed\": "
            << counts[2] << ",\n  \"skipped\": " << counts[3] << "\n}\n";
    } else {
        out << "check: " << modules.size() << (modules.size() == 1 ? " module, " : " modules, ") << counts[0]
            << " passed, " << counts[1] << " failed, " << counts[2] << " crashed, " << counts[3] << " skipped\n";
    }
    return counts[1] || counts[2] ? kExitFindings : kExitOk;
}

// ------------------------------------------------------------------- doc

int commandDoc(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment) {
    std::string outputPath, checkPath, notesDir, examplesDir;
    std::vector<std::string> modules;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o" || argument == "--check" || argument == "--notes" || argument == "--examples") {
            if (i + 1 == arguments.size()) return err << "plughost doc: " << argument << " needs a file\n", kExitUsage;
            (argument == "-o" ? outputPath : argument == "--check" ? checkPath
                                         : argument == "--notes"   ? notesDir
                                                                   : examplesDir) = arguments[++i];
        } else if (startsWith(argument, "-")) {
            return err << "plughost doc: unknown option " << argument << "\n" << kUsage, kExitUsage;
        } else {
            modules.push_back(argument);
        }
    }
    if (modules.empty()) return err << "plughost doc: name at least one module\n" << kUsage, kExitUsage;
    std::vector<ReferenceModule> descriptions;
    for (const std::string& module : modules) {
        Description d;
        std::string error;
        const std::string path = resolveModule(module, environment);
        if (!describe(path, d, error)) return err << "plughost doc: " << error << "\n", kExitModule;
        ReferenceModule entry{d.file, d.identifier, d.about, d.interfaceVersion, d.pins, {}, {}, {}};
        const auto play = [&](const std::string& scenario, std::string& transcript) {
            std::ostringstream played, problems;
            const int code = runCommand({"run", path, scenario}, played, problems, environment);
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
    if (!checkPath.empty()) {
        std::ifstream file(nativePath(checkPath), std::ios::binary);
        const std::string committed = file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
        if (committed == doc) {
            out << checkPath << " is up to date (" << descriptions.size() << " modules)\n";
            return kExitOk;
        }
        size_t line = 1, at = 0;
        while (at < doc.size() && at < committed.size() && doc[at] == committed[at]) line += doc[at++] == '\n';
        const size_t lineStart = doc.rfind('\n', at ? at - 1 : 0);
        const size_t from = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
        const std::string generated = doc.substr(from, doc.find('\n', from) - from);
        err << checkPath << (file ? " differs from what plughost doc generates now, first at line "
                                  : " is missing; plughost doc generates ")
            << (file ? std::to_string(line) + ": " + generated : std::to_string(descriptions.size()) + " modules")
            << "\nregenerate it with `make docs`\n";
        return kExitFindings;
    }
    if (!outputPath.empty()) {
        std::ofstream file(nativePath(outputPath), std::ios::binary | std::ios::trunc);
        if (!(file << doc)) return err << "plughost doc: cannot write " << outputPath << "\n", kExitUsage;
        return kExitOk;
    }
    out << doc;
    return kExitOk;
}

}  // namespace

int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment) {
    if (arguments.empty()) return err << kUsage, kExitUsage;
    const std::string& command = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "info") return commandInfo(rest, out, err, environment);
    if (command == "run") return commandRun(rest, out, err, environment);
    if (command == "check") return commandCheck(rest, out, err, environment);
    if (command == "doc") return commandDoc(rest, out, err, environment);
    if (command == "help" || command == "--help" || command == "-h") {
        out << kUsage << "\n" << kScenarioHelp;
        return kExitOk;
    }
    err << "plughost: unknown command " << quoted(command) << "\n" << kUsage;
    return kExitUsage;
}

}  // namespace plughost::command
