// Condition matching of MIDI2GuiBool.
#include "convert/midi_conditions.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dsp2gui {
namespace {

// combined, status, channel, data1, data2
MidiConditionResults results(bool combined, bool status, bool channel, bool data1, bool data2) {
    return {combined, status, channel, data1, data2};
}

// Worked example: 0x00643C97 has first byte 0x97, data1 0x3C = 60 and data2 0x64 = 100. Its status
// is the high nibble, 0x90 = 144, and its channel the low nibble plus one, 8. From 0xF0 up the
// status is 240 and the low nibble itself is the channel value, so 0xF8 gives 8 and 0xFA gives 10.
// The combined result holds only when all four fields do.
TEST(MidiConditionsTest, Cases) {
    struct Case {
        const char* what;
        std::uint32_t packed;
        MidiConditions conditions;  // status, channel, data1, data2
        MidiConditionResults expected;
    };
    // Status 240, channel 8 and both data values 0, which is a bare 0xF8.
    const MidiConditions defaults;
    const Case cases[] = {
        {"defaults match a MIDI clock", 0xF8, defaults, results(true, true, true, true, true)},
        {"start song: channel value 10 is not 8", 0xFA, defaults, results(false, true, false, true, true)},
        {"clock with data bytes", 0x000201F8u, defaults, results(false, true, true, false, false)},
        {"note on ch 8 matched by 144 / 8", 0x00643C97u, {144, 8, -1, -1}, results(true, true, true, true, true)},
        {"note on ch 8, data conditions exact", 0x00643C97u, {144, 8, 60, 100},
         results(true, true, true, true, true)},
        {"note on ch 8, wrong key", 0x00643C97u, {144, 8, 61, 100}, results(false, true, true, false, true)},
        {"note on ch 1 is not channel 8", 0x00643C90u, {144, 8, 60, 100}, results(false, true, false, true, true)},
        {"note off status is not note on", 0x00643C80u, {144, -1, -1, -1}, results(false, false, true, true, true)},
        {"any status, any channel", 0x00643C93u, {-1, -1, -5, -1}, results(true, true, true, true, true)},
        {"status condition below -1 never holds", 0xF8, {-2, 8, 0, 0}, results(false, false, true, true, true)},
        {"channel condition below -1 never holds", 0xF8, {240, -2, 0, 0}, results(false, true, false, true, true)},
        {"data condition above 127 never holds", 0x007F7FB0u, {176, 1, 128, 200},
         results(false, true, true, false, false)},
        // Data bytes above 127 cannot come from MIDI but do compare as numbers.
        {"data condition 200 holds for a packed 200", 0x00C800B0u, {176, 1, 0, 200},
         results(true, true, true, true, true)},
        {"no status byte: status 48, channel 13", 0x007F403Cu, {48, 13, 64, 127},
         results(true, true, true, true, true)},
        // Bits 24-31 are not part of any field.
        {"high bits ignored", 0xFF0000F8u, defaults, results(true, true, true, true, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(evaluateMidiConditions(static_cast<PackedMidi>(c.packed), c.conditions), c.expected);
    }
}

// Conditions of -1 accept any ordinary message, so five false results show that the notice is
// recognised before the fields are compared.
TEST(MidiConditionsTest, ClearNoticeGivesAllFalse) {
    // Even with conditions that match everything.
    EXPECT_EQ(evaluateMidiConditions(kMidiClearNotice, {-1, -1, -1, -1}), MidiConditionResults{});
    // Makes sure that the empty result used above really means five times false.
    EXPECT_EQ(MidiConditionResults{}, results(false, false, false, false, false));
}

// Each field is judged on its own, so a call can set the other conditions to values that do not
// hold, such as channel 99, and still check one result.
TEST(MidiConditionsTest, SpecialConditionValuesOverAllFirstBytes) {
    for (int fb = 0; fb < 256; ++fb) {
        // The low byte is zero in each pattern, leaving room for the first byte. Data2 is 0, 5 or
        // 127, so the condition 200 below cannot hold.
        for (std::uint32_t data : {0x00000000u, 0x00050100u, 0x007F7F00u}) {
            const auto v = static_cast<PackedMidi>(data | static_cast<std::uint32_t>(fb));
            // The notice answers false for every field, which would break the expectations for
            // "any" below.
            if (isMidiClearNotice(v)) continue;
            SCOPED_TRACE(testing::Message() << std::hex << "packed 0x" << v);
            // "Any" status and data -5 hold for every message.
            EXPECT_TRUE(evaluateMidiConditions(v, {-1, 99, -5, 200}).status);
            EXPECT_TRUE(evaluateMidiConditions(v, {-1, 99, -5, 200}).data1);
            EXPECT_FALSE(evaluateMidiConditions(v, {-1, 99, -5, 200}).data2);
            // Channel "None" (0) holds only for 0xF0, whose channel value is 0.
            EXPECT_EQ(evaluateMidiConditions(v, {-1, 0, -1, -1}).channel, fb == 0xF0);
            // Status "Data" (0) holds only for first bytes 0x00-0x0F.
            EXPECT_EQ(evaluateMidiConditions(v, {0, -1, -1, -1}).status, fb <= 0x0F);
        }
    }
}

// The first two arguments are narrowed to signed 16 bits, so -1 keeps its meaning of "any".
TEST(MidiConditionsTest, EnumerationPinValuesAreKeptIn16Bits) {
    EXPECT_EQ(MidiConditions::fromPinValues(240, 8, 0, 0), MidiConditions{});
    EXPECT_EQ(MidiConditions::fromPinValues(-1, -1, -5, 300), (MidiConditions{-1, -1, -5, 300}));
    // Only the two enumeration values are narrowed; the data values stay 32-bit.
    const MidiConditions c = MidiConditions::fromPinValues(0x10000 + 144, 0x10008, 0x10000, -70000);
    // 65680 keeps 144 and 0x10008 keeps 8. Narrowed data values would show up here as 0 and -4464.
    EXPECT_EQ(c, (MidiConditions{144, 8, 0x10000, -70000}));
}

}  // namespace
}  // namespace dsp2gui
