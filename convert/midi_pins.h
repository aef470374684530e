// Pin tables of the four MIDI modules (MIDI2GuiText, MIDI2GuiInt,
// MIDI2GuiFloat, MIDI2GuiBool): names, directions, data types, defaults,
// enumeration lists and flags, in table order.
//
// Storage is left to the module classes: each entry maps onto a PinSpec with
// the offset of the pin's variable in the module's storage record added.
// Names are display texts and are used exactly, including the trailing blank
// of "Strip Out ". Pins 3 and 7 share the name "Channel" (filter parameter
// and output).
#pragma once

#include <array>
#include <cstdint>

#include "framework/abi/pins.h"

namespace dsp2gui {

struct MidiPinInfo {
    const char* name;
    PinDirection direction;
    PinDatatype datatype;
    const char* defaultValue;  // null: none
    const char* enumList;      // null: none
    std::int32_t flags;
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
constexpr std::array<MidiPinInfo, 10> outputTable(const char* combinedName, PinDatatype outType) noexcept {
    return {{
        {"DSP 2 GUI - Out", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsRelayOut},
        {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsRelayIn},
        {"Strip Out ", kPinIn, kPinEnum, "1", kStripOutList, kPinFlagsGuiAlsoDsp},
        {"Channel", kPinIn, kPinEnum, "0", kChannelList, kPinFlagsGuiAlsoDsp},
        {"MIDI", kPinIn, kPinMidi, nullptr, nullptr, kPinFlagsDsp},
        {combinedName, kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
        {"Status", kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
        {"Channel", kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
        {"Data 1", kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
        {"Data 2", kPinOut, outType, nullptr, nullptr, kPinFlagsGui},
    }};
}

}  // namespace midi_pins

// Table pin numbers common to all four modules.
inline constexpr std::int32_t kMidiRelayOutPin = 0;
inline constexpr std::int32_t kMidiRelayInPin = 1;
inline constexpr std::int32_t kMidiStripOutPin = 2;
inline constexpr std::int32_t kMidiChannelPin = 3;

// MIDI2GuiText, MIDI2GuiInt, MIDI2GuiFloat: "MIDI" is pin 4, outputs 5-9
// (combined, status, channel, data 1, data 2).
inline constexpr std::int32_t kMidiInputPin = 4;
inline constexpr std::int32_t kMidiFirstOutputPin = 5;

inline constexpr std::array<MidiPinInfo, 10> kMidi2GuiTextPins = midi_pins::outputTable("Text Combined", kPinText);
inline constexpr std::array<MidiPinInfo, 10> kMidi2GuiIntPins = midi_pins::outputTable("Int Combined", kPinInt);
inline constexpr std::array<MidiPinInfo, 10> kMidi2GuiFloatPins = midi_pins::outputTable("Float Combined", kPinFloat);

// MIDI2GuiBool: conditions on pins 4-7, "MIDI" on 8, outputs 9-13
// (combined, status, channel, data 1, data 2).
inline constexpr std::int32_t kMidiStatusConditionPin = 4;
inline constexpr std::int32_t kMidiChannelConditionPin = 5;
inline constexpr std::int32_t kMidiData1ConditionPin = 6;
inline constexpr std::int32_t kMidiData2ConditionPin = 7;
inline constexpr std::int32_t kMidiBoolInputPin = 8;
inline constexpr std::int32_t kMidiBoolFirstOutputPin = 9;

inline constexpr std::array<MidiPinInfo, 14> kMidi2GuiBoolPins = {{
    {"DSP 2 GUI - Out", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsRelayOut},
    {"DSP 2 GUI - In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsRelayIn},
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
}};

}  // namespace dsp2gui
