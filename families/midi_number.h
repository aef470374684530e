// The GUI half of MIDI2GuiInt and MIDI2GuiFloat: shows each relayed message
// as five numbers (the whole packed message, its status, its channel and its
// two data bytes) on the five outputs, as integers or as floats.
#pragma once

#include <cstdint>

#include "convert/midi.h"
#include "framework/gui_module.h"

namespace dsp2gui {

class MidiNumberGui : public GuiModule {
public:
    enum class Output : std::uint8_t { Int, Float };

    struct Config {
        Output output;
    };

    MidiNumberGui(HostCallback callback, void* hostData, const Config& config) noexcept
        : GuiModule(callback, hostData), output_(config.output) {}

    // Whether the host keeps its values or not, the outputs start at 0.
    void onOpen(bool keepValues) override;
    // A relay notice: all five outputs are written, in pin order, also those
    // that did not change.
    void onPinChanged(GuiPin pin) override;

private:
    void show(const MidiIntOutputs& values) noexcept;
    void show(const MidiFloatOutputs& values) noexcept;

    Output output_;
};

}  // namespace dsp2gui
