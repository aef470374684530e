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
// Layers:
//  - ListGuiModule: the learnt list, `busy`, `update` and the hooks every
//    list module shares;
//  - ChoosingListGui: adds "Choose by " and "Check For Valid Choice";
//  - NumberListGui: a list choice from a relayed integer, or from a relayed
//    float rounded by "Rounding Mode"; its pin numbers and Open defaults come
//    from a layout, so modules with other pin tables reuse it unchanged.
#pragma once

#include <cstdint>
#include <span>

#include "convert/list_choices.h"
#include "framework/gui_module.h"

namespace dsp2gui {

// Table pins every list module shares.
inline constexpr std::int32_t kListRelayInPin = 1;  // "DSP 2 GUI - In"
inline constexpr std::int32_t kListInputPin = 2;    // the DSP-side input
inline constexpr std::int32_t kListOutputPin = 3;   // "List"

class ListGuiModule : public GuiModule {
public:
    // Busy guard, setting read, list learnt while Update is TRUE, output
    // recomputed from the relayed input and written to "List".
    void onPinChanged(GuiPin pin) override;
    // A connection change at the DSP input leaves the list alone.
    void onConnected(std::int32_t tablePin) override;
    void onDisconnected(std::int32_t tablePin) override;

    const ListChoices& choices() const noexcept { return choices_; }

protected:
    ListGuiModule(HostCallback callback, void* hostData, std::int32_t updatePin,
                  ListChoices::Reading reading) noexcept
        : GuiModule(callback, hostData), updatePin_(updatePin), reading_(reading) {}

    // Reads the enumeration list of "List" and rebuilds the choices from it.
    void learnList() noexcept;
    void resetList() noexcept { choices_.reset(); }
    // Open's read of the Update pin: should the host's answer fail, Update
    // counts as FALSE and Open goes on.
    void readUpdateOnOpen() noexcept;

    // Takes a changed setting pin (other than Update) into its member.
    virtual void readSetting(std::int32_t tablePin);
    // What a notice does first while Update is TRUE.
    virtual void refreshList();
    // The value for "List" from the current relayed input.
    virtual std::int32_t listOutput() = 0;

    // Set while Open writes its defaults and while a notice is handled, so
    // that the notices our own writes cause do nothing.
    bool busy_ = false;
    bool update_ = false;
    ListChoices choices_;

private:
    std::int32_t updatePin_;
    ListChoices::Reading reading_;
};

// A list module whose number picks a choice by "Choose by " and "Check For
// Valid Choice".
class ChoosingListGui : public ListGuiModule {
protected:
    using ListGuiModule::ListGuiModule;

    std::int32_t chooseListValue(std::int32_t number) const noexcept {
        return dsp2gui::chooseListValue(choices_, number, chooseBy_, checkValid_);
    }

    // The pins' defaults until Open reads them.
    std::int16_t chooseBy_ = static_cast<std::int16_t>(ChooseBy::Value);
    bool checkValid_ = true;
};

// A value Open with false writes to a pin before reading the settings.
struct PinDefault {
    std::int32_t pin;
    bool isFloat;
    std::int32_t intValue;
    float floatValue;
};

// Where a number-to-list GUI half finds its pins. The relayed value is pin 1
// and the output pin 3 in every list module.
struct NumberListLayout {
    bool roundsFloat;          // the relay carries a float, rounded by "Rounding Mode"
    std::int32_t roundingPin;  // "Rounding Mode" (when roundsFloat)
    std::int32_t chooseByPin;
    std::int32_t checkValidPin;
    std::int32_t updatePin;
    std::span<const PinDefault> openDefaults;  // written in this order by Open with false
};

class NumberListGui : public ChoosingListGui {
public:
    NumberListGui(HostCallback callback, void* hostData, const NumberListLayout& layout) noexcept;

    // With false writes the defaults under `busy`; then, whatever the flag,
    // reads choose by, check valid and (when rounding) the rounding mode,
    // reads Update and learns the list. The output is not written.
    void onOpen(bool keepValues) override;

protected:
    void readSetting(std::int32_t tablePin) override;
    std::int32_t listOutput() override;

private:
    NumberListLayout layout_;
    double roundingOffset_;  // of the current "Rounding Mode"
};

}  // namespace dsp2gui
