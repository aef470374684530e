// Fuzz target: taking packed MIDI messages apart, filtering them, testing
// them against conditions and rendering them as text, for any 32-bit value
// (any first byte, junk in bits 24-31) and any parameter values.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/midi.h"
#include "convert/midi_conditions.h"
#include "convert/midi_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace dsp2gui;

std::string decimal(int32_t value) { return std::to_string(value); }

// Rebuilds each field with shifts and masks on an unsigned copy, so a value with bit 31 set cannot
// drag sign bits into a field. The lowest byte holds status and low nibble, the next data 1, the
// third data 2: 0x643C90 gives status 0x90, low 0, channel 1, data 1 60 and data 2 100.
void checkFields(PackedMidi v, const MidiFields& f) {
    const auto u = static_cast<uint32_t>(v);
    FUZZ_CHECK(f == decodeMidiFields(static_cast<PackedMidi>(u & 0xFFFFFFu)), "bits 24-31 change the fields of %08x", u);
    FUZZ_CHECK(f.status == static_cast<int32_t>(u & 0xF0) && f.low == static_cast<int32_t>(u & 0x0F), "status/low of %08x", u);
    FUZZ_CHECK(f.data1 == static_cast<int32_t>((u >> 8) & 0xFF) && f.data2 == static_cast<int32_t>((u >> 16) & 0xFF),
               "data bytes of %08x", u);
    FUZZ_CHECK(f.system == (f.status == 0xF0), "system flag of %08x", u);
    // Channel messages count from 1, so 0x9F is channel 16; a system message keeps its low nibble
    // as it is, so 0xF8 has channel 8.
    FUZZ_CHECK(f.system ? f.channel == f.low : f.channel == f.low + 1, "channel of %08x", u);
    // The timing messages are those with first byte 0xF1, 0xF8, 0xF9 or 0xFE. The system test is
    // needed too: 0x98 has low nibble 8 but is a note message.
    const bool timing = f.system && (f.low == 1 || f.low == 8 || f.low == 9 || f.low == 14);
    FUZZ_CHECK(f.timing == timing, "timing flag of %08x", u);
}

// Starts from passing and lets each rule only take that away, so the order of the rules does not
// matter. Strip 1 drops timing messages, 2 every system message, any other value none. Channel 0
// lets all channels through, and a system message ignores the channel. With strip 1 and channel 5,
// 0xF8 is dropped, 0xF0 passes and 0x93, on channel 4, is dropped.
void checkFilter(const MidiFields& f, int32_t strip, int32_t channel) {
    const bool passes = midiPassesFilter(f, strip, channel);
    bool expected = true;
    if (strip == 1 && f.timing) expected = false;
    if (strip == 2 && f.system) expected = false;
    if (!f.system && channel != 0 && f.channel != channel) expected = false;
    FUZZ_CHECK(passes == expected, "filter strip %d channel %d status %d", strip, channel, f.status);
}

void checkNumbers(PackedMidi v, const MidiFields& f) {
    const MidiIntOutputs n = midiIntOutputs(v);
    const MidiFloatOutputs x = midiFloatOutputs(v);
    // A clear notice still decodes into fields, but its outputs must all be zero, so it has to
    // leave before the comparisons with f.
    if (isMidiClearNotice(v)) {
        FUZZ_CHECK(n == MidiIntOutputs{} && x == MidiFloatOutputs{}, "clear notice gives nonzero outputs");
        return;
    }
    FUZZ_CHECK(n.combined == v && n.status == f.status && n.channel == f.channel && n.data1 == f.data1 &&
                   n.data2 == f.data2,
               "integer outputs of %08x", static_cast<uint32_t>(v));
    // Goes through the unsigned type, so a value with bit 31 set becomes a positive float:
    // 0x90000000 gives 2415919104. Above 2^24 a float cannot hold every integer, so the rounding
    // has to agree as well.
    const float combined = static_cast<float>(static_cast<uint32_t>(v));  // correctly rounded on x86-64
    FUZZ_CHECK(packedMidiToFloat(v) == combined && x.combined == combined, "float combined of %08x",
               static_cast<uint32_t>(v));
    // The fields are at most 255, which a float holds exactly, so == is the right comparison.
    FUZZ_CHECK(x.status == static_cast<float>(f.status) && x.channel == static_cast<float>(f.channel) &&
                   x.data1 == static_cast<float>(f.data1) && x.data2 == static_cast<float>(f.data2),
               "float fields of %08x", static_cast<uint32_t>(v));
}

void checkConditions(PackedMidi v, const MidiFields& f, const MidiConditions& c) {
    const MidiConditionResults r = evaluateMidiConditions(v, c);
    if (isMidiClearNotice(v)) {
        FUZZ_CHECK(r == MidiConditionResults{}, "clear notice matches a condition");
        return;
    }
    // Only -1 stands for any status or channel, while every negative number stands for any data
    // byte. A status condition of -2 therefore matches nothing, since a decoded status is never
    // negative.
    FUZZ_CHECK(r.status == (c.status == -1 || f.status == c.status), "status condition %d", c.status);
    FUZZ_CHECK(r.channel == (c.channel == -1 || f.channel == c.channel), "channel condition %d", c.channel);
    FUZZ_CHECK(r.data1 == (c.data1 < 0 || f.data1 == c.data1), "data 1 condition %d", c.data1);
    FUZZ_CHECK(r.data2 == (c.data2 < 0 || f.data2 == c.data2), "data 2 condition %d", c.data2);
    FUZZ_CHECK(r.combined == (r.status && r.channel && r.data1 && r.data2), "combined condition");
}

// A view as long as the capacity counts as cut short. Checking the size first also keeps the index
// of the terminator check within the capacity.
void checkText(const MidiText& text, const char* which) {
    FUZZ_CHECK(text.view().size() < MidiText::kCapacity, "%s text reaches the capacity (cut short)", which);
    FUZZ_CHECK(text.c_str()[text.view().size()] == '\0', "%s text not terminated", which);
}

// The caller passes texts that already hold another message, so a text that renderMidiText leaves
// unreplaced shows up here, above all for a clear notice, which must empty all five.
void checkRendering(PackedMidi v, const MidiFields& f, MidiTexts& texts) {
    renderMidiText(v, texts);
    const MidiText* all[] = {&texts.combined, &texts.status, &texts.channel, &texts.data1, &texts.data2};
    const char* names[] = {"combined", "status", "channel", "data 1", "data 2"};
    for (int i = 0; i < 5; ++i) checkText(*all[i], names[i]);
    if (isMidiClearNotice(v)) {
        for (const MidiText* text : all) FUZZ_CHECK(text->empty(), "clear notice leaves a text");
        return;
    }
    FUZZ_CHECK(!texts.status.empty(), "no status text for %08x", static_cast<uint32_t>(v));
    if (f.system) {
        FUZZ_CHECK(texts.combined.view().starts_with("SYSTEM: "), "system combined text \"%s\"", texts.combined.c_str());
        FUZZ_CHECK(texts.channel.view() == (f.low == 0 ? std::string("All") : decimal(f.low)), "system channel text");
        FUZZ_CHECK(texts.data1.view() == decimal(f.data1) && texts.data2.view() == decimal(f.data2), "system data texts");
        return;
    }
    FUZZ_CHECK(texts.channel.view() == decimal(f.channel), "channel text \"%s\"", texts.channel.c_str());
    FUZZ_CHECK(texts.combined.view().starts_with("Ch:" + decimal(f.channel) + "|"), "combined text \"%s\"",
               texts.combined.c_str());
    // In note off, note on and polyphonic key pressure, data 1 is a note number, so its text is a
    // name; data 2 stays a decimal.
    const bool note = f.status == 0x80 || f.status == 0x90 || f.status == 0xA0;
    if (note) FUZZ_CHECK(texts.data1.view() == midiNoteName(f.data1), "note name text \"%s\"", texts.data1.c_str());
    if (f.status == 0xB0) {
        FUZZ_CHECK(texts.data1.view() == midiControllerName(f.data1), "controller name text");
        // The split is at 64: 63 reads "Off", 64 and everything above it, up to 255, "On".
        if (isMidiSwitchController(f.data1))
            FUZZ_CHECK(texts.data2.view() == (f.data2 >= 64 ? "On" : "Off"), "switch value text");
    }
    if (!note && f.status != 0xB0) FUZZ_CHECK(texts.data1.view() == decimal(f.data1), "data 1 text");
    if (!(f.status == 0xB0 && isMidiSwitchController(f.data1)))
        FUZZ_CHECK(texts.data2.view() == decimal(f.data2), "data 2 text \"%s\"", texts.data2.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // FuzzedDataProvider still answers once the bytes run out, so an input of any length, even an
    // empty one, needs no size check.
    const auto v = input.ConsumeIntegral<int32_t>();
    const auto previous = input.ConsumeIntegral<int32_t>();
    const auto strip = input.ConsumeIntegral<int16_t>();
    const auto channel = input.ConsumeIntegral<int16_t>();
    const MidiConditions conditions = MidiConditions::fromPinValues(
        input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>(),
        input.ConsumeIntegral<int32_t>());

    const MidiFields f = decodeMidiFields(v);
    checkFields(v, f);
    checkFilter(f, strip, channel);
    // checkFilter tests only the form that takes decoded fields; this ties the packed form to the
    // same model.
    FUZZ_CHECK(midiPassesFilter(v, strip, channel) == midiPassesFilter(f, strip, channel), "filter forms differ");
    checkNumbers(v, f);
    checkConditions(v, f, conditions);

    // Rendering replaces whatever the texts held, so a text rendered after
    // another message equals one rendered afresh.
    MidiTexts afresh, reused;
    renderMidiText(previous, reused);
    // checkRendering renders v over the texts of the previous message, so reused holds v when it
    // is compared with afresh below.
    checkRendering(v, f, reused);
    renderMidiText(v, afresh);
    // Both arrays keep the same order, since the texts are compared by index; a failure's number
    // counts from 0 for combined to 4 for data 2.
    const MidiText* a[] = {&afresh.combined, &afresh.status, &afresh.channel, &afresh.data1, &afresh.data2};
    const MidiText* b[] = {&reused.combined, &reused.status, &reused.channel, &reused.data1, &reused.data2};
    for (int i = 0; i < 5; ++i) FUZZ_CHECK(a[i]->view() == b[i]->view(), "text %d depends on the previous message", i);
    return 0;
}
