// The sampling rules of the voltage modules that need no host: the method
// values, the corrections of the rate parameter and the period in samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "families/volts.h"

namespace {

using dsp2gui::correctedSamplingRate;
using dsp2gui::SamplingMethod;
using dsp2gui::samplingMethodOf;
using dsp2gui::samplingPeriod;

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(SamplingMethod, OnlyStartEndAndStartEndAreNotAll) {
    EXPECT_EQ(samplingMethodOf(0), SamplingMethod::Start);
    EXPECT_EQ(samplingMethodOf(1), SamplingMethod::End);
    EXPECT_EQ(samplingMethodOf(2), SamplingMethod::StartEnd);
    for (int16_t other : {3, 4, 7, -1, -32768, 32767}) EXPECT_EQ(samplingMethodOf(other), SamplingMethod::All) << other;
}

TEST(SamplingRate, CorrectedIntoTheRangeTheModulesWorkWith) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float rate;
        float corrected;
    };
    const Case cases[] = {
        {40.0f, 40.0f},
        {500.0f, 500.0f},  // the highest rate stays...
        {std::nextafter(500.0f, inf), 100.0f},  // ...anything above becomes 100 Hz, not 500
        {1000.0f, 100.0f},
        {inf, 100.0f},
        {0.0001f, 0.0001f},
        {std::nextafter(0.0001f, 0.0f), 0.0001f},
        {0.0f, 0.0001f},
        {-0.0f, 0.0001f},
        {-5.0f, 0.0001f},
        {-inf, 0.0001f},
        {std::numeric_limits<float>::denorm_min(), 0.0001f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0001f},
        {0.5f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_EQ(bitsOf(correctedSamplingRate(c.rate)), bitsOf(c.corrected)) << c.rate;
}

TEST(SamplingPeriod, HostRateOverRateInDoublePrecisionTruncated) {
    struct Case {
        float hostRate;
        float rate;
        int32_t period;
    };
    const Case cases[] = {
        {44100.0f, 40.0f, 1102},
        {44100.0f, 500.0f, 88},
        {44100.0f, 100.0f, 441},
        {44100.0f, 1.0f, 44100},  // the period from Open until the rate first changes
        {48000.0f, 40.0f, 1200},
        {44100.0f, 0.3f, 146999},  // the float nearest 0.3 lies a little above it
        // The float nearest 0.0001 lies a little below it; in single
        // precision the quotient would come out as 441000000.
        {44100.0f, 0.0001f, 441000011},
        {192000.0f, 0.0001f, 1920000048},
    };
    for (const Case& c : cases) EXPECT_EQ(samplingPeriod(c.hostRate, c.rate), c.period) << c.hostRate << "/" << c.rate;
}

TEST(SamplingPeriod, StaysWithinOneSampleAndTheLargest32BitInteger) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Quotients below 1 would give a period of 0: ticks rescheduling
    // themselves at their own clock.
    EXPECT_EQ(samplingPeriod(100.0f, 500.0f), 1);
    EXPECT_EQ(samplingPeriod(0.0f, 40.0f), 1);
    EXPECT_EQ(samplingPeriod(-44100.0f, 40.0f), 1);
    EXPECT_EQ(samplingPeriod(nan, 40.0f), 1);
    EXPECT_EQ(samplingPeriod(0.5f, 1.0f), 1);
    // Beyond 32 bits (a 384 kHz host at 0.0001 Hz) the period saturates.
    EXPECT_EQ(samplingPeriod(384000.0f, 0.0001f), INT32_MAX);
    EXPECT_EQ(samplingPeriod(std::numeric_limits<float>::infinity(), 40.0f), INT32_MAX);
    EXPECT_EQ(samplingPeriod(214748.36f, 0.0001f), INT32_MAX);  // exactly 2^31
    EXPECT_EQ(samplingPeriod(214748.3f, 0.0001f), 2147483022);  // 2147483022.99998 still fits
}

}  // namespace
