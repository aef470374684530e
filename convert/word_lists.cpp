#include "convert/word_lists.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "convert/text_rules.h"

namespace dsp2gui {
namespace detail {

namespace {

// Indexed by WordValueVariant.
constexpr std::array<WordRules, 4> kVariantRules{{
    // cleanWhole foldWhole cleanWords readValues sixteenBitValues
    {true, true, true, true, false},     // IntegerConversions
    {false, true, true, true, false},    // ListConversions
    {false, false, false, true, true},   // ListEntries
    {false, true, true, true, true},     // ListEntriesFolded
}};

}  // namespace

WordRules rulesOf(WordValueVariant variant) noexcept {
    const auto index = static_cast<std::size_t>(variant);
    return index < kVariantRules.size() ? kVariantRules[index] : kVariantRules[0];
}

WordStore::WordStore(WordStore&& other) noexcept
    : block_(other.block_), entries_(other.entries_), text_(other.text_), count_(other.count_) {
    other.block_ = nullptr;
    other.entries_ = nullptr;
    other.text_ = nullptr;
    other.count_ = 0;
}

WordStore& WordStore::operator=(WordStore&& other) noexcept {
    if (this != &other) {
        clear();
        block_ = other.block_;
        entries_ = other.entries_;
        text_ = other.text_;
        count_ = other.count_;
        other.block_ = nullptr;
        other.entries_ = nullptr;
        other.text_ = nullptr;
        other.count_ = 0;
    }
    return *this;
}

WordStore::~WordStore() { std::free(block_); }

void WordStore::clear() noexcept {
    std::free(block_);
    block_ = nullptr;
    entries_ = nullptr;
    text_ = nullptr;
    count_ = 0;
}

std::size_t WordStore::find(std::string_view word) const noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
        if (this->word(i) == word) return i;
    }
    return static_cast<std::size_t>(-1);
}

bool WordStore::parse(std::string_view text, const WordRules& rules) noexcept {
    clear();

    // Preparing the text only removes bytes and never adds a comma, so the
    // raw text's commas bound the number of pieces and its length the bytes.
    std::size_t commas = 0;
    for (char c : text) commas += (c == ',') ? 1 : 0;
    const std::size_t maxEntries = commas + 1;
    const std::size_t textBytes = text.size() + 1;
    if (textBytes == 0 || maxEntries > (static_cast<std::size_t>(-1) - textBytes) / sizeof(Entry)) return false;
    void* block = std::malloc(maxEntries * sizeof(Entry) + textBytes);
    if (!block) return false;
    auto* entries = static_cast<Entry*>(block);
    char* const buffer = reinterpret_cast<char*>(entries + maxEntries);
    if (!text.empty()) std::memcpy(buffer, text.data(), text.size());

    char* rest = buffer;
    std::size_t restSize = text.size();
    if (rules.cleanWhole) {
        const std::string_view cleaned = cleanTextInPlace(rest, restSize);
        rest = buffer + (cleaned.data() - buffer);
        restSize = cleaned.size();
    }
    if (rules.foldWhole) lowerAsciiInPlace(rest, restSize);

    // The counter is a 32-bit signed integer that goes on from the last
    // explicit value; it is kept unsigned so that counting past 2147483647
    // wraps to -2147483648 instead of being undefined.
    std::uint32_t counter = 0;
    std::size_t count = 0;
    for (;;) {
        const void* comma = std::memchr(rest, ',', restSize);
        const std::size_t pieceSize = comma ? static_cast<std::size_t>(static_cast<const char*>(comma) - rest) : restSize;
        // An empty piece (leading comma, two commas in a row, trailing comma,
        // empty text) yields no entry and leaves the counter alone.
        if (pieceSize > 0) {
            char* word = rest;
            std::size_t wordSize = pieceSize;
            if (rules.readValues) {
                const void* equals = std::memchr(word, '=', wordSize);
                // A '=' in first place belongs to the word.
                if (equals && equals != word) {
                    const auto at = static_cast<std::size_t>(static_cast<const char*>(equals) - word);
                    counter = static_cast<std::uint32_t>(
                        parsePlainInteger(std::string_view(word + at + 1, wordSize - at - 1)));
                    wordSize = at;
                }
            }
            std::string_view stored(word, wordSize);
            if (rules.cleanWords) stored = cleanTextInPlace(word, wordSize);
            std::int32_t value = static_cast<std::int32_t>(counter);
            if (rules.sixteenBitValues) value = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter));
            entries[count++] = Entry{static_cast<std::size_t>(stored.data() - buffer), stored.size(), value};
            ++counter;
        }
        if (!comma) break;
        rest += pieceSize + 1;
        restSize -= pieceSize + 1;
    }

    block_ = block;
    entries_ = entries;
    text_ = buffer;
    count_ = count;
    return true;
}

}  // namespace detail
}  // namespace dsp2gui
