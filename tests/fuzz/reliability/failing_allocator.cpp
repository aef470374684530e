/*
 * Replaces the process's malloc family and sorts each allocation by its caller's return address.
 * Calls from the recorded module ranges pass through a counter that may make them fail, and their
 * blocks go into a fixed hash table while tracking is on; other callers go straight to glibc.
 * Ranges have to be collected before any of this takes effect. The counter, the armed failure and
 * the table are plain globals without locking, so one thread should allocate at a time.
 */
#include "tests/fuzz/reliability/failing_allocator.h"

#include <link.h>

#include <cstdint>
#include <cstring>

extern "C" {
// glibc's own entry points. Calling malloc from the replacements below would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

// Half open: `end` is the first address past the segment.
struct Range {
    uintptr_t begin, end;
};
Range moduleRanges[256];
int moduleRangeCount = 0;

long failAt = -1;
bool failAllAfter = false;
long counted = 0;
bool anyFailed = false;

// Open addressing over the blocks the module holds; no allocation inside.
constexpr size_t kTrackSlots = 1 << 16;
// Slot values 0 and 1 are reserved: 0 was never used and ends a search, 1 held a block that has
// been freed.
uintptr_t tracked[kTrackSlots];
size_t trackedCount = 0;
bool tracking = false;

bool fromModule(const void* caller) {
    const auto at = reinterpret_cast<uintptr_t>(caller);
    for (int i = 0; i < moduleRangeCount; ++i)
        if (at >= moduleRanges[i].begin && at < moduleRanges[i].end) return true;
    return false;
}

// glibc aligns blocks to 16 bytes on 64-bit systems, so the low four bits are dropped: they would
// not tell blocks apart.
size_t slotOf(uintptr_t block) { return (block >> 4) * 2654435761u % kTrackSlots; }

void remember(void* block) {
    if (!tracking || !block || trackedCount + 1 >= kTrackSlots) return;
    const auto key = reinterpret_cast<uintptr_t>(block);
    size_t slot = slotOf(key);
    while (tracked[slot] != 0 && tracked[slot] != 1) slot = (slot + 1) % kTrackSlots;
    tracked[slot] = key;
    ++trackedCount;
}

void forget(void* block) {
    if (!block || trackedCount == 0) return;
    const auto key = reinterpret_cast<uintptr_t>(block);
    for (size_t slot = slotOf(key); tracked[slot] != 0; slot = (slot + 1) % kTrackSlots) {
        if (tracked[slot] == key) {
            tracked[slot] = 1;  // a hole the probe walks through
            --trackedCount;
            return;
        }
    }
}

// Whether this allocation by the module is to fail.
bool failNow() {
    // Counts even when nothing is armed, which is what lets a test measure first. Numbers start at
    // 0, so `failAt` 2 hits the third allocation.
    const long number = counted++;
    if (failAt < 0) return false;
    if (number == failAt || (failAllAfter && number > failAt)) {
        anyFailed = true;
        return true;
    }
    return false;
}

int collect(struct dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    const size_t length = name ? std::strlen(name) : 0;
    // Returning 0 tells dl_iterate_phdr to go on with the next library.
    if (length < 4 || std::strcmp(name + length - 4, ".sem") != 0) return 0;
    for (int i = 0; i < info->dlpi_phnum && moduleRangeCount < 256; ++i) {
        const auto& header = info->dlpi_phdr[i];
        // Return addresses lie in code, so only executable segments matter.
        if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        moduleRanges[moduleRangeCount++] = {begin, begin + header.p_memsz};
    }
    return 0;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    // Only the direct caller is seen: an allocation the module reaches through another library
    // carries that library's address and is not counted.
    if (fromModule(__builtin_return_address(0))) {
        if (failNow()) return nullptr;
        void* block = __libc_malloc(size);
        remember(block);
        return block;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (fromModule(__builtin_return_address(0))) {
        if (failNow()) return nullptr;
        void* block = __libc_calloc(count, size);
        remember(block);
        return block;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
    if (fromModule(__builtin_return_address(0))) {
        // Returns before `old` is touched: as with any failed realloc, the block stays valid and
        // remembered.
        if (failNow()) return nullptr;
        void* block = __libc_realloc(old, size);
        if (block) {
            forget(old);
            remember(block);
        }
        return block;
    }
    void* block = __libc_realloc(old, size);
    // A module's block moved by other code no longer exists at its old address; one resized in
    // place keeps its entry.
    if (block && block != old) forget(old);
    return block;
}

void free(void* block) {
    // The caller does not matter here, so a module's block that the host frees is not reported as
    // a leak.
    forget(block);
    __libc_free(block);
}

}  // extern "C"

namespace failing_allocator {

void findModuleLibraries() {
    moduleRangeCount = 0;
    dl_iterate_phdr(collect, nullptr);
}

void failModuleAllocation(long number, bool andAllAfter) {
    failAt = number;
    failAllAfter = andAllAfter;
    counted = 0;
    anyFailed = false;
}

long moduleAllocations() { return counted; }
void resetCount() { counted = 0; }
bool failed() { return anyFailed; }

void startTracking() {
    std::memset(tracked, 0, sizeof tracked);
    trackedCount = 0;
    tracking = true;
}

size_t liveModuleBlocks() { return trackedCount; }
// Existing entries stay, and blocks freed later are still taken out.
void stopTracking() { tracking = false; }

}  // namespace failing_allocator
