/*
 * Looks a check up by name in one fixed table, runs it in the calling process and keeps the ring
 * of lines that tells what it was doing. The table's order is the order of checkNames(), whose
 * positions serve as check numbers elsewhere, and its flags decide whether a module is loaded
 * first and whether the time limit grows. runCheck clears the journal, loads the module if the
 * entry asks for it, and passes both to the entry's function; the Module object lives for that one
 * call.
 */
#include "host/command/check/check.h"

#include <algorithm>
#include <cstring>

#include "host/command/check/check_support.h"

namespace plughost::command {

namespace {

// Every check, in the order they run: its name, what runs it, whether it
// needs the module loaded first, and whether the random host actions' time
// adds to its time limit.
struct CheckEntry {
    const char* name;
    CheckResult (*run)(const CheckInput& input);
    bool needsModule;
    bool spendsRandomTime;
};

constexpr CheckEntry kChecks[] = {
    {"load", checkLoad, false, false},
    {"exports", checkExports, false, false},
    {"properties", checkProperties, true, false},
    {"plugs", checkPlugs, true, false},
    {"requests", checkRequests, true, false},
    {"pin-table", checkPinTable, true, false},
    {"pin-count", checkPinCount, true, false},
    {"lifecycle", checkLifecycle, true, false},
    {"connections", checkConnections, true, false},
    {"random", checkRandom, true, true},
    {"independence", checkIndependence, true, false},
    {"threads", checkThreads, true, false},
};

const CheckEntry* findCheck(const std::string& name) {
    for (const CheckEntry& entry : kChecks)
        if (name == entry.name) return &entry;
    return nullptr;
}

}  // namespace

const char* statusName(CheckStatus status) {
    switch (status) {
        case CheckStatus::Passed:
            return "passed";
        case CheckStatus::Failed:
            return "failed";
        case CheckStatus::Crashed:
            return "crashed";
        case CheckStatus::Hung:
            return "hung";
        case CheckStatus::Skipped:
            return "skipped";
    }
    return "?";
}

// The list is built on the first call and kept, so the returned reference stays valid while the
// program runs.
const std::vector<std::string>& checkNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const CheckEntry& entry : kChecks) list.emplace_back(entry.name);
        return list;
    }();
    return names;
}

// With the default options "random" gets 10 + 2 = 12 seconds and the others 10; an unknown name
// gets the plain timeout.
double checkTimeLimit(const std::string& check, const CheckOptions& options) {
    const CheckEntry* entry = findCheck(check);
    return options.timeout + (entry && entry->spendsRandomTime ? options.seconds : 0.0);
}

void Journal::clear() { written = 0; }

void Journal::note(const std::string& line) {
    // The slots form a ring: with 64 lines written, the next one goes to slot 0 and replaces the
    // oldest.
    char* slot = lines[written % kLines];
    const size_t length = std::min(line.size(), static_cast<size_t>(kLineSize - 1));
    std::memcpy(slot, line.data(), length);
    slot[length] = '\0';
    // A cut line shows that it was cut: of 250 characters the first 196 stay, followed by the
    // three dots and the terminator.
    if (line.size() > length && length > 3) std::memcpy(slot + length - 3, "...", 3);
    ++written;
}

std::vector<std::string> Journal::recent() const {
    std::vector<std::string> out;
    const uint32_t count = written;
    const uint32_t first = count > kLines ? count - kLines : 0;
    if (first) out.push_back("# (" + std::to_string(first) + " earlier lines not kept)");
    for (uint32_t i = first; i < count; ++i) out.emplace_back(lines[i % kLines]);
    return out;
}

CheckResult runCheck(const std::string& check, const std::string& path, const CheckOptions& options,
                     Journal& journal) {
    journal.clear();
    const CheckEntry* entry = findCheck(check);
    if (!entry) return {check, CheckStatus::Skipped, "no such check"};
    Module module;
    if (entry->needsModule && !load(module, path))
        return {check, CheckStatus::Failed, "the module does not load: " + module.error};
    // Checks with needsModule false get a null module and have to work from the path.
    return entry->run({path, entry->needsModule ? &module : nullptr, options, journal});
}

}  // namespace plughost::command
