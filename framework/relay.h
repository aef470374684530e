// The two ends of the relay from the DSP part to the GUI part.
//
// Every module's GUI part shows the relayed value on its GUI outputs and keeps
// them consistent when it is opened and when connections change:
//  - `busy` makes the module ignore the change notices its own writes cause
//    while it resets (whether the host reports them during or after a write);
//  - `resetPending`, set by any connection change, makes the next notice for
//    the GUI output reset the outputs to the module's zero value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/dsp_module.h"
#include "framework/gui_module.h"
#include "framework/pin_table.h"

namespace dsp2gui {

// Table pins of the relay, the same in every module.
inline constexpr std::int32_t kRelayOutPin = 0;
inline constexpr std::int32_t kRelayInPin = 1;

class RelayGuiModule : public GuiModule {
public:
    using GuiModule::GuiModule;

    // Open with false writes the zero values (outputs, then the relay
    // input); either way both flags end cleared.
    void onOpen(bool keepValues) override;
    void onConnected(std::int32_t tablePin) override;
    void onDisconnected(std::int32_t tablePin) override;

protected:
    // Writes the zero value to the GUI outputs, then to the relay input.
    virtual void writeZeros() = 0;
    // Whether writeZeros runs under `busy` during Open.
    virtual bool guardsOpenWrites() const { return true; }

    bool busy_ = false;
    bool resetPending_ = false;
};

// The plain relay: one GUI output of the relay type, showing the relayed
// value unchanged.
class PlainRelayGui : public RelayGuiModule {
public:
    enum class ValueType { Bool, Int, Float, Text };

    struct Behaviour {
        ValueType type;
        std::int32_t outputPin;
        const char* zeroText;   // the zero value of a Text relay
        bool readsOnlyOnRelay;  // reads pin 1 only for a relay notice, not before looking at the pin
        bool keepsBusy;         // ignores notices while resetting on Open
    };

    PlainRelayGui(HostCallback callback, void* hostData, const Behaviour& behaviour) noexcept
        : RelayGuiModule(callback, hostData), behaviour_(behaviour) {}

    void onPinChanged(GuiPin pin) override;

protected:
    void writeZeros() override;
    bool guardsOpenWrites() const override { return behaviour_.keepsBusy; }

private:
    void copyRelayToOutput();
    void writeZero(std::int32_t pin);

    Behaviour behaviour_;
};

// One pin's storage in a relay module's DSP part, as wide as the widest type
// it carries: a Bool pin uses the first byte, an Enum pin the first two, a
// Text pin holds the address of a narrow text.
union RelayCell {
    std::uint8_t boolValue;
    std::int16_t enumValue;
    std::int32_t intValue;
    float floatValue;
    const char* text;
};

// The cells of a relay module's pins, one per table pin. The GUI-side pins
// report an address here too, though nothing on the DSP side touches theirs.
// They start as all-zero bytes: the host may report a change of an input
// before it ever wrote it, and every cell must then read as 0, 0.0 or a null
// text. Value-initialising the unions would zero only their first member and
// leave the rest of a text address as the allocator left it.
struct RelayCells {
    static constexpr std::size_t kMaxPins = 9;
    RelayCell pins[kMaxPins];

    RelayCells() noexcept { std::memset(pins, 0, sizeof pins); }
};

// DSP pin numbers shared by every module's relay.
inline constexpr std::int32_t kRelayOutDspPin = 0;
inline constexpr std::int32_t kRelayInputDspPin = 1;  // the input the relay follows

// Byte offset of a table pin's cell, for the pin tables.
constexpr std::int32_t relayCellOf(std::int32_t tablePin) noexcept {
    return static_cast<std::int32_t>(sizeof(RelayCell)) * tablePin;
}

// The DSP end of a relay with one input, table pin 2 (DSP pin 1): every change
// the host reports is converted into the relay output (table pin 0, whose
// data type is the relay's) and noticed, also when the value did not change;
// a text is sent with the relay notice (a missing text as the empty text).
// Between changes the part sleeps. The
// conversion copies the whole cell (a float passes bit for bit) unless a
// module overrides relayValue. Nothing here allocates after Open.
class RelayDsp : public DspModule {
public:
    // `initialRelay` is what the relay output holds from Open until the first
    // input change; it is not noticed.
    template <std::size_t N>
    RelayDsp(HostCallback callback, void* hostData, const PinSpec (&table)[N], RelayCell initialRelay) noexcept
        : DspModule(callback, hostData, table, &cells_), relayType_(table[0].datatype), initialRelay_(initialRelay) {
        static_assert(N <= RelayCells::kMaxPins, "one storage cell per table pin");
    }

    void open() override;
    void onPinChange(Pin& pin) override;

protected:
    // The relay value for the input's current cell.
    virtual RelayCell relayValue(const RelayCell& input) { return input; }

private:
    RelayCells cells_;
    PinDatatype relayType_;
    RelayCell initialRelay_;
};

}  // namespace dsp2gui
