// One scenario that drives any module's DSP part after Open, built from the
// pin table plughost walked: every DSP input with values of its type
// (extremes, NaN, long and null texts), Volts inputs streaming and constant,
// MIDI messages of every status byte, edits of the GUI-side parameters the
// DSP part also reads, and runs of several blocks between them so that
// process routines and deferred calls are reached. It knows no module, so a
// module added to the build is covered without edits.
//
// The real-time checks (allocation counting, RealtimeSanitizer) run it with
// their watch around the DSP calls; each action goes through a step hook so
// that a check can name the step where it first saw something.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/protocol/instance.h"

namespace conformance {

struct RealTimeCase {
    std::string deliverable;
    int32_t blockSize;
};

inline void PrintTo(const RealTimeCase& c, std::ostream* out) {
    *out << c.deliverable << ", blocks of " << c.blockSize;
}

// Every deliverable, with small and large blocks.
inline std::vector<RealTimeCase> realTimeCases(const std::vector<std::string>& deliverables) {
    std::vector<RealTimeCase> cases;
    for (const std::string& deliverable : deliverables)
        for (int32_t blockSize : {64, 1024}) cases.push_back({deliverable, blockSize});
    return cases;
}

inline std::string realTimeCaseName(const RealTimeCase& c) {
    return c.deliverable + "_block" + std::to_string(c.blockSize);
}

class RealTimeScenario {
public:
    using Step = std::function<void(const std::string& what, const std::function<void()>& action)>;

    static constexpr int kRounds = 12;  // every value of the tables below at least once

    RealTimeScenario(plughost::Instance& instance, Step step) : instance_(instance), step_(std::move(step)) {}

    // The whole scenario; `afterRound` runs between rounds (outside any step).
    void run(const std::function<void(int round)>& afterRound) {
        for (int round = 0; round < kRounds; ++round) {
            changeInputs(round);
            runBlocks(round);
            editParameters(round);
            changeInputs(round + 1);
            runBlocks(round);
            afterRound(round);
        }
    }

private:
    using PinInfo = plughost::PinInfo;

    static bool isDspInput(const PinInfo& pin) {
        return pin.hasDspPin() && pin.tablePin != plughost::kLinkOutTablePin && pin.direction != kPinOut &&
               !(pin.flags & kPinFlagGuiSide);
    }
    static bool isDspReadGuiPin(const PinInfo& pin) {
        return pin.hasDspPin() && (pin.flags & kPinFlagGuiSide) && pinIsDspSide(pin.flags);
    }

    // Values each kind of pin is given, cycled through round by round.
    static int32_t intValue(int round) {
        static const int32_t values[] = {0, 1, -1, 2, 3, 100, std::numeric_limits<int32_t>::max(),
                                         std::numeric_limits<int32_t>::min(), 65537};
        return values[static_cast<size_t>(round) % std::size(values)];
    }
    static float floatValue(int round) {
        static const float values[] = {0.0f,   -0.0f,   0.1f,     40.0f, 500.0f, 1000.0f,
                                       -2.5f,  1e10f,   -3.4e38f, std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
        return values[static_cast<size_t>(round) % std::size(values)];
    }
    // A null text last: edits cannot carry one.
    static const char* text(int round, bool withNull) {
        static const std::string longText(5000, '7');
        static const char* const texts[] = {"", "12.5", "one", "yes", "0x1F", " -3e2 ", longText.c_str(), nullptr};
        return texts[static_cast<size_t>(round) % (std::size(texts) - (withNull ? 0 : 1))];
    }
    static float sineAt(int64_t clock) { return 0.8f * std::sin(0.01f * static_cast<float>(clock)); }

    int64_t blockSize() const { return instance_.dspPlug() ? instance_.dspPlug()->blockSize : 1024; }

    // One change of every DSP input, with the round's value of its type.
    void changeInputs(int round) {
        for (const PinInfo& pin : instance_.pins()) {
            if (!isDspInput(pin)) continue;
            const std::string name = "input '" + pin.name + "' round " + std::to_string(round);
            const plughost::TablePin tablePin = pin.tablePin;
            switch (pin.datatype) {
                case kPinBool:
                    step_(name, [&] { instance_.setInputBool(tablePin, static_cast<uint8_t>(intValue(round) & 0xFF)); });
                    break;
                case kPinInt:
                    step_(name, [&] { instance_.setInputInt(tablePin, intValue(round)); });
                    break;
                case kPinEnum:
                    step_(name, [&] { instance_.setInputEnum(tablePin, static_cast<int16_t>(intValue(round))); });
                    break;
                case kPinFloat:
                    step_(name, [&] { instance_.setInputFloat(tablePin, floatValue(round)); });
                    break;
                case kPinText:
                    step_(name, [&] { instance_.setInputText(tablePin, text(round, true)); });
                    break;
                case kPinVolts:
                    step_(name + " streaming", [&] {
                        instance_.setInputVolts(tablePin, sineAt, kPinStreaming);
                        instance_.run(3 * blockSize() + 17);
                    });
                    step_(name + " constant", [&] {
                        const float level = floatValue(round);
                        instance_.setInputVolts(tablePin, [level](int64_t) { return level; }, kPinChanged);
                        instance_.run(blockSize() / 2);
                    });
                    step_(name + " streaming again", [&] { instance_.setInputVolts(tablePin, sineAt, kPinStreaming); });
                    break;
                case kPinMidi:
                    step_(name, [&] {
                        for (uint32_t status = 0x80; status <= 0xFF; ++status) {
                            const uint32_t data = (status * 7u + static_cast<uint32_t>(round)) & 0x7F;
                            instance_.sendMidi(static_cast<int32_t>(status | data << 8 | (127 - data) << 16), 64);
                        }
                    });
                    break;
                default:
                    break;
            }
        }
    }

    // One edit of every GUI-side pin the DSP part also reads.
    void editParameters(int round) {
        for (const PinInfo& pin : instance_.pins()) {
            if (!isDspReadGuiPin(pin)) continue;
            const std::string name = "parameter '" + pin.name + "' round " + std::to_string(round);
            const plughost::TablePin tablePin = pin.tablePin;
            switch (pin.datatype) {
                case kPinBool:
                case kPinInt:
                case kPinEnum:
                    step_(name, [&] { instance_.editInt(tablePin, intValue(round)); });
                    break;
                case kPinFloat:
                    step_(name, [&] { instance_.editFloat(tablePin, floatValue(round + 3)); });
                    break;
                case kPinText:
                    step_(name, [&] { instance_.editText(tablePin, text(round, false)); });
                    break;
                default:
                    break;
            }
        }
    }

    void runBlocks(int round) {
        step_("run of blocks, round " + std::to_string(round), [&] { instance_.run(2 * blockSize() + 5); });
    }

    plughost::Instance& instance_;
    Step step_;
};

}  // namespace conformance
