// The host's side of the binary interface, as every host in this tree plays
// it, so that no two hosts can drift apart: which pins get DSP numbers, the
// value a pin holds before anybody sets it, how a value sits in a DSP pin's
// storage, how GUI requests read and write held values, where the relay
// output's notices go, which GUI writes reach the DSP part, and when an
// event is due. The requests themselves are answered in answer_requests.h.
//
// Nothing here allocates but defaultNumber and the string form of
// widenExtraText, which run when a value is set up or stored outside any
// audio path; the rest runs on a measuring host's measured paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/abi/events.h"
#include "framework/abi/pins.h"
#include "framework/pin_numbers.h"

namespace plughost {

// The host numbers pins as the modules do: a TablePin is a row of the pin
// table (what the GUI part's requests name), a DspPin the number the DSP part
// gives the pins it builds (what its requests and events name). A request's
// raw index becomes one of them once, where it is answered.
using dsp2gui::DspPin;
using dsp2gui::indexOf;
using dsp2gui::TablePin;
// The link every module's table starts with: "DSP 2 GUI - Out" (the DSP
// part's, DSP pin 0) and "DSP 2 GUI - In" (the GUI part's).
using dsp2gui::kLinkInTablePin;
using dsp2gui::kLinkOutDspPin;
using dsp2gui::kLinkOutTablePin;

// A table pin's place in a host's per-pin tables (descriptions, held values).
constexpr size_t row(TablePin pin) { return static_cast<size_t>(indexOf(pin)); }

// Whether a change of a GUI-side pin (a GUI write or a user edit) reaches
// the DSP part as a pin change: pins the DSP part also reads.
constexpr bool reachesDsp(int32_t flags, DspPin dspPin) {
    return (flags & kPinFlagGuiSide) && pinIsDspSide(flags) && indexOf(dspPin) >= 0;
}

// Whether a change notice of a table pin carries on to the GUI part's link
// in pin (as its value and a PinChanged), in a table of `pinCount` pins.
constexpr bool carriesToGui(TablePin tablePin, size_t pinCount) {
    return tablePin == kLinkOutTablePin && pinCount > static_cast<size_t>(indexOf(kLinkInTablePin));
}

// The numeric part of a held value: Int, Bool and Enum pins use intValue,
// Float pins floatValue.
struct HeldNumber {
    int32_t intValue = 0;
    float floatValue = 0.0f;
};

// The value a pin holds before anybody sets it, from its default text
// (null: none). Float: the decimal number; Bool: "true"/"TRUE" or a number
// other than 0 is 1; Enum: a name of its enumeration list, else a number;
// Int: a number (decimal, 0x hexadecimal or 0 octal, as far as it reads).
// Text pins keep the default text itself.
HeldNumber defaultNumber(int32_t datatype, const char* defaultText, const char* enumList);

// A value put where the DSP part reads it: Bool one byte 0 or 1, Enum 16
// bits, Int and Float 4 bytes. Other types leave the storage alone.
void storeNumber(void* variable, int32_t datatype, HeldNumber value);
// The value in a DSP pin's storage, by the same layout.
HeldNumber loadNumber(const void* variable, int32_t datatype);
// A Text pin's storage holds a pointer to the text (may be null).
void storeTextPointer(void* variable, const char* text);
const char* loadTextPointer(const void* variable);
// A Volts pin's storage holds a pointer to the block's samples.
void storeSamplePointer(void* variable, float* samples);

// GetPinValue: the held value into the part's 4-byte cell, the float for
// Float pins, the integer otherwise.
void fillValueCell(void* cell, int32_t datatype, HeldNumber held);
// SetPinValue: Float pins take `number`, the others `value`; the other
// half of the held value stays.
HeldNumber writtenNumber(int32_t datatype, int32_t value, float number, HeldNumber held);
// GetPinExtraText: as much of the list text as fits in `capacity` UTF-16
// units with the terminating 0; nothing without a buffer.
void copyExtraText(const char16_t* text, size_t length, void* buffer, int32_t capacity);
// SetPinExtraText and a pin's enumeration list: the list text as the host's
// controls hold it, one UTF-16 unit for each byte (the lists are ASCII), as
// many units as `capacity` holds; answers how many it wrote.
size_t widenExtraText(std::string_view text, char16_t* units, size_t capacity);
std::u16string widenExtraText(std::string_view text);

// Sample clocks are 32-bit and wrap: how far a time stamp lies ahead of the
// clock (0 or less: due).
constexpr int32_t samplesAhead(int32_t timeStamp, int64_t clock) {
    return static_cast<int32_t>(static_cast<uint32_t>(timeStamp) - static_cast<uint32_t>(clock));
}

// The events the host builds: an input's new status, a MIDI message.
inline DspEvent pinStatusEvent(int64_t clock, DspPin dspPin, int32_t status) {
    return {static_cast<int32_t>(clock), kEventPinStatusChange, status, 0,
            reinterpret_cast<void*>(static_cast<intptr_t>(indexOf(dspPin))), nullptr};
}
inline DspEvent midiEvent(int64_t clock, int32_t packedMessage, int32_t value) {
    return {static_cast<int32_t>(clock), kEventMidiData, packedMessage, value, nullptr, nullptr};
}

}  // namespace plughost
