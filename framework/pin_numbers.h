// The two ways a module numbers its pins, kept apart by their types.
//
// A TablePin is a pin's position in the module's pin table: the GUI part's
// requests and hooks use it. A DspPin is the number the DSP part gives the
// pins it builds a Pin for, consecutively in table order; the DSP part's
// events and change notices use it. The two agree only for the link out pin
// (0); table pin 2 is DSP pin 1 in most modules, and a GUI-side pin has no
// DSP number at all.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dsp2gui {

enum class TablePin : std::int32_t {};
enum class DspPin : std::int32_t {};

constexpr std::int32_t indexOf(TablePin pin) noexcept { return static_cast<std::int32_t>(pin); }
constexpr std::int32_t indexOf(DspPin pin) noexcept { return static_cast<std::int32_t>(pin); }

// A module's own pin enumeration: a scoped enumeration whose enumerators
// name the rows of its table in order and end with `Count`.
template <class Pins>
concept ModulePins = std::is_enum_v<Pins> && !std::is_convertible_v<Pins, int> && requires {
    Pins::Count;
}
&&!std::same_as<Pins, TablePin> && !std::same_as<Pins, DspPin>;

// What names a table pin: a TablePin, or a row of a module's enumeration.
template <class Name>
concept TablePinName = std::same_as<Name, TablePin> || ModulePins<Name>;

constexpr TablePin tablePin(TablePinName auto name) noexcept {
    return static_cast<TablePin>(static_cast<std::int32_t>(name));
}

// Number of rows a module's enumeration names.
template <ModulePins Pins>
inline constexpr std::size_t kPinCount = static_cast<std::size_t>(Pins::Count);

// The link between a module's two halves, the same in every module: the
// DSP part sends each relayed value out on "DSP 2 GUI - Out" and the host
// carries it to the GUI part's "DSP 2 GUI - In". Neither is the module's
// input or output; those follow them.
inline constexpr TablePin kLinkOutTablePin{0};  // "DSP 2 GUI - Out"
inline constexpr TablePin kLinkInTablePin{1};   // "DSP 2 GUI - In"
inline constexpr DspPin kLinkOutDspPin{0};      // "DSP 2 GUI - Out" on the DSP side

// The module's input that a relay follows: table pin 2, but DSP pin 1,
// since the link in pin is GUI-side and has no DSP number.
inline constexpr DspPin kInputDspPin{1};

}  // namespace dsp2gui
