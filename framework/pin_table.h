// Declarative pin tables.
//
// A module describes its pins once, as rows in table order, named by its own
// pin enumeration; the DSP part answers GetPinProperties from the table.
// Where each DSP-side value lives is not written in the rows: the family's
// table builder fills every row's storage offset from the row's position
// (and kind), as a byte offset into the family's storage record, so the
// table stays constant data and needs no per-object code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/abi/pins.h"
#include "framework/pin_numbers.h"

namespace dsp2gui {

// No storage in the DSP object: the pin uses the Pin's own storage, or none.
inline constexpr std::int32_t kNoStorage = -1;

struct PinRow {
    const char* name;  // display name, used exactly (trailing blanks included)
    PinDirection direction;
    PinDatatype datatype;
    const char* defaultValue;                 // null when the table gives none
    const char* datatypeExtra;                // enumeration list of Enum pins, or null
    std::int32_t flags;                       // PinFlag bits
    std::int32_t storageOffset = kNoStorage;  // filled by the table builder

    constexpr bool guiOnly() const noexcept { return !pinIsDspSide(flags); }
};

using PinTable = std::span<const PinRow>;

// The link pins every module's table begins with.
constexpr PinRow linkOutPin(PinDatatype type) noexcept {
    return {"DSP 2 GUI - Out", kPinOut, type, nullptr, nullptr, kPinFlagsLinkOut};
}
constexpr PinRow linkInPin(PinDatatype type) noexcept {
    return {"DSP 2 GUI - In", kPinIn, type, nullptr, nullptr, kPinFlagsLinkIn};
}

// A module's table: its rows with the storage offsets `place` gives each
// (called once per row, in order, with the row's position and the row).
// The enumeration must name exactly the rows, in their order.
template <ModulePins Pins, std::size_t N, class Place>
constexpr std::array<PinRow, N> buildPinTable(const PinRow (&rows)[N], Place place) noexcept {
    static_assert(N == kPinCount<Pins>, "the pin enumeration names every row of the table, in order");
    std::array<PinRow, N> table{};
    for (std::size_t row = 0; row < N; ++row) {
        table[row] = rows[row];
        table[row].storageOffset = place(row, rows[row]);
    }
    return table;
}

// Reached only while a table is built at compile time: a table with more
// rows than its family has storage for does not compile.
void tableHasMoreRowsThanStorage() noexcept;

// Storage by kind of row, for families whose DSP part keeps typed fields:
// each row the DSP part builds a Pin for takes the next of `fields` (a MIDI
// row takes none: its messages arrive as events), each GUI-only row the next
// of `cellCount` cells of `cellSize` bytes from `firstCell` on.
template <std::size_t F>
struct FieldsThenCells {
    std::int32_t fields[F];
    std::int32_t firstCell;
    std::int32_t cellSize;
    std::int32_t cellCount;
    std::size_t nextField = 0;
    std::int32_t nextCell = 0;

    constexpr std::int32_t operator()(std::size_t, const PinRow& row) noexcept {
        if (row.guiOnly()) {
            if (nextCell >= cellCount) tableHasMoreRowsThanStorage();
            return firstCell + cellSize * nextCell++;
        }
        if (row.datatype == kPinMidi) return kNoStorage;
        if (nextField >= F) tableHasMoreRowsThanStorage();
        return fields[nextField++];
    }
};

}  // namespace dsp2gui
