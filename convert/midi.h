// One short MIDI message as the host hands it over, and the rules both halves
// of the MIDI modules use to take it apart.
//
// The host packs a message into a 32-bit integer of the form 0x00d2d1sc: the
// first MIDI byte (status nibble "s", low nibble "c") in bits 0-7, data byte 1
// in bits 8-15, data byte 2 in bits 16-23. Bits 24-31 are not interpreted and
// travel unchanged. The DSP half relays accepted messages as this integer; a
// relayed 0 is the clear notice, on which the GUI halves clear their outputs.
//
// Everything here is a fixed handful of integer operations and is safe on the
// audio path.
#pragma once

#include <cstdint>

namespace dsp2gui {

// A packed message exactly as relayed: the host's 32-bit integer.
using PackedMidi = std::int32_t;

// Relay value that tells the GUI halves to clear their outputs. A packed
// message that happens to be 0 cannot be told apart from it.
inline constexpr PackedMidi kMidiClearNotice = 0;

constexpr bool isMidiClearNotice(PackedMidi v) noexcept { return v == kMidiClearNotice; }

// Builds the packed form from the three MIDI bytes; bits 24-31 stay 0.
constexpr PackedMidi packMidi(std::uint8_t firstByte, std::uint8_t data1 = 0, std::uint8_t data2 = 0) noexcept {
    return static_cast<PackedMidi>(static_cast<std::uint32_t>(firstByte) | (static_cast<std::uint32_t>(data1) << 8) |
                                   (static_cast<std::uint32_t>(data2) << 16));
}

// Status values of the first byte with its low nibble cleared.
inline constexpr std::int32_t kMidiNoteOff = 0x80;
inline constexpr std::int32_t kMidiNoteOn = 0x90;
inline constexpr std::int32_t kMidiKeyPressure = 0xA0;
inline constexpr std::int32_t kMidiControlChange = 0xB0;
inline constexpr std::int32_t kMidiProgramChange = 0xC0;
inline constexpr std::int32_t kMidiChannelPressure = 0xD0;
inline constexpr std::int32_t kMidiPitchWheel = 0xE0;
inline constexpr std::int32_t kMidiSystem = 0xF0;

// The decoded message.
struct MidiFields {
    // First byte with the low nibble cleared; below 128 when the first byte is
    // no status byte (such values are still decoded, as "data" messages).
    std::int32_t status = 0;
    // Low nibble of the first byte.
    std::int32_t low = 0;
    // First byte 0xF0-0xFF.
    bool system = false;
    // Real-time timing messages: 0xF1, 0xF8, 0xF9 and 0xFE.
    bool timing = false;
    // 1-16 for channel messages (and for first bytes below 0x80); for system
    // messages the low nibble itself, 0-15, which names the kind of message.
    std::int32_t channel = 0;
    std::int32_t data1 = 0;
    std::int32_t data2 = 0;

    friend constexpr bool operator==(const MidiFields&, const MidiFields&) noexcept = default;
};

constexpr MidiFields decodeMidiFields(PackedMidi v) noexcept {
    const auto u = static_cast<std::uint32_t>(v);
    MidiFields f;
    f.status = static_cast<std::int32_t>(u & 0xF0u);
    f.low = static_cast<std::int32_t>(u & 0x0Fu);
    f.system = f.status == kMidiSystem;
    // Bit mask over the low nibble: 1 (0xF1), 8 (0xF8), 9 (0xF9), 14 (0xFE).
    constexpr std::uint32_t kTimingKinds = (1u << 1) | (1u << 8) | (1u << 9) | (1u << 14);
    f.timing = f.system && ((kTimingKinds >> f.low) & 1u) != 0;
    f.channel = f.system ? f.low : f.low + 1;
    f.data1 = static_cast<std::int32_t>((u >> 8) & 0xFFu);
    f.data2 = static_cast<std::int32_t>((u >> 16) & 0xFFu);
    return f;
}

// Values of the "Strip Out " parameter. Any other value strips nothing.
enum class StripOut : std::int16_t {
    None = 0,
    Timing = 1,  // drop the timing messages 0xF1, 0xF8, 0xF9, 0xFE
    System = 2,  // drop every system message 0xF0-0xFF
};

// "Channel" parameter value that lets every channel through; 1-16 select one.
inline constexpr std::int32_t kMidiAllChannels = 0;

// The DSP half's accept/drop decision for one message, from the current
// "Strip Out " and "Channel" parameter values. System messages are never
// dropped by the channel choice. A channel choice outside 0-16 matches no
// channel message.
constexpr bool midiPassesFilter(const MidiFields& f, std::int32_t stripMode, std::int32_t channelChoice) noexcept {
    if (stripMode == static_cast<std::int32_t>(StripOut::Timing) && f.timing) return false;
    if (stripMode == static_cast<std::int32_t>(StripOut::System) && f.system) return false;
    if (!f.system && channelChoice != kMidiAllChannels && f.channel != channelChoice) return false;
    return true;
}

constexpr bool midiPassesFilter(PackedMidi v, std::int32_t stripMode, std::int32_t channelChoice) noexcept {
    return midiPassesFilter(decodeMidiFields(v), stripMode, channelChoice);
}

// Whether a change of the DSP pin with this number must send the clear notice.
// DSP pins 1 and 2 are "Strip Out " and "Channel"; in the condition module
// (MIDI2GuiBool) DSP pins 3-6 are its four condition parameters, which the DSP
// half watches so that a condition change also clears the outputs. DSP pin 0
// (the link out pin) and the "MIDI" pin never do.
constexpr bool midiPinChangeClears(std::int32_t dspPin, bool hasConditionPins) noexcept {
    return dspPin >= 1 && dspPin <= (hasConditionPins ? 6 : 2);
}

// The five numbers of MIDI2GuiInt: the whole packed value, status, channel and
// the two data bytes. All zero for the clear notice.
struct MidiIntOutputs {
    std::int32_t combined = 0;
    std::int32_t status = 0;
    std::int32_t channel = 0;
    std::int32_t data1 = 0;
    std::int32_t data2 = 0;

    friend constexpr bool operator==(const MidiIntOutputs&, const MidiIntOutputs&) noexcept = default;
};

// The same five numbers as floats, for MIDI2GuiFloat.
struct MidiFloatOutputs {
    float combined = 0.0f;
    float status = 0.0f;
    float channel = 0.0f;
    float data1 = 0.0f;
    float data2 = 0.0f;

    friend constexpr bool operator==(const MidiFloatOutputs&, const MidiFloatOutputs&) noexcept = default;
};

MidiIntOutputs midiIntOutputs(PackedMidi v) noexcept;

// The combined value is the packed integer read as unsigned and rounded to the
// nearest float (ties to even); every value below 2^24, which includes every
// 0x00d2d1sc form, converts exactly. The other four are small and exact.
MidiFloatOutputs midiFloatOutputs(PackedMidi v) noexcept;

// The unsigned-to-float rule of the combined value on its own.
float packedMidiToFloat(PackedMidi v) noexcept;

// "Message Type" of MIDI2GuiList ("Any=0,Note Off=8,Note On,...,Pitch Bend"):
// the status nibble a message must have, or 0 for every message.
inline constexpr std::int32_t kMidiAnyMessage = 0;

// "Value From" of MIDI2GuiList ("Channel,Data 1,Data 2"); any other value
// reads data byte 2, like the last choice.
enum class MidiValueFrom : std::int32_t { Channel = 0, Data1 = 1, Data2 = 2 };

// The number a relayed message gives MIDI2GuiList, or nothing when the
// message is the clear notice or not of the chosen type. The channel counts
// as on MIDI2GuiInt's "Channel" output: 1-16, and for a system message the
// low nibble of its first byte.
constexpr bool midiListNumber(PackedMidi v, std::int32_t messageType, std::int32_t valueFrom,
                              std::int32_t& number) noexcept {
    if (isMidiClearNotice(v)) return false;
    const MidiFields f = decodeMidiFields(v);
    if (messageType != kMidiAnyMessage && (f.status >> 4) != messageType) return false;
    switch (static_cast<MidiValueFrom>(valueFrom)) {
        case MidiValueFrom::Channel:
            number = f.channel;
            break;
        case MidiValueFrom::Data1:
            number = f.data1;
            break;
        default:
            number = f.data2;
            break;
    }
    return true;
}

}  // namespace dsp2gui
