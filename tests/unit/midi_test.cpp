// Packing, decoding and filtering of MIDI messages, the numeric outputs of
// MIDI2GuiInt / MIDI2GuiFloat, and the number MIDI2GuiList takes from a
// message.
#include "convert/midi.h"
#include "tests/midi_filter_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace dsp2gui {
namespace {

// ------------------------------------------------------------------ decoding

TEST(MidiFieldsTest, DecodesRepresentativeValues) {
    struct Case {
        std::uint32_t packed;
        MidiFields expected;  // status, low, system, timing, channel, data1, data2
    };
    const Case cases[] = {
        {0x00643C90u, {144, 0, false, false, 1, 60, 100}},   // Note On ch 1
        {0x00007F9Fu, {144, 15, false, false, 16, 127, 0}},  // Note On ch 16, velocity 0
        {0x007F40B1u, {176, 1, false, false, 2, 64, 127}},   // Hold Pedal on ch 2
        {0x000000F8u, {240, 8, true, true, 8, 0, 0}},        // MIDI clock: channel is the low nibble
        {0x000000F0u, {240, 0, true, false, 0, 0, 0}},       // SysEx begin: not timing, channel 0
        {0x000000FEu, {240, 14, true, true, 14, 0, 0}},
        {0x000000FFu, {240, 15, true, false, 15, 0, 0}},
        {0x007F403Cu, {48, 12, false, false, 13, 64, 127}},  // no status byte: channel low + 1
        {0x00000001u, {0, 1, false, false, 2, 0, 0}},
        // Bits 24-31 are ignored by the decoding.
        {0xFF643C90u, {144, 0, false, false, 1, 60, 100}},
        {0x80FFFFE5u, {224, 5, false, false, 6, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "packed 0x" << c.packed);
        const MidiFields f = decodeMidiFields(static_cast<PackedMidi>(c.packed));
        EXPECT_EQ(f.status, c.expected.status);
        EXPECT_EQ(f.low, c.expected.low);
        EXPECT_EQ(f.system, c.expected.system);
        EXPECT_EQ(f.timing, c.expected.timing);
        EXPECT_EQ(f.channel, c.expected.channel);
        EXPECT_EQ(f.data1, c.expected.data1);
        EXPECT_EQ(f.data2, c.expected.data2);
    }
}

TEST(MidiFieldsTest, TimingIsExactlyTheFourRealTimeClockBytes) {
    const std::set<int> timing = {0xF1, 0xF8, 0xF9, 0xFE};
    for (int fb = 0; fb < 256; ++fb) {
        const MidiFields f = decodeMidiFields(packMidi(static_cast<std::uint8_t>(fb)));
        EXPECT_EQ(f.timing, timing.count(fb) == 1) << "first byte " << fb;
        EXPECT_EQ(f.system, fb >= 0xF0) << "first byte " << fb;
    }
}

TEST(PackedMidiTest, PacksBytesInTheHostForm) {
    EXPECT_EQ(packMidi(0x90, 60, 100), 0x00643C90);
    EXPECT_EQ(packMidi(0xF8), 0xF8);
    EXPECT_EQ(packMidi(0xFF, 0xFF, 0xFF), 0x00FFFFFF);
    EXPECT_TRUE(isMidiClearNotice(0));
    // A message that packs to 0 cannot be told from the clear notice.
    EXPECT_TRUE(isMidiClearNotice(packMidi(0x00, 0, 0)));
    EXPECT_FALSE(isMidiClearNotice(packMidi(0x00, 1, 0)));
}

// ----------------------------------------------------------------- filtering

TEST(MidiFilterTest, TableOfFirstBytesStripModesAndChannels) {
    for (const midi_filter_cases::FilterCase& c : midi_filter_cases::kCases) {
        // Data bytes and bits 24-31 must not influence the decision.
        for (std::uint32_t rest : {0x00000000u, 0x007F4000u, 0xFF000000u}) {
            const auto v = static_cast<PackedMidi>(rest | c.firstByte);
            EXPECT_EQ(midiPassesFilter(v, c.stripOut, c.channel), c.passes)
                << std::hex << "first byte 0x" << c.firstByte << std::dec << " strip " << c.stripOut << " channel "
                << c.channel << std::hex << " rest 0x" << rest;
        }
    }
}

TEST(MidiFilterTest, NamedCases) {
    const auto Timing = static_cast<std::int32_t>(StripOut::Timing);
    const auto System = static_cast<std::int32_t>(StripOut::System);
    const auto None = static_cast<std::int32_t>(StripOut::None);
    // Timing strips only the four clock bytes.
    for (int fb : {0xF1, 0xF8, 0xF9, 0xFE}) EXPECT_FALSE(midiPassesFilter(packMidi(fb), Timing, 0)) << fb;
    for (int fb : {0xF0, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFC, 0xFD, 0xFF})
        EXPECT_TRUE(midiPassesFilter(packMidi(fb), Timing, 0)) << fb;
    // System strips 0xF0-0xFF, nothing else.
    for (int fb = 0xF0; fb <= 0xFF; ++fb) EXPECT_FALSE(midiPassesFilter(packMidi(fb), System, 0)) << fb;
    EXPECT_TRUE(midiPassesFilter(packMidi(0xEF, 0, 64), System, 0));
    // Channel 10 passes 0x99 and drops 0x90; a MIDI clock passes any channel.
    EXPECT_TRUE(midiPassesFilter(packMidi(0x99, 36, 100), None, 10));
    EXPECT_FALSE(midiPassesFilter(packMidi(0x90, 36, 100), None, 10));
    for (int ch = 0; ch <= 16; ++ch) EXPECT_TRUE(midiPassesFilter(packMidi(0xF8), None, ch)) << ch;
    EXPECT_FALSE(midiPassesFilter(packMidi(0xF8), Timing, 3));
    // A first byte below 0x80 counts as channel low + 1.
    for (int ch = 0; ch <= 16; ++ch)
        EXPECT_EQ(midiPassesFilter(packMidi(0x3C, 64, 127), None, ch), ch == 0 || ch == 13) << ch;
}

TEST(MidiFilterTest, ClearTriggeringPins) {
    // Strip Out and Channel (DSP pins 1, 2) always; condition pins 3-6 only in
    // the condition module; link out pin and MIDI input never.
    for (int pin = -1; pin <= 8; ++pin) {
        EXPECT_EQ(midiPinChangeClears(pin, false), pin == 1 || pin == 2) << pin;
        EXPECT_EQ(midiPinChangeClears(pin, true), pin >= 1 && pin <= 6) << pin;
    }
}

// Both the filter decision and the decoding run on the audio path; they must
// be usable at compile time, which rules out allocation and formatting.
static_assert(midiPassesFilter(packMidi(0x99), 1, 10));
static_assert(!midiPassesFilter(packMidi(0xF8), 1, 0));
static_assert(decodeMidiFields(packMidi(0xF8)).channel == 8);

// ----------------------------------------------------------- numeric outputs

TEST(MidiNumbersTest, IntOutputs) {
    struct Case {
        std::uint32_t packed;
        MidiIntOutputs expected;
    };
    const Case cases[] = {
        {0x00000000u, {0, 0, 0, 0, 0}},  // clear notice
        {0x00643C90u, {6569104, 144, 1, 60, 100}},
        {0x000000F8u, {248, 240, 8, 0, 0}},
        {0x000000F0u, {240, 240, 0, 0, 0}},
        {0x000000FEu, {254, 240, 14, 0, 0}},
        {0x007F403Cu, {0x007F403C, 48, 13, 64, 127}},
        // Bits 24-31 show up in the combined value only; bit 31 makes it negative.
        {0x01643C90u, {0x01643C90, 144, 1, 60, 100}},
        {0x80643C90u, {-2140914544, 144, 1, 60, 100}},
        {0xFFFFFFFFu, {-1, 240, 15, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "packed 0x" << c.packed);
        EXPECT_EQ(midiIntOutputs(static_cast<PackedMidi>(c.packed)), c.expected);
    }
}

TEST(MidiNumbersTest, SystemMessagesReportTheirLowNibbleAsChannel) {
    // 0xF0 is the only first byte whose channel output is 0.
    for (int fb = 0x01; fb <= 0xFF; ++fb) {
        const MidiIntOutputs n = midiIntOutputs(packMidi(static_cast<std::uint8_t>(fb)));
        EXPECT_EQ(n.channel == 0, fb == 0xF0) << fb;
        EXPECT_EQ(n.channel, fb >= 0xF0 ? fb - 0xF0 : fb % 16 + 1) << fb;
    }
}

TEST(MidiNumbersTest, FloatOutputs) {
    EXPECT_EQ(midiFloatOutputs(0), (MidiFloatOutputs{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(midiFloatOutputs(0x00643C90), (MidiFloatOutputs{6569104.0f, 144.0f, 1.0f, 60.0f, 100.0f}));
    EXPECT_EQ(midiFloatOutputs(0xF8), (MidiFloatOutputs{248.0f, 240.0f, 8.0f, 0.0f, 0.0f}));
    // Above 2^24 the combined value is the unsigned value rounded to float;
    // the four fields stay exact.
    EXPECT_EQ(midiFloatOutputs(static_cast<PackedMidi>(0x80643C90u)),
              (MidiFloatOutputs{2154052864.0f, 144.0f, 1.0f, 60.0f, 100.0f}));
}

TEST(MidiNumbersTest, CombinedFloatIsTheUnsignedValueRoundedToNearestEven) {
    struct Case {
        std::uint32_t packed;
        double expected;
    };
    const Case cases[] = {
        {0x00FFFFFFu, 16777215.0},    // largest packed form: exact
        {0x01000001u, 16777216.0},    // tie, rounds to even (down)
        {0x01000003u, 16777220.0},    // tie, rounds to even (up)
        {0x80643C90u, 2154052864.0},  // bit 31 set: positive, not negative
        {0xFF643C90u, 4284759296.0}, {0xFFFFFFFFu, 4294967296.0},
    };
    for (const Case& c : cases) {
        const float f = packedMidiToFloat(static_cast<PackedMidi>(c.packed));
        EXPECT_EQ(static_cast<double>(f), c.expected) << std::hex << c.packed;
    }
    // Against the compiler's own conversion, stored through memory so that it
    // is rounded to single precision on x87 targets too; the sweep includes
    // values right at, below and above the halfway points.
    for (std::uint32_t base = 0x00FFFF00u; base >= 0x00FFFF00u; base += 0x00FF7F31u) {
        for (std::uint32_t delta : {0u, 0x7Fu, 0x80u, 0x81u, 0xFFu}) {
            const std::uint32_t v = base + delta;
            volatile float reference = static_cast<float>(v);
            const float got = packedMidiToFloat(static_cast<PackedMidi>(v));
            std::uint32_t gotBits = 0, referenceBits = 0;
            const float referenceValue = reference;
            std::memcpy(&gotBits, &got, sizeof got);
            std::memcpy(&referenceBits, &referenceValue, sizeof referenceValue);
            ASSERT_EQ(gotBits, referenceBits) << std::hex << v;
        }
    }
    // Every value of the form 0x00d2d1sc converts exactly.
    for (std::uint32_t v = 0; v < (1u << 24); v += 0x10101) {
        EXPECT_EQ(static_cast<std::uint32_t>(packedMidiToFloat(static_cast<PackedMidi>(v))), v);
    }
}

// ------------------------------------------------------------ list number

TEST(MidiListNumberTest, TypeAndPart) {
    struct Case {
        PackedMidi message;
        std::int32_t messageType;
        std::int32_t valueFrom;
        bool taken;
        std::int32_t number;
    };
    const Case cases[] = {
        {packMidi(0xC0, 5), 12, 1, true, 5},
        {packMidi(0xC0, 5, 9), 12, 2, true, 9},
        {packMidi(0xCF, 5), 12, 0, true, 16},
        {packMidi(0xF8), 0, 0, true, 8},         // system: the low nibble
        {packMidi(0xF8), 15, 1, true, 0},        // 15 is the system nibble
        {packMidi(0x3C, 1, 2), 0, 0, true, 13},  // no status byte: low nibble + 1
        {packMidi(0x90, 60, 100), 12, 1, false, 0},
        {packMidi(0x90, 60, 100), 0x90, 1, false, 0},  // a status byte is not a type
        {packMidi(0x90, 60, 100), 9, -1, true, 100},   // unknown part: data byte 2
        {packMidi(0x90, 60, 100), 9, 3, true, 100},
        {packMidi(0x90, 60, 100), INT32_MAX, 1, false, 0},
        {packMidi(0x90, 60, 100), INT32_MIN, 1, false, 0},
        {packMidi(0x90, 60, 100), -7, 1, false, 0},
        {kMidiClearNotice, 0, 1, false, 0},                      // the clear notice is no message
        {static_cast<PackedMidi>(0xFF0000C1u), 12, 2, true, 0},  // bits 24-31 play no part
    };
    for (const Case& c : cases) {
        std::int32_t number = -1;
        EXPECT_EQ(midiListNumber(c.message, c.messageType, c.valueFrom, number), c.taken)
            << std::hex << c.message << std::dec << " type " << c.messageType;
        if (c.taken)
            EXPECT_EQ(number, c.number) << std::hex << c.message;
        else
            EXPECT_EQ(number, -1) << "untouched";
    }
}

}  // namespace
}  // namespace dsp2gui
