/*
 * Plays one scenario against one module and turns the outcome into an exit code. A short-lived
 * instance yields the pin table that ScenarioReader needs to parse lines. Lines come from
 * ScenarioSource; if it can seek, a first pass only parses and reports, and the source is then
 * rewound. In the playing pass each command goes to a ScenarioRunner, created at the first command
 * that is not a host line. Its output passes through TeeBuffer to the caller's stream and the
 * optional transcript, and a summary follows once the input ends.
 */
#include "host/command/scenario/scenario_play.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <streambuf>

#include "host/command/scenario/scenario.h"
#include "host/command/scenario/scenario_runner.h"
#include "host/command/scenario/series.h"
#include "host/command/shared/files.h"
#include "host/protocol/instance.h"
#include "host/loader/module_library.h"
#include "host/loader/module_memory.h"

namespace plughost::command {

namespace {

// Writes to two streams at once: standard output and a transcript file.
class TeeBuffer : public std::streambuf {
public:
    TeeBuffer(std::streambuf* first, std::streambuf* second) : first_(first), second_(second) {}

protected:
    // No put area is set, so each single character put on the stream arrives here. An eof argument
    // carries no character and is answered with a value that means success.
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

// The scenario's lines, one at a time, from a file (any kind: a FIFO or
// /dev/stdin too) or the environment's input; read again from the start when
// the stream can seek (a regular file, a text in memory), not a pipe.
class ScenarioSource {
public:
    ScenarioSource(const std::string& path, const Environment& environment) {
        if (path.empty() || path == "-") {
            stream_ = environment.input ? environment.input : &std::cin;
        } else {
            file_.open(nativePath(path), std::ios::binary);
            stream_ = &file_;
        }
        // tellg gives -1 on a pipe, which canRewind takes to mean a single pass. Otherwise this is
        // the position at this moment, which for redirected input need not be byte 0.
        if (*stream_) start_ = stream_->tellg();
        stream_->clear();
    }
    bool open() const { return !file_.is_open() || file_.good(); }
    bool canRewind() const { return start_ != std::streampos(-1); }
    // Call only when canRewind() holds. Reading to the end has set failbit, and seekg does nothing
    // until clear() removes it.
    void rewind() {
        stream_->clear();
        stream_->seekg(start_);
    }
    bool next(std::string& line) { return static_cast<bool>(std::getline(*stream_, line)); }

private:
    std::ifstream file_;
    std::istream* stream_ = nullptr;
    std::streampos start_ = -1;
};

void printProblems(std::ostream& err, const std::string& name, const std::vector<ScenarioError>& problems,
                   const char* kind) {
    for (const ScenarioError& problem : problems)
        err << name << ":" << problem.line << ": " << kind << ": " << problem.message << "\n";
}

}  // namespace

int playScenario(const PlayRequest& request, std::ostream& out, std::ostream& err, const Environment& environment) {
    const bool fromFile = !request.scenarioPath.empty() && request.scenarioPath != "-";
    const std::string scenarioName = fromFile ? request.scenarioPath : "<stdin>";
    std::error_code code;
    const auto status = std::filesystem::status(std::filesystem::path(nativePath(request.scenarioPath)), code);
    if (fromFile) {
        if (std::filesystem::is_directory(status))
            return err << "plughost run: " << request.scenarioPath << " is a folder, not a file\n", kExitUsage;
        if (!std::filesystem::exists(status))
            return err << "plughost run: cannot read " << request.scenarioPath << ": no such file\n", kExitUsage;
    }
    std::string error;
    auto library = ModuleLibrary::load(request.modulePath, error);
    if (!library) return err << "plughost run: " << error << "\n", kExitModule;
    // Copied out because the instance that supplies them ends with this block, before the runner
    // creates the scenario's own instance.
    std::vector<PinInfo> pins;
    {
        noteAction("makeModule and the pin table");
        Instance reader(*library);
        if (!reader.create())
            return err << "plughost run: " << request.modulePath << ": " << reader.createProblem() << "\n", kExitModule;
        pins = reader.pins();
    }

    ScenarioSource source(request.scenarioPath, environment);
    if (fromFile && !source.open())
        return err << "plughost run: cannot read " << request.scenarioPath << "\n", kExitUsage;
    // A scenario that can be read twice has every line checked before the
    // first runs; one from a pipe runs as it comes, up to a line in error.
    const bool checkFirst = source.canRewind();
    if (checkFirst) {
        ScenarioReader reader(pins);
        std::vector<ScenarioError> errors, warnings;
        std::string line;
        Command command;
        // Errors pile up over the whole scenario, so one run shows them all. The parsed commands
        // are thrown away.
        for (int number = 1; source.next(line); ++number) reader.readLine(line, number, command, errors, &warnings);
        printProblems(err, scenarioName, errors, "error");
        if (!errors.empty()) return kExitUsage;
        printProblems(err, scenarioName, warnings, "warning");
        source.rewind();
    }

    std::ofstream transcript;
    // Opened after the check pass because trunc empties an existing transcript; a scenario
    // rejected above leaves the old one untouched.
    if (!request.transcriptPath.empty()) {
        transcript.open(nativePath(request.transcriptPath), std::ios::binary | std::ios::trunc);
        if (!transcript) return err << "plughost run: cannot write " << request.transcriptPath << "\n", kExitUsage;
    }
    TeeBuffer tee(out.rdbuf(), transcript.is_open() ? transcript.rdbuf() : nullptr);
    std::ostream both(&tee);

    ModuleProperties properties;
    // Zeroed first so that a field the module does not fill reads as null or 0; the choice of
    // title below tests identifier for null.
    std::memset(&properties, 0, sizeof properties);
    noteAction("getModuleProperties");
    library->getModuleProperties(0, &properties);
    PropertyTexts texts;
    if (const std::string problem = readPropertyTexts(properties, texts); !problem.empty())
        return err << "plughost run: " << request.modulePath << ": " << problem << "\n", kExitModule;
    const std::string title = properties.identifier ? texts.identifier : baseName(request.modulePath);

    // Locals are destroyed in reverse order, so series goes while runner still holds it as
    // observer. That works because ~ScenarioRunner detaches the instance's callback, which would
    // otherwise lead to the observer.
    std::unique_ptr<ScenarioRunner> runner;
    std::ofstream seriesFile;
    std::unique_ptr<SeriesWriter> series;
    // The host lines come first; the header tells the reader what they chose
    // (whether the host reports the inputs at start-up), so it waits for them.
    std::vector<Command> hostLines;
    bool reportAtStartup = Instance::Options{}.reportAtStartup;
    int expectations = 0;
    // False means only that the series file could not be opened. It has to run once before play,
    // which uses runner without checking it.
    auto start = [&]() -> bool {
        both << "# " << title << "\n# host startup " << (reportAtStartup ? "report" : "quiet") << "\n";
        runner = std::make_unique<ScenarioRunner>(*library, both, ScenarioRunner::Settings{request.trace, true});
        if (!request.seriesPath.empty()) {
            seriesFile.open(nativePath(request.seriesPath), std::ios::binary | std::ios::trunc);
            if (!seriesFile) return false;
            series = std::make_unique<SeriesWriter>(seriesFile, runner->options());
            runner->setObserver(series.get());
        }
        return true;
    };
    // The comparison adds 1 for an expect command and 0 for others. Flushing each time means the
    // output so far is already out if a later command brings the process down.
    auto play = [&](const Command& command) {
        expectations += command.kind == Command::Kind::Expect;
        const bool done = runner->execute(command);
        both.flush();
        return done;
    };

    ScenarioReader reader(pins);
    std::vector<ScenarioError> errors, warnings;
    std::string line;
    for (int number = 1; source.next(line); ++number) {
        Command command;
        const bool read = reader.readLine(line, number, command, errors, checkFirst ? nullptr : &warnings);
        // In a single pass the earlier lines have already run, so problems are printed line by
        // line. Without the clear, the next line would repeat these warnings; the flush puts the
        // played output ahead of the error.
        if (!checkFirst) {
            printProblems(err, scenarioName, warnings, "warning");
            warnings.clear();
            if (!errors.empty()) {
                both.flush();
                printProblems(err, scenarioName, errors, "error");
                return kExitUsage;
            }
        }
        if (!read) continue;
        if (!runner && command.kind == Command::Kind::Host) {
            if (command.setting == "startup") reportAtStartup = command.number != 0;
            hostLines.push_back(std::move(command));
            continue;
        }
        // This is the first command that needs the module. The held host lines are played in their
        // order before it, so their options are set when execute creates the instance.
        if (!runner) {
            if (!start()) return err << "plughost run: cannot write " << request.seriesPath << "\n", kExitUsage;
            for (const Command& host : hostLines)
                if (!play(host)) break;
        }
        if (!play(command)) {
            err << "plughost run: " << request.modulePath << ": " << runner->creationError() << "\n";
            return kExitModule;
        }
    }
    // Reached when the scenario is empty or has host lines alone. Header and summary are still
    // written, with 0 of 0 expectations met, and the runner creates no instance.
    if (!runner) {
        if (!start()) return err << "plughost run: cannot write " << request.seriesPath << "\n", kExitUsage;
        for (const Command& host : hostLines) play(host);
    }

    const int failed = runner->expectFailures();
    const size_t findings = runner->findingCount();
    both << "# " << (expectations - failed) << " of " << expectations << " expectations met";
    if (findings) both << ", " << findings << " findings";
    both << "\n";
    both.flush();
    // Closed here and not by the destructor, so that a failure to write the last buffered text
    // shows in the stream's state and changes the exit code.
    if (transcript.is_open()) {
        transcript.close();
        if (!transcript) return err << "plughost run: cannot write " << request.transcriptPath << "\n", kExitUsage;
    }
    for (const std::string& message : runner->failureMessages()) {
        const std::string rest = message.substr(5);  // "line N: ..."
        const size_t colon = rest.find(':');
        err << scenarioName << ":" << rest.substr(0, colon) << ": " << rest.substr(colon + 2) << "\n";
    }
    // The runner counts all failures but keeps a limited number of messages: with 12 unmet and 10
    // kept, this line reports 2 more.
    if (static_cast<size_t>(failed) > runner->failureMessages().size())
        err << scenarioName << ": and " << failed - runner->failureMessages().size() << " more unmet expectations\n";
    for (const std::string& finding : runner->findings()) err << scenarioName << ": " << finding << "\n";
    if (findings > runner->findings().size())
        err << scenarioName << ": and " << findings - runner->findings().size() << " more findings\n";
    return failed || findings ? kExitFindings : kExitOk;
}

}  // namespace plughost::command
