// dsp2gui_bench: times every hot path beside its peer in one run and prints
// the medians as ratios to the peer, then the heap memory one open instance
// of each module holds and the heap traffic of its relay events.
//
// Usual run (what `make bench` does): pinned to one core, several
// repetitions in random order so that the peer and ours see the same
// machine state:
//   taskset -c 1 dsp2gui_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_min_time=0.02
// Any Google Benchmark flag works (--benchmark_filter=relay, ...).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/hot_paths.h"
#include "bench/lean_host.h"
#include "bench/module_heap.h"
#include "host/loader/module_library.h"

namespace {

// Collects the medians (or single runs) and prints the ratio table at the end.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(const std::vector<bench::HotPath>& paths) : paths_(paths) {}

    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedRealTime();
            } else if (!medians_.count(name) || !fromAggregate_.count(name)) {
                singles_[name].push_back(run.GetAdjustedRealTime());
            }
            if (run.run_type == Run::RT_Aggregate) fromAggregate_[name] = true;
        }
        std::fprintf(stderr, ".");
    }

    void Finalize() override {
        std::fprintf(stderr, "\n");
        std::printf("\nMedian time per unit of work; ratio = ours / peer (below 1: ours is faster)\n\n");
        std::printf("%-58s %-37s %11s %11s %7s\n", "path", "peer", "ours ns", "peer ns", "ratio");
        std::string group;
        for (const bench::HotPath& path : paths_) {
            if (!path.ours) continue;
            const double ours = perUnit(path);
            if (ours < 0) continue;
            bool anyPeer = false;
            for (const bench::HotPath& peer : paths_) {
                if (peer.ours || peer.group != path.group) continue;
                const double theirs = perUnit(peer);
                if (theirs < 0) continue;
                std::printf("%-58s %-37s %11.2f %11.2f %7.3f\n", (path.group + " (" + path.unit + ")").c_str(),
                            peer.label.c_str(), ours, theirs, ours / theirs);
                anyPeer = true;
            }
            if (!anyPeer)
                std::printf("%-58s %-37s %11.2f %11s %7s\n", (path.group + " (" + path.unit + ")").c_str(), "-", ours,
                            "-", "-");
        }
        // "<id> <ns per unit>" for every path that ran, for make bench's goals.
        if (const char* file = std::getenv("DSP2GUI_BENCH_MEDIANS")) {
            if (FILE* out = std::fopen(file, "w")) {
                for (const bench::HotPath& path : paths_)
                    if (const double time = perUnit(path); time >= 0) std::fprintf(out, "%s %.4f\n", path.id.c_str(), time);
                std::fclose(out);
            }
        }
    }

private:
    std::string nameOf(const bench::HotPath& path) const { return path.group + " | " + path.label; }

    // Nanoseconds per unit, or -1 when the path did not run.
    double perUnit(const bench::HotPath& path) const {
        const std::string name = nameOf(path);
        double time;
        if (auto it = medians_.find(name); it != medians_.end()) {
            time = it->second;
        } else if (auto single = singles_.find(name); single != singles_.end() && !single->second.empty()) {
            std::vector<double> times = single->second;
            std::sort(times.begin(), times.end());
            time = times[times.size() / 2];
        } else {
            return -1;
        }
        return time / static_cast<double>(path.unitsPerPass);
    }

    const std::vector<bench::HotPath>& paths_;
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> singles_;
    std::map<std::string, bool> fromAggregate_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const auto deliverables = bench::builtDeliverables();
    static const std::vector<bench::HotPath> paths = bench::allHotPaths(bench::builtModuleDirectory(), deliverables);
    for (const bench::HotPath& path : paths) {
        benchmark::RegisterBenchmark((path.group + " | " + path.label).c_str(),
                                     [&path](benchmark::State& state) {
                                         auto pass = path.prepare();
                                         for (auto _ : state) pass();
                                         state.SetItemsProcessed(state.iterations() * path.unitsPerPass);
                                     })
            ->Unit(benchmark::kNanosecond);
    }
    std::fprintf(stderr, "timing %zu paths", paths.size());
    RatioReporter reporter(paths);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::FILE* figures = nullptr;
    if (const char* file = std::getenv("DSP2GUI_BENCH_MEMORY")) figures = std::fopen(file, "w");
    bench::printInstanceMemory(deliverables, figures);
    bench::printRelayAllocations(deliverables, figures);
    if (figures) std::fclose(figures);
    benchmark::Shutdown();
    return 0;
}
