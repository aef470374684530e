/*
 * Turns the shape of a `volts` line into a function from the sample clock to a value. The
 * parameters are copied into the returned function, so it does not depend on the VoltsSource
 * afterwards. Ramp and sine count from the start clock, and a constant ignores the clock.
 */
#include "host/command/scenario/sample_sources.h"

#include <cmath>

namespace plughost::command {

namespace {

// sin(2 pi x) for x in [0, 1), from plain double arithmetic: the C
// libraries' sin() differ in the last bit, which would make transcripts of
// the same scenario differ between platforms.
double sineOfCycles(double x) {
    constexpr double kPi = 3.14159265358979323846;
    // Upper half cycles become negative angles: 0.75 turns into -0.25, which is -pi/2.
    double angle = 2.0 * kPi * (x < 0.5 ? x : x - 1.0);        // [-pi, pi)
    if (angle > kPi / 2) angle = kPi - angle;                    // fold into [-pi/2, pi/2]
    if (angle < -kPi / 2) angle = -kPi - angle;
    const double square = angle * angle;
    double term = angle;
    double sum = angle;
    for (int k = 1; k <= 12; ++k) {
        // Each Taylor term comes from the one before; within pi/2 the terms after k = 12 are too
        // small to change a double.
        term = -term * square / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

}  // namespace

SampleSource makeSampleSource(const VoltsSource& source, int64_t startClock, float sampleRate) {
    switch (source.shape) {
        case VoltsSource::Shape::Constant: {
            const float value = source.a;
            return [value](int64_t) { return value; };
        }
        case VoltsSource::Shape::Ramp: {
            const double from = source.a, to = source.b;
            const int64_t length = source.samples;
            return [=](int64_t clock) {
                int64_t done = clock - startClock;
                if (done < 0) done = 0;
                // Tested before the division, so a length of 0 cannot divide. A ramp from 0 to 1
                // over 4 samples gives 0, 0.25, 0.5, 0.75 and then stays at 1.
                if (done >= length) return static_cast<float>(to);
                return static_cast<float>(from + (to - from) * static_cast<double>(done) / static_cast<double>(length));
            };
        }
        case VoltsSource::Shape::Sine: {
            const double amplitude = source.a, frequency = source.b, offset = source.c;
            const double rate = sampleRate > 0.0f ? sampleRate : 44100.0;
            return [=](int64_t clock) {
                const double cycles = frequency * static_cast<double>(clock - startClock) / rate;
                // floor keeps the fraction in [0, 1) for negative cycles too, as sineOfCycles
                // requires.
                const double fraction = cycles - std::floor(cycles);
                return static_cast<float>(offset + amplitude * sineOfCycles(fraction));
            };
        }
    }
    return [](int64_t) { return 0.0f; };
}

}  // namespace plughost::command
