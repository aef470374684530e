// Opt-in exhaustive check of roundToInt: for every 32-bit float pattern and a
// set of offsets (the three modes' and others that make the double
// subtraction round), roundToInt, and for the modes their cached rule (the
// fixed-point way, in its 64-bit and its SSE2-lane form), against the general
// way and against the SSE unit's own subtraction and conversion in its
// default state. Not part of the normal test run; `make exhaustive` runs it.
//
//   rounding_all [--threads 2]
//
// Prints the number of patterns checked per offset and the mismatches (at
// most 20) and exits with 1 on any mismatch.
#include "convert/rounding.h"

#include <emmintrin.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex printLock;

// The mode's rule when the offset is one of the three modes' offsets.
const dsp2gui::RoundingRule* modeRule(double offset) {
    static constexpr dsp2gui::RoundingRule kRules[] = {dsp2gui::kTruncateRule, dsp2gui::kRoundOffRule,
                                                       dsp2gui::kRoundUpRule};
    for (const dsp2gui::RoundingRule& rule : kRules)
        if (std::bit_cast<std::uint64_t>(rule.offset) == std::bit_cast<std::uint64_t>(offset)) return &rule;
    return nullptr;
}

std::uint64_t checkRange(double offset, std::uint64_t first, std::uint64_t last, std::atomic<int>& printed) {
    const dsp2gui::RoundingRule* rule = modeRule(offset);
    std::uint64_t mismatches = 0;
    for (std::uint64_t b = first; b <= last; ++b) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        const std::int32_t general = dsp2gui::detail::roundToIntAnyOffset(value, offset);
        const std::int32_t rounded = dsp2gui::roundToInt(value, offset);
        const std::int32_t byRule = rule ? dsp2gui::roundToInt(value, *rule) : general;
        // Both forms of the fixed-point way: the 64-bit one roundToInt takes
        // here and the SSE2-lane one of 32-bit processors.
        const std::int32_t sseLanes = rule ? dsp2gui::detail::roundByRuleIn<false>(value, *rule) : general;
        const std::int32_t sse = _mm_cvtsd_si32(_mm_set_sd(static_cast<double>(value) - offset));
        if (rounded != general || byRule != general || sseLanes != general || sse != general) {
            ++mismatches;
            if (printed++ < 20) {
                const std::lock_guard<std::mutex> lock(printLock);
                std::printf("mismatch: offset %a bits 0x%08x: general way %d, roundToInt %d, rule %d, SSE2 lanes %d, "
                            "SSE %d\n",
                            offset, static_cast<unsigned>(b), general, rounded, byRule, sseLanes, sse);
            }
        }
    }
    return mismatches;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = 2;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--threads") == 0) threads = static_cast<unsigned>(std::atoi(argv[i + 1]));
    if (threads == 0) threads = 1;
    if ((_mm_getcsr() & 0x7F80u) != 0x1F80u) {  // round to nearest, every exception masked
        std::printf("the SSE unit is not in its default state; nothing compared\n");
        return 2;
    }
    const double offsets[] = {dsp2gui::kTruncateOffset, dsp2gui::kRoundOffOffset, dsp2gui::kRoundUpOffset,
                              0.5, -0.5, 0.0, 0.5 + 0x1p-40, -0x1.8p-30, 1e9, 0x1p-1074};
    std::atomic<int> printed{0};
    std::uint64_t total = 0;
    for (double offset : offsets) {
        std::vector<std::thread> workers;
        std::vector<std::uint64_t> found(threads, 0);
        const std::uint64_t share = (std::uint64_t{1} << 32) / threads;
        for (unsigned t = 0; t < threads; ++t) {
            const std::uint64_t first = t * share;
            const std::uint64_t last = t + 1 == threads ? 0xFFFFFFFFu : first + share - 1;
            workers.emplace_back([&, t, first, last] { found[t] = checkRange(offset, first, last, printed); });
        }
        for (std::thread& worker : workers) worker.join();
        std::uint64_t mismatches = 0;
        for (std::uint64_t m : found) mismatches += m;
        std::printf("offset %a: 4294967296 patterns, %llu mismatches\n", offset,
                    static_cast<unsigned long long>(mismatches));
        std::fflush(stdout);
        total += mismatches;
    }
    return total == 0 ? 0 : 1;
}
