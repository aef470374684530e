// Booleans to chosen values: Bool2GuiFloat, Bool2GuiInt and Bool2GuiText
// show "Value if TRUE " or "Value if FALSE " for their boolean input.
//
// The DSP half chooses, from its own copies of the two parameters (the host
// keeps them current: the parameter pins are also DSP pins), and relays the
// chosen value. The GUI half copies the relayed value to its output. So that
// an edit of the parameter being shown reaches the output at once, the GUI
// half writes the edited value into the relay input; the host reports that
// write back, and the relay rule copies it to the output. The GUI half never
// sees the boolean: it takes the FALSE value to be shown when the relayed
// value equals "Value if FALSE ", the TRUE value otherwise.
#pragma once

#include <cstdint>

#include "framework/relay.h"
#include "framework/text_buffer.h"

namespace dsp2gui {

enum class ChosenType : std::uint8_t { Float, Int, Text };

// Table pins shared by the three modules.
struct ChosenPins {
    static constexpr std::int32_t kInput = 2;        // "Bool", DSP pin 1
    static constexpr std::int32_t kOutput = 3;       // "Float", "Int" or "Text"
    static constexpr std::int32_t kValueIfFalse = 4; // DSP pin 2
    static constexpr std::int32_t kValueIfTrue = 5;  // DSP pin 3
};

class ChosenValueDsp : public DspModule {
public:
    template <std::size_t N>
    ChosenValueDsp(HostCallback callback, void* hostData, const PinSpec (&table)[N], ChosenType type) noexcept
        : DspModule(callback, hostData, table, &cells_), type_(type) {
        static_assert(N <= RelayCells::kMaxPins, "one storage cell per table pin");
    }

    // Sleeps between changes. The relay output starts at 0 or 0.0; a text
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

class ChosenValueGui : public RelayGuiModule {
public:
    ChosenValueGui(HostCallback callback, void* hostData, ChosenType type) noexcept
        : RelayGuiModule(callback, hostData), type_(type) {}

    void onOpen(bool keepValues) override;
    void onConnected(std::int32_t tablePin) override;
    void onDisconnected(std::int32_t tablePin) override;
    void onPinChanged(GuiPin pin) override;

protected:
    // Open with false: 0 or 0.0 on the output and the relay input; a text
    // module shows its "Value if FALSE " text instead.
    void writeZeros() override;

private:
    // Which parameter the relayed value is taken to come from.
    enum class Shown : std::uint8_t { ValueIfFalse = 1, ValueIfTrue = 2 };

    // A pin's value in the module's type.
    struct Value {
        float real = 0.0f;
        std::int32_t integer = 0;
        TextBuffer text;
    };
    Value read(std::int32_t pin) noexcept;
    void write(std::int32_t pin, const Value& value) noexcept;
    bool same(const Value& a, const Value& b) const noexcept;

    ChosenType type_;
    Shown shown_ = Shown::ValueIfFalse;
};

}  // namespace dsp2gui
