// Fuzz target: the comma-separated word lists, in every variant of the
// word=value list and as the plain word list.
//
// The parsed entries must equal those of a plain model of the splitting and
// value rules, every lookup must find the first entry of its word, and a
// list must not keep anything from the content it held before a parse.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "convert/word_lists.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using dsp2gui::WordList;
using dsp2gui::WordValueList;
using dsp2gui::WordValueVariant;

// The variants of the word list are described here as sets of switches, which model() applies one
// after another to work out the entries a text should give. The fuzz entry point draws a variant
// number, an earlier content and the text under test from the input, builds the expected entries,
// then parses with the real list. Size, words and, where the list has them, values are compared
// first, and checkLookups() then searches for each word. The lookups index the expected entries by
// the list's positions, so the size comparison has to come before them.
struct Rules {
    bool cleanWhole, foldWhole, cleanWords, readValues, sixteenBit;
};

// The variants as the text modules use them.
constexpr Rules kRules[] = {
    {true, true, true, true, false},    // IntegerConversions
    {false, true, true, true, false},   // ListConversions
    {false, false, false, true, true},  // ListEntries
    {false, true, true, true, true},    // ListEntriesFolded
    {true, true, false, false, false},  // plain words
};
// Indexed by the same number as kRules, so the two tables must keep one order. The plain words
// come last there because they have no variant here.
constexpr WordValueVariant kVariants[] = {WordValueVariant::IntegerConversions, WordValueVariant::ListConversions,
                                          WordValueVariant::ListEntries, WordValueVariant::ListEntriesFolded};

// Characters 7 to 13 go wherever they stand, and only then are spaces trimmed at both ends, so a
// space hidden behind a leading tab goes too. Spaces inside the text stay.
std::string clean(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (!(c >= 7 && c <= 13)) kept.push_back(c);
    const size_t first = kept.find_first_not_of(' ');
    // Nothing but spaces is left, or nothing at all: substr with npos as its start would throw.
    if (first == std::string::npos) return {};
    return kept.substr(first, kept.find_last_not_of(' ') - first + 1);
}

std::string fold(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Base 0 reads decimal, 0x hexadecimal and octal with a leading 0, stops at the first character
// that does not fit and gives 0 without digits. Large numbers are clamped: 3000000000 becomes
// 2147483647.
int32_t plainInteger(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

struct Entry {
    std::string word;
    int32_t value;
};

std::vector<Entry> model(std::string_view source, const Rules& rules) {
    std::string text(source);
    if (rules.cleanWhole) text = clean(text);
    if (rules.foldWhole) text = fold(text);
    std::vector<Entry> entries;
    uint32_t counter = 0;
    size_t start = 0;
    // A text ending in a comma gives one more, empty piece. Without a further comma, start moves
    // to size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string word = text.substr(start, comma - start);
        start = comma + 1;
        // Skipped before cleaning, so ",," adds nothing and leaves the counter alone, while a
        // piece of one space is still an entry, with an empty word once cleaned.
        if (word.empty()) continue;
        if (rules.readValues) {
            const size_t equals = word.find('=');
            // A leading equals sign does not split: "=5" stays a word as it is and takes the
            // running counter.
            if (equals != std::string::npos && equals > 0) {
                // Unsigned, so that counting on from 2147483647 wraps to -2147483648 instead of
                // overflowing a signed number.
                counter = static_cast<uint32_t>(plainInteger(word.substr(equals + 1)));
                word.resize(equals);
            }
        }
        if (rules.cleanWords) word = clean(word);
        // Only the stored value is narrowed, the counter keeps all its bits: "X=70000,Y" gives
        // 4464 and 4465.
        const int32_t value = rules.sixteenBit ? static_cast<int16_t>(static_cast<uint16_t>(counter))
                                               : static_cast<int32_t>(counter);
        entries.push_back({word, value});
        ++counter;
    }
    return entries;
}

template <class List>
void checkLookups(const List& list, const std::vector<Entry>& expected) {
    for (size_t i = 0; i < list.size(); ++i) {
        // The search needs no bound, as it stops at i at the latest, where the word equals itself.
        size_t first = 0;
        while (expected[first].word != expected[i].word) ++first;
        if constexpr (std::is_same_v<List, WordValueList>) {
            FUZZ_CHECK(list.find(list.word(i)) == first, "find of entry %zu does not answer its first match", i);
            const auto value = list.lookup(list.word(i));
            FUZZ_CHECK(value && *value == expected[first].value, "lookup of entry %zu gives another value", i);
        } else {
            FUZZ_CHECK(list.contains(list.word(i)), "word %zu not contained", i);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const size_t variant = input.ConsumeIntegralInRange<size_t>(0, 4);
    // Drawn before the remaining bytes, which use up the rest of the input.
    const std::string before = input.ConsumeRandomLengthString(64);
    // The text in a buffer of exactly its size: reading past it is caught.
    const std::vector<char> bytes = input.ConsumeRemainingBytes<char>();
    const std::string_view text(bytes.data(), bytes.size());
    const Rules& rules = kRules[variant];
    const std::vector<Entry> expected = model(text, rules);

    auto compare = [&](const auto& list) {
        FUZZ_CHECK(list.size() == expected.size(), "%zu entries, the rule gives %zu", list.size(), expected.size());
        for (size_t i = 0; i < list.size(); ++i) {
            FUZZ_CHECK(list.word(i) == expected[i].word, "word %zu differs", i);
            if constexpr (std::is_same_v<std::decay_t<decltype(list)>, WordValueList>)
                FUZZ_CHECK(list.value(i) == expected[i].value, "value %zu is %d, the rule gives %d", i, list.value(i),
                           expected[i].value);
        }
        checkLookups(list, expected);
    };

    if (variant < 4) {
        WordValueList list;
        FUZZ_CHECK(list.parse(before, kVariants[variant]), "parse failed");
        FUZZ_CHECK(list.parse(text, kVariants[variant]), "parse failed");
        compare(list);
        // The entries must survive the move unchanged, and the list that received them must still
        // parse afresh.
        WordValueList moved = std::move(list);
        compare(moved);
        FUZZ_CHECK(list.empty(), "a list moved from keeps entries");
        FUZZ_CHECK(moved.parse(text, kVariants[variant]), "parse failed");
        compare(moved);
    } else {
        WordList list;
        FUZZ_CHECK(list.parse(before) && list.parse(text), "parse failed");
        compare(list);
    }
    return 0;
}
