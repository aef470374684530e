// Opt-in exhaustive check of tenDigitText: every 32-bit pattern (or every
// n-th one with --step n) against the slow exact decimal expansion of
// tests/unit/ten_digit_reference.h. Not part of the normal test run.
//
// Build and run (about half an hour natively on two cores for all 2^32):
//   g++ -std=c++20 -O2 -I. -pthread -o /tmp/ten_digit_text_all
//       convert/ten_digit_text.cpp tests/exhaustive/ten_digit_text_all.cpp
//   /tmp/ten_digit_text_all [--threads 2] [--step 1] [--first 0x00000000] [--last 0xffffffff]
//
// It prints the mismatches (at most 20), how often the notable rounding
// situations occurred, with examples, and exits with 1 on any mismatch.
#include "convert/ten_digit_text.h"

#include "tests/unit/ten_digit_reference.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using dsp2gui::test::ReferenceNotes;

// Holds the raw pattern rather than a float, so that the two zeros and the different NaN patterns
// stay distinguishable in the printout.
struct Example {
    std::uint32_t bits;
    std::string text;
};

// Every worker fills a Tally of its own, so the counters need no atomics or lock; main adds them
// up once the workers are joined. The counters cover every hit, the example lists only the first
// few.
struct Tally {
    std::uint64_t checked = 0;
    std::uint64_t mismatches = 0;
    std::uint64_t carry17 = 0;
    std::uint64_t carry10 = 0;
    std::uint64_t exactTies = 0;
    std::uint64_t twoStep = 0;
    std::vector<Example> mismatchExamples;  // "got | expected"
    // Shared by both kinds of carry, which is why the stored text starts with the kind. The limit
    // is shared too: ten 17-digit carries leave no room for a 10-digit one.
    std::vector<Example> carryExamples;
    std::vector<Example> tieExamples;
    std::vector<Example> twoStepExamples;
};

// Keeps the earliest examples and drops later ones, so memory stays bounded however many patterns
// hit.
void keep(std::vector<Example>& list, std::uint32_t bits, const std::string& text, std::size_t limit) {
    if (list.size() < limit) list.push_back({bits, text});
}

// Checks first, first + step and so on, up to and including last. The step must not be 0, or the
// loop would never advance.
void checkRange(std::uint64_t first, std::uint64_t last, std::uint64_t step, Tally& tally,
                std::atomic<std::uint64_t>& progress) {
    std::uint64_t sinceReport = 0;
    // The counter has 64 bits because a 32-bit one would wrap to 0 after 0xFFFFFFFF and never
    // exceed that last value.
    for (std::uint64_t b = first; b <= last; b += step) {
        const auto bits = static_cast<std::uint32_t>(b);
        char buffer[dsp2gui::kTenDigitTextCapacity];
        const std::size_t length = dsp2gui::tenDigitText(std::bit_cast<float>(bits), buffer);
        ReferenceNotes notes;
        const std::string expected = dsp2gui::test::referenceTenDigitText(bits, &notes);
        ++tally.checked;
        // The lengths are compared first, so memcmp reads expected only when it has that many
        // characters. The terminating zero is not part of the returned length and is checked
        // separately.
        if (length != expected.size() || std::memcmp(buffer, expected.data(), length) != 0 ||
            buffer[length] != '\0') {
            ++tally.mismatches;
            keep(tally.mismatchExamples, bits, std::string(buffer, length) + " | " + expected, 20);
        }
        // These notes come from the reference, not from the function under test, so they are
        // counted for matching and mismatching patterns alike. One pattern can raise several
        // counters.
        if (notes.seventeenDigitCarry) {
            ++tally.carry17;
            keep(tally.carryExamples, bits, "17-digit carry: " + expected, 10);
        }
        if (notes.tenDigitCarry) {
            ++tally.carry10;
            keep(tally.carryExamples, bits, "10-digit carry: " + expected, 10);
        }
        if (notes.exactTie) {
            ++tally.exactTies;
            keep(tally.tieExamples, bits, expected, 10);
        }
        if (notes.twoStepDiffers) {
            ++tally.twoStep;
            keep(tally.twoStepExamples, bits, expected, 10);
        }
        // The shared counter is touched only once per 65536 patterns, which keeps the threads from
        // contending for it; the remainder is added after the loop.
        if (++sinceReport == 1u << 16) {
            progress += sinceReport;
            sinceReport = 0;
        }
    }
    progress += sinceReport;
}

// Returns the value after the first match of name, or fallback if there is none; a name at the
// very end, without a value, is ignored. Base 0 accepts decimal and 0x forms, but reads a leading
// 0 as octal. Text that is no number gives 0.
std::uint64_t argument(int argc, char** argv, const char* name, std::uint64_t fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::strtoull(argv[i + 1], nullptr, 0);
    return fallback;
}

void printExamples(const char* title, const std::vector<Example>& list) {
    if (list.empty()) return;
    std::printf("  %s:\n", title);
    for (const Example& e : list) std::printf("    0x%08x  %s\n", e.bits, e.text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t threads = argument(argc, argv, "--threads", 2);
    const std::uint64_t step = argument(argc, argv, "--step", 1);
    const std::uint64_t first = argument(argc, argv, "--first", 0);
    const std::uint64_t last = argument(argc, argv, "--last", 0xFFFFFFFFu);
    // Zero threads or a zero step would lead to a division by zero below, and first > last would
    // wrap the unsigned total. The cap on last lets checkRange narrow its counter to 32 bits
    // without loss.
    if (threads == 0 || step == 0 || first > last || last > 0xFFFFFFFFu) {
        std::fprintf(stderr, "bad arguments\n");
        return 2;
    }
    // Both ends count, hence the + 1: the full range with step 3 gives 4294967295 / 3 + 1 =
    // 1431655766 patterns.
    const std::uint64_t total = (last - first) / step + 1;
    std::printf("checking %llu patterns from 0x%08llx to 0x%08llx, step %llu, %llu threads\n",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(last), static_cast<unsigned long long>(step),
                static_cast<unsigned long long>(threads));
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::uint64_t> progress{0};
    // Sized before any thread starts and never resized, since the workers hold references to its
    // elements.
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> workers;
    // Interleaved blocks so that every thread gets a mix of cheap (NaN, large)
    // and expensive (tiny) values.
    const std::uint64_t blockCount = threads * 64;
    // Rounded up so that the blocks cover all of total. With 2 threads and all 2^32 patterns, 128
    // blocks of 33554432 result, and thread 0 takes the even ones.
    const std::uint64_t perBlock = (total + blockCount - 1) / blockCount;
    for (std::uint64_t t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the workers, which are joined below.
        workers.emplace_back([&, t] {
            for (std::uint64_t block = t; block < blockCount; block += threads) {
                const std::uint64_t begin = block * perBlock;
                // Rounding up can leave blocks at the end empty: 200 patterns in 128 blocks give 2
                // per block, so block 100 already begins at 200. Later blocks begin higher still,
                // so the thread can stop.
                if (begin >= total) break;
                // begin and end are indices of patterns, not bit patterns; the call below scales
                // them by step and adds first. The - 1 makes end inclusive, as checkRange expects.
                const std::uint64_t end = std::min(total, begin + perBlock) - 1;
                checkRange(first + begin * step, first + end * step, step, tallies[t], progress);
            }
        });
    }
    // Wakes every 200 ms so that the program ends soon after the work does, but prints only about
    // once a minute.
    std::thread reporter([&] {
        auto lastReport = std::chrono::steady_clock::now();
        while (progress.load() < total) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (std::chrono::steady_clock::now() - lastReport < std::chrono::seconds(60)) continue;
            lastReport = std::chrono::steady_clock::now();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The estimate assumes a constant pace: a quarter done after 600 s gives 600 / 0.25 -
            // 600 = 1800 s left.
            const double done = static_cast<double>(progress.load()) / static_cast<double>(total);
            std::printf("  %.1f%% after %.0f s, about %.0f s left\n", 100.0 * done, seconds,
                        done > 0 ? seconds / done - seconds : 0.0);
            std::fflush(stdout);
        }
    });
    for (std::thread& w : workers) w.join();
    // The reporter leaves its loop only once progress reaches total, so this must come before its
    // join.
    progress = total;
    reporter.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Tally sum;
    for (Tally& t : tallies) {
        sum.checked += t.checked;
        sum.mismatches += t.mismatches;
        sum.carry17 += t.carry17;
        sum.carry10 += t.carry10;
        sum.exactTies += t.exactTies;
        sum.twoStep += t.twoStep;
        // Examples arrive in thread order, not sorted by pattern, and those of the first threads
        // can fill the list.
        for (const Example& e : t.mismatchExamples) keep(sum.mismatchExamples, e.bits, e.text, 20);
        for (const Example& e : t.carryExamples) keep(sum.carryExamples, e.bits, e.text, 10);
        for (const Example& e : t.tieExamples) keep(sum.tieExamples, e.bits, e.text, 10);
        for (const Example& e : t.twoStepExamples) keep(sum.twoStepExamples, e.bits, e.text, 20);
    }
    // Wall time times threads, divided by the patterns: 100 s on 2 threads for 2e9 patterns is 100
    // ns each.
    std::printf("checked %llu patterns in %.1f s (%.1f ns each per thread)\n",
                static_cast<unsigned long long>(sum.checked), seconds,
                seconds * 1e9 * static_cast<double>(threads) / static_cast<double>(sum.checked));
    std::printf("mismatches: %llu\n", static_cast<unsigned long long>(sum.mismatches));
    std::printf("17-digit rounding carried: %llu, 10-digit rounding carried: %llu\n",
                static_cast<unsigned long long>(sum.carry17), static_cast<unsigned long long>(sum.carry10));
    std::printf("exact halves at the 11th digit: %llu\n", static_cast<unsigned long long>(sum.exactTies));
    std::printf("two-step rounding differs from direct rounding: %llu\n",
                static_cast<unsigned long long>(sum.twoStep));
    printExamples("mismatches (got | expected)", sum.mismatchExamples);
    printExamples("carries", sum.carryExamples);
    printExamples("exact halves", sum.tieExamples);
    printExamples("two-step rounding", sum.twoStepExamples);
    // Only mismatches decide the exit code; carries, halves and two-step differences are
    // informative.
    return sum.mismatches == 0 ? 0 : 1;
}
