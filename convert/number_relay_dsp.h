// DSP halves of the numeric converters.
//
// NumberRelayDsp relays a 32-bit number (an integer or a float) unchanged:
// the threshold tests (Float2GuiBool, Int2GuiBool) and Float2GuiInt do all
// their work in the GUI half. Every module here keeps one storage cell per
// table pin, so GUI-side pins report an address inside the DSP object too,
// though nothing reads or writes it there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/dsp_module.h"
#include "framework/pin_table.h"

namespace dsp2gui {

// One pin's storage, as wide as the widest type it carries; a Bool pin uses
// the first byte, an Enum pin the first two, a Text pin holds the address of
// a narrow text.
union NumericCell {
    std::uint8_t boolValue;
    std::int16_t enumValue;
    std::int32_t intValue;
    float floatValue;
    const char* text;
};

// The cells of a module's pins, in table order.
struct NumericCells {
    static constexpr std::size_t kMaxPins = 8;
    NumericCell pins[kMaxPins];
};

// Byte offset of a table pin's cell, for the pin tables.
constexpr std::int32_t numericCellOf(std::int32_t tablePin) noexcept {
    return static_cast<std::int32_t>(sizeof(NumericCell)) * tablePin;
}

class NumberRelayDsp : public DspModule {
public:
    template <std::size_t N>
    NumberRelayDsp(HostCallback callback, void* hostData, const PinSpec (&table)[N]) noexcept
        : DspModule(callback, hostData, table, &cells_) {
        static_assert(N <= NumericCells::kMaxPins, "one storage cell per table pin");
    }

    // Sleeps between changes; the relay output starts at 0 (0.0 for a float:
    // both are all zero bits) and is not noticed.
    void open() override;
    // A change of the input (DSP pin 1, table pin 2): its 32 bits become the
    // relay output and are noticed, also when they did not change.
    void onPinChange(Pin& pin) override;

private:
    NumericCells cells_{};
};

}  // namespace dsp2gui
