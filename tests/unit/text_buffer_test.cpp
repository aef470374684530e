/*
 * Runs a text buffer with a fixed inline room through construction, copying, moving, appending,
 * assigning and clearing. Lengths on both sides of the inline capacity make each operation meet
 * inline and heap storage. Results are compared with a std::string built from the same pattern,
 * and a moved-from buffer must be empty and still accept text.
 */
#include "framework/text_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace dsp2gui {
namespace {

constexpr std::size_t kInline = TextBuffer::kInlineCapacity;

// Lengths on both sides of the inline room.
constexpr std::size_t kLengths[] = {0, 1, kInline - 1, kInline, kInline + 1, 4 * kInline};

// The letters cycle through the alphabet, so textOf(5) is "abcde" and a lost or shifted character
// shows up in a comparison.
std::string textOf(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

TEST(TextBuffer, ShortTextsStayInsideLongOnesGoToTheHeap) {
    for (std::size_t length : kLengths) {
        const std::string text = textOf(length);
        TextBuffer buffer(text);
        EXPECT_EQ(buffer.view(), text) << length;
        // The terminator lies just outside view(), so the comparison above cannot notice if it is
        // missing.
        EXPECT_EQ(buffer.c_str()[length], '\0') << length;
        EXPECT_EQ(buffer.onHeap(), length > kInline) << length;
    }
}

TEST(TextBuffer, CopiesAndMovesKeepTheTextAndLeaveTheSourceUsable) {
    for (std::size_t length : kLengths) {
        const std::string text = textOf(length);
        TextBuffer original(text);
        TextBuffer copy(original);
        EXPECT_EQ(copy.view(), text) << length;
        TextBuffer moved(std::move(original));
        EXPECT_EQ(moved.view(), text) << length;
        EXPECT_TRUE(original.empty()) << length;
        EXPECT_STREQ(original.c_str(), "") << length;
        EXPECT_TRUE(original.append("again")) << length;
        EXPECT_EQ(original.view(), "again") << length;

        // Assignments in every direction between inline and heap texts.
        for (std::size_t otherLength : kLengths) {
            TextBuffer target(textOf(otherLength));
            target = copy;
            EXPECT_EQ(target.view(), text) << length << " over " << otherLength;
            // Moving empties the source, so each round builds a new one and leaves copy intact for
            // the next length.
            TextBuffer source(text);
            TextBuffer moveTarget(textOf(otherLength));
            moveTarget = std::move(source);
            EXPECT_EQ(moveTarget.view(), text) << length << " over " << otherLength;
            EXPECT_TRUE(source.empty());
        }
    }
}

TEST(TextBuffer, AppendsAcrossTheInlineRoomIncludingItsOwnText) {
    TextBuffer buffer(textOf(kInline - 2));
    // kInline - 2 plus 3 characters is kInline + 1, the shortest text that must be on the heap.
    ASSERT_TRUE(buffer.append("xyz"));  // crosses into the heap
    EXPECT_EQ(buffer.view(), textOf(kInline - 2) + "xyz");
    EXPECT_TRUE(buffer.onHeap());

    // Appending part of itself while it moves from inline room to the heap.
    TextBuffer self(textOf(40));
    // The argument points into the buffer's own storage, so append must not lose those 40
    // characters before it has copied them.
    ASSERT_TRUE(self.append(self.view()));
    EXPECT_EQ(self.view(), textOf(40) + textOf(40));
    // Assigning a piece of itself.
    ASSERT_TRUE(self.assign(self.view().substr(3, 5)));
    EXPECT_EQ(self.view(), textOf(40).substr(3, 5));

    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_STREQ(buffer.c_str(), "");
}

}  // namespace
}  // namespace dsp2gui
