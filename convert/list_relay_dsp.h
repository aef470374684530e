// The DSP half of the list modules that relay a DSP-side input (an integer,
// a float, a boolean or a text) to their GUI half, which does all the list
// work.
//
// Every input change the host reports on DSP pin 1 is copied to the relay
// output and noticed, also when the value did not change. Between changes
// the part sleeps. Nothing here allocates after Open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/dsp_module.h"
#include "framework/pin_table.h"

namespace dsp2gui {

class ListRelayDsp : public DspModule {
public:
    // How the input reaches the relay output.
    enum class Relay : std::uint8_t {
        Int,        // the 32-bit integer
        Float,      // the float, bit for bit
        BoolAsInt,  // the boolean's byte as an integer (0 FALSE, normally 1 TRUE)
        Text,       // the input's text address, noticed with SendText
    };

    // One pin's storage, as wide as the widest type it carries; a Bool pin
    // uses the first byte, an Enum pin the first two.
    union Cell {
        std::uint8_t boolValue;
        std::int16_t enumValue;
        std::int32_t intValue;
        float floatValue;
        const char* text;
    };
    static constexpr std::int32_t kMaxPins = 9;
    // One cell per table pin; the GUI-side pins report addresses here too.
    struct Storage {
        Cell pins[kMaxPins];
    };
    // Byte offset of a table pin's cell, for the pin table.
    static constexpr std::int32_t cellOf(std::int32_t tablePin) noexcept {
        return static_cast<std::int32_t>(sizeof(Cell)) * tablePin;
    }

    ListRelayDsp(HostCallback callback, void* hostData, PinTable table, Relay relay) noexcept
        : DspModule(callback, hostData, table, &storage_), relay_(relay) {}

    // Sleeps between changes; the relay output starts at 0, 0.0 or the
    // empty text, and is not noticed.
    void open() override;
    void onPinChange(Pin& pin) override;

private:
    static constexpr std::int32_t kRelayOut = 0;
    static constexpr std::int32_t kInput = 2;  // table pin of DSP pin 1

    Storage storage_{};
    Relay relay_;
};

}  // namespace dsp2gui
