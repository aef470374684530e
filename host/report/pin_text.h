// Names of the interface's codes as plughost prints them, and the pin
// values the host holds, in the exact forms of its transcripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/protocol/instance.h"

namespace plughost {

// "Enum", "Text", "Midi", "Bool", "Volts", "Float", "Int"; "type N" else.
std::string datatypeName(int32_t datatype);
// "in", "out", "parameter"; "direction N" else.
std::string directionName(int32_t direction);
// The three bits a module tests by name, the rest as one hexadecimal word:
// "GuiSide|AlsoDsp|0x20000"; "0" for none.
std::string flagsText(int32_t flags);
// "PinStatusChange"-style names of the request and event codes.
std::string dspRequestName(int32_t request);
std::string guiRequestName(int32_t request);
std::string dspHostRequestName(int32_t request);
std::string guiHostRequestName(int32_t request);
std::string eventKindName(int32_t kind);
std::string pinStatusName(int32_t status);

// A pin as named in messages: 3 "Text".
std::string pinLabel(const PinInfo& pin);

// A value of a pin's data type: Text quoted, Float exact, Bool true/false
// (other integers as they are), Int and Enum decimal.
std::string formatPinValue(const PinInfo& pin, int32_t intValue, float floatValue, const std::string& text);
// The value the host holds for a pin.
std::string formatHeldValue(const Instance& instance, const PinInfo& pin);
// Whether the host keeps a value for pins of this data type.
bool holdsValue(int32_t datatype);

// A trace entry as one line, without addresses: the same on every platform.
std::string formatTraceEntry(const TraceEntry& entry, const std::vector<PinInfo>& pins);

}  // namespace plughost
