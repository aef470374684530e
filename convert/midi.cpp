#include "convert/midi.h"

#include <bit>

namespace dsp2gui {

MidiIntOutputs midiIntOutputs(PackedMidi v) noexcept {
    if (isMidiClearNotice(v)) return {};
    const MidiFields f = decodeMidiFields(v);
    return {v, f.status, f.channel, f.data1, f.data2};
}

float packedMidiToFloat(PackedMidi v) noexcept {
    // Read as unsigned so that a set bit 31 gives a large positive value rather
    // than a negative one.
    std::uint64_t u = static_cast<std::uint32_t>(v);
    // Round to the 24 significant bits of a float here, in integers (to
    // nearest, ties to even), so that the final conversion is exact. Leaving
    // the rounding to the conversion is not reliable on x87 targets (32-bit
    // x86, the shipped build), where GCC may hand back the unrounded value in
    // extended precision.
    constexpr int kFloatBits = 24;
    const int width = std::bit_width(u);
    if (width > kFloatBits) {
        const int shift = width - kFloatBits;  // 1..8
        const std::uint64_t dropped = u & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        u >>= shift;
        if (dropped > half || (dropped == half && (u & 1) != 0)) ++u;
        u <<= shift;  // at most 2^32, still a float exactly
    }
    return static_cast<float>(static_cast<std::int64_t>(u));
}

MidiFloatOutputs midiFloatOutputs(PackedMidi v) noexcept {
    const MidiIntOutputs n = midiIntOutputs(v);
    return {packedMidiToFloat(n.combined), static_cast<float>(n.status), static_cast<float>(n.channel),
            static_cast<float>(n.data1), static_cast<float>(n.data2)};
}

}  // namespace dsp2gui
