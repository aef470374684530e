// The comma-separated word lists of the text modules: word=value lists (the
// "Other Conversions" parameters and the enumeration list of a GUI list
// control) and plain word lists (the "Other TRUE Words" parameter).
//
// A list is rebuilt completely from its text by parse and then only read.
// Storage is one malloc block per list; nothing throws. When memory runs out a
// parse leaves the list empty and answers false. Texts of any length parse.
// Lookups are linear scans in source order: the first matching entry wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dsp2gui {

// How a word=value text is prepared and what its values hold.
enum class WordValueVariant : std::uint8_t {
    // "Other Conversions" of the text-to-integer module: the whole text is
    // cleaned and folded, each word cleaned, 32-bit values.
    IntegerConversions,
    // "Other Conversions" of the text-to-list module: the whole text is
    // folded (not cleaned), each word cleaned, 32-bit values.
    ListConversions,
    // A list control's enumeration list: text and words taken unchanged,
    // values reduced to their low 16 bits read as a signed number.
    ListEntries,
    // The same list as the text-to-list module reads it: the whole text
    // folded, each word cleaned, 16-bit values.
    ListEntriesFolded,
};

namespace detail {

// What a parse does with a text, and what it reads from each piece.
struct WordRules {
    bool cleanWhole;        // cleanText on the whole text before splitting
    bool foldWhole;         // lowerAscii on the whole text before splitting
    bool cleanWords;        // cleanText on each word
    bool readValues;        // '=' introduces a value; values count on
    bool sixteenBitValues;  // values keep their low 16 bits, read as signed
};

WordRules rulesOf(WordValueVariant variant) noexcept;
inline constexpr WordRules kPlainWordRules{true, true, false, false, false};

// Words kept in one malloc block: the entries first (as many as the text has
// pieces), then the prepared text that the entries point into. The block
// stays for the next parse while it fits and is not more than twice the
// size needed, so a list read again and again (a list control's choices
// while Update is on) allocates only when it changes size.
class WordStore {
public:
    // Offsets and lengths in the text copy; a text is at most 2^32 - 2 bytes.
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        std::int32_t value;
    };

    WordStore() noexcept = default;
    WordStore(WordStore&& other) noexcept;
    WordStore& operator=(WordStore&& other) noexcept;
    WordStore(const WordStore&) = delete;
    WordStore& operator=(const WordStore&) = delete;
    ~WordStore();

    void clear() noexcept;
    std::size_t size() const noexcept { return count_; }
    std::string_view word(std::size_t index) const noexcept {
        return {text_ + entries_[index].offset, entries_[index].length};
    }
    std::int32_t value(std::size_t index) const noexcept { return entries_[index].value; }
    std::size_t find(std::string_view word) const noexcept;
    // Bytes of the heap block the store holds (0 when it holds none).
    std::size_t heldBytes() const noexcept { return blockBytes_; }

    // Rebuilds the store from `text` in one pass over it; false (and empty)
    // when memory runs out.
    bool parse(std::string_view text, const WordRules& rules) noexcept;

private:
    void* block_ = nullptr;
    std::size_t blockBytes_ = 0;
    Entry* entries_ = nullptr;
    const char* text_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace detail

// Ordered (word, value) entries. Words may repeat; values count on from the
// last explicit one: "Ichi=1,Ni,San" gives ichi 1, ni 2, san 3 and a list
// without any '=' starts at 0.
class WordValueList {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Replaces the whole content with the entries read from `text`. False
    // (and an empty list) only when memory runs out.
    bool parse(std::string_view text, WordValueVariant variant) noexcept {
        return store_.parse(text, detail::rulesOf(variant));
    }
    void clear() noexcept { store_.clear(); }

    std::size_t size() const noexcept { return store_.size(); }
    bool empty() const noexcept { return store_.size() == 0; }
    // index < size().
    std::string_view word(std::size_t index) const noexcept { return store_.word(index); }
    std::int32_t value(std::size_t index) const noexcept { return store_.value(index); }

    // Position of the first entry whose word equals `word` byte for byte and
    // in length; npos when there is none.
    std::size_t find(std::string_view word) const noexcept { return store_.find(word); }
    // Value of that first entry; nothing when there is none.
    std::optional<std::int32_t> lookup(std::string_view word) const noexcept {
        const std::size_t at = store_.find(word);
        if (at == npos) return std::nullopt;
        return store_.value(at);
    }
    // Bytes of heap the list holds.
    std::size_t heldBytes() const noexcept { return store_.heldBytes(); }

private:
    detail::WordStore store_;
};

// Ordered words without values, e.g. the user's own TRUE words. The whole text
// is cleaned and folded; the words are not cleaned one by one, so
// "snork, foo" holds "snork" and " foo".
class WordList {
public:
    bool parse(std::string_view text) noexcept { return store_.parse(text, detail::kPlainWordRules); }
    void clear() noexcept { store_.clear(); }

    std::size_t size() const noexcept { return store_.size(); }
    bool empty() const noexcept { return store_.size() == 0; }
    std::string_view word(std::size_t index) const noexcept { return store_.word(index); }

    // True when some word equals `word` byte for byte and in length.
    bool contains(std::string_view word) const noexcept { return store_.find(word) != WordValueList::npos; }

private:
    detail::WordStore store_;
};

}  // namespace dsp2gui
