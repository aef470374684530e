// The DSP half shared by the MIDI modules, and the rows their tables share.
//
// It takes short MIDI messages from its "MIDI" input, drops those that the
// "Strip Out " and "Channel" parameters exclude and relays every other one,
// all 32 bits unchanged, as the integer on "DSP 2 GUI - Out"; the GUI halves
// decode it. A change of any parameter it watches relays 0 instead, the
// clear notice on which the GUI halves clear their outputs. A module with
// condition parameters (MIDI2GuiBool) has them watched too, though only its
// GUI half reads them.
//
// The half does no audio-rate work: its process routine only sleeps, and
// everything happens when the host delivers a MIDI or pin-change event. MIDI
// intake runs on the audio path and is a fixed handful of integer operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/midi.h"
#include "families/relay.h"
#include "framework/dsp_module.h"
#include "framework/pin_table.h"

namespace dsp2gui {

class MidiDsp : public DspModule {
public:
    // Whether the module's table carries the four condition parameters
    // (MIDI2GuiBool), whose changes clear the outputs as well.
    enum class Conditions : bool { None = false, Watched = true };

    // The GUI-only rows: the relay input and up to six outputs and settings.
    static constexpr std::size_t kMaxGuiSidePins = 7;

    // The variables the host reads and writes through the pins' addresses.
    struct Storage {
        std::int32_t linkOut;   // "DSP 2 GUI - Out": the relayed PackedMidi
        std::int16_t stripMode;  // "Strip Out " (StripOut)
        std::int16_t channel;    // "Channel": 0 all, 1-16 one channel
        // MIDI2GuiBool's conditions; watched for changes, never read here.
        std::int16_t statusCondition;   // "Status TRUE if"
        std::int16_t channelCondition;  // "Channel TRUE if"
        std::int32_t data1Condition;    // "Data 1 TRUE if"
        std::int32_t data2Condition;    // "Data 2 TRUE if"
        // The GUI-side pins report an address in the DSP object too, though
        // nothing reads or writes it; each gets a cell wide enough for any
        // pin type.
        RelayCell guiSideCells[kMaxGuiSidePins];
    };

    // Where a table's rows keep their values: the relay output and the
    // parameters take the fields in table order, the "MIDI" input none, each
    // GUI-only row a cell.
    static constexpr FieldsThenCells<7> kStoragePlan{
        .fields = {offsetof(Storage, linkOut), offsetof(Storage, stripMode), offsetof(Storage, channel),
                   offsetof(Storage, statusCondition), offsetof(Storage, channelCondition),
                   offsetof(Storage, data1Condition), offsetof(Storage, data2Condition)},
        .firstCell = offsetof(Storage, guiSideCells),
        .cellSize = sizeof(RelayCell),
        .cellCount = kMaxGuiSidePins,
    };

    struct Config {
        PinTable table;  // built with midiPinTable
        Conditions conditions;
    };

    MidiDsp(HostCallback callback, void* hostData, const Config& config) noexcept
        : DspModule(callback, hostData, config.table, &storage_), conditions_(config.conditions) {}

    void open() override;
    void onMidiData(std::int32_t timeStamp, std::int32_t packedMessage, std::int32_t value) override;
    void onPinChange(Pin& pin) override;

private:
    Storage storage_{};
    Conditions conditions_;
};

// A MIDI module's table: the relay pins, "Strip Out " and "Channel", then
// (where the module has them) the condition parameters, then "MIDI"; GUI-only
// rows anywhere.
template <ModulePins Pins, std::size_t N>
constexpr std::array<PinRow, N> midiPinTable(const PinRow (&rows)[N]) noexcept {
    return buildPinTable<Pins>(rows, MidiDsp::kStoragePlan);
}

// The rows every MIDI module has. Names are display texts, used exactly:
// "Strip Out " ends with a blank.
constexpr PinRow midiStripOutPin(const char* defaultValue) noexcept {
    return {"Strip Out ", kPinIn, kPinEnum, defaultValue, "None=0,Timing,System", kPinFlagsGuiAlsoDsp};
}
constexpr PinRow midiChannelPin() noexcept {
    return {"Channel", kPinIn, kPinEnum, "0", "All=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", kPinFlagsGuiAlsoDsp};
}
constexpr PinRow midiInputPin() noexcept { return {"MIDI", kPinIn, kPinMidi, nullptr, nullptr, kPinFlagsDsp}; }

// The table of the modules that show a message on five outputs of one data
// type (text, integers or floats), in this order; MidiNumberGui names its
// pins by it.
enum class MidiPin : std::int32_t {
    LinkOut,
    LinkIn,
    StripOut,
    Channel,
    Midi,
    Combined,  // "Text Combined", "Int Combined", "Float Combined"
    StatusOut,
    ChannelOut,  // a second row named "Channel"
    Data1Out,
    Data2Out,
    Count
};

}  // namespace dsp2gui
