// The GUI half of a module: the part that runs with the host's user interface.
//
// The GUI part never sees pin storage; it reads and writes its pins' values
// through the host with GuiPin accessors. GuiModule owns the GuiPlug the host
// holds, answers the GUI requests and turns them into four hooks.
//
// It also keeps the two flags with which a part stays consistent with its
// own writes, since a host may report every write back as a change notice,
// during the write or after it:
//  - `busy`: while set, change notices are ignored. Which writes set it is
//    the part's choice among the OwnWrites options;
//  - `resetPending`: set by every connection change and cleared by every
//    Open; a part that resets its outputs after a connection change asks
//    for it with resetIfPending and drops it with relayArrived.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>

#include "framework/abi/layout_check.h"
#include "framework/abi/plugs.h"
#include "framework/abi/requests.h"
#include "framework/guard.h"
#include "framework/pin_numbers.h"
#include "framework/plug_object.h"
#include "framework/text_buffer.h"

namespace dsp2gui {

class GuiModule;

// Capacity of the buffers a pin's extra text crosses in, in UTF-16 units on
// the host side and bytes on ours, terminator included.
inline constexpr std::int32_t kExtraTextCapacity = 1000;

// Accessor for one table pin of a GUI part; made on demand, never kept.
class GuiPin {
public:
    GuiPin(TablePin tablePin, GuiModule& module) noexcept : pin_(tablePin), module_(&module) {}

    TablePin index() const noexcept { return pin_; }
    // The pin as a row of the module's own enumeration, for a switch.
    template <ModulePins Pins>
    Pins as() const noexcept {
        return static_cast<Pins>(indexOf(pin_));
    }

    // The number accessors are defined after GuiModule, inline: a relay
    // makes one of each per value.
    std::int32_t getInt() const noexcept;
    bool getBool() const noexcept { return getInt() != 0; }
    float getFloat() const noexcept;
    TextBuffer getText() const noexcept;

    void setInt(std::int32_t value) const noexcept;
    void setBool(bool value) const noexcept { setInt(value ? 1 : 0); }
    void setFloat(float value) const noexcept;
    void setText(std::string_view text) const noexcept;
    void setText(const TextBuffer& text) const noexcept;

    // The pin's extra text (for Enum pins the enumeration list), converted
    // from UTF-16 to the system's ANSI code page, at most 999 bytes.
    TextBuffer getExtraText() const noexcept;
    void setExtraText(std::string_view text) const noexcept;

private:
    TablePin pin_;
    GuiModule* module_;
};

// Which of a GUI part's own writes are guarded by `busy`, so that the
// change notices they cause are ignored. Runs on the GUI thread.
enum class OwnWrites : std::uint8_t {
    // None: every notice is handled as it comes.
    Unguarded,
    // The starting values Open writes (writeStartingValues).
    GuardedOnOpen,
    // Those, and everything a notice handler writes: the part handles one
    // notice at a time and never the reports of its own writes.
    GuardedAlways,
};

class GuiModule : public PlugObject {
public:
    GuiModule(HostCallback callback, void* hostData, OwnWrites ownWrites = OwnWrites::Unguarded) noexcept;
    virtual ~GuiModule();

    GuiModule(const GuiModule&) = delete;
    GuiModule& operator=(const GuiModule&) = delete;

    GuiPlug* plug() noexcept { return &plug_; }

    intptr_t dispatch(std::int32_t request, std::int32_t index, std::int32_t value, void* pointer, float number);
    // Hooks, all on the host's GUI thread.
    // First: `keepValues` is true when the host opens with index 1.
    virtual void onOpen(bool keepValues);
    // Last: before the object deletes itself.
    virtual void close();
    // After Open: a connection of the pin was made or removed.
    virtual void onConnected(TablePin tablePin);
    virtual void onDisconnected(TablePin tablePin);
    // After Open (and inside Open's own writes): the pin's value changed.
    // A notice reaches it only while the part is not busy.
    virtual void onPinChanged(GuiPin pin);

    GuiPin getPin(TablePinName auto pin) noexcept { return GuiPin(tablePin(pin), *this); }
    std::int32_t getInt(TablePinName auto pin) noexcept { return getPin(pin).getInt(); }
    bool getBool(TablePinName auto pin) noexcept { return getPin(pin).getBool(); }
    float getFloat(TablePinName auto pin) noexcept { return getPin(pin).getFloat(); }
    TextBuffer getText(TablePinName auto pin) noexcept { return getPin(pin).getText(); }
    void setInt(TablePinName auto pin, std::int32_t value) noexcept { getPin(pin).setInt(value); }
    void setBool(TablePinName auto pin, bool value) noexcept { getPin(pin).setBool(value); }
    void setFloat(TablePinName auto pin, float value) noexcept { getPin(pin).setFloat(value); }
    void setText(TablePinName auto pin, std::string_view text) noexcept { getPin(pin).setText(text); }
    void setText(TablePinName auto pin, const TextBuffer& text) noexcept { getPin(pin).setText(text); }
    TextBuffer getExtraText(TablePinName auto pin) noexcept { return getPin(pin).getExtraText(); }
    void setExtraText(TablePinName auto pin, std::string_view text) noexcept { getPin(pin).setExtraText(text); }

    intptr_t callHost(std::int32_t request, std::int32_t index = 0, std::int32_t value = 0, void* pointer = nullptr,
                      float number = 0.0f) noexcept {
        return callback_(&plug_, request, index, value, pointer, number);
    }

    // The GUI object behind a plug address from the host, or null.
    static GuiModule* fromPlug(void* plug) noexcept;

protected:
    // Open's writes of the part's starting values, under `busy` unless the
    // part's writes are Unguarded. Open clears both flags when it ends.
    template <class Writes>
    void writeStartingValues(Writes&& writes) {
        busy_ = ownWrites_ != OwnWrites::Unguarded;
        std::forward<Writes>(writes)();
        busy_ = false;
    }
    // A relayed value arrived: a pending reset is no longer due.
    void relayArrived() noexcept { resetPending_ = false; }
    // After a connection change: runs the reset writes once, at the first
    // notice the part calls this for. The flag is cleared before the writes,
    // so that a host that reports a write back while it is being made does
    // not start the reset again.
    template <class Writes>
    void resetIfPending(Writes&& writes) {
        if (!resetPending_) return;
        resetPending_ = false;
        std::forward<Writes>(writes)();
    }

public:
    // One GUI request and what it does.
    struct RequestRow {
        GuiRequest code;
        intptr_t (*handle)(GuiModule&, std::int32_t index);
    };
    using RequestTable = std::array<RequestRow, 5>;

private:
    static intptr_t DSP2GUI_CALL dispatchEntry(void* plug, std::int32_t request, std::int32_t index, std::int32_t value,
                                               void* pointer, float number) noexcept;
    template <OwnWrites mode>
    static intptr_t pinChanged(GuiModule& m, std::int32_t index);
    template <OwnWrites mode>
    static constexpr RequestTable requestsFor() noexcept;
    static const RequestTable& requestsFor(OwnWrites mode) noexcept;

    HostCallback callback_;  // never null (callbackOrStandIn)
    GuiPlug plug_;  // its magic is cleared on destruction: it also says the part is alive
    const RequestTable* requests_;  // the rows for this part's OwnWrites
    OwnWrites ownWrites_;
    bool busy_ = false;
    bool resetPending_ = false;
};

inline std::int32_t GuiPin::getInt() const noexcept {
    std::int32_t cell = 0;
    module_->callHost(kGuiHostGetPinValue, indexOf(pin_), 0, &cell);
    return cell;
}

inline float GuiPin::getFloat() const noexcept {
    std::int32_t cell = 0;
    module_->callHost(kGuiHostGetPinValue, indexOf(pin_), 0, &cell);
    return std::bit_cast<float>(cell);
}

inline void GuiPin::setInt(std::int32_t value) const noexcept {
    module_->callHost(kGuiHostSetPinValue, indexOf(pin_), value);
}

inline void GuiPin::setFloat(float value) const noexcept {
    module_->callHost(kGuiHostSetPinValue, indexOf(pin_), 0, nullptr, value);
}

}  // namespace dsp2gui
