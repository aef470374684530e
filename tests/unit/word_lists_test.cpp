#include "convert/word_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dsp2gui {
namespace {

using Entries = std::vector<std::pair<std::string, std::int32_t>>;

Entries entriesOf(const WordValueList& list) {
    Entries out;
    for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(std::string(list.word(i)), list.value(i));
    return out;
}

std::vector<std::string> wordsOf(const WordList& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(list.word(i));
    return out;
}

struct ParseCase {
    std::string_view text;
    WordValueVariant variant;
    Entries expected;
};

constexpr auto kInt = WordValueVariant::IntegerConversions;
constexpr auto kListConv = WordValueVariant::ListConversions;
constexpr auto kEntries = WordValueVariant::ListEntries;
constexpr auto kEntriesFolded = WordValueVariant::ListEntriesFolded;

TEST(WordValueList, CounterGoesOnFromTheLastExplicitValue) {
    const ParseCase cases[] = {
        {"Ichi=1,Ni,San,Shi,Go,Ju=10", kInt, {{"ichi", 1}, {"ni", 2}, {"san", 3}, {"shi", 4}, {"go", 5}, {"ju", 10}}},
        {"I=1,II,III,IV,V,X=10", kListConv, {{"i", 1}, {"ii", 2}, {"iii", 3}, {"iv", 4}, {"v", 5}, {"x", 10}}},
        {"a,b,c", kInt, {{"a", 0}, {"b", 1}, {"c", 2}}},
        {"a,b=5,c", kInt, {{"a", 0}, {"b", 5}, {"c", 6}}},
        {"a=-3,b", kInt, {{"a", -3}, {"b", -2}}},
        {"a=5x,b", kInt, {{"a", 5}, {"b", 6}}},             // the value part's leading number
        {"a=,b", kInt, {{"a", 0}, {"b", 1}}},               // empty value part sets 0
        {"a=7,b=z,c", kInt, {{"a", 7}, {"b", 0}, {"c", 1}}},
        {"=5,b", kInt, {{"=5", 0}, {"b", 1}}},              // '=' first belongs to the word
        {"a=b=c", kInt, {{"a", 0}}},
        {"a=0x10,b", kInt, {{"a", 16}, {"b", 17}}},
        {"a=010,b", kInt, {{"a", 8}, {"b", 9}}},
        {"a=99999999999,b", kInt, {{"a", 2147483647}, {"b", std::numeric_limits<std::int32_t>::min()}}},
        {"x=1,x=2", kInt, {{"x", 1}, {"x", 2}}},
    };
    for (const auto& c : cases) {
        WordValueList list;
        ASSERT_TRUE(list.parse(c.text, c.variant));
        EXPECT_EQ(entriesOf(list), c.expected) << '"' << c.text << '"';
    }
}

TEST(WordValueList, EmptyPiecesAddNothingButCleanedEmptyWordsCount) {
    const ParseCase cases[] = {
        {"", kInt, {}},
        {",,,", kInt, {}},
        {",,a=3,,b", kInt, {{"a", 3}, {"b", 4}}},
        {"a,", kInt, {{"a", 0}}},
        {"a, ,b", kInt, {{"a", 0}, {"", 1}, {"b", 2}}},     // " " is a piece, cleaned to nothing
        {"a,=,b", kInt, {{"a", 0}, {"=", 1}, {"b", 2}}},
        {"   ", kInt, {}},                                   // cleaned whole: nothing left
        {"   ", kListConv, {{"", 0}}},                       // not cleaned whole: one empty word
        {",", kEntries, {}},
    };
    for (const auto& c : cases) {
        WordValueList list;
        ASSERT_TRUE(list.parse(c.text, c.variant));
        EXPECT_EQ(entriesOf(list), c.expected) << '"' << c.text << '"';
    }
}

TEST(WordValueList, VariantsPrepareTextAndWordsDifferently) {
    const ParseCase cases[] = {
        // Whole text cleaned and folded, then each word cleaned.
        {"  One = 1 , two=2 ", kInt, {{"one", 1}, {"two", 2}}},
        {"\tA,b", kInt, {{"a", 0}, {"b", 1}}},
        {"A\t=3\r\n", kInt, {{"a", 3}}},
        // Folded only: a leading TAB piece stays a piece, cleaned to nothing.
        {"\t,A", kListConv, {{"", 0}, {"a", 1}}},
        {"\t,A", kInt, {{"a", 0}}},
        {"  Low =1, MID ", kListConv, {{"low", 1}, {"mid", 2}}},
        // List entries: taken as they are, 16-bit values.
        {"Truncate=0,Round Off,Round Up", kEntries, {{"Truncate", 0}, {"Round Off", 1}, {"Round Up", 2}}},
        {" A , B", kEntries, {{" A ", 0}, {" B", 1}}},
        {"Low=10,Mid=50,High=100", kEntries, {{"Low", 10}, {"Mid", 50}, {"High", 100}}},
        {"X=70000,Y", kEntries, {{"X", 4464}, {"Y", 4465}}},
        {"X=32767,Y", kEntries, {{"X", 32767}, {"Y", -32768}}},  // the counter itself stays 32-bit
        {"X=-32769", kEntries, {{"X", 32767}}},
        {"X=70000,Y", kListConv, {{"x", 70000}, {"y", 70001}}},
        {"<NO LIST>", kEntries, {{"<NO LIST>", 0}}},
        // The text-to-list module's own reading of a list control.
        {" Low=10, MID \t,High", kEntriesFolded, {{"low", 10}, {"mid", 11}, {"high", 12}}},
        {"X=70000,Y", kEntriesFolded, {{"x", 4464}, {"y", 4465}}},
    };
    for (const auto& c : cases) {
        WordValueList list;
        ASSERT_TRUE(list.parse(c.text, c.variant));
        EXPECT_EQ(entriesOf(list), c.expected) << '"' << c.text << "\" variant " << static_cast<int>(c.variant);
    }
}

TEST(WordValueList, LookupFindsFirstExactMatch) {
    WordValueList list;
    ASSERT_TRUE(list.parse("x=1,x=2,ab=7,a ,=3", kEntries));
    EXPECT_EQ(list.lookup("x"), 1);
    EXPECT_EQ(list.find("x"), 0u);
    EXPECT_EQ(list.lookup("ab"), 7);
    EXPECT_EQ(list.find("ab"), 2u);
    EXPECT_EQ(list.lookup("a "), 8);
    EXPECT_EQ(list.lookup("=3"), 9);
    EXPECT_EQ(list.lookup("a"), std::nullopt);    // only the same length matches
    EXPECT_EQ(list.lookup("abc"), std::nullopt);
    EXPECT_EQ(list.lookup("X"), std::nullopt);    // bytes compare exactly
    EXPECT_EQ(list.lookup(""), std::nullopt);
    EXPECT_EQ(list.find("nothing"), WordValueList::npos);

    // An empty word is a word like any other.
    ASSERT_TRUE(list.parse("a, ,b", kInt));
    EXPECT_EQ(list.lookup(""), 1);
}

TEST(WordValueList, ParseReplacesEverything) {
    WordValueList list;
    ASSERT_TRUE(list.parse("a,b,c", kInt));
    ASSERT_TRUE(list.parse("d=4", kInt));
    EXPECT_EQ(entriesOf(list), (Entries{{"d", 4}}));
    EXPECT_EQ(list.lookup("a"), std::nullopt);
    ASSERT_TRUE(list.parse("", kInt));
    EXPECT_TRUE(list.empty());

    WordValueList other;
    ASSERT_TRUE(other.parse("p=1,q", kInt));
    WordValueList moved(std::move(other));
    EXPECT_EQ(entriesOf(moved), (Entries{{"p", 1}, {"q", 2}}));
    EXPECT_TRUE(other.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    list = std::move(moved);
    EXPECT_EQ(list.lookup("q"), 2);
    list.clear();
    EXPECT_TRUE(list.empty());
}

TEST(WordValueList, LongTextsParseCompletely) {
    // A user text of about 100000 bytes: 20000 words counted from 5.
    std::string text = "w0=5";
    for (int i = 1; i < 20000; ++i) text += ",w" + std::to_string(i);
    ASSERT_GT(text.size(), 100000u);
    WordValueList list;
    ASSERT_TRUE(list.parse(text, kInt));
    ASSERT_EQ(list.size(), 20000u);
    EXPECT_EQ(list.lookup("w19999"), 20004);
    EXPECT_EQ(list.lookup("w12345"), 12350);

    // One word of 100000 bytes, and a text that is nothing but commas.
    const std::string word(100000, 'k');
    ASSERT_TRUE(list.parse(word + "=3", kInt));
    EXPECT_EQ(list.lookup(word), 3);
    ASSERT_TRUE(list.parse(std::string(100000, ','), kInt));
    EXPECT_TRUE(list.empty());
}

TEST(WordValueList, TableSizedToTheEntriesOfTheText) {
    // A list control's 1000-character list of 131 long names: room for the
    // 131 entries and the text, not for the 501 that half its length allows.
    std::string list;
    for (int i = 0; i < 131; ++i) list += (i ? ",Choice number " : "Choice number ") + std::to_string(i);
    ASSERT_GT(list.size(), 900u);
    const std::size_t entryBytes = sizeof(std::uint32_t) * 2 + sizeof(std::int32_t);
    WordValueList words;
    ASSERT_TRUE(words.parse(list, kEntries));
    ASSERT_EQ(words.size(), 131u);
    EXPECT_EQ(words.word(130), "Choice number 130");
    EXPECT_LE(words.heldBytes(), 131 * entryBytes + list.size() + 16);

    // Read again: the same block, no new allocation.
    const char* const first = words.word(0).data();
    ASSERT_TRUE(words.parse(list, kEntries));
    EXPECT_EQ(words.word(0).data(), first);

    // A short list after it gives the room back.
    ASSERT_TRUE(words.parse("a,b", kEntries));
    EXPECT_LE(words.heldBytes(), 2 * entryBytes + 3 + 16);
    EXPECT_EQ(entriesOf(words), (Entries{{"a", 0}, {"b", 1}}));
}

TEST(WordValueList, EveryPieceFindsRoomWhereverItsCommaFalls) {
    // One-byte names at every length around the sixteen-byte blocks in which
    // commas are counted: the table holds exactly one entry per piece.
    for (std::size_t pieces = 1; pieces <= 40; ++pieces) {
        std::string text;
        Entries expected;
        for (std::size_t i = 0; i < pieces; ++i) {
            if (i) text += ',';
            text += static_cast<char>('a' + i % 26);
            expected.emplace_back(std::string(1, static_cast<char>('a' + i % 26)), static_cast<std::int32_t>(i));
        }
        WordValueList words;
        ASSERT_TRUE(words.parse(text, kEntries)) << text;
        EXPECT_EQ(entriesOf(words), expected) << text;
        EXPECT_LE(words.heldBytes(), pieces * 12 + text.size() + 16) << text;
    }
}

// ---------------------------------------------------------------------------
// WordList

struct WordListCase {
    std::string_view text;
    std::vector<std::string> expected;
};

TEST(WordList, WholeTextCleanedAndFoldedWordsKeptAsTheyAre) {
    const WordListCase cases[] = {
        {"snork,foo", {"snork", "foo"}},
        {"snork, foo", {"snork", " foo"}},                  // the space stays with the word
        {"SNORK,Foo", {"snork", "foo"}},
        {",,snork,", {"snork"}},
        {" \tA , B \r\n", {"a ", " b"}},                   // only the ends of the whole text are cleaned
        {"a=1,b", {"a=1", "b"}},                             // '=' means nothing here
        {"x,x", {"x", "x"}},
        {"a\tb", {"ab"}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& c : cases) {
        WordList list;
        ASSERT_TRUE(list.parse(c.text));
        EXPECT_EQ(wordsOf(list), c.expected) << '"' << c.text << '"';
    }
}

TEST(WordList, ContainsComparesExactly) {
    WordList list;
    ASSERT_TRUE(list.parse("Snork, foo,bar"));
    EXPECT_TRUE(list.contains("snork"));
    EXPECT_TRUE(list.contains(" foo"));
    EXPECT_TRUE(list.contains("bar"));
    EXPECT_FALSE(list.contains("foo"));
    EXPECT_FALSE(list.contains("Snork"));
    EXPECT_FALSE(list.contains("ba"));
    EXPECT_FALSE(list.contains(""));

    ASSERT_TRUE(list.parse(""));
    EXPECT_FALSE(list.contains(""));
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace dsp2gui
