// A lean host for measuring modules: it plays the host's part through the
// binary interface by plughost's own rules and answers the modules'
// requests through plughost's own answerer (host/protocol/host_protocol.h,
// host/protocol/answer_requests.h), but with fixed storage, no trace and no
// allocation once an instance is open, so that what a measurement sees is
// the module's own cost and the bare cost of the host's answers.
//
// Like a real host it keeps a 32-bit sample clock (wrapping), delivers events
// at their time stamps, splits process calls at them, skips the process
// routine while the DSP part sleeps, carries change notices of "DSP 2 GUI -
// Out" to "DSP 2 GUI - In" of the GUI part and reports GUI writes back as
// PinChanged after the write. It counts every call that crosses the boundary
// in either direction, and marks the time spent inside module code so that
// allocation counting can tell the module's allocations from its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/abi/events.h"
#include "framework/abi/pins.h"
#include "framework/abi/plugs.h"
#include "host/protocol/host_protocol.h"
#include "host/loader/module_library.h"

namespace bench {

// Which code runs: the host's, or a module's DSP or GUI part (a call into
// the part is in progress and it is not waiting for one of the host's
// answers). Allocation counting reads it.
enum class Running { Host, DspPart, GuiPart };
extern Running gRunning;

// Under callgrind: when set, instructions are collected only while module
// code runs (collection follows gRunning). The edges of that window still
// hold a little of the host's own code (its side of each crossing); the
// budget script counts only what ran outside this program, so those do not
// count as the module's.
void collectModuleShareOnly(bool on);

class LeanHost {
public:
    struct Options {
        std::int32_t blockSize = 1024;
        float sampleRate = 44100.0f;
        // Carry relay notices to the GUI part (off: the DSP part alone).
        bool relayToGui = true;
        // Report each GUI write back to the GUI part as PinChanged.
        bool echoWrites = true;
    };

    static constexpr int kMaxPins = 32;
    static constexpr std::size_t kTextCapacity = 1024;
    static constexpr std::size_t kExtraCapacity = 1000;  // UTF-16 units, as the host's controls hold

    struct PinInfo {
        plughost::TablePin tablePin{0};
        plughost::DspPin dspNumber{-1};  // -1: the DSP part builds no Pin for it
        std::int32_t direction = 0;
        std::int32_t datatype = 0;
        std::int32_t flags = 0;
        void* variable = nullptr;
        const char* name = "";
        const char* defaultValue = nullptr;
        const char* enumList = nullptr;

        bool guiSide() const { return (flags & kPinFlagGuiSide) != 0; }
        bool alsoDsp() const { return (flags & kPinFlagAlsoDsp) != 0; }
        // An input or parameter of the DSP part alone.
        bool dspInput() const { return plughost::indexOf(dspNumber) > 0 && direction != kPinOut && !guiSide(); }
    };

    LeanHost(const plughost::ModuleLibrary& library, Options options);
    ~LeanHost();
    LeanHost(const LeanHost&) = delete;
    LeanHost& operator=(const LeanHost&) = delete;

    // makeModule for both parts and the pin table walk.
    bool create();
    // DSP part: sample rate, block size, Volts buffers, the held values in
    // storage, Open; then the GUI part's Open (keeping no values).
    void open();
    void close();

    const std::vector<PinInfo>& pins() const { return pins_; }
    // The first pin matching, or null.
    template <class Predicate>
    const PinInfo* findPin(Predicate predicate) const {
        for (const PinInfo& pin : pins_)
            if (predicate(pin)) return &pin;
        return nullptr;
    }
    DspPlug* dspPlug() const { return dspPlug_; }

    // ---- DSP side (nothing here allocates)
    // A new value of a DSP input: written into its storage, then the change
    // event delivered at once.
    void setInputBool(plughost::TablePin tablePin, std::uint8_t value);
    void setInputInt(plughost::TablePin tablePin, std::int32_t value);
    void setInputEnum(plughost::TablePin tablePin, std::int16_t value);
    void setInputFloat(plughost::TablePin tablePin, float value);
    void setInputText(plughost::TablePin tablePin, std::string_view text);
    // The samples of a Volts input's block buffer (as many as the block
    // size); the status event is delivered by changeInput.
    float* voltsBuffer(plughost::TablePin tablePin);
    void changeInput(plughost::TablePin tablePin, std::int32_t status);
    void sendMidi(std::int32_t packedMessage, std::int32_t value);
    // One block: events due are delivered, the process routine is called in
    // pieces split at the events' time stamps, then GUI notices go out.
    void runBlock();
    std::uint32_t clock() const { return clock_; }

    // ---- GUI side
    // The list text of a control attached to the pin (ASCII), as the host
    // answers GetPinExtraText.
    void setExtraText(plughost::TablePin tablePin, std::string_view text);
    void connect(plughost::TablePin tablePin);
    // A user edit of a GUI-side pin: Int, Bool and Enum pins take editInt,
    // Float pins editFloat. A pin the DSP part also reads gets the change.
    void editInt(plughost::TablePin tablePin, std::int32_t value);
    void editFloat(plughost::TablePin tablePin, float value);

    // ---- what happened
    std::int64_t crossings() const { return crossings_; }
    // Of the crossings, the calls into module code; the others are the
    // module's calls to the host.
    std::int64_t entries() const { return entries_; }
    std::int64_t changeNotices() const { return notices_; }
    std::int64_t guiWrites() const { return guiWrites_; }
    // Requests the host found wrong (answer_requests.h), counted only: a
    // measured path keeps no texts.
    std::int64_t findings() const { return findings_; }

private:
    struct Value : plughost::HeldNumber {
        std::size_t textLength = 0;
        std::array<char, kTextCapacity> text{};
        std::size_t extraLength = 0;
        std::array<char16_t, kExtraCapacity> extra{};
        std::array<char, kTextCapacity> inputText{};  // storage of a DSP Text input
        std::vector<float> samples;                   // block buffer of a Volts input
    };

    static intptr_t callback(void* plug, std::int32_t request, std::int32_t index, std::int32_t value,
                             void* pointer, float number);
    // This host's sides of the requests the two parts send.
    struct DspRequests;
    struct GuiRequests;

    intptr_t dspRequest(std::int32_t request, std::int32_t index = 0, std::int32_t value = 0,
                        void* pointer = nullptr, float number = 0.0f);
    intptr_t guiRequest(std::int32_t request, std::int32_t index = 0);
    void deliver(DspEvent& event);
    void queueEvent(const DspEvent& event);
    void deliverDue();
    void pumpGui();
    void queueNotice(plughost::TablePin tablePin);
    // False for a DSP pin the host does not hold.
    bool takeRelay(plughost::DspPin dspPin, const char* text);
    // What a GUI write does beyond storing the value: the DSP part gets a
    // value it also reads, the GUI part the echo.
    void guiWrote(plughost::TablePin tablePin);
    void storeText(Value& value, const char* text);
    void writeHeldValue(const PinInfo& pin);
    const PinInfo* byDspNumber(plughost::DspPin dspNumber) const;
    void edited(plughost::TablePin tablePin);

    const plughost::ModuleLibrary& library_;
    Options options_;
    DspPlug* dspPlug_ = nullptr;
    GuiPlug* guiPlug_ = nullptr;
    std::vector<PinInfo> pins_;
    std::vector<Value> values_;
    std::int32_t dspPinCount_ = 0;
    std::array<plughost::TablePin, kMaxPins> tableOfDsp_{};

    static constexpr int kMaxEvents = 64;
    std::array<DspEvent, kMaxEvents> events_{};  // in time-stamp order
    int eventCount_ = 0;
    static constexpr int kMaxNotices = 64;
    std::array<std::int32_t, kMaxNotices> notices_queue_{};  // table pins' indexes
    int noticeHead_ = 0;
    int noticeCount_ = 0;

    std::uint32_t clock_ = 0;
    std::uint32_t blockStart_ = 0;
    bool asleep_ = false;
    bool dspOpen_ = false;
    std::int64_t crossings_ = 0;
    std::int64_t entries_ = 0;
    std::int64_t notices_ = 0;
    std::int64_t guiWrites_ = 0;
    std::int64_t findings_ = 0;
};

}  // namespace bench
