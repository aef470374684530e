// Random host actions for a module, chosen from its pin table alone: the
// values that break conversions (extremes, NaN, empty and long texts, odd
// lists), connection changes, runs of the audio engine. The same seed gives
// the same sequence on every platform.
#pragma once

#include <cstdint>
#include <vector>

#include "host/command/scenario/scenario.h"

namespace plughost::command {

class RandomActions {
public:
    RandomActions(uint64_t seed, const std::vector<PinInfo>& pins);

    // One sequence for a fresh instance: host settings, presets, open, then
    // `actions` actions. Every command's source is its scenario line.
    std::vector<Command> sequence(int actions);

    uint64_t next();
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }

private:
    Command action();
    Command valueCommand(Command::Kind kind, const PinInfo& pin);
    Value randomValue(const PinInfo& pin, bool dspSide);
    const PinInfo* pick(bool (*suits)(const PinInfo&));

    uint64_t state_;
    std::vector<PinInfo> pins_;
};

}  // namespace plughost::command
