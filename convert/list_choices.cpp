/*
 * Answers lookups by number and by name over the parsed list entries. size and at supply the
 * placeholder when there are no entries, and the other lookups go through these two, so they need
 * no empty case. chooseListValue then applies one of the number rules.
 */
#include "convert/list_choices.h"

namespace dsp2gui {

void ListChoices::learn(std::string_view listText, Reading reading) noexcept {
    // A failed parse leaves the entries empty: the placeholder.
    entries_.parse(listText, reading == Reading::Folded ? WordValueVariant::ListEntriesFolded
                                                        : WordValueVariant::ListEntries);
}

std::int32_t ListChoices::size() const noexcept {
    // A list text is at most 999 bytes, far fewer choices than this bound;
    // the bound only keeps positions representable.
    constexpr std::size_t kMostChoices = 0x7FFFFFFF;
    const std::size_t count = entries_.size();
    if (count == 0) return 1;
    return static_cast<std::int32_t>(count < kMostChoices ? count : kMostChoices);
}

ListChoice ListChoices::at(std::int32_t position) const noexcept {
    if (entries_.empty()) return {kPlaceholderName, 0};
    // The position is not checked here: choiceValueAt clamps it first, and the scans stay below
    // size().
    const auto index = static_cast<std::size_t>(position);
    return {entries_.word(index), static_cast<std::int16_t>(entries_.value(index))};
}

std::int16_t ListChoices::choiceValueAt(std::int32_t position) const noexcept {
    // Narrowing comes before clamping, so 40000 becomes -25536 and gives the first choice, not the
    // last.
    std::int32_t p = lowSixteenBits(position);
    if (p < 0) p = 0;
    if (p >= size()) p = size() - 1;
    return at(p).value;
}

std::int32_t ListChoices::nearestChoice(std::int32_t number) const noexcept {
    const std::int32_t m = lowSixteenBits(number);
    // Both operands are 16-bit, so distances fit easily.
    auto distance = [m](std::int16_t value) {
        const std::int32_t d = m - value;
        return d < 0 ? -d : d;
    };
    std::int32_t best = 0;
    std::int32_t bestDistance = distance(at(0).value);
    const std::int32_t count = size();
    for (std::int32_t k = 1; k < count; ++k) {
        const std::int32_t d = distance(at(k).value);
        // Strictly less keeps the earlier choice on a tie: with values 0 and 10, number 5 stays at
        // position 0.
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

std::int32_t ListChoices::find(std::string_view name) const noexcept {
    const std::int32_t count = size();
    // Without entries this runs once, so the placeholder's own name is found at 0.
    for (std::int32_t k = 0; k < count; ++k)
        if (at(k).name == name) return k;
    return npos;
}

std::int32_t chooseListValue(const ListChoices& choices, std::int32_t number, std::int16_t chooseBy,
                             bool checkValid) noexcept {
    if (chooseBy == static_cast<std::int16_t>(ChooseBy::Index)) return choices.choiceValueAt(number);
    if (!checkValid) return number;
    // With values 0, 1 and 2, number 70000 counts as 4464 and gives 2.
    return choices.at(choices.nearestChoice(number)).value;
}

}  // namespace dsp2gui
