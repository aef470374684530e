// The choices of a GUI list control and how a number picks one.
#include "convert/list_choices.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace dsp2gui {
namespace {

using Choices = std::vector<std::pair<std::string, int>>;

Choices contentOf(const ListChoices& choices) {
    Choices content;
    for (std::int32_t k = 0; k < choices.size(); ++k)
        content.emplace_back(std::string(choices.at(k).name), choices.at(k).value);
    return content;
}

ListChoices learnt(std::string_view text, ListChoices::Reading reading = ListChoices::Reading::AsListed) {
    ListChoices choices;
    choices.learn(text, reading);
    return choices;
}

TEST(ListChoices, LearnsNamesAndCountedValues) {
    using R = ListChoices::Reading;
    struct Case {
        const char* text;
        R reading;
        Choices expected;
    };
    const Case cases[] = {
        {"Truncate=0,Round Off,Round Up", R::AsListed, {{"Truncate", 0}, {"Round Off", 1}, {"Round Up", 2}}},
        {"Low=10,Mid=50,High=100", R::AsListed, {{"Low", 10}, {"Mid", 50}, {"High", 100}}},
        {"A,B,C", R::AsListed, {{"A", 0}, {"B", 1}, {"C", 2}}},
        {"A=5,B,C=5", R::AsListed, {{"A", 5}, {"B", 6}, {"C", 5}}},
        {",,a=3,,b", R::AsListed, {{"a", 3}, {"b", 4}}},
        // Values keep their low 16 bits, read as a signed number; the
        // counter goes on from the full value.
        {"X=70000,Y", R::AsListed, {{"X", 4464}, {"Y", 4465}}},
        {"A=32767,B", R::AsListed, {{"A", 32767}, {"B", -32768}}},
        {"N=-3,M", R::AsListed, {{"N", -3}, {"M", -2}}},
        // Names as listed keep case and spaces; the folded reading lowers
        // the whole text and cleans every name.
        {" Low =10, MID\t", R::AsListed, {{" Low ", 10}, {" MID\t", 11}}},
        {" Low =10, MID\t", R::Folded, {{"low", 10}, {"mid", 11}}},
        {"A, ,B", R::Folded, {{"a", 0}, {"", 1}, {"b", 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(contentOf(learnt(c.text, c.reading)), c.expected) << c.text;
}

TEST(ListChoices, NoChoiceGivesThePlaceholder) {
    const Choices placeholder{{"<NO LIST>", 0}};
    for (const char* text : {"", ",", ",,,"}) {
        for (auto reading : {ListChoices::Reading::AsListed, ListChoices::Reading::Folded}) {
            const ListChoices choices = learnt(text, reading);
            EXPECT_TRUE(choices.isPlaceholder()) << "'" << text << "'";
            EXPECT_EQ(contentOf(choices), placeholder) << "'" << text << "'";
        }
    }
    ListChoices choices = learnt("A,B");
    choices.reset();
    EXPECT_EQ(contentOf(choices), placeholder);
    // A fresh list, never learnt, resolves like the placeholder too.
    EXPECT_EQ(contentOf(ListChoices{}), placeholder);
    // Learning again replaces everything.
    choices.learn("Q=9", ListChoices::Reading::AsListed);
    EXPECT_EQ(contentOf(choices), (Choices{{"Q", 9}}));
}

TEST(ListChoices, ValueAtPositionIsClampedAfterSixteenBitTruncation) {
    const ListChoices choices = learnt("A=0,B=10,C=20");
    const std::pair<std::int32_t, int> cases[] = {
        {0, 0},      {1, 10},     {2, 20},       {3, 20},          {1000, 20},        {-1, 0},
        {INT_MIN, 0}, {INT_MAX, 0},  // low 16 bits: 0 and -1
        {65537, 10},  // low 16 bits 1
        {-65535, 10},  // low 16 bits 1 as well
        {32768, 0},    // low 16 bits -32768: negative, the first choice
        {32767, 20},
    };
    for (const auto& [position, value] : cases) EXPECT_EQ(choices.choiceValueAt(position), value) << position;
    const ListChoices none = learnt("");
    for (std::int32_t position : {-1, 0, 1, 1024}) EXPECT_EQ(none.choiceValueAt(position), 0);
}

TEST(ListChoices, NearestValueWithTiesToTheEarlierChoice) {
    struct Case {
        const char* list;
        std::int32_t number;
        std::int32_t position;
    };
    const Case cases[] = {
        {"A,B,C", 1, 1},
        {"A,B,C", 7, 2},
        {"A,B,C", -4, 0},
        {"A=0,B=10,C=20", 5, 0},  // tie between 0 and 10
        {"A=0,B=10,C=20", 6, 1},
        {"A=0,B=10,C=20", 15, 1},  // tie between 10 and 20
        {"A=0,B=10,C=20", 16, 2},
        {"A=0,B=10,C=20", 65536 + 16, 2},  // compared as 16
        {"A=0,B=10,C=20", 65536 * 3 - 1, 0},  // compared as -1
        {"A=5,B,C=5", 5, 0},  // equal values: the first
        {"A=20,B=10,C=0", 5, 1},  // order of the list, not of values
        {"A=-32768,B=32767", 0, 1},  // distances of 32768 and 32767 do not overflow
        {"A=-32768,B=32767", -1, 0},
        {"", 12345, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(learnt(c.list).nearestChoice(c.number), c.position) << c.list << " / " << c.number;
}

TEST(ListChoices, FindsTheFirstChoiceWithTheExactName) {
    const ListChoices folded = learnt("Low=10, Mid ,HIGH,mid", ListChoices::Reading::Folded);
    EXPECT_EQ(folded.find("mid"), 1);
    EXPECT_EQ(folded.find("high"), 2);
    EXPECT_EQ(folded.find("HIGH"), ListChoices::npos);
    EXPECT_EQ(folded.find("lo"), ListChoices::npos);
    // The placeholder keeps its capitals: folded input never names it.
    const ListChoices none = learnt("", ListChoices::Reading::Folded);
    EXPECT_EQ(none.find("<no list>"), ListChoices::npos);
    EXPECT_EQ(none.find("<NO LIST>"), 0);
}

TEST(ChooseListValue, ByValueAndByIndex) {
    constexpr std::int16_t kValue = 0;
    constexpr std::int16_t kIndex = 1;
    struct Case {
        const char* list;
        std::int16_t chooseBy;
        bool checkValid;
        std::int32_t number;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"A,B,C", kValue, true, 1, 1},
        {"A,B,C", kValue, true, 7, 2},
        {"A,B,C", kValue, true, -4, 0},
        {"A=0,B=10,C=20", kValue, true, 5, 0},
        {"A=0,B=10,C=20", kValue, true, 6, 10},
        {"A=0,B=10,C=20", kValue, true, 16, 20},
        {"A=0,B=10,C=20", kValue, false, 5, 5},
        // Without checking every number passes, all 32 bits of it.
        {"A=0,B=10,C=20", kValue, false, 65586, 65586},
        {"A=0,B=10,C=20", kValue, false, INT_MIN, INT_MIN},
        {"A=0,B=10,C=20", kIndex, true, 1, 10},
        {"A=0,B=10,C=20", kIndex, true, 2, 20},
        {"A=0,B=10,C=20", kIndex, true, 3, 20},
        {"A=0,B=10,C=20", kIndex, true, 1000, 20},
        {"A=0,B=10,C=20", kIndex, true, -1, 0},
        {"A=0,B=10,C=20", kIndex, true, 65537, 10},
        // Checking changes nothing by Index.
        {"A=0,B=10,C=20", kIndex, false, 7, 20},
        {"A=5,B,C=5", kIndex, true, 2, 5},
        {"Low=10,Mid=50,High=100", kValue, true, 65586, 50},  // compared as 50
        {"Low=10,Mid=50,High=100", kValue, true, 30, 10},
        {"Low=10,Mid=50,High=100", kIndex, true, -3, 10},
        // No list attached: everything resolves to the placeholder's 0,
        // except by Value without checking.
        {"", kValue, true, 42, 0},
        {"", kIndex, true, 42, 0},
        {"", kIndex, false, 42, 0},
        {"", kValue, false, 42, 42},
        // Only 1 chooses by Index; any other stored value by Value.
        {"A=0,B=10,C=20", 2, true, 1, 0},
        {"A=0,B=10,C=20", -1, false, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseListValue(learnt(c.list), c.number, c.chooseBy, c.checkValid), c.expected)
            << c.list << " chooseBy " << c.chooseBy << " check " << c.checkValid << " number " << c.number;
    }
}

}  // namespace
}  // namespace dsp2gui
