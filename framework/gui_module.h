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

#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>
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

// A final part's own handler of change notices and its OwnWrites, both
// fixed when the module is built: the part's request entry calls `handler`
// directly, so the compiler may inline it, and tests only the guard `mode`
// asks for. The handler takes the place of onPinChanged.
template <class Part, void (Part::*handler)(GuiPin), OwnWrites mode>
struct ChangeHandler {};

class GuiModule : public PlugObject {
public:
    GuiModule(HostCallback callback, void* hostData, OwnWrites ownWrites = OwnWrites::Unguarded) noexcept
        : GuiModule(callback, hostData, ownWrites, entryFor(ownWrites)) {}
    // For a final part that handles its change notices itself (see
    // ChangeHandler). The entry is instantiated where the part is made:
    // make the part where its handler is defined.
    template <class Part, void (Part::*handler)(GuiPin), OwnWrites mode>
    GuiModule(HostCallback callback, void* hostData, ChangeHandler<Part, handler, mode>) noexcept
        : GuiModule(callback, hostData, mode, &dispatchEntry<Part, mode, handler>) {
        static_assert(std::is_final_v<Part> && std::is_base_of_v<GuiModule, Part>, "a final part of its own class");
    }
    virtual ~GuiModule();

    GuiModule(const GuiModule&) = delete;
    GuiModule& operator=(const GuiModule&) = delete;

    GuiPlug* plug() noexcept { return &plug_; }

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

    // The GUI object behind a plug address from the host, or null. The magic
    // stands for a live part (the destructor clears it), and the part the
    // record names must own it: a stale, foreign or rewritten record is
    // refused.
    static GuiModule* fromPlug(void* plug) noexcept {
        auto* record = static_cast<GuiPlug*>(plug);
        if (!record || record->magic != kGuiPlugMagic) return nullptr;
        auto* module = static_cast<GuiModule*>(record->object);
        if (!module || module->plug() != record) return nullptr;
        return module;
    }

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
    // Whether a connection change left a reset due.
    bool resetIsPending() const noexcept { return resetPending_; }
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

private:
    GuiModule(HostCallback callback, void* hostData, OwnWrites ownWrites, DispatchFunction entry) noexcept;

    // Every GUI request but the change notice, which the entry answers.
    DSP2GUI_LIBRARY_LOCAL intptr_t dispatch(std::int32_t request, std::int32_t index);

    // The entry the host calls with every GUI request. The change notice, the
    // request that comes most often, is answered here, guarded as the part's
    // OwnWrites say: an unguarded part pays nothing for the guard, a guarded
    // one a single test. Without a handler the notice goes to the virtual
    // onPinChanged; a part's own handler is flattened into the entry's frame.
    template <class Part, OwnWrites mode, auto handler>
    [[gnu::flatten]] static intptr_t DSP2GUI_CALL dispatchEntry(void* plug, std::int32_t request, std::int32_t index,
                                                                std::int32_t, void*, float) noexcept {
        GuiModule* module = fromPlug(plug);
        if (!module) return 0;
        if (request != kGuiPinChanged) return guarded<intptr_t>(0, [&] { return module->dispatch(request, index); });
        return guarded<intptr_t>(0, [&] { return pinChanged<Part, mode, handler>(static_cast<Part&>(*module), index); });
    }
    template <class Part, OwnWrites mode, auto handler>
    static intptr_t pinChanged(Part& part, std::int32_t index) {
        GuiModule& module = part;
        if constexpr (mode == OwnWrites::GuardedOnOpen) {
            if (module.busy_) return 0;
        } else if constexpr (mode == OwnWrites::GuardedAlways) {
            if (module.busy_) return 0;
            module.busy_ = true;
        }
        const GuiPin pin(TablePin{index}, module);
        if constexpr (handler == nullptr)
            part.onPinChanged(pin);
        else
            (part.*handler)(pin);
        if constexpr (mode == OwnWrites::GuardedAlways) module.busy_ = false;
        return 0;
    }
    // The entry of a part without a handler of its own, chosen once by its
    // OwnWrites.
    static DispatchFunction entryFor(OwnWrites mode) noexcept {
        switch (mode) {
            case OwnWrites::GuardedOnOpen:
                return &dispatchEntry<GuiModule, OwnWrites::GuardedOnOpen, nullptr>;
            case OwnWrites::GuardedAlways:
                return &dispatchEntry<GuiModule, OwnWrites::GuardedAlways, nullptr>;
            case OwnWrites::Unguarded:
                break;
        }
        return &dispatchEntry<GuiModule, OwnWrites::Unguarded, nullptr>;
    }

    HostCallback callback_;  // never null (callbackOrStandIn)
    GuiPlug plug_;           // its magic is cleared on destruction: it also says the part is alive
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
