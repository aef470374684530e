// Samples for a Volts input from a scenario's `volts` line: a constant, a
// ramp or a sine, the same values on every platform.
#pragma once

#include <cstdint>

#include "host/command/scenario/scenario.h"
#include "host/protocol/instance.h"

namespace plughost::command {

// The source of a `volts` line that takes effect at `startClock`.
SampleSource makeSampleSource(const VoltsSource& source, int64_t startClock, float sampleRate);

}  // namespace plughost::command
