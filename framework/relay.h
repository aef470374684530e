// The GUI end of the relay from the DSP part.
//
// Every module's GUI part shows the relayed value on its GUI outputs and keeps
// them consistent when it is opened and when connections change:
//  - `busy` makes the module ignore the change notices its own writes cause
//    while it resets (whether the host reports them during or after a write);
//  - `resetPending`, set by any connection change, makes the next notice for
//    the GUI output reset the outputs to the module's zero value.
#pragma once

#include <cstdint>

#include "framework/gui_module.h"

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

}  // namespace dsp2gui

#include <cstring>

#include "framework/dsp_module.h"

namespace dsp2gui {

// The DSP end of a relay with one input (DSP pin 1): every change the host
// reports is converted into the relay output and noticed, also when the value
// did not change. The conversion is the identity unless a module overrides
// relayValue.
class SingleInputRelayDsp : public DspModule {
public:
    // One pin's storage, as wide as the widest type it carries; a Bool pin
    // uses the first byte.
    union Cell {
        std::uint8_t boolValue;
        std::int32_t intValue;
        float floatValue;
        const char* text;
    };
    // Pins 0 to 3 in table order; the GUI-side pins report addresses here too.
    struct Storage {
        Cell relayOut;
        Cell relayIn;
        Cell input;
        Cell output;
    };

    // `relayType` is the data type of the relay output.
    SingleInputRelayDsp(HostCallback callback, void* hostData, PinTable table, PinDatatype relayType,
                        Cell initialRelay) noexcept
        : DspModule(callback, hostData, table, &storage_), type_(relayType), initialRelay_(initialRelay) {
        // The host may report a change of the input before it ever wrote it:
        // every cell then reads as all-zero bytes (0, 0.0, a null text).
        // Value-initialising the unions would zero only their one-byte first
        // member and leave the rest of a text pointer as the allocator left it.
        std::memset(&storage_, 0, sizeof storage_);
    }

    void open() override;
    void onPinChange(Pin& pin) override;

protected:
    // The relay value for the input's current storage.
    virtual Cell relayValue(const Cell& input) { return input; }

private:
    Storage storage_{};
    PinDatatype type_;
    Cell initialRelay_;
};

}  // namespace dsp2gui
