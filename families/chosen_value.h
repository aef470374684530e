// Booleans to chosen values: Bool2GuiFloat, Bool2GuiInt and Bool2GuiText
// show "Value if TRUE " or "Value if FALSE " for their boolean input.
//
// The DSP half chooses, from its own copies of the two parameters (the host
// keeps them current: the parameter pins are also DSP pins), and relays the
// chosen value. The GUI half copies the relayed value to its output. So that
// an edit of the parameter being shown reaches the output at once, the GUI
// half writes the edited value into the link in pin; the host reports that
// write back, and the relay rule copies it to the output. The GUI half never
// sees the boolean: it takes the FALSE value to be shown when the relayed
// value equals "Value if FALSE ", the TRUE value otherwise.
#pragma once

#include <cstdint>

#include "families/relay.h"
#include "framework/text_buffer.h"

namespace dsp2gui {

enum class ChosenType : std::uint8_t { Float, Int, Text };

// The table of the three modules, in this order.
enum class ChosenPin : std::int32_t {
    LinkOut,
    LinkIn,
    Input,         // "Bool", DSP pin 1
    Output,        // "Float", "Int" or "Text"
    ValueIfFalse,  // "Value if FALSE ", DSP pin 2
    ValueIfTrue,   // "Value if TRUE ", DSP pin 3
    Count
};

class ChosenValueDsp : public DspModule {
public:
    struct Config {
        PinTable table;  // built with relayPinTable<ChosenPin>
        ChosenType type;
    };

    ChosenValueDsp(HostCallback callback, void* hostData, const Config& config) noexcept
        : DspModule(callback, hostData, config.table, &cells_), type_(config.type) {}

    // Sleeps between changes. The link out pin starts at 0 or 0.0; a text
    // relay names the text "Value if FALSE " holds at Open. Nothing is sent.
    void open() override;
    // A change of the input: the chosen parameter's current value is relayed.
    // Changes of the parameters themselves send nothing; they take effect at
    // the next input change.
    void onPinChange(Pin& pin) override;

private:
    RelayCells cells_;
    ChosenType type_;
};

// Whether a relayed value is the FALSE value: floats compare exactly (0.0
// equals -0.0) and a NaN on either side counts as equal.
constexpr bool sameChosenFloat(float a, float b) noexcept { return !(a < b || a > b); }

class ChosenValueGui : public GuiModule {
public:
    struct Config {
        ChosenType type;
    };

    ChosenValueGui(HostCallback callback, void* hostData, const Config& config) noexcept
        : GuiModule(callback, hostData, OwnWrites::GuardedOnOpen), type_(config.type) {}

    // Open with false: 0 or 0.0 on the output and the link in pin; a text
    // module shows its "Value if FALSE " text instead.
    void onOpen(bool keepValues) override;
    void onConnected(TablePin tablePin) override;
    void onDisconnected(TablePin tablePin) override;
    void onPinChanged(GuiPin pin) override;

private:
    // Which parameter the relayed value is taken to come from.
    enum class Shown : std::uint8_t { ValueIfFalse = 1, ValueIfTrue = 2 };

    // A pin's value in the module's type.
    struct Value {
        float real = 0.0f;
        std::int32_t integer = 0;
        TextBuffer text;
    };
    Value read(ChosenPin pin) noexcept;
    void write(ChosenPin pin, const Value& value) noexcept;
    void writeZeros() noexcept;
    bool same(const Value& a, const Value& b) const noexcept;

    ChosenType type_;
    Shown shown_ = Shown::ValueIfFalse;
};

}  // namespace dsp2gui
