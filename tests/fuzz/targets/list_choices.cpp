// Fuzz target: learning a list control's choices and choosing among them.
//
// The input is a list text (after a 0x00 separator, a number and a mode).
// Whatever the text, the learnt list is never empty; every position answers a
// choice of the list; the nearest choice is no farther from the number than
// any other and the earliest of those as near; and a list module with
// "Check For Valid Choice" on, or choosing by index, writes a value of the list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "convert/list_choices.h"
#include "tests/fuzz/fuzz_check.h"

using dsp2gui::ListChoices;

namespace {

bool isChoiceValue(const ListChoices& choices, std::int32_t value) {
    for (std::int32_t i = 0; i < choices.size(); ++i)
        if (choices.at(i).value == value) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const void* separator = std::memchr(bytes, 0, size);
    const size_t textSize = separator ? static_cast<const char*>(separator) - bytes : size;
    std::int32_t number = 0;
    uint8_t mode = 0;
    if (separator && size - textSize > 5) {
        std::memcpy(&number, bytes + textSize + 1, 4);
        mode = static_cast<uint8_t>(bytes[textSize + 5]);
    }
    // The text sits in a buffer of exactly its size, so any read past it is caught.
    char* text = static_cast<char*>(std::malloc(textSize ? textSize : 1));
    if (textSize) std::memcpy(text, bytes, textSize);

    for (const auto reading : {ListChoices::Reading::AsListed, ListChoices::Reading::Folded}) {
        ListChoices choices;
        choices.learn(std::string_view(text, textSize), reading);
        const std::int32_t count = choices.size();
        FUZZ_CHECK(count >= 1, "the list is never empty (%d)", count);
        if (choices.isPlaceholder())
            FUZZ_CHECK(count == 1 && choices.at(0).name == ListChoices::kPlaceholderName && choices.at(0).value == 0,
                       "the placeholder stands in alone with value 0");

        // Every position answers a choice of the list.
        const std::int16_t atPosition = choices.choiceValueAt(number);
        FUZZ_CHECK(isChoiceValue(choices, atPosition), "choiceValueAt(%d) = %d is no choice", number, atPosition);

        // The nearest choice: no other is nearer, none earlier is as near.
        const std::int32_t nearest = choices.nearestChoice(number);
        FUZZ_CHECK(nearest >= 0 && nearest < count, "nearestChoice(%d) = %d outside the list", number, nearest);
        const std::int32_t target = dsp2gui::lowSixteenBits(number);
        const std::int32_t best = std::abs(choices.at(nearest).value - target);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t distance = std::abs(choices.at(i).value - target);
            FUZZ_CHECK(distance >= best, "choice %d is nearer to %d than choice %d", i, target, nearest);
            if (i < nearest) FUZZ_CHECK(distance > best, "choice %d is as near and earlier than %d", i, nearest);
        }

        // What a list module writes.
        const std::int16_t chooseBy = static_cast<std::int16_t>(mode & 3);
        const bool checkValid = mode & 4;
        const std::int32_t written = dsp2gui::chooseListValue(choices, number, chooseBy, checkValid);
        if (checkValid || chooseBy == 1)
            FUZZ_CHECK(isChoiceValue(choices, written), "chooseListValue(%d, by %d) = %d is no choice", number,
                       chooseBy, written);
        else
            FUZZ_CHECK(written == number, "unchecked, by value: the number itself (%d, got %d)", number, written);

        // A name finds its own first choice.
        for (std::int32_t i = 0; i < count && i < 64; ++i) {
            const std::int32_t found = choices.find(choices.at(i).name);
            FUZZ_CHECK(found >= 0 && found <= i && choices.at(found).name == choices.at(i).name,
                       "find(name of choice %d) = %d", i, found);
        }
    }
    std::free(text);
    return 0;
}
