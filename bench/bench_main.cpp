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
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/hot_paths.h"
#include "bench/lean_host.h"
#include "host/loader/module_library.h"

// ------------------------------------------------ heap held by modules
// The program's own malloc family stands in front of glibc's; module
// libraries reach it too. Only what module code allocates is tallied.
namespace {
long gLiveBytes[3] = {0, 0, 0};
long gLiveBlocks[3] = {0, 0, 0};
// Calls that made a block and calls that gave one back, and the bytes made.
long gMade[3] = {0, 0, 0};
long gFreed[3] = {0, 0, 0};
long gMadeBytes[3] = {0, 0, 0};

void tally(void* block, int sign) {
    if (!block || bench::gRunning == bench::Running::Host) return;
    const auto part = static_cast<std::size_t>(bench::gRunning);
    const auto bytes = static_cast<long>(malloc_usable_size(block));
    gLiveBytes[part] += sign * bytes;
    gLiveBlocks[part] += sign;
    if (sign > 0) {
        ++gMade[part];
        gMadeBytes[part] += bytes;
    } else {
        ++gFreed[part];
    }
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    tally(block, 1);
    return block;
}
void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    tally(block, 1);
    return block;
}
void* realloc(void* old, size_t size) {
    tally(old, -1);
    void* block = __libc_realloc(old, size);
    tally(block ? block : old, 1);
    return block;
}
void free(void* block) {
    tally(block, -1);
    __libc_free(block);
}
}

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

// Heap one open instance holds, both parts; for a module with a list output
// also with the 1000-character list attached. Written to
// DSP2GUI_BENCH_MEMORY as "memory/<module> <bytes>" and
// "memory-list/<module> <bytes>" for make bench's goals.
void printInstanceMemory(const std::vector<std::string>& deliverables, std::FILE* figures) {
    const std::string list = bench::thousandUnitList();
    std::size_t entries = 1;
    for (char c : list) entries += c == ',';
    std::printf("\nHeap held by one open instance (Open done on both parts)\n\n");
    std::printf("%-18s %-10s %10s %8s %10s %8s %10s\n", "module", "list", "DSP bytes", "blocks", "GUI bytes", "blocks",
                "all bytes");
    for (const std::string& deliverable : deliverables) {
        std::string error;
        auto library = plughost::ModuleLibrary::load(plughost::modulePath(bench::builtModuleDirectory(), deliverable), error);
        if (!library) continue;
        for (const bool withList : {false, true}) {
            auto host = std::make_unique<bench::LeanHost>(*library, bench::LeanHost::Options{});
            for (int part = 0; part < 3; ++part) gLiveBytes[part] = gLiveBlocks[part] = 0;
            if (!host->create()) break;
            const bench::LeanHost::PinInfo* listPin = host->findPin([](const bench::LeanHost::PinInfo& p) {
                return p.guiSide() && p.direction == kPinOut && p.datatype == kPinEnum && !p.enumList;
            });
            if (withList && !listPin) break;
            if (withList) host->setExtraText(listPin->tablePin, list);
            host->open();
            const auto dsp = static_cast<std::size_t>(bench::Running::DspPart);
            const auto gui = static_cast<std::size_t>(bench::Running::GuiPart);
            const long total = gLiveBytes[dsp] + gLiveBytes[gui];
            std::printf("%-18s %-10s %10ld %8ld %10ld %8ld %10ld\n", deliverable.c_str(),
                        withList ? (std::to_string(entries) + " names").c_str() : "none", gLiveBytes[dsp], gLiveBlocks[dsp],
                        gLiveBytes[gui], gLiveBlocks[gui], total);
            if (figures) std::fprintf(figures, "%s/%s %ld\n", withList ? "memory-list" : "memory", deliverable.c_str(), total);
        }
    }
    std::printf("(the allocator's usable sizes; the list is %zu characters, %zu names)\n", list.size(), entries);
}

// Heap calls of module code per relayed event, after a warm-up, as the relay
// paths drive each module. Written as "relay-allocations/<module> <blocks
// made per event>" for make bench's goals.
void printRelayAllocations(const std::vector<std::string>& deliverables, std::FILE* figures) {
    constexpr int kEvents = 64;
    std::printf("\nHeap calls of module code per relayed event (%d events after as many to warm up)\n\n", kEvents);
    std::printf("%-18s %12s %12s %12s\n", "module", "blocks made", "given back", "bytes made");
    for (const std::string& deliverable : deliverables) {
        auto event = bench::relayEventSource(bench::builtModuleDirectory(), deliverable);
        if (!event) continue;
        for (int i = 0; i < kEvents; ++i) event();
        long made = 0, freed = 0, bytes = 0;
        for (int part = 0; part < 3; ++part) made -= gMade[part], freed -= gFreed[part], bytes -= gMadeBytes[part];
        for (int i = 0; i < kEvents; ++i) event();
        for (int part = 0; part < 3; ++part) made += gMade[part], freed += gFreed[part], bytes += gMadeBytes[part];
        std::printf("%-18s %12.2f %12.2f %12.1f\n", deliverable.c_str(), static_cast<double>(made) / kEvents,
                    static_cast<double>(freed) / kEvents, static_cast<double>(bytes) / kEvents);
        if (figures)
            std::fprintf(figures, "relay-allocations/%s %.2f\n", deliverable.c_str(), static_cast<double>(made) / kEvents);
    }
}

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
    printInstanceMemory(deliverables, figures);
    printRelayAllocations(deliverables, figures);
    if (figures) std::fclose(figures);
    benchmark::Shutdown();
    return 0;
}
