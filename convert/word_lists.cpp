#include "convert/word_lists.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "convert/text_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp2gui {
namespace detail {

namespace {

// Zero bytes after the copied text, so that the scan below may read a whole
// block at any position before the end.
constexpr std::size_t kScanPadding = 16;

// The first ',' at or after `p` (with `equalsToo`, the first ',' or '='), or
// `end`. With SSE2 (every x86 target here) sixteen bytes are compared at
// once, and up to fifteen bytes past `end` may be read.
const char* findSeparator(const char* p, const char* end, bool equalsToo) noexcept {
#if defined(__SSE2__)
    const __m128i commas = _mm_set1_epi8(',');
    const __m128i equals = _mm_set1_epi8(equalsToo ? '=' : ',');
    for (; p < end; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, commas), _mm_cmpeq_epi8(block, equals));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (found != 0) {
            const char* const at = p + std::countr_zero(found);
            return at < end ? at : end;
        }
    }
    return end;
#else
    for (; p < end; ++p)
        if (*p == ',' || (equalsToo && *p == '=')) return p;
    return end;
#endif
}

// The commas in `text`. Reads only inside the text: sixteen bytes at a time
// with SSE2 (each lane counts its matches, summed every 255 blocks before a
// lane can overflow), the rest one by one.
std::size_t countCommas(std::string_view text) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t count = 0;
#if defined(__SSE2__)
    const __m128i commas = _mm_set1_epi8(',');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i lanes = zero;
        for (int blocks = 0; blocks < 255 && end - p >= 16; ++blocks, p += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, commas));  // a match is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);  // two 16-bit sums, one per half
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; p < end; ++p) count += *p == ',';
    return count;
}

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
    : block_(other.block_),
      blockBytes_(other.blockBytes_),
      entries_(other.entries_),
      text_(other.text_),
      count_(other.count_) {
    other.block_ = nullptr;
    other.blockBytes_ = 0;
    other.entries_ = nullptr;
    other.text_ = nullptr;
    other.count_ = 0;
}

WordStore& WordStore::operator=(WordStore&& other) noexcept {
    if (this != &other) {
        clear();
        block_ = other.block_;
        blockBytes_ = other.blockBytes_;
        entries_ = other.entries_;
        text_ = other.text_;
        count_ = other.count_;
        other.block_ = nullptr;
        other.blockBytes_ = 0;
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
    blockBytes_ = 0;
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
    count_ = 0;
    // Pieces end at commas, and neither cleaning nor folding makes or takes
    // away a comma: a text with c commas has at most c + 1 entries. Counting
    // them first sizes the table to the list (a list of long names needs far
    // fewer entries than half its length).
    constexpr std::size_t kMostTextBytes = 0xFFFF'FFFE;
    if (text.size() > kMostTextBytes) {
        clear();
        return false;
    }
    const std::size_t maxEntries = countCommas(text) + 1;
    const std::size_t textBytes = text.size() + kScanPadding;
    if (maxEntries > (static_cast<std::size_t>(-1) - textBytes) / sizeof(Entry)) {
        clear();
        return false;
    }
    const std::size_t bytes = maxEntries * sizeof(Entry) + textBytes;
    // The block is kept while it fits and is not more than twice what the
    // list needs: a list read again and again allocates only when it
    // changes size, and a long list replaced by a short one gives its room back.
    if (bytes > blockBytes_ || bytes < blockBytes_ / 2) {
        void* const grown = std::malloc(bytes);
        if (!grown) {
            clear();
            return false;
        }
        std::free(block_);
        block_ = grown;
        blockBytes_ = bytes;
    }
    auto* const entries = static_cast<Entry*>(block_);
    char* const buffer = reinterpret_cast<char*>(entries + maxEntries);
    if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
    std::memset(buffer + text.size(), 0, kScanPadding);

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
    const char* const end = rest + restSize;
    for (char* piece = rest;; ) {
        // The piece ends at the next comma; the first '=' in it, unless it is
        // the piece's first byte, ends the word and starts the value.
        const char* separator = findSeparator(piece, end, rules.readValues);
        std::size_t wordSize = static_cast<std::size_t>(separator - piece);
        if (separator != end && *separator == '=') {
            if (separator != piece) {
                const char* const valueStart = separator + 1;
                separator = findSeparator(valueStart, end, false);
                counter = static_cast<std::uint32_t>(parsePlainInteger(
                    std::string_view(valueStart, static_cast<std::size_t>(separator - valueStart))));
            } else {
                separator = findSeparator(separator + 1, end, false);
                wordSize = static_cast<std::size_t>(separator - piece);
            }
        }
        // An empty piece (leading comma, two commas in a row, trailing comma,
        // empty text) yields no entry and leaves the counter alone.
        if (separator != piece) {
            std::string_view stored(piece, wordSize);
            if (rules.cleanWords) stored = cleanTextInPlace(piece, wordSize);
            std::int32_t value = static_cast<std::int32_t>(counter);
            if (rules.sixteenBitValues) value = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter));
            entries[count++] = Entry{static_cast<std::uint32_t>(stored.data() - buffer),
                                     static_cast<std::uint32_t>(stored.size()), value};
            ++counter;
        }
        if (separator == end) break;
        piece = buffer + (separator + 1 - buffer);
    }

    entries_ = entries;
    text_ = buffer;
    count_ = count;
    return true;
}

}  // namespace detail
}  // namespace dsp2gui
