// Declarative pin tables.
//
// A module describes its pins once, as a constexpr array of PinSpec in table
// order; the DSP part answers GetPinProperties from it. Pins the DSP part
// stores itself name a byte offset into the module's storage record (a plain
// struct), so the table stays constant data and needs no per-object code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/abi/pins.h"

namespace dsp2gui {

// No storage in the DSP object: the pin uses the Pin's own storage, or none.
inline constexpr std::int32_t kNoStorage = -1;

struct PinSpec {
    const char* name;            // display name, used exactly (trailing blanks included)
    PinDirection direction;
    PinDatatype datatype;
    const char* defaultValue;    // null when the table gives none
    const char* datatypeExtra;   // enumeration list of Enum pins, or null
    std::int32_t flags;          // PinFlag bits
    std::int32_t storageOffset;  // offset in the module's storage record, or kNoStorage

    constexpr bool guiOnly() const noexcept {
        return (flags & kPinFlagGuiSide) && !(flags & kPinFlagAlsoDsp);
    }
};

using PinTable = std::span<const PinSpec>;

// The relay pins every module's table begins with.
constexpr PinSpec relayOutPin(PinDatatype type, std::int32_t storageOffset) noexcept {
    return {"DSP 2 GUI - Out", kPinOut, type, nullptr, nullptr, kPinFlagsRelayOut, storageOffset};
}
constexpr PinSpec relayInPin(PinDatatype type) noexcept {
    return {"DSP 2 GUI - In", kPinIn, type, nullptr, nullptr, kPinFlagsRelayIn, kNoStorage};
}

}  // namespace dsp2gui
