// The DSP half of a module: the part the host runs in its audio processing.
//
// DspModule owns the DspPlug the host holds, answers the DSP requests, builds
// one Pin per DSP-side pin of the module's table at Open, turns the host's
// events into hook calls and wraps the requests the DSP part sends to the
// host. A module derives from it, passes its pin table and storage record to
// the constructor, and overrides open() (to set initial values), onPinChange
// or onMidiData.
#pragma once

#include <cstdint>
#include <type_traits>

#include "framework/abi/events.h"
#include "framework/abi/layout_check.h"
#include "framework/abi/pins.h"
#include "framework/abi/plugs.h"
#include "framework/abi/requests.h"
#include "framework/guard.h"
#include "framework/pin_numbers.h"
#include "framework/pin_table.h"
#include "framework/plug_object.h"

namespace dsp2gui {

class DspModule;

// One DSP-side pin: where its value lives and what the host last said of it.
class Pin {
public:
    Pin(DspModule& module, DspPin number, PinDatatype datatype, void* variable) noexcept;
    virtual ~Pin() = default;

    void* valueAddress() const noexcept { return value_; }
    DspModule& module() const noexcept { return *module_; }
    DspPin number() const noexcept { return number_; }
    PinStatus status() const noexcept { return status_; }
    PinDatatype datatype() const noexcept { return datatype_; }

    // The current sample of a Volts input; 0.0 without a buffer.
    float currentVolts() const noexcept;

private:
    friend class DspModule;

    void* value_;  // the module's variable, or &ownStorage_
    DspModule* module_;
    DspPin number_;
    PinStatus status_ = kPinIdle;
    PinDatatype datatype_;
    union {  // used when the table gives no variable
        std::int16_t enumValue;
        std::uint8_t boolValue;
        std::int32_t intValue;
        float floatValue;
        void* pointer;
    } ownStorage_{};
};

class DspModule : public PlugObject {
public:
    // `table` lists every pin in table order; `storage` is the record whose
    // byte offsets the table's pins name (may be null when none do).
    DspModule(HostCallback callback, void* hostData, PinTable table, void* storage) noexcept
        : DspModule(callback, hostData, table, storage, &eventEntry<DspModule>) {}
    // For a final part that names its class: its pin changes reach its
    // onPinChange by a direct call, which the compiler may inline into the
    // event entry, not through the virtual table. Make such a part where its
    // onPinChange is defined.
    template <class Part>
    DspModule(HostCallback callback, void* hostData, PinTable table, void* storage, std::type_identity<Part>) noexcept
        : DspModule(callback, hostData, table, storage, &eventEntry<Part>) {
        static_assert(std::is_final_v<Part> && std::is_base_of_v<DspModule, Part>, "a final part of its own class");
    }
    virtual ~DspModule();

    DspModule(const DspModule&) = delete;
    DspModule& operator=(const DspModule&) = delete;

    DspPlug* plug() noexcept { return &plug_; }

    // Whether the part reads its pins' status (Pin::status): the host's
    // status is kept for the pin-change hook, and a Changed pin is Idle
    // again after it. A final part that names its class and never reads a
    // status may say false and is spared that bookkeeping per event.
    static constexpr bool kReadsPinStatus = true;

    // Hooks for the module, all on the host's audio thread.
    // After Open: a DSP pin's status changed (the Pin says which).
    virtual void onPinChange(Pin& pin);
    // After Open: one MIDI message for the "MIDI" input.
    virtual void onMidiData(std::int32_t timeStamp, std::int32_t packedMessage, std::int32_t value);
    // After Open: one event from the host (calls the two hooks above).
    template <class Part>
    void handleEvent(const DspEvent& event) {
        // Pin changes first: they are the events every relay lives on.
        if (event.kind == kEventPinStatusChange) [[likely]] {
            // A pin number outside the array names no pin of this part.
            const DspPin number{static_cast<std::int32_t>(reinterpret_cast<intptr_t>(event.pointerParam))};
            if (!hasPin(number)) return;
            Pin& pin = pins_[indexOf(number)];
            if constexpr (Part::kReadsPinStatus) {
                pin.status_ = static_cast<PinStatus>(event.intParam1);
                static_cast<Part&>(*this).onPinChange(pin);
                if (pin.status_ == kPinChanged) pin.status_ = kPinIdle;
            } else {
                static_cast<Part&>(*this).onPinChange(pin);
            }
            return;
        }
        handleOtherEvent(event);
    }
    intptr_t dispatch(std::int32_t request, std::int32_t index, std::int32_t value, void* pointer, float number);
    // Once: builds the pins. Modules override to install their routine first
    // (setProcessRoutine) and set initial values after calling the base.
    virtual void open();
    // Last: before the object deletes itself.
    virtual void close();
    // Any time, before Open first: one row of the module's table.
    virtual bool getPinProperties(TablePin tablePin, PinProperties& properties);

    void setSampleRate(float rate) noexcept { plug_.sampleRate = rate; }
    void setBlockSize(std::int32_t size) noexcept { plug_.blockSize = size; }
    float getSampleRate() const noexcept { return plug_.sampleRate; }
    std::int32_t getBlockSize() const noexcept { return plug_.blockSize; }

    // The pin with this DSP number, or null outside the array.
    Pin* getPin(DspPin number) noexcept;
    // Whether a pin with this number was built. One unsigned comparison: a
    // negative number wraps above any count.
    bool hasPin(DspPin number) const noexcept {
        return static_cast<std::uint32_t>(indexOf(number)) < static_cast<std::uint32_t>(pinCount_);
    }
    std::int32_t pinCount() const noexcept { return pinCount_; }

    intptr_t callHost(std::int32_t request, std::int32_t index = 0, std::int32_t value = 0, void* pointer = nullptr,
                      float number = 0.0f) noexcept {
        return callback_(&plug_, request, index, value, pointer, number);
    }
    std::int32_t getSampleClock() noexcept { return static_cast<std::int32_t>(callHost(kDspHostGetSampleClock)); }
    void setProcessRoutine(ProcessRoutine routine) noexcept;
    void addEvent(std::int32_t timeStamp, DspEventKind kind, std::int32_t intParam1, std::int32_t intParam2,
                  void* pointerParam) noexcept;
    void addDeferredCall(std::int32_t timeStamp, DeferredRoutine routine) noexcept;
    void sleep() noexcept { callHost(kDspHostSleep); }

    // The change notice on an output: SetPinStatus with the current sample
    // clock and Changed. Nothing is sent for a pin that was not built. Inline:
    // a relay sends one with every value, from its pin-change hook.
    void notifyChanged(DspPin pin) noexcept {
        if (!hasPin(pin)) return;
        const std::int32_t clock = getSampleClock();
        callHost(kDspHostSetPinStatus, indexOf(pin), kPinChanged,
                 reinterpret_cast<void*>(static_cast<intptr_t>(clock)));
    }
    // The change notice on a text output: the host copies the text. A null
    // text is sent as the empty text.
    DSP2GUI_LIBRARY_LOCAL void sendText(DspPin pin, const char* text) noexcept;

    // A process routine that only tells the host there is no audio work.
    static void DSP2GUI_CALL sleepRoutine(void* object, std::int32_t blockOffset, std::int32_t sampleCount) noexcept;
    // The routine installed at construction: does nothing.
    static void DSP2GUI_CALL idleRoutine(void* object, std::int32_t blockOffset, std::int32_t sampleCount) noexcept;

    // Plain-function bridges to member routines, for process routines and
    // deferred calls: the host passes the DSP object's address.
    template <class Module, void (Module::*Member)(std::int32_t, std::int32_t)>
    static void DSP2GUI_CALL processRoutine(void* object, std::int32_t blockOffset, std::int32_t sampleCount) noexcept {
        if (DspModule* self = fromObject(object))
            guarded([&] { (static_cast<Module*>(self)->*Member)(blockOffset, sampleCount); });
    }
    template <class Module, void (Module::*Member)()>
    static void DSP2GUI_CALL deferredRoutine(void* object) noexcept {
        if (DspModule* self = fromObject(object)) guarded([&] { (static_cast<Module*>(self)->*Member)(); });
    }

    // The DSP object behind a plug address or object address from the host;
    // null when the address does not name a live DSP part.
    static DspModule* fromPlug(void* plug) noexcept;
    static DspModule* fromObject(void* object) noexcept {
        auto* module = static_cast<DspModule*>(object);
        if (!module || module->aliveTag_ != kAlive) return nullptr;
        return module;
    }

private:
    static intptr_t DSP2GUI_CALL dispatchEntry(void* plug, std::int32_t request, std::int32_t index, std::int32_t value,
                                               void* pointer, float number) noexcept;
    DspModule(HostCallback callback, void* hostData, PinTable table, void* storage, EventFunction entry) noexcept;

    // Flattened: a part's pin-change hook, when its class is named, runs in
    // the entry's own frame.
    template <class Part>
    [[gnu::flatten]] static void DSP2GUI_CALL eventEntry(void* object, DspEvent* event) noexcept {
        DspModule* module = fromObject(object);
        if (!module || !event) return;
        guarded([&] { module->handleEvent<Part>(*event); });
    }
    // The events other than pin changes.
    DSP2GUI_LIBRARY_LOCAL void handleOtherEvent(const DspEvent& event);

    void buildPins();
    void* storageAt(std::int32_t offset) const noexcept;

    // "!PSD": what a DSP part carries between construction and Close.
    static constexpr std::uint32_t kAlive = 0x44535021;

    HostCallback callback_;  // never null (callbackOrStandIn)
    DspPlug plug_;
    Pin* pins_ = nullptr;  // pinCount_ Pins, owned
    std::int32_t pinCount_ = 0;
    ProcessRoutineRecord routineRecord_;
    PinTable table_;
    void* storage_;
    std::uint32_t aliveTag_;  // a live object carries kAlive; cleared on destruction
};

}  // namespace dsp2gui
