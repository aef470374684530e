// Rendering of MIDI messages as text for MIDI2GuiText.
#include "convert/midi_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace dsp2gui {
namespace {

// Feeds packed MIDI messages to renderMidiText and compares the five texts it fills in with
// literal strings. The table tests share one path: a RenderCase pairs a packed number with the
// Rendered texts wanted for it, and expectRendered compares them member by member. One MidiTexts
// is refilled from row to row, so text left behind by one message shows up as a mismatch in the
// next. Other tests call the naming helpers and MidiText directly, and a sweep over packed values
// checks text lengths against the buffer capacity.
struct Rendered {
    std::string combined, status, channel, data1, data2;
};

// The first byte sits in bits 0-7, data byte 1 in bits 8-15 and data byte 2 in bits 16-23:
// 0x00643C90 is 0x90, then 0x3C = 60, then 0x64 = 100. The field is unsigned so that a literal
// with bit 31 set, such as 0xFF643C90u, needs no narrowing inside the braces.
struct RenderCase {
    std::uint32_t packed;
    Rendered expected;
};

// Uses EXPECT rather than ASSERT, so one bad row reports all of its differing texts at once.
// Failures point at the lines in here; the caller's SCOPED_TRACE tells which row was running.
void expectRendered(const MidiTexts& t, const Rendered& e) {
    EXPECT_EQ(t.combined.view(), e.combined);
    EXPECT_EQ(t.status.view(), e.status);
    EXPECT_EQ(t.channel.view(), e.channel);
    EXPECT_EQ(t.data1.view(), e.data1);
    EXPECT_EQ(t.data2.view(), e.data2);
    // The C texts handed to the host match the views.
    EXPECT_EQ(std::strlen(t.combined.c_str()), t.combined.view().size());
    // strlen stops at the first zero byte, so equal lengths mean that the terminator directly
    // follows the last character and that no zero byte lies inside the text.
    EXPECT_EQ(std::strlen(t.data2.c_str()), t.data2.view().size());
}

// Covers first bytes below 0xF0. The high nibble picks the wording and the low nibble plus 1 is
// the channel: 0xB1 is a controller change on channel 2. The combined text uses shorter labels
// than the status text ("CntrChange" against "Controller Change"), so each row spells out both.
TEST(MidiTextTest, ChannelMessages) {
    // For a switch controller the combined text keeps the number and adds the word, while the
    // data2 text is the word alone: 0x3F gives "63 (Off)" and "Off", 0x40 gives "64 (On)" and
    // "On". In the row for key 128 the literal is split between the question marks so that it
    // cannot be read as the trigraph for a closing bracket.
    const RenderCase cases[] = {
        {0x00643C90u, {"Ch:1|St:NoteOn|Key:60 (C4)|Vel:100", "Note On", "1", "C4", "100"}},
        // Note On with velocity 0 is shown as Note Off.
        {0x00003C9Fu, {"Ch:16|St:NoteOff|Key:60 (C4)|Vel:0", "Note Off", "16", "C4", "0"}},
        {0x00403C80u, {"Ch:1|St:NoteOff|Key:60 (C4)|Vel:64", "Note Off", "1", "C4", "64"}},
        {0x00207FA2u, {"Ch:3|St:KeyPres|Key:127 (G9)|Pres:32", "Key Pressure", "3", "G9", "32"}},
        {0x007F40B1u, {"Ch:2|St:CntrChange|Cntr:64 (Hold Pedal)|Value:127 (On)", "Controller Change", "2",
                       "Hold Pedal", "On"}},
        {0x003F40B0u, {"Ch:1|St:CntrChange|Cntr:64 (Hold Pedal)|Value:63 (Off)", "Controller Change", "1",
                       "Hold Pedal", "Off"}},
        {0x004040B0u, {"Ch:1|St:CntrChange|Cntr:64 (Hold Pedal)|Value:64 (On)", "Controller Change", "1",
                       "Hold Pedal", "On"}},
        {0x006407B0u, {"Ch:1|St:CntrChange|Cntr:7 (Main Volume)|Value:100", "Controller Change", "1",
                       "Main Volume", "100"}},
        // 65 is the Portamento switch, 5 the Portamento time (a plain number).
        {0x007041B0u, {"Ch:1|St:CntrChange|Cntr:65 (Portamento)|Value:112 (On)", "Controller Change", "1",
                       "Portamento", "On"}},
        {0x007005B0u, {"Ch:1|St:CntrChange|Cntr:5 (Portamento)|Value:112", "Controller Change", "1",
                       "Portamento", "112"}},
        {0x00007ABFu, {"Ch:16|St:CntrChange|Cntr:122 (Local Keyboard)|Value:0 (Off)", "Controller Change", "16",
                       "Local Keyboard", "Off"}},
        {0x000003B0u, {"Ch:1|St:CntrChange|Cntr:3 (undefined)|Value:0", "Controller Change", "1", "undefined",
                       "0"}},
        {0x00000AC4u, {"Ch:5|St:ProgChange|Preset:10|N/A:0", "Program Change", "5", "10", "0"}},
        {0x00005AD9u, {"Ch:10|St:ChnlPres|Pressure:90|N/A:0", "Channel Pressure", "10", "90", "0"}},
        {0x004000E0u, {"Ch:1|St:PitchBend|BendLSB:0|BendMSB:64", "Pitch Bend", "1", "0", "64"}},
        // First byte below 0x80: a data message; channel is low nibble + 1.
        {0x007F403Cu, {"Ch:13|DATA:48|MsgByte1:64|MsgByte2:127", "DATA Message", "13", "64", "127"}},
        {0x00000200u, {"Ch:1|DATA:0|MsgByte1:2|MsgByte2:0", "DATA Message", "1", "2", "0"}},
        // Data bytes above 127, which MIDI does not produce.
        {0x00C88090u, {"Ch:1|St:NoteOn|Key:128 (?" "?)|Vel:200", "Note On", "1", "??", "200"}},
        {0x00FF80B0u, {"Ch:1|St:CntrChange|Cntr:128 (unknown)|Value:255", "Controller Change", "1", "unknown",
                       "255"}},
        // Bits 24-31 are carried but not rendered.
        {0xFF643C90u, {"Ch:1|St:NoteOn|Key:60 (C4)|Vel:100", "Note On", "1", "C4", "100"}},
    };
    MidiTexts texts;  // reused, so every row also checks that texts are replaced
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "packed 0x" << c.packed);
        renderMidiText(static_cast<PackedMidi>(c.packed), texts);
        expectRendered(texts, c.expected);
    }
}

// From 0xF0 up the low nibble selects the kind of message and is also the channel text, without
// the plus 1 of channel messages: 0xF8 gives "8". Nibble 0 is the exception and reads "All".
TEST(MidiTextTest, SystemMessages) {
    // The combined text names just the data bytes that belong to the kind. 0x000905F3 carries 5
    // and 9: the combined text shows song number 5, and the 9 appears in the data2 text alone.
    const RenderCase cases[] = {
        {0x000201F0u, {"SYSTEM: Begin SysEx|Vender ID:1|Data:2", "Begin SysEx", "All", "1", "2"}},
        {0x000000F1u, {"SYSTEM: Unknown", "Unknown", "1", "0", "0"}},
        {0x00400AF2u, {"SYSTEM: Song Position|Pos LSB:10|Pos MSB:64", "Song Position", "2", "10", "64"}},
        {0x000905F3u, {"SYSTEM: Song Select|Song Number:5", "Song Select", "3", "5", "9"}},
        {0x000000F4u, {"SYSTEM: Unknown", "Unknown", "4", "0", "0"}},
        {0x000003F5u, {"SYSTEM: Bus Select (Unofficial)|Bus Number:3", "Bus Select (Unofficial)", "5", "3", "0"}},
        {0x000000F6u, {"SYSTEM: Tune Request", "Tune Request", "6", "0", "0"}},
        {0x000000F7u, {"SYSTEM: End Of SysEx", "End Of SysEx", "7", "0", "0"}},
        {0x000000F8u, {"SYSTEM: MIDI Clock", "MIDI Clock", "8", "0", "0"}},
        {0x000000F9u, {"SYSTEM: MIDI Tick (Unofficial)", "MIDI Tick (Unofficial)", "9", "0", "0"}},
        {0x000000FAu, {"SYSTEM: Start Song", "Start Song", "10", "0", "0"}},
        {0x000000FBu, {"SYSTEM: Continue Song", "Continue Song", "11", "0", "0"}},
        {0x000000FCu, {"SYSTEM: Stop Song", "Stop Song", "12", "0", "0"}},
        {0x000000FDu, {"SYSTEM: Unknown", "Unknown", "13", "0", "0"}},
        {0x000000FEu, {"SYSTEM: Active Sense", "Active Sense", "14", "0", "0"}},
        // System Reset is named in the status text but "Unknown" in the combined one.
        {0x000000FFu, {"SYSTEM: Unknown", "System Reset", "15", "0", "0"}},
        // Kinds without a data part still show both data bytes in their own texts.
        {0x00070BF8u, {"SYSTEM: MIDI Clock", "MIDI Clock", "8", "11", "7"}},
    };
    MidiTexts texts;
    // Start from a long controller text so stale content would show.
    renderMidiText(0x007F40B1, texts);
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "packed 0x" << c.packed);
        renderMidiText(static_cast<PackedMidi>(c.packed), texts);
        expectRendered(texts, c.expected);
    }
}

TEST(MidiTextTest, ClearNoticeEmptiesAllFive) {
    MidiTexts texts;
    renderMidiText(0x007F40B1, texts);
    // Proves that there is something to clear. Without it the test could pass on texts that had
    // been empty from the start.
    ASSERT_FALSE(texts.combined.empty());
    renderMidiText(kMidiClearNotice, texts);
    expectRendered(texts, {"", "", "", "", ""});
    EXPECT_STREQ(texts.combined.c_str(), "");
}

TEST(MidiTextTest, NoteNames) {
    const std::map<int, std::string> cases = {
        {0, "C-1"}, {1, "C#-1"}, {11, "B-1"}, {12, "C0"}, {49, "C#3"}, {60, "C4"}, {61, "C#4"}, {69, "A4"},
        {70, "A#4"}, {108, "C8"}, {126, "F#9"}, {127, "G9"}, {128, "??"}, {255, "??"}, {-1, "??"},
    };
    for (const auto& [note, name] : cases) EXPECT_EQ(midiNoteName(note), name) << note;
    // Sharps only: no note name contains a flat sign.
    for (int n = 0; n < 128; ++n) EXPECT_EQ(midiNoteName(n).find('b'), std::string_view::npos) << n;
}

// Walks all 128 numbers instead of just the map, so a name that appears at an unlisted number
// fails too. Names in 32-51 are those of the number 32 lower plus " LSB": 38 belongs to 6.
TEST(MidiTextTest, ControllerNamesAndSwitches) {
    // Every controller with a name of its own; all others in 0-127 are "undefined".
    const std::map<int, std::string> named = {
        {0, "Bank Select"},           {1, "Mod Wheel"},
        {2, "Breath"},                {4, "Foot"},
        {5, "Portamento"},            {6, "Data Entry Slider"},
        {7, "Main Volume"},           {8, "Balance"},
        {10, "Pan"},                  {11, "Expression"},
        {12, "EffControl 1"},         {13, "EffControl 2"},
        {16, "GenPurpose 1"},         {17, "GenPurpose 2"},
        {18, "GenPurpose 3"},         {19, "GenPurpose 4"},
        {32, "Bank Select LSB"},      {33, "Mod Wheel LSB"},
        {34, "Breath LSB"},           {36, "Foot LSB"},
        {37, "Portamento LSB"},       {38, "Data Entry Slider LSB"},
        {39, "Main Volume LSB"},      {40, "Balance LSB"},
        {42, "Pan LSB"},              {43, "Expression LSB"},
        {44, "EffControl 1 LSB"},     {45, "EffControl 2 LSB"},
        {48, "GenPurpose 1 LSB"},     {49, "GenPurpose 2 LSB"},
        {50, "GenPurpose 3 LSB"},     {51, "GenPurpose 4 LSB"},
        {64, "Hold Pedal"},           {65, "Portamento"},
        {66, "Sostenuto"},            {67, "Soft Pedal"},
        {68, "Legato"},               {69, "Hold 2 Pedal"},
        {70, "Sound Variation"},      {71, "Sound Timbre"},
        {72, "Sound Release Time"},   {73, "Sound Attack Time"},
        {74, "Sound Brightness"},     {75, "Sound Control 6"},
        {76, "Sound Control 7"},      {77, "Sound Control 8"},
        {78, "Sound Control 9"},      {79, "Sound Control 10"},
        {80, "GenPurpose Button 1"},  {81, "GenPurpose Button 2"},
        {82, "GenPurpose Button 3"},  {83, "GenPurpose Button 4"},
        {91, "Effects Level"},        {92, "Tremolo Level"},
        {93, "Chorus Level"},         {94, "Celeste (Detune)"},
        {95, "Phaser Level"},         {96, "Data Increment"},
        {97, "Data Decrement"},       {98, "Non-Reg Param LSB"},
        {99, "Non-Reg Param MSB"},    {100, "Reg Param LSB"},
        {101, "Reg Param MSB"},       {120, "All Sound Off"},
        {121, "All Controllers Off"}, {122, "Local Keyboard"},
        {123, "All Notes Off"},       {124, "Omni Mode Off"},
        {125, "Omni Mode On"},        {126, "Mono Operation"},
        {127, "Poly Operation"},
    };
    // Kept by number because names are not unique: 5 and 65 are both "Portamento", yet only 65 is
    // a switch.
    const std::set<int> switches = {64, 65, 66, 67, 68, 69, 80, 81, 82, 83, 122};
    for (int c = 0; c < 128; ++c) {
        const auto it = named.find(c);
        EXPECT_EQ(midiControllerName(c), it == named.end() ? "undefined" : it->second) << c;
        EXPECT_EQ(isMidiSwitchController(c), switches.count(c) == 1) << c;
    }
    // Outside 0-127 the answer changes from "undefined" to "unknown". A data byte can hold 128 to
    // 255, as the row 0x00FF80B0 shows; -1 can only come from a direct call.
    for (int c : {128, 200, 255, -1}) {
        EXPECT_EQ(midiControllerName(c), "unknown") << c;
        EXPECT_FALSE(isMidiSwitchController(c)) << c;
    }
    // The limit lies between 63 and 64, and values above 127 still count as On.
    EXPECT_EQ(midiSwitchValueText(0), "Off");
    EXPECT_EQ(midiSwitchValueText(63), "Off");
    EXPECT_EQ(midiSwitchValueText(64), "On");
    EXPECT_EQ(midiSwitchValueText(255), "On");
}

// The fixed buffers must hold every text any packed value renders to: a text
// that reached the capacity would have been cut.
TEST(MidiTextTest, EveryRenderedTextFitsItsBuffer) {
    MidiTexts texts;
    std::size_t longest = 0;
    for (std::uint32_t fb = 0; fb < 256; ++fb) {
        for (std::uint32_t d1 = 0; d1 < 256; ++d1) {
            // Covers numbers of one, two and three digits and both sides of the switch limit,
            // which keeps the sweep to 256 * 256 * 7 = 458752 messages.
            for (std::uint32_t d2 : {0u, 9u, 63u, 64u, 100u, 127u, 255u}) {
                // Bits 24-31 are all ones, so digits leaking from them into a text would add to
                // its length.
                const auto v = static_cast<PackedMidi>(0xFF000000u | (d2 << 16) | (d1 << 8) | fb);
                renderMidiText(v, texts);
                for (const MidiText* t : {&texts.combined, &texts.status, &texts.channel, &texts.data1, &texts.data2}) {
                    // Strictly less, because a full buffer looks the same whether the text just
                    // fitted or was clipped. ASSERT ends the sweep at the first failure instead of
                    // repeating it for thousands of values.
                    ASSERT_LT(t->view().size(), MidiText::kCapacity) << std::hex << static_cast<std::uint32_t>(v);
                    longest = std::max(longest, t->view().size());
                }
            }
        }
    }
    // The longest, a controller change naming "Data Entry Slider LSB", is well
    // inside the buffer.
    EXPECT_LT(longest, 80u);
}

TEST(MidiTextTest, MidiTextAppendStopsAtCapacity) {
    MidiText t;
    const std::string longText(MidiText::kCapacity + 20, 'x');
    t.assign("ab");
    // With "ab" already stored there is room for kCapacity - 2 more characters; the rest is
    // dropped without an error.
    t.append(longText);
    EXPECT_EQ(t.view().size(), MidiText::kCapacity);
    // The terminator comes after kCapacity characters, so the storage needs at least one byte more
    // than that.
    EXPECT_EQ(std::strlen(t.c_str()), MidiText::kCapacity);
    // Assigning to a full text must reset its length, or the number appended next would find no
    // room.
    t.assign("Ch:");
    // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int. It
    // has no positive counterpart, so a conversion that simply negated it as an int would
    // overflow.
    t.appendDecimal(-2147483647 - 1);
    EXPECT_EQ(t.view(), "Ch:-2147483648");
}

}  // namespace
}  // namespace dsp2gui
