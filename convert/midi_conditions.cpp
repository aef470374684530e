/*
 * Checks a decoded message against each condition separately, then joins the four results into the
 * combined one.
 */
#include "convert/midi_conditions.h"

namespace dsp2gui {

MidiConditionResults matchMidiConditions(const MidiFields& fields, const MidiConditions& conditions) noexcept {
    MidiConditionResults r;
    r.status = conditions.status == kMidiConditionAny || fields.status == conditions.status;
    r.channel = conditions.channel == kMidiConditionAny || fields.channel == conditions.channel;
    r.data1 = conditions.data1 < 0 || fields.data1 == conditions.data1;
    r.data2 = conditions.data2 < 0 || fields.data2 == conditions.data2;
    r.combined = r.status && r.channel && r.data1 && r.data2;
    return r;
}

MidiConditionResults evaluateMidiConditions(PackedMidi v, const MidiConditions& conditions) noexcept {
    // Without this exit, 0 would decode as status 0, channel 1 and data 0, 0, so wildcards or data
    // conditions of 0 would report TRUE.
    if (isMidiClearNotice(v)) return {};
    return matchMidiConditions(decodeMidiFields(v), conditions);
}

}  // namespace dsp2gui
