// The GUI half shared by the modules that drive a GUI list control through
// their "List" output.
//
// The list belongs to the control attached to "List"; the module learns its
// choices from the enumeration list the host reports for that pin, turns its
// converted input into a choice and writes the choice's value to "List".
// The list is learnt at the end of Open, whenever a connection other than
// the DSP input's is made, and on every change notice while the module's
// "Update" input is TRUE; a disconnection other than the DSP input's drops it
// to the "<NO LIST>" placeholder.
//
// Every list module handles one notice at a time and ignores the notices its
// own writes cause (OwnWrites::GuardedAlways).
//
// Layers:
//  - ListGui: the learnt list, `update` and the hooks every list module
//    shares;
//  - ChoosingListGui: adds "Choose by " and "Check For Valid Choice" (and is
//    the base of the modules with a GUI half of their own);
//  - NumberListGui: a list choice from a relayed integer, or from a relayed
//    float rounded by "Rounding Mode"; configured with its pins and with the
//    starting values Open writes, which come from the table's defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/list_choices.h"
#include "convert/rounding.h"
#include "framework/gui_module.h"
#include "framework/pin_table.h"

namespace dsp2gui {

// Table pins of most list modules; the relay input is kLinkInTablePin.
inline constexpr TablePin kListInputPin{2};   // the DSP-side input
inline constexpr TablePin kListOutputPin{3};  // "List"

// Where a list module's DSP-side inputs and its "List" output are.
struct ListRows {
    // Connection changes at the DSP-side inputs, table pins first to last,
    // leave the list alone.
    TablePin firstDspInput = kListInputPin;
    TablePin lastDspInput = kListInputPin;
    TablePin output = kListOutputPin;
};

// A value Open with false writes to a pin.
struct StartingValue {
    TablePin pin;
    PinDatatype datatype;
    std::int32_t intValue;  // Int, Bool and Enum pins
    float floatValue;       // Float pins
    const char* text;       // Text pins
};

// The starting values of a list module, from its table: the relay input's
// zero, then every row that has a default, in table order.
template <std::size_t N>
struct StartingValues {
    std::array<StartingValue, N> values{};
    std::size_t count = 0;

    constexpr std::span<const StartingValue> view() const noexcept { return {values.data(), count}; }
};

// Reached only while defaults are read at compile time: a default that is
// not a plain decimal number does not compile.
void defaultIsNotANumber() noexcept;

// A default text's number: an optional minus and decimal digits, with an
// optional fraction. Read at compile time only.
constexpr double defaultNumber(const char* text) noexcept {
    bool negative = *text == '-';
    if (negative) ++text;
    double value = 0.0;
    double scale = 0.0;
    for (; *text; ++text) {
        if (*text == '.' && scale == 0.0) {
            scale = 1.0;
        } else if (*text >= '0' && *text <= '9') {
            value = value * 10.0 + (*text - '0');
            scale *= 10.0;
        } else {
            defaultIsNotANumber();
        }
    }
    if (scale > 1.0) value /= scale;
    return negative ? -value : value;
}

template <std::size_t N>
constexpr StartingValues<N> startingValuesOf(const std::array<PinRow, N>& table) noexcept {
    StartingValues<N> result;
    for (std::size_t row = 1; row < N; ++row) {
        const PinRow& pin = table[row];
        if (row != 1 && !pin.defaultValue) continue;  // the relay input has none: its zero
        StartingValue value{TablePin{static_cast<std::int32_t>(row)}, pin.datatype, 0, 0.0f, ""};
        if (pin.defaultValue && pin.datatype == kPinText) {
            value.text = pin.defaultValue;
        } else if (pin.defaultValue && pin.datatype == kPinFloat) {
            value.floatValue = static_cast<float>(defaultNumber(pin.defaultValue));
        } else if (pin.defaultValue) {
            value.intValue = static_cast<std::int32_t>(defaultNumber(pin.defaultValue));
        }
        result.values[result.count++] = value;
    }
    return result;
}

class ListGui : public GuiModule {
public:
    // Setting read, list learnt while Update is TRUE, output recomputed from
    // the relayed input and written to "List".
    void onPinChanged(GuiPin pin) override;
    // A connection change at the DSP input leaves the list alone.
    void onConnected(TablePin tablePin) override;
    void onDisconnected(TablePin tablePin) override;

    const ListChoices& choices() const noexcept { return choices_; }

protected:
    ListGui(HostCallback callback, void* hostData, TablePin updatePin, ListChoices::Reading reading,
            ListRows rows = {}) noexcept
        : GuiModule(callback, hostData, OwnWrites::GuardedAlways),
          updatePin_(updatePin),
          reading_(reading),
          rows_(rows) {}

    // Reads the enumeration list of "List" and rebuilds the choices from it.
    void learnList() noexcept;
    void resetList() noexcept { choices_.reset(); }
    // Open's read of the Update pin: should the host's answer fail, Update
    // counts as FALSE and Open goes on.
    void readUpdateOnOpen() noexcept;
    // Open with false: writes the starting values in order.
    using GuiModule::writeStartingValues;
    void writeStartingValues(std::span<const StartingValue> values) noexcept;

    // Takes a changed setting pin (other than Update) into its member.
    virtual void readSetting(TablePin tablePin);
    // What a notice does first while Update is TRUE.
    virtual void refreshList();
    // The value for "List" from the current relayed input.
    virtual std::int32_t listOutput() = 0;
    // Whether the current input gives "List" a value at all; where it gives
    // none, a notice leaves the output as it is.
    virtual bool hasListOutput() { return true; }

    bool update_ = false;
    ListChoices choices_;

private:
    bool atDspInput(TablePin tablePin) const noexcept {
        return indexOf(tablePin) >= indexOf(rows_.firstDspInput) && indexOf(tablePin) <= indexOf(rows_.lastDspInput);
    }

    TablePin updatePin_;
    ListChoices::Reading reading_;
    ListRows rows_;
};

// A list module whose number picks a choice by "Choose by " and "Check For
// Valid Choice".
class ChoosingListGui : public ListGui {
protected:
    using ListGui::ListGui;

    std::int32_t chooseListValue(std::int32_t number) const noexcept {
        return dsp2gui::chooseListValue(choices_, number, chooseBy_, checkValid_);
    }

    // The pins' defaults until Open reads them.
    std::int16_t chooseBy_ = static_cast<std::int16_t>(ChooseBy::Value);
    bool checkValid_ = true;
};

// A list choice from a relayed integer, or from a relayed float rounded by
// "Rounding Mode". The relayed value is pin 1 and the output pin 3.
class NumberListGui : public ChoosingListGui {
public:
    struct Config {
        std::span<const StartingValue> startingValues;  // written in this order by Open with false
        TablePin chooseBy;
        TablePin checkValid;
        TablePin update;
        bool roundsFloat = false;  // the relay carries a float, rounded by "Rounding Mode"
        TablePin roundingMode = TablePin{-1};
    };

    NumberListGui(HostCallback callback, void* hostData, const Config& config) noexcept;

    // With false writes the starting values; then, whatever the flag, reads
    // choose by, check valid and (when rounding) the rounding mode, reads
    // Update and learns the list. The output is not written.
    void onOpen(bool keepValues) override;

protected:
    void readSetting(TablePin tablePin) override;
    std::int32_t listOutput() override;

private:
    Config config_;
    RoundingRule roundingRule_;  // of the current "Rounding Mode"
};

}  // namespace dsp2gui
