// The DSP half shared by the four MIDI modules (MIDI2GuiText, MIDI2GuiInt,
// MIDI2GuiFloat, MIDI2GuiBool).
//
// It takes short MIDI messages from its "MIDI" input, drops those that the
// "Strip Out " and "Channel" parameters exclude and relays every other one,
// all 32 bits unchanged, as the integer on "DSP 2 GUI - Out"; the GUI halves
// decode it. A change of any parameter it watches relays 0 instead, the
// clear notice on which the GUI halves clear their outputs. MIDI2GuiBool's
// DSP half also watches its four condition parameters, which only its GUI
// half reads.
//
// The half does no audio-rate work: its process routine only sleeps, and
// everything happens when the host delivers a MIDI or pin-change event. MIDI
// intake runs on the audio path and is a fixed handful of integer operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/midi.h"
#include "convert/midi_pins.h"
#include "framework/dsp_module.h"
#include "framework/relay.h"
#include "framework/pin_table.h"

namespace dsp2gui {

class MidiDspModule : public DspModule {
public:
    // Whether the module's table carries the four condition parameters
    // (MIDI2GuiBool), whose changes clear the outputs as well.
    enum class Conditions : bool { None = false, Watched = true };

    // The relay input and the five outputs.
    static constexpr std::size_t kMaxGuiSidePins = 6;

    // The variables the host reads and writes through the pins' addresses.
    struct Storage {
        std::int32_t relayOut;         // "DSP 2 GUI - Out": the relayed PackedMidi
        std::int16_t stripMode;        // "Strip Out " (StripOut)
        std::int16_t channel;          // "Channel": 0 all, 1-16 one channel
        // MIDI2GuiBool's conditions; watched for changes, never read here.
        std::int16_t statusCondition;  // "Status TRUE if"
        std::int16_t channelCondition; // "Channel TRUE if"
        std::int32_t data1Condition;   // "Data 1 TRUE if"
        std::int32_t data2Condition;   // "Data 2 TRUE if"
        // The GUI-side pins report an address in the DSP object too, though
        // nothing reads or writes it; each gets a cell wide enough for any
        // pin type.
        RelayCell guiSideCells[kMaxGuiSidePins];
    };

    MidiDspModule(HostCallback callback, void* hostData, PinTable table, Conditions conditions) noexcept
        : DspModule(callback, hostData, table, &storage_), conditions_(conditions) {}

    // A module's table with the storage of each pin: the relay output, the
    // parameters in table order, a cell for each GUI-side pin, none for the
    // "MIDI" input (messages arrive as events).
    template <std::size_t N>
    static constexpr std::array<PinSpec, N> pinTable(const std::array<MidiPinInfo, N>& pins) noexcept;

    void open() override;
    void onMidiData(std::int32_t timeStamp, std::int32_t packedMessage, std::int32_t value) override;
    void onPinChange(Pin& pin) override;

private:
    Storage storage_{};
    Conditions conditions_;
};

template <std::size_t N>
constexpr std::array<PinSpec, N> MidiDspModule::pinTable(const std::array<MidiPinInfo, N>& pins) noexcept {
    // The parameters the DSP half builds a Pin for, in the order they appear
    // in every MIDI table; each with a variable of its pin type's width.
    constexpr std::int32_t kParameterOffsets[] = {
        offsetof(Storage, stripMode),       offsetof(Storage, channel),
        offsetof(Storage, statusCondition), offsetof(Storage, channelCondition),
        offsetof(Storage, data1Condition),  offsetof(Storage, data2Condition),
    };
    constexpr std::int32_t kCell = offsetof(Storage, guiSideCells);
    constexpr std::int32_t kCellSize = sizeof(RelayCell);
    constexpr std::int32_t kGuiSideOffsets[kMaxGuiSidePins] = {
        kCell, kCell + kCellSize, kCell + 2 * kCellSize, kCell + 3 * kCellSize, kCell + 4 * kCellSize,
        kCell + 5 * kCellSize,
    };
    // The tables are constants: a table with more parameters or GUI-side
    // pins than there is storage for indexes past these arrays and does not
    // compile.
    std::array<PinSpec, N> specs{};
    std::size_t parameter = 0;
    std::size_t guiCell = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const MidiPinInfo& pin = pins[i];
        const bool guiOnly = (pin.flags & kPinFlagGuiSide) && !(pin.flags & kPinFlagAlsoDsp);
        std::int32_t offset = kNoStorage;
        if (i == 0) {
            offset = offsetof(Storage, relayOut);
        } else if (guiOnly) {
            offset = kGuiSideOffsets[guiCell++];
        } else if (pin.datatype != kPinMidi) {
            offset = kParameterOffsets[parameter++];
        }
        specs[i] = {pin.name, pin.direction, pin.datatype, pin.defaultValue, pin.enumList, pin.flags, offset};
    }
    return specs;
}

}  // namespace dsp2gui
