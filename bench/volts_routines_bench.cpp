// Cost of the voltage modules' audio work per host block, for each sampling
// method: the DSP part of a built module file, driven by a minimal host that
// calls the installed process routine for every block of a streaming input,
// split at the sampling ticks, and delivers the ticks.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DDSP2GUI_BUILD_BENCH=ON
//   cmake --build build/bench -j2 --target volts_routines_bench
//   build/bench/bench/volts_routines_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/abi/events.h"
#include "framework/abi/pins.h"
#include "framework/abi/plugs.h"
#include "framework/abi/requests.h"
#include "host/loader/module_library.h"

namespace {

constexpr int32_t kBlockSize = 1024;

// Just enough host for one streaming DSP part.
struct MiniHost {
    DspPlug* plug = nullptr;
    std::vector<float> buffer = std::vector<float>(kBlockSize);
    // The 32-bit sample clock wraps during long runs; times compare by their
    // difference.
    uint32_t clock = 0;
    uint32_t blockStart = 0;
    std::vector<DspEvent> ticks;  // pending deferred calls
    int64_t relays = 0;

    static intptr_t callback(void* plug, int32_t request, int32_t, int32_t, void* pointer, float) {
        auto* host = static_cast<MiniHost*>(static_cast<DspPlug*>(plug)->hostData);
        switch (request) {
            case kDspHostGetPinCount:
                return 5;
            case kDspHostGetSampleClock:
                return static_cast<int32_t>(host->clock);
            case kDspHostGetBufferStartClock:
                return static_cast<int32_t>(host->blockStart);
            case kDspHostGetPinBuffer:
                return reinterpret_cast<intptr_t>(host->buffer.data());
            case kDspHostAddEvent:
                host->ticks.push_back(*static_cast<DspEvent*>(pointer));
                return 0;
            case kDspHostSetPinStatus:
                ++host->relays;
                return 0;
            default:
                return 0;
        }
    }

    void pinChange(int32_t dspPin, int32_t status) {
        DspEvent event{static_cast<int32_t>(clock), kEventPinStatusChange, status, 0,
                       reinterpret_cast<void*>(static_cast<intptr_t>(dspPin)), nullptr};
        plug->event(plug->object, &event);
    }

    int32_t samplesUntil(int32_t timeStamp) const { return static_cast<int32_t>(static_cast<uint32_t>(timeStamp) - clock); }

    // One host block: process calls split at the ticks due inside it.
    void runBlock() {
        blockStart = clock;
        int32_t left = kBlockSize;
        while (left > 0) {
            int32_t count = left;
            for (const DspEvent& tick : ticks) {
                const int32_t until = samplesUntil(tick.timeStamp);
                if (until > 0 && until < count) count = until;
            }
            plug->process(plug->object, kBlockSize - left, count);
            clock += static_cast<uint32_t>(count);
            left -= count;
            for (size_t i = 0; i < ticks.size();) {
                if (samplesUntil(ticks[i].timeStamp) <= 0) {
                    DspEvent due = ticks[i];
                    ticks.erase(ticks.begin() + static_cast<std::ptrdiff_t>(i));
                    plug->event(plug->object, &due);
                } else {
                    ++i;
                }
            }
        }
    }
};

const plughost::ModuleLibrary& library() {
    static std::unique_ptr<plughost::ModuleLibrary> loaded = [] {
        std::string error;
        auto module = plughost::ModuleLibrary::load(plughost::modulePath(DSP2GUI_MODULE_DIR, "volts2guitext"), error);
        if (!module) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return module;
    }();
    return *loaded;
}

void processBlocks(benchmark::State& state) {
    const auto method = static_cast<int16_t>(state.range(0));
    const auto rate = static_cast<float>(state.range(1));
    MiniHost host;
    for (int32_t i = 0; i < kBlockSize; ++i) host.buffer[static_cast<size_t>(i)] = static_cast<float>(i % 97) / 97.0f;
    host.plug = static_cast<DspPlug*>(library().makeModule(0, kMakeDspPart, &MiniHost::callback, &host));
    DspPlug* plug = host.plug;
    // The module's storage of the Volts buffer, the method and the rate.
    void* variables[6] = {};
    for (int32_t pin = 0; pin < 6; ++pin) {
        PinProperties properties;
        std::memset(&properties, 0, sizeof properties);
        plug->dispatch(plug, kDspGetPinProperties, pin, 0, &properties, 0.0f);
        variables[pin] = properties.variable;
    }
    *static_cast<const float**>(variables[2]) = host.buffer.data();
    plug->dispatch(plug, kDspSetBlockSize, 0, kBlockSize, nullptr, 0.0f);
    plug->dispatch(plug, kDspOpen, 0, 0, nullptr, 0.0f);
    std::memcpy(variables[5], &rate, sizeof rate);
    host.pinChange(4, kPinChanged);
    std::memcpy(variables[4], &method, sizeof method);
    host.pinChange(1, kPinStreaming);
    host.pinChange(3, kPinChanged);

    for (auto _ : state) host.runBlock();
    state.counters["relays/block"] =
        benchmark::Counter(static_cast<double>(host.relays), benchmark::Counter::kAvgIterations);
    plug->dispatch(plug, kDspClose, 0, 0, nullptr, 0.0f);
}

}  // namespace

// Methods 0 Start, 1 End, 2 Start/End, 3 All; rates 40 Hz (the default) and
// 500 Hz (the highest), at 44100 Hz with blocks of 1024 samples.
BENCHMARK(processBlocks)
    ->ArgNames({"method", "rate"})
    ->ArgsProduct({{0, 1, 2, 3}, {40, 500}});

BENCHMARK_MAIN();
