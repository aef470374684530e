// MIDI messages as readable text, for the GUI half of MIDI2GuiText.
//
// A relayed message becomes five texts: a one-line summary ("Text Combined")
// and one text each for the status, the channel and the two data bytes. Note
// numbers are shown as note names, controller numbers as controller names, and
// the values of switch controllers as "On"/"Off".
//
// The texts live in fixed buffers inside MidiTexts; the longest text any
// 32-bit packed value can produce fits, so rendering never allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/midi.h"

namespace dsp2gui {

// Note name of a MIDI note number: sharps only, octave 4 holds middle C (60 is
// "C4", 0 is "C-1", 127 is "G9"); numbers outside 0-127 give "??".
std::string_view midiNoteName(std::int32_t note) noexcept;

// Controller name of a controller number; numbers outside 0-127 give "unknown".
std::string_view midiControllerName(std::int32_t controller) noexcept;

// Switch controllers (64-69, 80-83, 122) carry on/off values.
bool isMidiSwitchController(std::int32_t controller) noexcept;

// "On" for switch values of 64 and more, "Off" below.
std::string_view midiSwitchValueText(std::int32_t value) noexcept;

// One output text in a fixed buffer, always NUL-terminated.
class MidiText {
public:
    // Room for the longest rendered text (the combined text of a controller
    // change with a two-part value is under 80 characters).
    static constexpr std::size_t kCapacity = 95;

    std::string_view view() const noexcept { return {text_, size_}; }
    const char* c_str() const noexcept { return text_; }
    bool empty() const noexcept { return size_ == 0; }

    void clear() noexcept;
    void assign(std::string_view text) noexcept;
    // Appends as much as fits; never reached by any rendered text.
    void append(std::string_view text) noexcept;
    void appendDecimal(std::int32_t value) noexcept;

private:
    char text_[kCapacity + 1] = {};
    std::size_t size_ = 0;
};

// The five texts of MIDI2GuiText, in the order they are written to the pins
// "Text Combined", "Status", "Channel", "Data 1", "Data 2".
struct MidiTexts {
    MidiText combined;
    MidiText status;
    MidiText channel;
    MidiText data1;
    MidiText data2;

    void clear() noexcept;
};

// Renders a relayed value into all five texts, replacing what they held. The
// clear notice (0) empties all five.
void renderMidiText(PackedMidi v, MidiTexts& out) noexcept;

}  // namespace dsp2gui
