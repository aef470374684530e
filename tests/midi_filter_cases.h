// Which first bytes the MIDI modules' DSP half lets through, for "Strip Out "
// and "Channel" values, written out case by case: shared by the unit test of
// the filter and the conformance test of the four modules.
#pragma once

#include <cstdint>

namespace midi_filter_cases {

struct FilterCase {
    std::uint32_t firstByte;
    std::int16_t stripOut;  // 0 None, 1 Timing, 2 System; others strip nothing
    std::int16_t channel;   // 0 All, 1-16 one channel; others match no channel message
    bool passes;
};

inline constexpr FilterCase kCases[] = {
    // None, All: everything passes.
    {0x90, 0, 0, true},
    {0x05, 0, 0, true},
    {0xF0, 0, 0, true},
    {0xF8, 0, 0, true},
    // Timing: exactly the four clock bytes are dropped.
    {0xF1, 1, 0, false},
    {0xF8, 1, 0, false},
    {0xF9, 1, 0, false},
    {0xFE, 1, 0, false},
    {0xF0, 1, 0, true},
    {0xF2, 1, 0, true},
    {0xFA, 1, 0, true},
    {0xFF, 1, 0, true},
    {0x90, 1, 0, true},
    // System: 0xF0 to 0xFF are dropped, channel messages pass.
    {0xF0, 2, 0, false},
    {0xF7, 2, 0, false},
    {0xF8, 2, 0, false},
    {0xFF, 2, 0, false},
    {0xEF, 2, 0, true},
    {0x80, 2, 0, true},
    // Strip values outside the list strip nothing.
    {0xF8, 3, 0, true},
    {0xF0, -1, 0, true},
    {0xFE, 256, 0, true},
    // One channel: channel messages of that channel only.
    {0x90, 0, 1, true},
    {0x91, 0, 1, false},
    {0xB9, 0, 10, true},
    {0xBA, 0, 10, false},
    {0xEF, 0, 16, true},
    {0xE0, 0, 16, false},
    // Below 0x80 the low nibble counts as a channel, as in channel messages.
    {0x05, 0, 6, true},
    {0x05, 0, 5, false},
    // System messages are never dropped by the channel choice.
    {0xF8, 0, 5, true},
    {0xF0, 0, 16, true},
    {0xFF, 0, 17, true},
    // A choice outside 0-16 matches no channel message.
    {0x90, 0, 17, false},
    {0x9F, 0, 17, false},
    {0x90, 0, -1, false},
    // Both at once.
    {0xF8, 1, 3, false},
    {0xF2, 1, 3, true},
    {0x92, 1, 3, true},
    {0x92, 2, 3, true},
    {0x93, 2, 3, false},
    {0xF2, 2, 3, false},
};

}  // namespace midi_filter_cases
