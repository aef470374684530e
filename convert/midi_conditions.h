// Testing MIDI messages against the four conditions of MIDI2GuiBool.
//
// Each message is checked on its status, its channel and its two data bytes;
// "Bool Combined" holds when all four checks hold. The checks compare whole
// integers: the status is the first byte with its low nibble cleared (144 for
// every Note On), the channel is 1-16 for channel messages and the low nibble
// 0-15 for system messages (8 for a MIDI clock), the data values are the bytes.
#pragma once

#include <cstdint>

#include "convert/midi.h"

namespace dsp2gui {

// Condition value that matches every status or every channel. Only -1 does:
// other negative status or channel conditions match nothing.
inline constexpr std::int32_t kMidiConditionAny = -1;

// The four conditions as the GUI half keeps them. The status and channel
// conditions are enumeration pins held as 16-bit values; the data conditions
// are integer pins, where any negative value matches every byte and a value
// above 127 matches none that MIDI produces. The defaults describe a MIDI clock
// (first byte 0xF8: status 240, channel value 8, data 0 and 0).
struct MidiConditions {
    std::int16_t status = 240;
    std::int16_t channel = 8;
    std::int32_t data1 = 0;
    std::int32_t data2 = 0;

    // From the four pin values as read with getInt; the two enumeration values
    // are narrowed to the 16 bits they are kept in.
    static constexpr MidiConditions fromPinValues(std::int32_t status, std::int32_t channel, std::int32_t data1,
                                                  std::int32_t data2) noexcept {
        return {static_cast<std::int16_t>(status), static_cast<std::int16_t>(channel), data1, data2};
    }

    friend constexpr bool operator==(const MidiConditions&, const MidiConditions&) noexcept = default;
};

// The five outputs, in the order they are written: "Bool Combined", "Status",
// "Channel", "Data 1", "Data 2". All false after a clear notice.
struct MidiConditionResults {
    bool combined = false;
    bool status = false;
    bool channel = false;
    bool data1 = false;
    bool data2 = false;

    friend constexpr bool operator==(const MidiConditionResults&, const MidiConditionResults&) noexcept = default;
};

MidiConditionResults matchMidiConditions(const MidiFields& fields, const MidiConditions& conditions) noexcept;

// A relayed value against the conditions; the clear notice (0) gives all false.
MidiConditionResults evaluateMidiConditions(PackedMidi v, const MidiConditions& conditions) noexcept;

}  // namespace dsp2gui
