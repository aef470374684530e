// instruction_counts: runs every hot path under an instruction counter
// (callgrind on x86-64, qemu-i386 with bench/qemu_counter.c on i386) with collection
// switched on only around its measured passes, and dumps the count of each
// path separately ("<id> <units>" names the dump). Instruction counts do not
// depend on the machine's load, so they are the figures the budget gate
// compares with bench/instruction_baseline.txt (scripts/instruction-budget.sh).
//
// It also prints one line per path on standard output:
//   path <id> <ours|peer> <budgeted 0|1> <unit> <group> | <label>
// Without valgrind it runs the passes and dumps nothing.
//
// A path through the lean host is counted twice: whole (host included) and
// as "<id>/module-share", the instructions that ran inside module code. The
// share is what the budget holds, so that the bench host's own code does not
// move it. Collection is switched on while module code runs; the switch sits
// in the host's code, so each window also opens and closes on a few host
// instructions (its side of the crossing, the callback's entry and exit).
// The script therefore counts, in a share's dump, only the instructions of
// the module's file and of the libraries it calls, never this program's.
//
// A bare chain that stands in for a path through the lean host also prints
//   split <id> <calls into module code per unit> <module's calls to the host per unit>
// and names its module's half as a peer of the path's share:
//   path <id>/module-half peer 0 <unit> <group>, module's own share | <label>
// The script makes that figure from the chain's two sides: the callee side
// (the called function) of each call into module code and the calling side
// (all else) of each of the module's calls, so that a module's share, which
// holds its side of every crossing, is set against the same sides of the
// chain.
//
// Dump names: "<id> <units>".
//
// Arguments: optional substrings; only paths whose id contains one of them run.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/count_window.h"
#include "bench/hot_paths.h"
#include "bench/lean_host.h"

namespace {

// Enough passes to average over the inputs; the counts are exact anyway.
constexpr int kPasses = 3;

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> wanted(argv + 1, argv + argc);
    const auto paths = bench::allHotPaths(bench::builtModuleDirectory(), bench::builtDeliverables());
    for (const bench::HotPath& path : paths) {
        if (!wanted.empty()) {
            bool match = false;
            for (const std::string& part : wanted) match = match || path.id.find(part) != std::string::npos;
            if (!match) continue;
        }
        auto pass = path.prepare();
        pass();  // first calls: symbol binding, first touches of tables
        bench::toggleCounting();
        for (int i = 0; i < kPasses; ++i) pass();
        bench::toggleCounting();
        const std::string units = std::to_string(kPasses * path.unitsPerPass);
        // The macro keeps the text's address past this statement: named strings.
        const std::string whole = path.id + " " + units;
        bench::endMeasurement(whole.c_str());
        const bool share = path.throughHost;
        std::printf("path %s %s %d %s %s | %s\n", path.id.c_str(), path.ours ? "ours" : "peer",
                    path.budgeted && !share ? 1 : 0, path.unit.c_str(), path.group.c_str(), path.label.c_str());
        if (path.crossingSplit) {
            const double perUnit = static_cast<double>(path.unitsPerPass);
            std::printf("split %s %.4f %.4f\n", path.id.c_str(), static_cast<double>(path.crossingSplit->entries) / perUnit,
                        static_cast<double>(path.crossingSplit->callbacks) / perUnit);
            std::printf("path %s/module-half peer 0 %s %s, module's own share | module's half of the bare chain\n",
                        path.id.c_str(), path.unit.c_str(), path.group.c_str());
        }
        if (!share) continue;
        bench::collectModuleShareOnly(true);
        for (int i = 0; i < kPasses; ++i) pass();
        bench::collectModuleShareOnly(false);
        const std::string moduleShare = path.id + "/module-share " + units;
        bench::endMeasurement(moduleShare.c_str());
        std::printf("path %s/module-share ours %d %s %s, module's own share | inside module code\n", path.id.c_str(),
                    path.budgeted ? 1 : 0, path.unit.c_str(), path.group.c_str());
    }
    return 0;
}
