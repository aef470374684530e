/*
 * Counts heap calls made while a DSP entry point runs, by sitting in the process's allocator path
 * and switching one shared flag from an instance's hooks. The allocator side adds to two counters
 * only while the flag is set; the enter and leave hooks set and clear it, and the request hooks
 * suspend it while the host answers. failOnDspAllocation, registered during static initialization,
 * judges each DSP call alone and reports on leaving. A DspAllocationWatch replaces those hooks
 * with ones that add up over its lifetime, and its destructor puts the old ones back.
 */
#include "tests/conformance/allocation_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> counted{0};
std::atomic<long> released{0};

// Unused in builds that cannot count (Windows).
[[maybe_unused]] void noteAllocation() {
    // Runs inside malloc itself, so nothing here may allocate, or it would call itself without
    // end.
    if (counting.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
}
[[maybe_unused]] void noteRelease(const volatile void* block) {
    // Freeing a null pointer releases nothing and is not counted.
    if (block && counting.load(std::memory_order_relaxed)) released.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer owns malloc; it reports every allocation to these hooks.
extern "C" {
static void onMalloc(const volatile void*, size_t) { noteAllocation(); }
static void onFree(const volatile void* block) { noteRelease(block); }
}
// The comma expression lets a static initializer make the call, so the hooks are in place before
// the tests run.
static const bool hooksInstalled = (__sanitizer_install_malloc_and_free_hooks(onMalloc, onFree), true);
static bool countingAvailable() { return hooksInstalled; }
#elif defined(__linux__) && defined(__GLIBC__)
// Without a sanitizer, the test program's own malloc family stands in front
// of glibc's, which every module library and operator new reach through it.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
// Forwarding to the __libc_ name is what reaches glibc; calling malloc here would come straight
// back to this function.
void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    noteAllocation();
    return __libc_realloc(pointer, size);
}
void free(void* pointer) {
    noteRelease(pointer);
    __libc_free(pointer);
}
}
static bool countingAvailable() { return true; }
#else
static bool countingAvailable() { return false; }
#endif

namespace conformance {

bool DspAllocationWatch::available() { return countingAvailable(); }

void failOnDspAllocation(plughost::Instance& instance, const std::string& deliverable) {
    if (!countingAvailable()) return;
    // Both request hooks outlive this function and need the same flag, so they share ownership of
    // it.
    auto countingBeforeRequest = std::make_shared<bool>(false);
    instance.onDspEnter = [](const char*) {
        counted = 0;
        released = 0;
        counting = true;
    };
    // The first offence fails the test; later ones would only repeat it.
    auto reported = std::make_shared<bool>(false);
    instance.onDspLeave = [deliverable, reported](const char* entry) {
        // Counting stops before anything else, because building the failure message uses the heap.
        counting = false;
        if ((counted > 0 || released > 0) && !*reported) {
            *reported = true;
            ADD_FAILURE() << deliverable << (counted > 0 ? " allocated" : " released") << " heap memory in its DSP part's '"
                          << entry << "' entry point after Open";
        }
        counted = 0;
        released = 0;
    };
    // The old state is saved and put back rather than set to true, so a request made outside a DSP
    // call leaves counting off.
    instance.onDspRequestEnter = [countingBeforeRequest] { *countingBeforeRequest = counting.exchange(false); };
    instance.onDspRequestLeave = [countingBeforeRequest] { counting = *countingBeforeRequest; };
}

// Every conformance test is a real-time check too.
[[maybe_unused]] static const bool watchingEveryInstance =
    (instanceWatches().push_back(&failOnDspAllocation), true);

// The hooks capture this and the destructor writes to the instance, so the instance must outlive
// the watch.
DspAllocationWatch::DspAllocationWatch(plughost::Instance& instance)
    : instance_(instance),
      previousEnter_(std::move(instance.onDspEnter)),
      previousLeave_(std::move(instance.onDspLeave)),
      previousRequestEnter_(std::move(instance.onDspRequestEnter)),
      previousRequestLeave_(std::move(instance.onDspRequestLeave)) {
    counted = 0;
    released = 0;
    // The counters are not zeroed here, so one allocation in each of three DSP calls gives 3.
    instance_.onDspEnter = [](const char*) { counting = true; };
    instance_.onDspLeave = [this](const char* entry) {
        counting = false;
        if ((counted > 0 || released > 0) && firstEntry_.empty()) firstEntry_ = entry;
    };
    // What the host allocates while answering the DSP part is not the DSP
    // part's doing.
    instance_.onDspRequestEnter = [this] { countingBeforeRequest_ = counting.exchange(false); };
    instance_.onDspRequestLeave = [this] { counting = countingBeforeRequest_; };
}

DspAllocationWatch::~DspAllocationWatch() {
    counting = false;
    instance_.onDspEnter = std::move(previousEnter_);
    instance_.onDspLeave = std::move(previousLeave_);
    instance_.onDspRequestEnter = std::move(previousRequestEnter_);
    instance_.onDspRequestLeave = std::move(previousRequestLeave_);
}

long DspAllocationWatch::allocations() const { return counted; }

void expectNoDspHeapUse(const DspAllocationWatch& watch, const std::string& where) {
    EXPECT_EQ(watch.allocations(), 0) << where << ": allocated in the DSP part, first in " << watch.firstEntry();
    EXPECT_EQ(watch.releases(), 0) << where << ": released memory in the DSP part, first in " << watch.firstEntry();
}
long DspAllocationWatch::releases() const { return released; }

}  // namespace conformance
