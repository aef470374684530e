// plughost run: a scenario played on a module, its transcript printed (and
// written to a file), with the samples as a table on request.
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <streambuf>

#include "host/command/scenario/scenario_runner.h"
#include "host/command/scenario/series.h"
#include "host/command/shared/arguments.h"
#include "host/command/shared/files.h"
#include "host/command/shared/help.h"
#include "host/command/shared/module_argument.h"
#include "host/command/subcommands.h"
#include "host/loader/module_library.h"
#include "host/protocol/instance.h"

namespace plughost::command {

namespace {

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

}  // namespace

int commandRun(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment) {
    Arguments parsed;
    if (!readArguments("run", arguments,
                       {{"--trace", false}, {"--transcript", true}, {"--series", true}, {"--help-scenario", false}},
                       parsed, err))
        return kExitUsage;
    if (parsed.help) return out << helpText("run"), kExitOk;
    if (parsed.has("--help-scenario")) return out << helpText("scenario"), kExitOk;
    const bool trace = parsed.has("--trace");
    const std::string transcriptPath = parsed.value("--transcript");
    const std::string seriesPath = parsed.value("--series");
    const std::vector<std::string>& positional = parsed.positional;
    if (positional.empty() || positional.size() > 2)
        return usageError(err, "run", "name a module and at most one scenario");

    std::string scenarioName = "<stdin>";
    std::string text;
    if (positional.size() == 2 && positional[1] != "-") {
        scenarioName = positional[1];
        std::string error;
        if (!readFile(positional[1], text, error)) return err << "plughost run: " << error << "\n", kExitUsage;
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
    std::vector<ScenarioError> errors, warnings;
    const std::vector<Command> commands = parseScenario(text, pins, errors, &warnings);
    for (const ScenarioError& problem : errors)
        err << scenarioName << ":" << problem.line << ": error: " << problem.message << "\n";
    if (!errors.empty()) return kExitUsage;
    for (const ScenarioError& warning : warnings)
        err << scenarioName << ":" << warning.line << ": warning: " << warning.message << "\n";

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
    // The host's choices a reader needs to read the rest: whether it reports
    // the inputs and parameters at start-up.
    bool reportAtStartup = Instance::Options{}.reportAtStartup;
    for (const Command& command : commands)
        if (command.kind == Command::Kind::Host && command.setting == "startup") reportAtStartup = command.number != 0;
    both << "# host startup " << (reportAtStartup ? "report" : "quiet") << "\n";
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
    const size_t findings = runner.findingCount();
    both << "# " << (expectations - failed) << " of " << expectations << " expectations met";
    if (findings) both << ", " << findings << " findings";
    both << "\n";
    both.flush();
    if (transcript.is_open()) {
        transcript.close();
        if (!transcript) return err << "plughost run: cannot write " << transcriptPath << "\n", kExitUsage;
    }
    for (const std::string& message : runner.failureMessages()) {
        const std::string rest = message.substr(5);  // "line N: ..."
        const size_t colon = rest.find(':');
        err << scenarioName << ":" << rest.substr(0, colon) << ": " << rest.substr(colon + 2) << "\n";
    }
    for (const std::string& finding : runner.findings()) err << scenarioName << ": " << finding << "\n";
    if (findings > runner.findings().size())
        err << scenarioName << ": and " << findings - runner.findings().size() << " more findings\n";
    return failed || findings ? kExitFindings : kExitOk;
}

}  // namespace plughost::command
