/*
 * Turns a packed MIDI value into five display texts with the help of constant tables.
 * renderMidiText() empties the texts for a clear notice, and otherwise decodes the value and
 * passes the fields to one renderer for system messages or another for channel and data messages.
 * Each renderer picks a table row by status, fills the single texts and builds the combined text
 * from the row's labels and the same values. Notes and controllers get their names from lookups
 * that check the range first. All writing goes through MidiText, which cuts at its capacity and
 * keeps the terminating NUL in place.
 */
#include "convert/midi_text.h"

#include <array>
#include <charconv>
#include <cstring>

namespace dsp2gui {
namespace {

// ---------------------------------------------------------------- note names

constexpr std::array<std::string_view, 12> kPitchNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};

// All 128 note names built once at compile time ("C-1" to "G9").
struct NoteNameTable {
    // The longest name, such as "C#-1", has four characters. Readers take the length from size,
    // not from a terminator.
    char text[128][5] = {};
    std::uint8_t size[128] = {};
};

// The remainder by 12 picks the pitch and the quotient less one gives the octave: note 61 has
// remainder 1 and quotient 5, so it becomes "C#4".
constexpr NoteNameTable makeNoteNames() noexcept {
    NoteNameTable t;
    for (int n = 0; n < 128; ++n) {
        std::size_t len = 0;
        for (char c : kPitchNames[static_cast<std::size_t>(n % 12)]) t.text[n][len++] = c;
        const int octave = n / 12 - 1;  // -1 .. 9
        if (octave < 0) {
            t.text[n][len++] = '-';
            // The minus sign is already written, so this is the digit of the absolute value:
            // octave -1 gives '0' + 1, which is '1'.
            t.text[n][len++] = static_cast<char>('0' - octave);
        } else {
            // One digit is enough, because the highest octave is 9 (127 / 12 - 1).
            t.text[n][len++] = static_cast<char>('0' + octave);
        }
        t.size[n] = static_cast<std::uint8_t>(len);
    }
    return t;
}

// Static storage lets midiNoteName() hand out views into this table that stay valid for the whole
// run of the program.
constexpr NoteNameTable kNoteNames = makeNoteNames();

// ---------------------------------------------------------- controller names

struct ControllerInfo {
    std::string_view name;
    // Makes renderChannelMessage() show data byte 2 as "On" or "Off" instead of as a bare number.
    bool isSwitch;
};

// For numbers within 0-127 that have no name here; numbers outside that range give "unknown"
// instead.
constexpr std::string_view kUndefined = "undefined";

// The row position is the controller number, so rows must not be moved or dropped. A missing row
// would still compile: later names would shift by one and the last row would get an empty name.
constexpr std::array<ControllerInfo, 128> kControllers = {{
    {"Bank Select", false},           // 0
    {"Mod Wheel", false},             // 1
    {"Breath", false},                // 2
    {kUndefined, false},              // 3
    {"Foot", false},                  // 4
    {"Portamento", false},            // 5
    {"Data Entry Slider", false},     // 6
    {"Main Volume", false},           // 7
    {"Balance", false},               // 8
    {kUndefined, false},              // 9
    {"Pan", false},                   // 10
    {"Expression", false},            // 11
    {"EffControl 1", false},          // 12
    {"EffControl 2", false},          // 13
    {kUndefined, false},              // 14
    {kUndefined, false},              // 15
    {"GenPurpose 1", false},          // 16
    {"GenPurpose 2", false},          // 17
    {"GenPurpose 3", false},          // 18
    {"GenPurpose 4", false},          // 19
    {kUndefined, false},              // 20
    {kUndefined, false},              // 21
    {kUndefined, false},              // 22
    {kUndefined, false},              // 23
    {kUndefined, false},              // 24
    {kUndefined, false},              // 25
    {kUndefined, false},              // 26
    {kUndefined, false},              // 27
    {kUndefined, false},              // 28
    {kUndefined, false},              // 29
    {kUndefined, false},              // 30
    {kUndefined, false},              // 31
    {"Bank Select LSB", false},       // 32
    {"Mod Wheel LSB", false},         // 33
    {"Breath LSB", false},            // 34
    {kUndefined, false},              // 35
    {"Foot LSB", false},              // 36
    {"Portamento LSB", false},        // 37
    {"Data Entry Slider LSB", false}, // 38
    {"Main Volume LSB", false},       // 39
    {"Balance LSB", false},           // 40
    {kUndefined, false},              // 41
    {"Pan LSB", false},               // 42
    {"Expression LSB", false},        // 43
    {"EffControl 1 LSB", false},      // 44
    {"EffControl 2 LSB", false},      // 45
    {kUndefined, false},              // 46
    {kUndefined, false},              // 47
    {"GenPurpose 1 LSB", false},      // 48
    {"GenPurpose 2 LSB", false},      // 49
    {"GenPurpose 3 LSB", false},      // 50
    {"GenPurpose 4 LSB", false},      // 51
    {kUndefined, false},              // 52
    {kUndefined, false},              // 53
    {kUndefined, false},              // 54
    {kUndefined, false},              // 55
    {kUndefined, false},              // 56
    {kUndefined, false},              // 57
    {kUndefined, false},              // 58
    {kUndefined, false},              // 59
    {kUndefined, false},              // 60
    {kUndefined, false},              // 61
    {kUndefined, false},              // 62
    {kUndefined, false},              // 63
    {"Hold Pedal", true},             // 64
    {"Portamento", true},             // 65 (same name as 5, but the on/off switch)
    {"Sostenuto", true},              // 66
    {"Soft Pedal", true},             // 67
    {"Legato", true},                 // 68
    {"Hold 2 Pedal", true},           // 69
    {"Sound Variation", false},       // 70
    {"Sound Timbre", false},          // 71
    {"Sound Release Time", false},    // 72
    {"Sound Attack Time", false},     // 73
    {"Sound Brightness", false},      // 74
    {"Sound Control 6", false},       // 75
    {"Sound Control 7", false},       // 76
    {"Sound Control 8", false},       // 77
    {"Sound Control 9", false},       // 78
    {"Sound Control 10", false},      // 79
    {"GenPurpose Button 1", true},    // 80
    {"GenPurpose Button 2", true},    // 81
    {"GenPurpose Button 3", true},    // 82
    {"GenPurpose Button 4", true},    // 83
    {kUndefined, false},              // 84
    {kUndefined, false},              // 85
    {kUndefined, false},              // 86
    {kUndefined, false},              // 87
    {kUndefined, false},              // 88
    {kUndefined, false},              // 89
    {kUndefined, false},              // 90
    {"Effects Level", false},         // 91
    {"Tremolo Level", false},         // 92
    {"Chorus Level", false},          // 93
    {"Celeste (Detune)", false},      // 94
    {"Phaser Level", false},          // 95
    {"Data Increment", false},        // 96
    {"Data Decrement", false},        // 97
    {"Non-Reg Param LSB", false},     // 98
    {"Non-Reg Param MSB", false},     // 99
    {"Reg Param LSB", false},         // 100
    {"Reg Param MSB", false},         // 101
    {kUndefined, false},              // 102
    {kUndefined, false},              // 103
    {kUndefined, false},              // 104
    {kUndefined, false},              // 105
    {kUndefined, false},              // 106
    {kUndefined, false},              // 107
    {kUndefined, false},              // 108
    {kUndefined, false},              // 109
    {kUndefined, false},              // 110
    {kUndefined, false},              // 111
    {kUndefined, false},              // 112
    {kUndefined, false},              // 113
    {kUndefined, false},              // 114
    {kUndefined, false},              // 115
    {kUndefined, false},              // 116
    {kUndefined, false},              // 117
    {kUndefined, false},              // 118
    {kUndefined, false},              // 119
    {"All Sound Off", false},         // 120
    {"All Controllers Off", false},   // 121
    {"Local Keyboard", true},         // 122
    {"All Notes Off", false},         // 123
    {"Omni Mode Off", false},         // 124
    {"Omni Mode On", false},          // 125
    {"Mono Operation", false},        // 126
    {"Poly Operation", false},        // 127
}};

// ----------------------------------------------------------- channel messages

// How data byte 1 of a channel message is named in its own text.
enum class Data1Kind : std::uint8_t { Number, Note, Controller };

// The parts of one channel message, joined in the order tag, label 1, byte 1, label 2, byte 2.
// With channel 1, note 60 and velocity 100, a Note On reads "Ch:1|St:NoteOn|Key:60 (C4)|Vel:100".
struct ChannelMessageKind {
    std::string_view statusText;  // "Status" output
    std::string_view tag;         // status part of the combined text
    std::string_view data1Label;  // combined-text label of data byte 1
    Data1Kind data1Kind;
    std::string_view data2Label;  // combined-text label of data byte 2
};

// Indexed by (status - 0x80) / 16 for the seven channel statuses 0x80-0xE0.
constexpr std::array<ChannelMessageKind, 7> kChannelKinds = {{
    {"Note Off", "|St:NoteOff", "|Key:", Data1Kind::Note, "|Vel:"},
    {"Note On", "|St:NoteOn", "|Key:", Data1Kind::Note, "|Vel:"},
    {"Key Pressure", "|St:KeyPres", "|Key:", Data1Kind::Note, "|Pres:"},
    {"Controller Change", "|St:CntrChange", "|Cntr:", Data1Kind::Controller, "|Value:"},
    {"Program Change", "|St:ProgChange", "|Preset:", Data1Kind::Number, "|N/A:"},
    {"Channel Pressure", "|St:ChnlPres", "|Pressure:", Data1Kind::Number, "|N/A:"},
    {"Pitch Bend", "|St:PitchBend", "|BendLSB:", Data1Kind::Number, "|BendMSB:"},
}};

// A value whose first byte is no status byte (below 0x80).
constexpr ChannelMessageKind kDataMessage = {"DATA Message", "|DATA:", "|MsgByte1:", Data1Kind::Number, "|MsgByte2:"};

// ------------------------------------------------------------ system messages

struct SystemMessageKind {
    std::string_view statusText;  // "Status" output
    std::string_view combined;    // combined text before any data parts
    std::string_view data1Label;  // empty: data byte 1 is not shown in the combined text
    std::string_view data2Label;  // empty: data byte 2 is not shown in the combined text
};

// Indexed by the low nibble of 0xF0-0xFF. System Reset deliberately keeps the
// combined text "SYSTEM: Unknown" while its status text names it.
constexpr std::array<SystemMessageKind, 16> kSystemKinds = {{
    {"Begin SysEx", "SYSTEM: Begin SysEx", "|Vender ID:", "|Data:"},                   // F0
    {"Unknown", "SYSTEM: Unknown", {}, {}},                                             // F1
    {"Song Position", "SYSTEM: Song Position", "|Pos LSB:", "|Pos MSB:"},               // F2
    {"Song Select", "SYSTEM: Song Select", "|Song Number:", {}},                        // F3
    {"Unknown", "SYSTEM: Unknown", {}, {}},                                             // F4
    {"Bus Select (Unofficial)", "SYSTEM: Bus Select (Unofficial)", "|Bus Number:", {}}, // F5
    {"Tune Request", "SYSTEM: Tune Request", {}, {}},                                   // F6
    {"End Of SysEx", "SYSTEM: End Of SysEx", {}, {}},                                   // F7
    {"MIDI Clock", "SYSTEM: MIDI Clock", {}, {}},                                       // F8
    {"MIDI Tick (Unofficial)", "SYSTEM: MIDI Tick (Unofficial)", {}, {}},               // F9
    {"Start Song", "SYSTEM: Start Song", {}, {}},                                       // FA
    {"Continue Song", "SYSTEM: Continue Song", {}, {}},                                 // FB
    {"Stop Song", "SYSTEM: Stop Song", {}, {}},                                         // FC
    {"Unknown", "SYSTEM: Unknown", {}, {}},                                             // FD
    {"Active Sense", "SYSTEM: Active Sense", {}, {}},                                   // FE
    {"System Reset", "SYSTEM: Unknown", {}, {}},                                        // FF
}};

// Both data texts are filled for every system message, even when the combined text has no label
// for them. For low nibble 3 and data bytes 5 and 0, the status is "Song Select", the channel "3",
// the data texts "5" and "0", and the combined text "SYSTEM: Song Select|Song Number:5".
void renderSystemMessage(const MidiFields& f, MidiTexts& out) noexcept {
    // The index is not checked, so f.low has to lie within 0-15, the rows of the table.
    const SystemMessageKind& kind = kSystemKinds[static_cast<std::size_t>(f.low)];
    // The low nibble names the kind of message; 0 (SysEx) concerns all channels.
    if (f.low == 0) {
        out.channel.assign("All");
    } else {
        out.channel.clear();
        out.channel.appendDecimal(f.low);
    }
    // The data texts come before the combined text, which copies them from here.
    out.data1.clear();
    out.data1.appendDecimal(f.data1);
    out.data2.clear();
    out.data2.appendDecimal(f.data2);
    out.status.assign(kind.statusText);
    out.combined.assign(kind.combined);
    // An empty label drops the byte together with its label, so no unlabelled number ends up in
    // the summary.
    if (!kind.data1Label.empty()) {
        out.combined.append(kind.data1Label);
        out.combined.append(out.data1.view());
    }
    if (!kind.data2Label.empty()) {
        out.combined.append(kind.data2Label);
        out.combined.append(out.data2.view());
    }
}

// Builds the combined text from left to right while filling the single texts, so the order of the
// steps is the order of the parts on screen. It expects system messages to have been sent to
// renderSystemMessage(), since kChannelKinds has no row for them.
void renderChannelMessage(const MidiFields& f, MidiTexts& out) noexcept {
    out.channel.clear();
    out.channel.appendDecimal(f.channel);
    out.combined.assign("Ch:");
    out.combined.append(out.channel.view());

    // Such a value has no status byte of its own; its first byte is shown as plain data.
    const bool isData = f.status < kMidiNoteOff;
    // A Note On with velocity 0 is a Note Off by MIDI convention.
    const bool noteOnAsOff = f.status == kMidiNoteOn && f.data2 == 0;
    // Only the wording changes: the velocity is still printed, so the summary ends in "|Vel:0"
    // after "|St:NoteOff".
    const std::int32_t shownStatus = noteOnAsOff ? kMidiNoteOff : f.status;
    // Status 0xB0 gives (176 - 128) / 16 = 3, the controller row. The test for data must come
    // first, because a status below 0x80 would make the difference negative and the cast would
    // turn it into a huge index.
    const ChannelMessageKind& kind =
        isData ? kDataMessage : kChannelKinds[static_cast<std::size_t>(shownStatus - kMidiNoteOff) / 16];

    out.status.assign(kind.statusText);
    out.combined.append(kind.tag);
    // The tag of a data message ends in a colon and needs the first byte after it: 64 gives
    // "|DATA:64".
    if (isData) out.combined.appendDecimal(f.status);

    // Data byte 1: its own text, and in the combined text the number followed
    // by the name in parentheses when it names a note or a controller.
    bool switchController = false;
    out.combined.append(kind.data1Label);
    switch (kind.data1Kind) {
        case Data1Kind::Note:
            out.data1.assign(midiNoteName(f.data1));
            break;
        case Data1Kind::Controller:
            out.data1.assign(midiControllerName(f.data1));
            // Set in this case only, so that data byte 1 of another kind, such as note 64, cannot
            // turn the velocity into "On" or "Off".
            switchController = isMidiSwitchController(f.data1);
            break;
        case Data1Kind::Number:
            out.data1.clear();
            out.data1.appendDecimal(f.data1);
            break;
    }
    // A plain number can be copied from its own text. A named byte has only the name there, so the
    // number is written separately: controller 64 becomes "|Cntr:64 (Hold Pedal)".
    if (kind.data1Kind == Data1Kind::Number) {
        out.combined.append(out.data1.view());
    } else {
        out.combined.appendDecimal(f.data1);
        out.combined.append(" (");
        out.combined.append(out.data1.view());
        out.combined.append(")");
    }

    // Data byte 2: "On"/"Off" after the number for switch controllers.
    out.combined.append(kind.data2Label);
    // The single text holds just the word, while the combined text keeps the exact value too: 127
    // gives "On" and "|Value:127 (On)".
    if (switchController) {
        out.data2.assign(midiSwitchValueText(f.data2));
        out.combined.appendDecimal(f.data2);
        out.combined.append(" (");
        out.combined.append(out.data2.view());
        out.combined.append(")");
    } else {
        out.data2.clear();
        out.data2.appendDecimal(f.data2);
        out.combined.append(out.data2.view());
    }
}

}  // namespace

// The range test has to precede the cast and the table access, as a negative number would become a
// huge index.
std::string_view midiNoteName(std::int32_t note) noexcept {
    if (note < 0 || note > 127) return "??";
    const auto n = static_cast<std::size_t>(note);
    return {kNoteNames.text[n], kNoteNames.size[n]};
}

// Returns a view of a string literal on both paths, so the caller need not copy it to keep it.
std::string_view midiControllerName(std::int32_t controller) noexcept {
    if (controller < 0 || controller > 127) return "unknown";
    return kControllers[static_cast<std::size_t>(controller)].name;
}

// The range tests stand first so that && stops before the table is read with a number outside it.
bool isMidiSwitchController(std::int32_t controller) noexcept {
    return controller >= 0 && controller <= 127 && kControllers[static_cast<std::size_t>(controller)].isSwitch;
}

// The range is not checked: values above 127 also read "On" and negative ones "Off".
std::string_view midiSwitchValueText(std::int32_t value) noexcept { return value >= 64 ? "On" : "Off"; }

// Resetting the length and the first byte is enough. Older characters stay in the buffer, but
// neither view() nor c_str() reaches them.
void MidiText::clear() noexcept {
    size_ = 0;
    text_[0] = '\0';
}

// The text must not be a view of this same object, because clear() overwrites the first byte
// before append() copies it.
void MidiText::assign(std::string_view text) noexcept {
    clear();
    append(text);
}

// Cuts silently at the capacity: with 90 characters held, a text of 10 adds only its first 5. As
// size_ never exceeds kCapacity, the subtraction cannot wrap around.
void MidiText::append(std::string_view text) noexcept {
    const std::size_t room = kCapacity - size_;
    const std::size_t n = text.size() < room ? text.size() : room;
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n != 0) std::memcpy(text_ + size_, text.data(), n);
    size_ += n;
    // The buffer is one byte longer than kCapacity, so the terminator fits even when the text is
    // full.
    text_[size_] = '\0';
}

void MidiText::appendDecimal(std::int32_t value) noexcept {
    char digits[12];  // "-2147483648" is 11 characters
    // The error code needs no test, since 12 characters hold any 32-bit value. to_chars writes no
    // terminator, so the length comes from the end pointer.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void MidiTexts::clear() noexcept {
    combined.clear();
    status.clear();
    channel.clear();
    data1.clear();
    data2.clear();
}

// Each renderer assigns all five texts, so nothing of the previous message remains and the caller
// need not clear them first.
void renderMidiText(PackedMidi v, MidiTexts& out) noexcept {
    // Has to come before decoding: the notice is no message, and its zero would otherwise be
    // rendered as one.
    if (isMidiClearNotice(v)) {
        out.clear();
        return;
    }
    const MidiFields f = decodeMidiFields(v);
    if (f.system)
        renderSystemMessage(f, out);
    else
        renderChannelMessage(f, out);
}

}  // namespace dsp2gui
