// The DSP half of the modules that read free text (text to integer, to
// boolean, to a list choice). It only relays: every change of the text input
// becomes the relay text, and the GUI half does all the reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/dsp_module.h"
#include "framework/pin_table.h"

namespace dsp2gui {

class TextRelayDsp : public DspModule {
public:
    // One cell of storage per table pin, wide enough for any pin type (a Bool
    // pin uses the first byte, an Enum pin the first 16 bits). The GUI-side
    // pins report their cell too; nothing reads or writes it.
    union Cell {
        std::uint8_t boolValue;
        std::int16_t enumValue;
        std::int32_t intValue;
        float floatValue;
        const char* text;
    };
    static constexpr std::size_t kMaxPins = 9;
    struct Storage {
        Cell pins[kMaxPins];
    };
    // Storage offset of a table pin, for the module's pin table.
    static constexpr std::int32_t storageOf(std::size_t tablePin) noexcept {
        return static_cast<std::int32_t>(tablePin * sizeof(Cell));
    }

    // Table pin 0 is the relay output and table pin 2 the text input (DSP pin 1).
    TextRelayDsp(HostCallback callback, void* hostData, PinTable table) noexcept
        : DspModule(callback, hostData, table, &storage_) {}

    void open() override;
    void onPinChange(Pin& pin) override;

private:
    static constexpr std::size_t kRelayOut = 0;
    static constexpr std::size_t kTextInput = 2;
    static constexpr std::int32_t kTextInputDspPin = 1;

    Storage storage_{};
};

}  // namespace dsp2gui
