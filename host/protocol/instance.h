// One instance of a module as the host sees it: its DSP part and GUI part,
// the pin values the host keeps for them, the events it delivers and the
// requests it answers.
//
// plughost plays the host's part exactly as far as the binary interface fixes
// it, and in a chosen, repeatable way where it leaves the host free: the
// relay notice on DSP pin 0 becomes the value of GUI pin 1 and a PinChanged
// for it; GUI writes are reported back during the write, after it, or not at
// all; events are delivered at their time stamps and the process routine is
// called in pieces split at them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/abi/events.h"
#include "framework/abi/pins.h"
#include "framework/abi/plugs.h"
#include "framework/abi/requests.h"
#include "host/protocol/host_protocol.h"
#include "host/loader/module_library.h"

namespace plughost {

// When the host reports a GUI part's own write back to it as PinChanged.
enum class EchoMode { DuringWrite, AfterWrite, Never };

// One request or call across the boundary, in either direction.
struct TraceEntry {
    enum class Kind {
        DspRequest,      // host -> DSP dispatch
        GuiRequest,      // host -> GUI dispatch
        DspHostRequest,  // DSP -> host callback
        GuiHostRequest,  // GUI -> host callback
        Event,           // host -> DSP event function (request = event kind)
        Process,         // host -> process routine (index = offset, value = count)
    };
    Kind kind;
    int32_t request = 0;
    int32_t index = 0;
    int32_t value = 0;
    intptr_t pointer = 0;
    float number = 0.0f;
    intptr_t result = 0;
    std::string text;  // texts carried by SetPinText, SendText, SetPinExtraText; GetPinText's answer
};

// What PinInfo::dspNumber holds for a pin the DSP part builds no Pin for.
inline constexpr DspPin kNoDspPin{-1};

// A table pin as the DSP part described it, texts copied.
struct PinInfo {
    TablePin tablePin{0};
    DspPin dspNumber = kNoDspPin;  // kNoDspPin: the DSP part builds no Pin for it
    int32_t direction = 0;
    int32_t datatype = 0;
    int32_t flags = 0;
    void* variable = nullptr;
    std::string name;
    bool hasDefault = false;
    std::string defaultValue;
    bool hasEnumList = false;
    std::string enumList;

    bool guiOnly() const { return !pinIsDspSide(flags); }
    bool hasDspPin() const { return indexOf(dspNumber) >= 0; }
};

// The host's value of a table pin, kept in the forms the requests use.
struct PinValue : HeldNumber {  // intValue: Int, Bool, Enum; floatValue: Float
    std::string text;              // Text
    std::u16string extraText;
};

// The value a change notice of a DSP output carries: the text sent with it,
// or what the pin's storage holds now.
PinValue noticedValue(const PinInfo& pin, const char* text);

// Samples for a Volts input: the value at a sample clock.
using SampleSource = std::function<float(int64_t clock)>;

class Instance {
public:
    struct Options {
        EchoMode echo = EchoMode::AfterWrite;
        // Number of DSP pins the host reports; -1: as the table describes.
        int32_t pinCount = -1;
        float sampleRate = 44100.0f;
        int32_t blockSize = 1024;
        // Deliver queued GUI notices after every host action.
        bool autoPumpGui = true;
        // Right after the DSP part's Open, report every input and parameter
        // the host holds a DSP pin for as a pin change (its value is in
        // storage already). Hosts differ here; off, the part learns of a
        // value only when it changes.
        bool reportAtStartup = false;

        // Host behaviours a module must survive, for the tests:
        // GetBufferStartClock answers this much more than the truth.
        int32_t bufferStartSkew = 0;
        // GetPinBuffer answers null.
        bool withoutVoltsBuffers = false;
        // GetPinText answers null.
        bool nullTextAnswers = false;
        // The text GetPinText answered is overwritten at the part's next request.
        bool reuseTextAnswers = false;
    };

    Instance(const ModuleLibrary& library, Options options);
    explicit Instance(const ModuleLibrary& library) : Instance(library, Options{}) {}
    ~Instance();

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // makeModule for both parts and the pin table walk; false when either
    // part is not created or cannot be read, or a text of the pin table cannot
    // be read (createProblem says which).
    bool create();
    // Why create() answered false, in words: "makeModule answered null for
    // the GUI part",
    // "pin 3's name cannot be read: 0x1000 is no readable memory".
    const std::string& createProblem() const { return createProblem_; }
    // DSP part: sample rate, block size, then Open.
    void openDsp();
    void openGui(int32_t index = 0);
    void open(int32_t guiIndex = 0) {
        openDsp();
        openGui(guiIndex);
    }
    void closeDsp();
    void closeGui();

    DspPlug* dspPlug() const { return dspPlug_; }
    GuiPlug* guiPlug() const { return guiPlug_; }
    const std::vector<PinInfo>& pins() const { return pins_; }
    const PinInfo& pin(TablePin tablePin) const { return pins_.at(row(tablePin)); }
    int32_t dspPinCount() const { return dspPinCount_; }

    // Raw requests to either part, traced.
    intptr_t dspRequest(int32_t request, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                        float number = 0.0f);
    intptr_t guiRequest(int32_t request, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                        float number = 0.0f);

    // ---- DSP side: inputs change at the current clock (the storage is
    // written when the event is delivered), then events are delivered.
    void setInputBool(TablePin tablePin, uint8_t value, int32_t status = kPinChanged);
    void setInputInt(TablePin tablePin, int32_t value, int32_t status = kPinChanged);
    void setInputFloat(TablePin tablePin, float value, int32_t status = kPinChanged);
    void setInputEnum(TablePin tablePin, int16_t value, int32_t status = kPinChanged);
    // A null text leaves a null pointer in the pin's storage.
    void setInputText(TablePin tablePin, const char* text, int32_t status = kPinChanged);
    // Feeds a Volts input; the status says whether it streams or just changed.
    void setInputVolts(TablePin tablePin, SampleSource source, int32_t status);
    void sendMidi(int32_t packedMessage, int32_t value = 0);
    // Queues an arbitrary event for the DSP part.
    void queueEvent(const DspEvent& event);
    // Delivers every event due at the current clock, then GUI notices.
    void settle();
    // Runs the DSP part for `samples` samples in blocks, splitting the
    // process calls at event time stamps.
    void run(int64_t samples);
    int64_t clock() const { return clock_; }
    bool asleep() const { return asleep_; }
    // Storage of a DSP pin as the host reads it.
    int32_t dspStorageInt(TablePin tablePin) const;
    const char* dspStorageText(TablePin tablePin) const;

    // ---- GUI side.
    // A user edit of a GUI-side pin: the value changes and the GUI part is
    // told; pins the DSP part also owns reach it as a pin change too.
    void editInt(TablePin tablePin, int32_t value);
    void editFloat(TablePin tablePin, float value);
    void editText(TablePin tablePin, const std::string& text);
    // Sets a value without telling anybody (the host's state before Open).
    void presetInt(TablePin tablePin, int32_t value);
    void presetFloat(TablePin tablePin, float value);
    void presetText(TablePin tablePin, const std::string& text);
    // The list text a control attached to the pin reports.
    void setExtraText(TablePin tablePin, const std::u16string& text);
    void connect(TablePin tablePin);
    void disconnect(TablePin tablePin);
    void pinChanged(TablePin tablePin);
    // Delivers queued GUI notices (relay values and write echoes).
    void pumpGui();

    int32_t intValue(TablePin tablePin) const { return values_.at(row(tablePin)).intValue; }
    bool boolValue(TablePin tablePin) const { return intValue(tablePin) != 0; }
    float floatValue(TablePin tablePin) const { return values_.at(row(tablePin)).floatValue; }
    const std::string& textValue(TablePin tablePin) const { return values_.at(row(tablePin)).text; }
    const std::u16string& extraText(TablePin tablePin) const { return values_.at(row(tablePin)).extraText; }

    // ---- Observation.
    std::vector<TraceEntry>& trace() { return trace_; }
    void clearTrace() { trace_.clear(); }
    // Entries of one kind and request code.
    size_t count(TraceEntry::Kind kind, int32_t request) const;
    // Texts module writes reported for a GUI pin, in order (SetPinText/SetPinValue).
    struct Write {
        TablePin tablePin;
        int32_t intValue;
        float floatValue;
        std::string text;
        bool isText;
        bool isFloat;
    };
    const std::vector<Write>& guiWrites() const { return guiWrites_; }
    void clearGuiWrites() { guiWrites_.clear(); }
    // Problems the host saw (bad requests, module misbehaviour).
    const std::vector<std::string>& findings() const { return findings_; }
    void clearFindings() { findings_.clear(); }
    // Change notices of the DSP part (SetPinStatus, SendText), in order: the
    // DSP pin, the host's clock when the notice came and the value the host
    // took with it.
    struct Notice {
        DspPin dspPin;
        int64_t clock;
        int32_t intValue;
        float floatValue;
        std::string text;
    };
    const std::vector<Notice>& dspNotices() const { return dspNotices_; }
    void clearDspNotices() { dspNotices_.clear(); }
    // Events waiting to be delivered, in the order they were queued.
    std::vector<DspEvent> queuedEvents() const;

    // Called around every call into the DSP part after Open and before Close
    // (entry names "dispatch", "event", "process"); tests hook allocation
    // counting here.
    std::function<void(const char* entry)> onDspEnter;
    std::function<void(const char* entry)> onDspLeave;
    // Called around the host's own work while it answers a request the DSP
    // part sends (a change notice, the sample clock...), so that allocation
    // counting can leave the host's bookkeeping out of the DSP part's count.
    std::function<void()> onDspRequestEnter;
    std::function<void()> onDspRequestLeave;
    // Called in run() each time the clock has moved on, after the GUI notices
    // of that stretch, with the clock it started at (plughost run --series).
    std::function<void(int64_t from)> onAdvance;
    // Called each time a host action is over: a request to either part, an
    // event delivery or a process call that ran inside no other. A reader
    // that takes the records kept so far (trace, GUI writes, notices,
    // findings) and clears them here keeps a run of any length in constant
    // memory.
    std::function<void()> onActionDone;

private:
    struct QueuedEvent {
        DspEvent event;
        uint64_t sequence;
        std::function<void()> beforeDelivery;  // writes the new value into DSP storage
    };

    static intptr_t hostCallback(void* plug, int32_t request, int32_t index, int32_t value, void* pointer,
                                 float number);
    // This host's sides of the requests the two parts send (answer_requests.h).
    struct DspRequests;
    struct GuiRequests;

    bool readPinTable();
    void initialiseValues();
    bool knownDspPin(DspPin number);
    PinInfo* dspPin(DspPin number);
    void queueInputChange(TablePin tablePin, int32_t status, std::function<void()> write);
    void deliverDue();
    void deliver(QueuedEvent& queued);
    void callProcess(int32_t offset, int32_t count);
    void startBlock();
    // False for a DSP pin the host does not hold.
    bool relayFromDsp(DspPin number, const char* text);
    void guiWrote(TablePin tablePin);
    void passToDsp(TablePin tablePin);
    // The host's value of a pin, put where the DSP part reads it.
    void writeHeldValue(const PinInfo& pin, const PinValue& value);
    void finding(std::string message);
    // Counts the host actions in progress; the outermost one's end calls
    // onActionDone.
    class ActionScope {
    public:
        explicit ActionScope(Instance& instance) : instance_(instance) { ++instance_.actionDepth_; }
        ~ActionScope();
        ActionScope(const ActionScope&) = delete;
        ActionScope& operator=(const ActionScope&) = delete;

    private:
        Instance& instance_;
    };

    const ModuleLibrary& library_;
    Options options_;
    DspPlug* dspPlug_ = nullptr;
    GuiPlug* guiPlug_ = nullptr;
    std::string createProblem_;
    bool dspOpen_ = false;
    std::vector<PinInfo> pins_;
    std::vector<PinValue> values_;
    int32_t dspPinCount_ = 0;
    std::map<TablePin, std::string> inputTexts_;      // storage for Text inputs
    std::map<TablePin, std::vector<float>> buffers_;  // block buffers of Volts inputs
    std::map<TablePin, SampleSource> sources_;        // what feeds each Volts input
    std::vector<QueuedEvent> events_;
    uint64_t nextSequence_ = 0;
    std::deque<TablePin> guiNotices_;
    int64_t clock_ = 0;
    int64_t blockStart_ = 0;
    bool blockStarted_ = false;
    bool asleep_ = false;
    std::vector<TraceEntry> trace_;
    std::vector<Write> guiWrites_;
    std::vector<std::string> findings_;
    std::vector<Notice> dspNotices_;
    std::string textAnswer_;  // the text GetPinText answered, valid until the next request
    int guiDepth_ = 0;
    int actionDepth_ = 0;
};

}  // namespace plughost
