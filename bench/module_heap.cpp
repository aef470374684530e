/*
 * Puts counting versions of malloc, calloc, realloc and free in front of glibc's, and prints two
 * tables from what they count. Each wrapper passes the block to one tally, which charges it to the
 * part that gRunning names at that moment. The memory table zeroes the live counters, opens an
 * instance and reads what is still held. The relay table reads the running totals before and after
 * a batch of events and divides the difference by the number of events.
 */
#include "bench/module_heap.h"

#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/hot_paths.h"
#include "bench/lean_host.h"
#include "host/loader/module_library.h"

namespace {
// Indexed by the value of Running, so slot 0, the host's, stays zero. These two are zeroed for
// each instance; the totals below keep running.
long gLiveBytes[3] = {0, 0, 0};
long gLiveBlocks[3] = {0, 0, 0};
// Calls that made a block and calls that gave one back, and the bytes made.
long gMade[3] = {0, 0, 0};
long gFreed[3] = {0, 0, 0};
long gMadeBytes[3] = {0, 0, 0};

// Charges whoever runs now, not whoever allocated: module code freeing a block the host made
// lowers the module's live figures, even below zero.
void tally(void* block, int sign) {
    if (!block || bench::gRunning == bench::Running::Host) return;
    const auto part = static_cast<std::size_t>(bench::gRunning);
    // The usable size can be read again when the block is freed, so the two entries cancel. The
    // block must still be allocated here.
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
// Calling plain malloc from the wrappers would only enter them again.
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
    // Taken off first, because afterwards the old block may be gone. A successful resize counts as
    // one block given back and one made.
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

namespace bench {

void printInstanceMemory(const std::vector<std::string>& deliverables, std::FILE* figures) {
    const std::string list = bench::thousandUnitList();
    std::size_t entries = 1;
    // One more than the commas: "a,b,c" gives 3.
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
            // Zeroed after the host is built and before create, since closing the previous
            // instance also moved these counters.
            for (int part = 0; part < 3; ++part) gLiveBytes[part] = gLiveBlocks[part] = 0;
            if (!host->create()) break;
            const bench::LeanHost::PinInfo* listPin = host->findPin([](const bench::LeanHost::PinInfo& p) {
                return p.guiSide() && p.direction == kPinOut && p.datatype == kPinEnum && !p.enumList;
            });
            // Without an enum output that lacks a list of its own, the module gets just the "none"
            // row.
            if (withList && !listPin) break;
            // Set before open, so a module that asks for the list during Open already gets it.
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

void printRelayAllocations(const std::vector<std::string>& deliverables, std::FILE* figures) {
    constexpr int kEvents = 64;
    std::printf("\nHeap calls of module code per relayed event (%d events after as many to warm up)\n\n", kEvents);
    std::printf("%-18s %12s %12s %12s\n", "module", "blocks made", "given back", "bytes made");
    for (const std::string& deliverable : deliverables) {
        auto event = bench::relayEventSource(bench::builtModuleDirectory(), deliverable);
        if (!event) continue;
        for (int i = 0; i < kEvents; ++i) event();
        long made = 0, freed = 0, bytes = 0;
        // Subtracts the totals before the batch; the loop after it adds the new ones. From 100 to
        // 228 blocks leaves 128, or 2.00 per event.
        for (int part = 0; part < 3; ++part) made -= gMade[part], freed -= gFreed[part], bytes -= gMadeBytes[part];
        for (int i = 0; i < kEvents; ++i) event();
        for (int part = 0; part < 3; ++part) made += gMade[part], freed += gFreed[part], bytes += gMadeBytes[part];
        std::printf("%-18s %12.2f %12.2f %12.1f\n", deliverable.c_str(), static_cast<double>(made) / kEvents,
                    static_cast<double>(freed) / kEvents, static_cast<double>(bytes) / kEvents);
        if (figures)
            std::fprintf(figures, "relay-allocations/%s %.2f\n", deliverable.c_str(), static_cast<double>(made) / kEvents);
    }
}

}  // namespace bench
