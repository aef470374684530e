// Pin tables of the four MIDI modules (MIDI2GuiText, MIDI2GuiInt,
// MIDI2GuiFloat, MIDI2GuiBool): names, directions, data types, defaults,
// enumeration lists and flags, in table order, with each row's storage in
// MidiDsp's record.
//
// Names are display texts and are used exactly, including the trailing blank
// of "Strip Out ". Two rows share the name "Channel" (filter parameter and
// output).
#pragma once

#include <array>
#include <cstdint>

#include "families/midi.h"

namespace dsp2gui {

// MIDI2GuiText, MIDI2GuiInt and MIDI2GuiFloat.
enum class MidiPin : std::int32_t {
    LinkOut,
    LinkIn,
    StripOut,
    Channel,
    Midi,
    Combined,  // "Text Combined", "Int Combined", "Float Combined"
    StatusOut,
    ChannelOut,
    Data1Out,
    Data2Out,
    Count
};

// MIDI2GuiBool: four conditions before the "MIDI" input.
enum class MidiBoolPin : std::int32_t {
    LinkOut,
    LinkIn,
    StripOut,
    Channel,
    StatusCondition,
    ChannelCondition,
    Data1Condition,
    Data2Condition,
    Midi,
    Combined,  // "Bool Combined"
    StatusOut,
    ChannelOut,
    Data1Out,
    Data2Out,
    Count
};

namespace midi_pins {

inline constexpr const char* kStripOutList = "None=0,Timing,System";
inline constexpr const char* kChannelList = "All=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
inline constexpr const char* kStatusConditionList =
    "Any=-1,Note Off=128,Note On=144,Aftertouch=160,Control Change=176,Program Change=192,"
    "Channel Pressure=208,Pitch Wheel=224,System Message=240,Data=0";
inline constexpr const char* kChannelConditionList = "Any=-1,1=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,None=0";

// The table shared by MIDI2GuiText, MIDI2GuiInt and MIDI2GuiFloat, which
// differ only in the output data type and the name of the combined output.
constexpr std::array<PinRow, kPinCount<MidiPin>> outputTable(const char* combinedName, PinDatatype outType) noexcept {
    return midiPinTable<MidiPin>({
        {"DSP 2 GUI - Out", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsLinkOut},
        {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsLinkIn},
        {"Strip Out ", kPinIn, kPinEnum, "1", kStripOutList, kPinFlagsGuiAlsoDsp},
        {"Channel", kPinIn, kPinEnum, "0", kChannelList, kPinFlagsGuiAlsoDsp},
        {"MIDI", kPinIn, kPinMidi, nullptr, nullptr, kPinFlagsDsp},
        {combinedName, kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
        {"Status", kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
        {"Channel", kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
        {"Data 1", kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
        {"Data 2", kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
    });
}

}  // namespace midi_pins

inline constexpr auto kMidi2GuiTextPins = midi_pins::outputTable("Text Combined", kPinText);
inline constexpr auto kMidi2GuiIntPins = midi_pins::outputTable("Int Combined", kPinInt);
inline constexpr auto kMidi2GuiFloatPins = midi_pins::outputTable("Float Combined", kPinFloat);

inline constexpr auto kMidi2GuiBoolPins = midiPinTable<MidiBoolPin>({
    {"DSP 2 GUI - Out", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsLinkOut},
    {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsLinkIn},
    // Unlike the other three modules nothing is stripped by default, so that
    // the default conditions (a MIDI clock) can match.
    {"Strip Out ", kPinIn, kPinEnum, "0", midi_pins::kStripOutList, kPinFlagsGuiAlsoDsp},
    {"Channel", kPinIn, kPinEnum, "0", midi_pins::kChannelList, kPinFlagsGuiAlsoDsp},
    {"Status TRUE if", kPinIn, kPinEnum, "240", midi_pins::kStatusConditionList, kPinFlagsGuiAlsoDsp},
    {"Channel TRUE if", kPinIn, kPinEnum, "8", midi_pins::kChannelConditionList, kPinFlagsGuiAlsoDsp},
    {"Data 1 TRUE if", kPinIn, kPinInt, "0", nullptr, kPinFlagsGuiAlsoDsp},
    {"Data 2 TRUE if", kPinIn, kPinInt, "0", nullptr, kPinFlagsGuiAlsoDsp},
    {"MIDI", kPinIn, kPinMidi, nullptr, nullptr, kPinFlagsDsp},
    {"Bool Combined", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Status", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Channel", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Data 1", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
    {"Data 2", kPinOut, kPinBool, nullptr, nullptr, kPinFlagsGui},
});

}  // namespace dsp2gui
