// The checks of what any module must survive: pin counts, many instances,
// connection changes, random host actions with every write echoed, other
// instances alongside, and the host's threads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>

#include "host/command/check/check_support.h"
#include "host/command/check/random_actions.h"
#include "host/command/scenario/scenario_runner.h"
#include "host/loader/module_library.h"
#include "host/loader/module_memory.h"
#include "host/report/pin_text.h"
#include "host/engine/threaded_host.h"

namespace plughost::command {

namespace {

using Clock = std::chrono::steady_clock;

// Gives each sequence a seed that depends only on the run's seed and its own number, so one
// sequence can be made again without the ones before it. Overflow wraps in unsigned arithmetic,
// and because the second factor is odd, different numbers under one seed never meet in the same
// value.
uint64_t sequenceSeed(uint64_t seed, uint64_t sequence) { return seed * 0x100000001B3ull + sequence * 0x9E3779B97F4A7C15ull; }

// Creates an instance just to read its table and returns a copy that outlives it. An empty result
// stands for a failed creation as well as for an empty table; the callers treat both as a failure.
std::vector<PinInfo> pinsOf(const Module& module) {
    Instance instance(*module.library);
    if (!instance.create()) return {};
    return instance.pins();
}

}  // namespace

// Runs the module in hosts that hold fewer or more pins than it describes. A first instance
// supplies the described number and is released before the others are created.
CheckResult checkPinCount(const CheckInput& input) {
    const Module& module = *input.module;
    Journal& journal = input.journal;
    Findings findings;
    auto probe = makeInstance(module, {}, findings);
    if (!probe) return findings.result("pin-count", "");
    const int32_t described = probe->dspPinCount();
    probe.reset();
    // A set drops the duplicates: 40 described pins give 0, 1, 39 and 43, while 2 described pins
    // give 0, 1 and 5, because one less than 2 is already there.
    std::set<int32_t> counts = {0, 1, described + 3};
    if (described > 1) counts.insert(described - 1);
    std::string tried;
    for (const int32_t count : counts) {
        const std::string context = "host pins " + std::to_string(count);
        journal.note(context);
        Instance::Options options;
        options.pinCount = count;
        auto instance = makeInstance(module, options, findings);
        // The failure is already in the findings, so the loop can simply end; the result below
        // still reports it.
        if (!instance) break;
        size_t seen = 0;
        journal.note("open");
        instance->open();
        // Inputs the host holds no pin for still get their events: the
        // module must ignore pins outside what it built.
        for (const PinInfo& pin : instance->pins())
            if (pin.hasDspPin() && pin.direction != kPinOut) setPlainInput(*instance, pin);
        journal.note("run 300");
        instance->run(300);
        collect(*instance, findings, context, seen);
        // Extended only after a run is through, so the message names just the counts that were
        // really tried.
        tried += (tried.empty() ? "" : ", ") + std::to_string(count);
    }
    return findings.result("pin-count", "the host holding " + tried + " DSP pins (the table describes " +
                                            std::to_string(described) + ")");
}

// Takes instances through the orders in which a host may open and close them: many at once, closed
// without being opened, opened by halves, and one after another.
CheckResult checkLifecycle(const CheckInput& input) {
    const Module& module = *input.module;
    Journal& journal = input.journal;
    Findings findings;
    constexpr int kMany = 32;
    std::vector<std::unique_ptr<Instance>> instances;
    // One counter for each instance, since each has its own list of findings and collect reports
    // only what came after the counter's mark.
    std::vector<size_t> seen(kMany, 0);
    journal.note("# " + std::to_string(kMany) + " instances opened together");
    for (int i = 0; i < kMany; ++i) {
        Instance::Options options;
        // The three echo modes take turns, so instances with different modes live side by side: 0
        // echoes during the write, 1 after it, 2 never, 3 during it again.
        options.echo = i % 3 == 0 ? EchoMode::DuringWrite : i % 3 == 1 ? EchoMode::AfterWrite : EchoMode::Never;
        auto instance = makeInstance(module, options, findings);
        if (!instance) return findings.result("lifecycle", "");
        instance->open(i % 3);
        setEveryInput(*instance);
        instance->run(64);
        instances.push_back(std::move(instance));
    }
    // Closed out of creation order: odd ones first, then the rest backwards.
    auto close = [&](size_t i) {
        Instance& instance = *instances[i];
        // The GUI part is closed before the DSP part, and collect has to come before the reset,
        // which destroys the instance together with its findings.
        instance.closeGui();
        instance.closeDsp();
        collect(instance, findings, "instance " + std::to_string(i) + " of " + std::to_string(kMany), seen[i]);
        instances[i].reset();
    };
    for (size_t i = 1; i < instances.size(); i += 2) close(i);
    // The test comes before the decrement, so the loop body sees 31 down to 0 and the unsigned
    // index does not wrap in there. Odd places are already empty and are passed over.
    for (size_t i = instances.size(); i-- > 0;)
        if (instances[i]) close(i);

    journal.note("# created and closed without Open");
    for (int i = 0; i < 8; ++i) {
        auto instance = makeInstance(module, {}, findings);
        if (!instance) break;
        size_t none = 0;
        instance->closeGui();
        instance->closeDsp();
        collect(*instance, findings, "closed without Open", none);
    }
    journal.note("# one part opened only");
    // The part that was not opened is closed as well, so its Close has to cope with never having
    // seen an Open.
    for (const bool dspOnly : {true, false}) {
        auto instance = makeInstance(module, {}, findings);
        if (!instance) break;
        size_t none = 0;
        if (dspOnly)
            instance->openDsp();
        else
            instance->openGui(0);
        instance->closeGui();
        instance->closeDsp();
        collect(*instance, findings, dspOnly ? "DSP part opened only" : "GUI part opened only", none);
    }
    journal.note("# opened and closed one after another");
    for (int i = 0; i < 16; ++i) {
        auto instance = makeInstance(module, {}, findings);
        if (!instance) break;
        size_t none = 0;
        instance->open(i % 2);
        setEveryInput(*instance);
        instance->closeGui();
        instance->closeDsp();
        collect(*instance, findings, "instance opened after " + std::to_string(i) + " others were closed", none);
    }
    // The 26 are the 8 that were never opened, the 2 with one part opened and the 16 opened in
    // turn.
    return findings.result("lifecycle", std::to_string(kMany) + " instances together, 26 more one by one");
}

// For each echo mode a new instance has every pin connected and disconnected once, with notices to
// the GUI side after each change. A table of 10 pins makes 3 x 10 x 2 = 60 changes.
CheckResult checkConnections(const CheckInput& input) {
    const Module& module = *input.module;
    Journal& journal = input.journal;
    Findings findings;
    int changes = 0;
    for (const EchoMode echo : {EchoMode::DuringWrite, EchoMode::AfterWrite, EchoMode::Never}) {
        const char* echoName = echo == EchoMode::DuringWrite ? "during" : echo == EchoMode::AfterWrite ? "after" : "never";
        Instance::Options options;
        options.echo = echo;
        auto instance = makeInstance(module, options, findings);
        if (!instance) break;
        size_t seen = 0;
        // Each echo mode starts with a new instance, so the notes of the one before would not
        // belong to the actions that led here.
        journal.clear();
        journal.note(std::string("host echo ") + echoName);
        journal.note("open");
        instance->open();
        setEveryInput(*instance);
        collect(*instance, findings, std::string("echo ") + echoName + ", open", seen);
        for (const PinInfo& pin : instance->pins()) {
            for (const bool connecting : {true, false}) {
                const std::string action =
                    (connecting ? "connect " : "disconnect ") + std::to_string(indexOf(pin.tablePin));
                journal.note(action);
                if (connecting)
                    instance->connect(pin.tablePin);
                else
                    instance->disconnect(pin.tablePin);
                for (const PinInfo& notified : instance->pins()) {
                    // Only pins with the GUI-side flag get a notice, but all of them do after each
                    // change, whichever pin was connected.
                    if (!(notified.flags & kPinFlagGuiSide)) continue;
                    journal.note("changed " + std::to_string(indexOf(notified.tablePin)));
                    instance->pinChanged(notified.tablePin);
                }
                ++changes;
                // Collected after every single change, so that a finding carries the name of the
                // change it followed.
                collect(*instance, findings, std::string("echo ") + echoName + ", " + action, seen);
            }
        }
    }
    return findings.result("connections", std::to_string(changes) +
                                              " connection changes, each followed by a notice for every GUI-side pin");
}

// Plays random sequences, each in a new runner, and stops at the first finding, so the journal
// ends with the action that brought it out. With a record path the actions are written to that
// file as well.
CheckResult checkRandom(const CheckInput& input) {
    const Module& module = *input.module;
    const CheckOptions& options = input.options;
    Journal& journal = input.journal;
    const std::vector<PinInfo> pins = pinsOf(module);
    if (pins.empty()) return {"random", CheckStatus::Failed, "makeModule answered null or the table is empty"};
    // A stream without a buffer drops what is written to it, which keeps the runner's output out
    // of the check's own.
    std::ostream nowhere(nullptr);
    std::ofstream record;
    if (!options.recordPath.empty()) {
        // Appending keeps what earlier runs recorded, and binary mode keeps line ends the same on
        // every platform.
        record.open(nativePath(options.recordPath), std::ios::binary | std::ios::app);
        if (!record) return {"random", CheckStatus::Failed, "cannot write " + options.recordPath};
        ModuleProperties properties{};
        module.library->getModuleProperties(0, &properties);
        std::string identifier;
        // The identifier only labels the record, so a text that cannot be read is replaced by a
        // question mark instead of failing the check. The record above starts out as zeroes, so a
        // field left unwritten is null here.
        if (!properties.identifier || !readModuleText(properties.identifier, identifier).empty()) identifier = "?";
        record << "# " << identifier << ": seed " << options.seed << ", "
               << options.sequences << " sequences\n";
    }
    const auto start = Clock::now();
    const auto budget = std::chrono::duration<double>(options.seconds);
    uint64_t sequences = 0, actions = 0;
    // A positive number of sequences decides alone, and the time is then ignored. Otherwise time
    // decides, but one sequence always runs, even with a budget of 0. The clock is read only
    // between sequences, so the last one may run past the budget.
    auto more = [&] {
        return options.sequences > 0 ? sequences < static_cast<uint64_t>(options.sequences)
                                     : sequences == 0 || Clock::now() - start < budget;
    };
    while (more()) {
        RandomActions random(sequenceSeed(options.seed, sequences), pins);
        std::vector<Command> commands = random.sequence(8 + static_cast<int>(random.below(33)));
        Command close;
        close.kind = Command::Kind::Close;
        close.source = "close";
        // Added behind the random actions so that each sequence ends by closing, and what the
        // module does wrong while closing is caught by the same test as the rest.
        commands.push_back(close);
        journal.clear();
        journal.note("# sequence " + std::to_string(sequences) + " of seed " + std::to_string(options.seed));
        if (record.is_open())
            record << "# sequence " << sequences << " of seed " << options.seed << " (a fresh instance)\n";
        ScenarioRunner runner(*module.library, nowhere, {false, false, false, record.is_open() ? &record : nullptr});
        for (const Command& command : commands) {
            // Noted before it is carried out, so the journal already holds the action if the
            // module does not come back from it.
            journal.note(command.source);
            if (!runner.execute(command))
                return {"random", CheckStatus::Failed, runner.creationError(), journal.recent()};
            ++actions;
            if (!runner.findings().empty()) {
                std::string finding = runner.findings().front();
                finding = finding.substr(finding.find("): ") + 3);
                return {"random", CheckStatus::Failed, finding + "; after these host actions:", journal.recent()};
            }
        }
        ++sequences;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", elapsed);
    return {"random", CheckStatus::Passed,
            std::to_string(sequences) + " sequences, " + std::to_string(actions) + " host actions in " + seconds +
                " s, every write echoed (seed " + std::to_string(options.seed) + ")"};
}

// Plays one sequence in an instance alone, then again in a new instance while another instance
// takes its own steps in between. The write logs have to agree step by step; a difference means
// that state is shared between instances.
CheckResult checkIndependence(const CheckInput& input) {
    const Module& module = *input.module;
    const CheckOptions& options = input.options;
    Journal& journal = input.journal;
    const std::vector<PinInfo> pins = pinsOf(module);
    if (pins.empty()) return {"independence", CheckStatus::Failed, "makeModule answered null or the table is empty"};
    std::ostream nowhere(nullptr);
    constexpr int kPairs = 8;
    for (int pair = 0; pair < kPairs; ++pair) {
        // The two offsets give the partners of a pair different sequences: pair 0 uses the numbers
        // 1000000 and 2000000.
        RandomActions first(sequenceSeed(options.seed, 1000000 + pair), pins);
        RandomActions second(sequenceSeed(options.seed, 2000000 + pair), pins);
        const std::vector<Command> mine = first.sequence(24);
        const std::vector<Command> other = second.sequence(24);

        journal.clear();
        journal.note("# pair " + std::to_string(pair) + ": the first instance alone");
        ScenarioRunner alone(*module.library, nowhere, {false, false, true});
        std::vector<size_t> writesAfter;
        for (const Command& command : mine) {
            journal.note(command.source);
            alone.execute(command);
            // Keeps the length of the log after each step. Lengths of 2, 2 and 5 mean that the
            // second step wrote nothing and the third wrote entries 2 to 4.
            writesAfter.push_back(alone.writeLog().size());
        }
        journal.clear();
        journal.note("# pair " + std::to_string(pair) + ": both instances, steps taken in turn");
        ScenarioRunner together(*module.library, nowhere, {false, false, true});
        ScenarioRunner alongside(*module.library, nowhere, {false, false});
        for (size_t step = 0; step < mine.size(); ++step) {
            journal.note(mine[step].source);
            together.execute(mine[step]);
            if (step < other.size()) {
                journal.note("# other instance: " + other[step].source);
                alongside.execute(other[step]);
            }
            const auto& expected = alone.writeLog();
            const auto& actual = together.writeLog();
            const size_t from = step == 0 ? 0 : writesAfter[step - 1];
            const size_t to = writesAfter[step];
            // The length is tested first, because std::equal would otherwise read past the end of
            // the expected log. Entries before this step need no second look, since a difference
            // there would have ended the check already.
            const bool same = actual.size() == to && std::equal(actual.begin() + static_cast<std::ptrdiff_t>(from),
                                                                actual.end(),
                                                                expected.begin() + static_cast<std::ptrdiff_t>(from));
            if (same) continue;
            // Lists only what this step wrote, not the whole log, so the message shows the
            // difference itself.
            std::string alone_;
            for (size_t i = from; i < to; ++i) alone_ += (alone_.empty() ? "" : "; ") + expected[i];
            std::string together_;
            for (size_t i = from; i < actual.size(); ++i) together_ += (together_.empty() ? "" : "; ") + actual[i];
            return {"independence", CheckStatus::Failed,
                    "`" + mine[step].source + "` writes " + (alone_.empty() ? "nothing" : alone_) +
                        " in an instance alone but " + (together_.empty() ? "nothing" : together_) +
                        " with another instance alongside; host actions:",
                    journal.recent()};
        }
    }
    return {"independence", CheckStatus::Passed,
            std::to_string(kPairs) + " instances wrote the same with another instance alongside as alone"};
}

// The module as the host runs it: DSP parts on two audio threads, GUI parts
// on the user-interface thread, three instances per audio thread, relays
// carried between them through queues while the GUI side makes edits.
CheckResult checkThreads(const CheckInput& input) {
    ThreadedRunOptions run;
    // The threaded run takes a 32-bit seed, so only the lower half of a larger one is used. The
    // messages print this value and not the option.
    run.seed = static_cast<uint32_t>(input.options.seed);
    input.journal.note("# " + std::to_string(run.audioThreads) + " audio threads with " +
                       std::to_string(run.instancesPerGroup) + " instances each and the GUI thread, " +
                       std::to_string(run.blocks) + " blocks of " + std::to_string(run.blockSize) +
                       " samples, seed " + std::to_string(run.seed) + " (no scenario replays threads)");
    const ThreadedRunReport report = runThreaded(*input.module->library, run);
    // An error of the run as a whole ends the check at once, while findings of single instances
    // are gathered below so that all of them can be named.
    if (!report.error.empty()) return {"threads", CheckStatus::Failed, report.error};
    Findings findings;
    uint64_t relays = 0, writes = 0, edits = 0;
    for (size_t i = 0; i < report.instances.size(); ++i) {
        const ThreadedInstanceReport& instance = report.instances[i];
        const std::string where =
            "instance " + std::to_string(i) + " (audio thread " + std::to_string(instance.group) + "): ";
        for (const std::string& finding : instance.findings) findings.add(where + finding);
        // Both directions count: a relay that got lost and one that arrived twice each make the
        // numbers differ. With 500 sent and 499 received, the instance is reported even if it has
        // no other finding.
        if (instance.relaysReceived != instance.relaysSent)
            findings.add(where + std::to_string(instance.relaysSent) + " relays sent, " +
                         std::to_string(instance.relaysReceived) + " reached the GUI part");
        // The totals serve only the message of a passed check, where they show how much traffic
        // the run really had.
        relays += instance.relaysReceived;
        writes += instance.guiWrites;
        edits += instance.guiEdits;
    }
    return findings.result("threads", std::to_string(report.instances.size()) + " instances on " +
                                          std::to_string(run.audioThreads) +
                                          " audio threads and the GUI thread: " + std::to_string(relays) +
                                          " relays, " + std::to_string(writes) + " GUI writes, " +
                                          std::to_string(edits) + " user edits (seed " + std::to_string(run.seed) +
                                          ")");
}

}  // namespace plughost::command
