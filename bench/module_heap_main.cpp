// module_heap: the heap one open instance of each module holds and the heap
// calls of its relay events, without the timings. The i386 build has it for
// the shipped win32 files, which plughost's loader runs there (make bench
// points DSP2GUI_BENCH_MODULE_DIR at build/win32/modules); the native build
// prints the same tables in dsp2gui_bench. With DSP2GUI_BENCH_MEMORY set, the
// figures go to that file too (bench/module_heap.h).
#include <cstdio>
#include <cstdlib>

#include "bench/hot_paths.h"
#include "bench/module_heap.h"

int main() {
    const auto deliverables = bench::builtDeliverables();
    std::FILE* figures = nullptr;
    if (const char* file = std::getenv("DSP2GUI_BENCH_MEMORY")) figures = std::fopen(file, "w");
    bench::printInstanceMemory(deliverables, figures);
    bench::printRelayAllocations(deliverables, figures);
    if (figures) std::fclose(figures);
    return 0;
}
