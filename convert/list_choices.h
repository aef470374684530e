// The choices of a GUI list control, as a list module learns them from the
// enumeration list the host reports for the module's "List" output, and the
// rules by which a number picks one of them.
//
// A choice value is a 16-bit signed integer, as the host stores an Enum pin.
// Numbers fed in are 32-bit; where they stand for a position or are compared
// with choice values only their low 16 bits count (65537 counts as 1).
//
// Everything here runs in the GUI halves; learning allocates (one malloc
// block), every other operation is a scan without allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/word_lists.h"

namespace dsp2gui {

// Values of a "Choose by " parameter ("Value,Index").
enum class ChooseBy : std::int16_t {
    Value = 0,  // the number is a choice value
    Index = 1,  // the number is a 0-based position in the list
};

struct ListChoice {
    std::string_view name;
    std::int16_t value;
};

// The low 16 bits of a number, read as a signed number.
constexpr std::int16_t lowSixteenBits(std::int32_t number) noexcept {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(number)));
}

// The learnt choices, in the order of the list text. Never empty: when the
// list text yields no choice (nothing attached, only commas, or no memory
// to hold it) the single placeholder "<NO LIST>" with value 0 stands in, so
// every number still resolves to a choice.
class ListChoices {
public:
    static constexpr std::string_view kPlaceholderName = "<NO LIST>";
    static constexpr std::int32_t npos = -1;

    // How the list text is read.
    enum class Reading : std::uint8_t {
        // Names exactly as the control lists them.
        AsListed,
        // The whole text folded to lower case and every name cleaned of
        // control characters and surrounding spaces, so that names compare
        // with interpreted text in any case (the text-to-list module).
        Folded,
    };

    // Rebuilds the choices from a list text: comma-separated names, each
    // optionally followed by '=' and a number that sets the counter; the
    // counter starts at 0 and rises by 1 after every choice; values keep the
    // counter's low 16 bits. "Truncate=0,Round Off,Round Up" gives 0, 1, 2.
    void learn(std::string_view listText, Reading reading) noexcept;
    // The single placeholder choice.
    void reset() noexcept { entries_.clear(); }

    // At least 1.
    std::int32_t size() const noexcept;
    bool isPlaceholder() const noexcept { return entries_.empty(); }
    // 0 <= position < size().
    ListChoice at(std::int32_t position) const noexcept;

    // The value of the choice at a position given by the low 16 bits of
    // `position`, clamped into the list: negative gives the first choice,
    // past the end the last.
    std::int16_t choiceValueAt(std::int32_t position) const noexcept;
    // The position of the choice whose value is closest to the low 16 bits
    // of `number`; on a tie the earlier position.
    std::int32_t nearestChoice(std::int32_t number) const noexcept;
    // The position of the first choice named exactly `name`, or npos.
    std::int32_t find(std::string_view name) const noexcept;

private:
    WordValueList entries_;  // empty: the placeholder stands in
};

// The value a list module writes for a number:
//  - by Value with checkValid: the value of the nearest choice, so nothing
//    outside the list is ever written;
//  - by Value without checkValid: the number itself, all 32 bits;
//  - by Index: the value of the choice at that position (clamped); checking
//    changes nothing, the result already is a choice value.
// Only 1 means Index: any other stored value (the pin holds what the host
// sends) chooses by Value.
std::int32_t chooseListValue(const ListChoices& choices, std::int32_t number, std::int16_t chooseBy,
                             bool checkValid) noexcept;

}  // namespace dsp2gui
