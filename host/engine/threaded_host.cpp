/*
 * Runs many instances of one module at once, with their DSP halves spread over several audio
 * threads and all their GUI halves on one GUI thread. An instance's state is split by thread, and
 * pin values cross between the halves through two locked mailboxes, one for each direction. Audio
 * threads advance in blocks cut at event times, while the GUI thread makes random edits and
 * delivers what the DSP halves sent. runThreaded creates the instances before any thread starts
 * and merges their findings after all threads have joined, so those steps need no locks.
 */
#include "host/engine/threaded_host.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "host/protocol/answer_requests.h"
#include "host/protocol/host_protocol.h"
#include "host/protocol/instance.h"

namespace plughost {

namespace {

// Limits for one delivery pass: a part that answers each event with another at the same clock, or
// each notice with another write, ends in a finding instead of an endless loop.
constexpr int kMaxEventsPerDelivery = 100000;
constexpr int kMaxNoticesPerPump = 100000;

// GetProcessRoutine answers one record for the whole library, rewritten on
// every request; a host asks it one part at a time and reads the answer
// before it asks again. With two audio threads, that takes a lock.
std::mutex processRoutineQuestion;

// A value crossing between the halves: the table pin and the host's value.
struct Carried {
    TablePin tablePin;
    PinValue value;
};

// One direction between the threads.
class Mailbox {
public:
    void post(Carried item) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(std::move(item));
    }
    // Swaps the whole queue out under the lock, so the receiver can call into the part without
    // holding it and the sender is not kept waiting. Values come out in the order they were
    // posted; the result is empty when none wait.
    std::vector<Carried> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Carried> taken;
        taken.swap(items_);
        return taken;
    }

private:
    std::mutex mutex_;
    std::vector<Carried> items_;
};

// A hash of seed and clock rather than a running generator: the same pair gives the same sample,
// so a block can be refilled from any offset. The top 24 bits are centred and scaled into -1 up to
// just below 1: 0 gives -1, 8388608 gives 0 and 16777215 gives 8388607/8388608.
float sampleOf(uint32_t seed, int64_t clock) {
    uint32_t h = static_cast<uint32_t>(clock) * 2654435761u ^ seed;
    h ^= h >> 16;
    h *= 0x45d9f3bu;
    h ^= h >> 16;
    return static_cast<float>(static_cast<int32_t>(h >> 8) - (1 << 23)) / 8388608.0f;
}

// Mixes texts that read as numbers with ones that do not, and includes the empty text, surrounding
// spaces, an exponent and a comma list.
const char* const kTexts[] = {"",      "0",    "12",  "-7", "yes",     "no",   "three", "Twenty-one",
                              "1.5e3", "TRUE", "off", "B",  "abc,def", " 42 ", "fifth", "3.99"};
// Holds values on both sides of zero and around the 8-bit and 16-bit limits, and both ends of the
// 32-bit range.
const int32_t kInts[] = {0,
                         1,
                         -1,
                         2,
                         3,
                         7,
                         100,
                         127,
                         128,
                         -129,
                         65535,
                         std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max()};
// Infinity and NaN are in here on purpose of the test values' spread, next to fractions that show
// whether a conversion rounds or cuts off.
const float kFloats[] = {0.0f,
                         0.5f,
                         -2.7f,
                         1.0f,
                         3.49f,
                         1e10f,
                         -1e-30f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         99.5f};

class ThreadedInstance;

// The DSP half as the audio thread holds it.
struct DspSide {
    // Leads from the plug back to the instance: makeModule is given this struct's address, and
    // hostCallback reads it from the plug's hostData.
    ThreadedInstance* owner = nullptr;
    DspPlug* plug = nullptr;
    int32_t pinCount = 0;
    // The part is given pointers into these strings and the blocks below. A std::map does not move
    // its entries when others are added, so those pointers hold.
    std::map<TablePin, std::string> texts;           // Text inputs' storage
    std::map<TablePin, std::vector<float>> buffers;  // Volts inputs' blocks
    std::map<TablePin, uint32_t> streams;            // Volts inputs streaming: their seed
    std::map<TablePin, float> constants;             // Volts inputs held constant
    struct Queued {
        DspEvent event;
        // Order of queuing, which decides between events due at the same clock.
        uint64_t sequence;
        // Stores the new value just before the event reaches the part, so the part does not see it
        // ahead of the event's own sample. Empty for events that have no value to store.
        std::function<void()> beforeDelivery;
    };
    std::vector<Queued> events;
    uint64_t nextSequence = 0;
    // Position in samples since the start, advanced piece by piece within a block; blockStart
    // stays at the block's first sample meanwhile.
    int64_t clock = 0;
    int64_t blockStart = 0;
    // Set at the part's request and cleared by the next event delivered. The process routine is
    // not called meanwhile, but the clock runs on.
    bool asleep = false;
};

// The GUI half as the user-interface thread holds it.
struct GuiSide {
    ThreadedInstance* owner = nullptr;
    GuiPlug* plug = nullptr;
    std::vector<PinValue> values;
    // Pins whose change the part has yet to be told of, sent by pump in this order.
    std::deque<TablePin> notices;
    // Keeps the characters of the last text answer alive after the request returns; the next text
    // request overwrites them.
    std::string textAnswer;
    bool open = false;
};

// One instance of the module, both halves. create runs before the threads start; after that the
// DSP methods belong to one audio thread and the GUI methods to the GUI thread. Each counter in
// report is raised by one of the two threads, and the findings have a list for each. The plugs
// hold the addresses of dsp_ and gui_, so an instance must not move in memory after create.
class ThreadedInstance {
public:
    ThreadedInstance(const ModuleLibrary& library, const std::vector<PinInfo>& pins,
                     const std::vector<PinValue>& defaults, const ThreadedRunOptions& options, int32_t group,
                     uint32_t seed)
        : library_(library),
          pins_(pins),
          defaults_(defaults),
          options_(options),
          dspRandom_(seed),
          guiRandom_(seed ^ 0x9e3779b9u) {
        report.group = group;
        dsp_.owner = this;
        gui_.owner = this;
        gui_.values = defaults;
        // The last DSP pin in table order sets the count: number 3 there gives 4. This relies on
        // DSP numbers rising through the table.
        for (const PinInfo& pin : pins_)
            if (pin.hasDspPin()) dsp_.pinCount = indexOf(pin.dspNumber) + 1;
    }

    // False when either part is missing or when the DSP part does not answer for one of the pins.
    bool create() {
        dsp_.plug = static_cast<DspPlug*>(library_.makeModule(0, kMakeDspPart, &hostCallback, &dsp_));
        gui_.plug = static_cast<GuiPlug*>(library_.makeModule(0, kMakeGuiPart, &hostCallback, &gui_));
        if (!dsp_.plug || !gui_.plug) return false;
        // Each DSP part names its own storage.
        for (PinInfo& pin : pins_) {
            PinProperties properties;
            std::memset(&properties, 0, sizeof properties);
            if (!dspRequest(kDspGetPinProperties, indexOf(pin.tablePin), 0, &properties)) return false;
            // Replaces the address copied from the probe instance in runThreaded, which is gone by
            // now; values stored through the old one would not reach this part.
            pin.variable = properties.variable;
        }
        return true;
    }

    // ---- audio thread

    void openDsp() {
        // Sample rate, block size, buffers and starting values are all in place before kDspOpen,
        // so the part can use them while it opens.
        dspRequest(kDspSetSampleRate, 0, 0, nullptr, options_.sampleRate);
        dspRequest(kDspSetBlockSize, 0, options_.blockSize);
        for (const PinInfo& pin : pins_) {
            if (!pin.hasDspPin()) continue;
            if (pin.datatype == kPinVolts) {
                auto& buffer = dsp_.buffers[pin.tablePin];
                buffer.assign(static_cast<size_t>(options_.blockSize), 0.0f);
                storeSamplePointer(pin.variable, buffer.data());
            } else if (pin.direction != kPinOut) {
                writeHeld(pin, defaults_[row(pin.tablePin)]);
            }
        }
        dspRequest(kDspOpen);
        // Held until the end of the function, because the answer must be compared before another
        // audio thread's request rewrites the shared record.
        std::lock_guard<std::mutex> lock(processRoutineQuestion);
        const auto* info = reinterpret_cast<const ProcessRoutineInfo*>(dspRequest(kDspGetProcessRoutine));
        if (!info || !info->record || info->record->routine != dsp_.plug->process)
            dspFindings_.push_back("GetProcessRoutine does not name the part's routine");
    }

    // With the pointer cleared, a later dspRequest answers 0 instead of calling into a closed
    // part.
    void closeDsp() {
        dspRequest(kDspClose);
        dsp_.plug = nullptr;
    }

    // One host block: the GUI side's values first, then a random input
    // change somewhere in the block, then the process routine in pieces
    // split at the events.
    void runBlock() {
        startBlock();
        for (Carried& carried : toDsp_.take()) {
            const PinInfo& pin = pins_[row(carried.tablePin)];
            PinValue value = std::move(carried.value);
            // Queued at the current clock, so the first deliverDue of this block writes and
            // announces it. The value is copied into the function, while pin may be held by
            // reference because pins_ does not change size after construction.
            queueChange(pin, dsp_.clock, kPinChanged, [this, &pin, value] { writeHeld(pin, value); });
        }
        // About one block in three gets a change of its own.
        if (chance(dspRandom_, 3))
            randomInput(dsp_.clock + static_cast<int64_t>(below(dspRandom_, options_.blockSize)));
        const int64_t end = dsp_.blockStart + options_.blockSize;
        while (dsp_.clock < end) {
            deliverDue();
            // Finds the nearest event inside the block. With blocks of 64, a block starting at 128
            // and an event at 148, process gets offset 0 and 20 samples, the event is delivered,
            // and process then gets offset 20 and 44 samples. Events at or before the clock are
            // ignored here, so each piece has at least one sample and the loop moves on.
            int64_t stop = end;
            for (const auto& queued : dsp_.events)
                if (const int32_t ahead = samplesAhead(queued.event.timeStamp, dsp_.clock);
                    ahead > 0 && dsp_.clock + ahead < stop)
                    stop = dsp_.clock + ahead;
            if (!dsp_.asleep && dsp_.plug->process)
                dsp_.plug->process(dsp_.plug->object, static_cast<int32_t>(dsp_.clock - dsp_.blockStart),
                                   static_cast<int32_t>(stop - dsp_.clock));
            dsp_.clock = stop;
        }
    }

    // ---- GUI thread

    void openGui() {
        // Opens the part first, then pump reports the writes it has made so far.
        guiRequest(kGuiOpen, 0);
        gui_.open = true;
        pump();
    }

    void closeGui() {
        guiRequest(kGuiClose);
        gui_.plug = nullptr;
    }

    // The relayed values, each reported as PinChanged; then the echoes.
    void deliverToGui() {
        for (Carried& carried : toGui_.take()) {
            // A pin outside the table has no value to store into, so it is dropped.
            if (row(carried.tablePin) >= gui_.values.size()) continue;
            storeCarried(gui_.values[row(carried.tablePin)], carried.value);
            if (carriesToGui(carried.tablePin, gui_.values.size())) {
                storeCarried(gui_.values[row(kLinkInTablePin)], carried.value);
                ++report.relaysReceived;
                // Only queued here: pump sends the notices after all the waiting values have been
                // stored.
                gui_.notices.push_back(kLinkInTablePin);
            }
        }
        pump();
    }

    // A user's edit of a GUI-side input or parameter, or a connection change.
    void randomEdit() {
        std::vector<TablePin> editable;
        for (const PinInfo& pin : pins_)
            if (pin.tablePin > kLinkInTablePin && (pin.flags & kPinFlagGuiSide) && pin.direction != kPinOut)
                editable.push_back(pin.tablePin);
        ++report.guiEdits;
        // One edit in five becomes a connection change, as does every edit when the part has no
        // input to change.
        if (editable.empty() || chance(guiRandom_, 5)) {
            const TablePin pin{static_cast<int32_t>(below(guiRandom_, static_cast<int32_t>(pins_.size())))};
            guiRequest(chance(guiRandom_, 2) ? kGuiConnected : kGuiDisconnected, indexOf(pin));
            pump();
            return;
        }
        const TablePin tablePin = editable[below(guiRandom_, static_cast<int32_t>(editable.size()))];
        PinValue& value = gui_.values[row(tablePin)];
        randomValue(guiRandom_, pins_[row(tablePin)], value);
        // The value is stored and posted before the part hears of it, so a part that asks for the
        // pin from within kGuiPinChanged gets the new value. The pump that follows reports what
        // the part wrote in reply.
        passToDsp(tablePin);
        guiRequest(kGuiPinChanged, indexOf(tablePin));
        pump();
    }

    ThreadedInstanceReport report;

    // Call after the threads have joined: both lists are filled without a lock.
    void collectFindings() {
        report.findings.insert(report.findings.end(), dspFindings_.begin(), dspFindings_.end());
        report.findings.insert(report.findings.end(), guiFindings_.begin(), guiFindings_.end());
    }

private:
    // Serves both kinds of plug, told apart by the magic number at the start of the plug. It works
    // from the plug it is passed rather than from dsp_.plug or gui_.plug, because a part may call
    // while makeModule is still running and those are not yet set.
    static intptr_t hostCallback(void* plug, int32_t request, int32_t index, int32_t value, void* pointer,
                                 float number) {
        if (!plug) return 0;
        uint32_t magic;
        std::memcpy(&magic, plug, sizeof magic);
        if (magic == kDspPlugMagic) {
            auto* side = static_cast<DspSide*>(static_cast<DspPlug*>(plug)->hostData);
            DspRequests requests{*side->owner};
            return answerDspRequest(requests, request, index, pointer);
        }
        if (magic == kGuiPlugMagic) {
            auto* side = static_cast<GuiSide*>(static_cast<GuiPlug*>(plug)->hostData);
            GuiRequests requests{*side->owner};
            return answerGuiRequest(requests, request, index, value, pointer, number);
        }
        return 0;
    }

    intptr_t dspRequest(int32_t request, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                        float number = 0.0f) {
        DspPlug* plug = dsp_.plug;
        return plug ? plug->dispatch(plug, request, index, value, pointer, number) : 0;
    }

    intptr_t guiRequest(int32_t request, int32_t index = 0) {
        GuiPlug* plug = gui_.plug;
        return plug ? plug->dispatch(plug, request, index, 0, nullptr, 0.0f) : 0;
    }

    // Negative numbers match nothing, even if a pin without a DSP number carries the same one.
    const PinInfo* dspPin(DspPin number) const {
        for (const PinInfo& pin : pins_)
            if (pin.dspNumber == number && indexOf(number) >= 0) return &pin;
        return nullptr;
    }

    // The DSP part's requests, answered on its audio thread.
    struct DspRequests {
        ThreadedInstance& host;

        // The part gets the 64-bit clock cut to 32 bits; event times are compared with it through
        // samplesAhead.
        int32_t sampleClock() const { return static_cast<int32_t>(host.dsp_.clock); }
        int32_t bufferStartClock() const { return static_cast<int32_t>(host.dsp_.blockStart); }
        float* pinBuffer(DspPin number) {
            const PinInfo* pin = host.dspPin(number);
            if (!pin || pin->datatype != kPinVolts) return nullptr;
            auto& buffer = host.dsp_.buffers[pin->tablePin];
            // A part may ask for its buffer before openDsp has made it, so it is made here at the
            // same block size.
            if (buffer.empty()) buffer.assign(static_cast<size_t>(host.options_.blockSize), 0.0f);
            return buffer.data();
        }
        bool holdsDspPin(DspPin number) const {
            // A number below the count is accepted even when no table pin carries it.
            return indexOf(number) >= 0 && (indexOf(number) < host.dsp_.pinCount || host.dspPin(number));
        }
        void sleep() { host.dsp_.asleep = true; }
        int32_t dspPinCount() const { return host.dsp_.pinCount; }
        void addEvent(const DspEvent& event) { host.dsp_.events.push_back({event, host.dsp_.nextSequence++, nullptr}); }
        bool takeNotice(DspPin number, const char* text) { return host.carryFromDsp(number, text); }
        void finding(const HostFinding& finding) { host.dspFindings_.push_back(findingText(finding)); }
    };

    // A change notice: the value is taken now, on the audio thread, and
    // carried to the GUI thread.
    // False for a DSP pin the host does not hold.
    bool carryFromDsp(DspPin number, const char* text) {
        const PinInfo* pin = dspPin(number);
        if (!pin) return false;
        // The GUI thread must not read the pin's variable itself, since the audio thread may be
        // changing it; it gets this copy instead.
        PinValue value = noticedValue(*pin, text);
        if (carriesToGui(pin->tablePin, pins_.size())) ++report.relaysSent;
        toGui_.post({pin->tablePin, std::move(value)});
        return true;
    }

    // The GUI part's requests on the values the GUI thread holds.
    struct GuiRequests {
        ThreadedInstance& host;

        // Has no range check: the pin must lie below pinCount().
        PinValue& value(TablePin pin) { return host.gui_.values[row(pin)]; }

        size_t pinCount() const { return host.gui_.values.size(); }
        void requestStarts() {}
        int32_t datatype(TablePin pin) const { return host.pins_[row(pin)].datatype; }
        HeldNumber& held(TablePin pin) { return value(pin); }
        const char* textAnswer(TablePin pin) {
            // Answers from a copy, so the pointer stays good if the pin's own text is replaced
            // before the part has read it.
            host.gui_.textAnswer = value(pin).text;
            return host.gui_.textAnswer.c_str();
        }
        void storeText(TablePin pin, const char* text) { value(pin).text = text; }
        std::u16string_view extraText(TablePin pin) { return value(pin).extraText; }
        void storeExtraText(TablePin pin, std::string_view text) { value(pin).extraText = widenExtraText(text); }
        void textWritten(TablePin pin) { host.guiWrote(pin); }
        void numberWritten(TablePin pin, int32_t, float) { host.guiWrote(pin); }
        void finding(const HostFinding& finding) { host.guiFindings_.push_back(findingText(finding)); }
    };

    // The host reports a GUI write back after it, and passes on what the DSP
    // part also reads.
    void guiWrote(TablePin tablePin) {
        // Expects the new value in gui_.values already, since passToDsp copies it from there. The
        // notice is queued rather than sent because the part is still inside its own request.
        ++report.guiWrites;
        passToDsp(tablePin);
        gui_.notices.push_back(tablePin);
    }

    void passToDsp(TablePin tablePin) {
        const PinInfo& pin = pins_[row(tablePin)];
        if (!reachesDsp(pin.flags, pin.dspNumber)) return;
        ++report.valuesToDsp;
        toDsp_.post({tablePin, gui_.values[row(tablePin)]});
    }

    // Writes the part makes in answer to a notice join the same queue and are sent in the same
    // pass. If notices are left after kMaxNoticesPerPump, they are recorded as a finding and
    // dropped.
    void pump() {
        for (int delivered = 0; delivered < kMaxNoticesPerPump && !gui_.notices.empty(); ++delivered) {
            const TablePin tablePin = gui_.notices.front();
            gui_.notices.pop_front();
            guiRequest(kGuiPinChanged, indexOf(tablePin));
        }
        if (!gui_.notices.empty()) {
            guiFindings_.push_back("GUI notices do not settle");
            gui_.notices.clear();
        }
    }

    // Leaves extraText as it is.
    static void storeCarried(PinValue& target, const PinValue& value) {
        target.intValue = value.intValue;
        target.floatValue = value.floatValue;
        target.text = value.text;
    }

    // ---- DSP driving, on the audio thread

    void writeHeld(const PinInfo& pin, const PinValue& value) {
        if (pin.datatype != kPinText) return storeNumber(pin.variable, pin.datatype, value);
        std::string& text = dsp_.texts[pin.tablePin];
        // The text is assigned before its pointer is stored, because the assignment may move the
        // characters. That is also why the pointer is stored again on each write.
        text = value.text;
        storeTextPointer(pin.variable, text.c_str());
    }

    void queueChange(const PinInfo& pin, int64_t clock, int32_t status, std::function<void()> write) {
        dsp_.events.push_back({pinStatusEvent(clock, pin.dspNumber, status), dsp_.nextSequence++, std::move(write)});
    }

    // Fills from an offset to the end of the block. A stream is computed from the absolute clock,
    // so a refill in mid-block and the next block continue the same signal. Pins with neither a
    // stream nor a constant, outputs included, get zeros.
    void fillVolts(TablePin tablePin, int64_t from) {
        auto& buffer = dsp_.buffers[tablePin];
        const auto stream = dsp_.streams.find(tablePin);
        const auto constant = dsp_.constants.find(tablePin);
        for (int64_t i = std::max<int64_t>(from, 0); i < static_cast<int64_t>(buffer.size()); ++i)
            buffer[static_cast<size_t>(i)] = stream != dsp_.streams.end()
                                                 ? sampleOf(stream->second, dsp_.blockStart + i)
                                             : constant != dsp_.constants.end() ? constant->second
                                                                                : 0.0f;
    }

    void startBlock() {
        dsp_.blockStart = dsp_.clock;
        for (auto& [tablePin, buffer] : dsp_.buffers) fillVolts(tablePin, 0);
    }

    // A new value for one of the DSP part's own inputs, at `clock` (within
    // the current block).
    void randomInput(int64_t clock) {
        // Offers the inputs that are not on the GUI side and have a DSP number above 0; does
        // nothing when there are none.
        std::vector<const PinInfo*> inputs;
        for (const PinInfo& pin : pins_)
            if (indexOf(pin.dspNumber) > 0 && !(pin.flags & kPinFlagGuiSide) && pin.direction != kPinOut)
                inputs.push_back(&pin);
        if (inputs.empty()) return;
        const PinInfo& pin = *inputs[below(dspRandom_, static_cast<int32_t>(inputs.size()))];
        ++report.inputChanges;
        if (pin.datatype == kPinMidi) {
            // Gives a status byte from 0x80 to 0xEF, which leaves out system messages. Status 0x92
            // with data bytes 60 and 100 is packed as 0x643C92, the status lowest.
            const int32_t status =
                0x80 + 0x10 * static_cast<int32_t>(below(dspRandom_, 7)) + static_cast<int32_t>(below(dspRandom_, 16));
            const int32_t packed = status | static_cast<int32_t>(below(dspRandom_, 128)) << 8 |
                                   static_cast<int32_t>(below(dspRandom_, 128)) << 16;
            dsp_.events.push_back({midiEvent(clock, packed, 0), dsp_.nextSequence++, nullptr});
            return;
        }
        if (pin.datatype == kPinVolts) {
            const bool streaming = chance(dspRandom_, 2);
            const uint32_t seed = dspRandom_();
            const float level = sampleOf(seed, 0);
            const TablePin tablePin = pin.tablePin;
            queueChange(pin, clock, streaming ? kPinStreaming : kPinChanged, [this, tablePin, streaming, seed, level] {
                // Both entries go first, so a pin is either streaming or constant and not both.
                dsp_.streams.erase(tablePin);
                dsp_.constants.erase(tablePin);
                if (streaming)
                    dsp_.streams[tablePin] = seed;
                else
                    dsp_.constants[tablePin] = level;
                // Starts at the event's place in the block, since the samples before it have
                // already been processed.
                fillVolts(tablePin, dsp_.clock - dsp_.blockStart);
            });
            return;
        }
        PinValue value;
        randomValue(dspRandom_, pin, value);
        queueChange(pin, clock, kPinChanged, [this, &pin, value] { writeHeld(pin, value); });
    }

    void deliverDue() {
        // Delivers what is due one event at a time, earliest first and in queuing order on a tie.
        // At clock 100, events for 98 (sequence 7), 100 (sequence 3) and 98 (sequence 9) go out as
        // 7, 9, 3. The search starts afresh each time, so an event the part adds for the current
        // clock is delivered in the same call.
        for (int delivered = 0; delivered < kMaxEventsPerDelivery; ++delivered) {
            auto due = dsp_.events.end();
            for (auto it = dsp_.events.begin(); it != dsp_.events.end(); ++it) {
                const int32_t ahead = samplesAhead(it->event.timeStamp, dsp_.clock);
                if (ahead > 0) continue;
                const int32_t dueAhead = due == dsp_.events.end() ? 0 : samplesAhead(due->event.timeStamp, dsp_.clock);
                if (due == dsp_.events.end() || ahead < dueAhead || (ahead == dueAhead && it->sequence < due->sequence))
                    due = it;
            }
            if (due == dsp_.events.end()) return;
            // Taken out of the list before the part is called, because the part may add events and
            // so move the list's storage.
            DspSide::Queued queued = std::move(*due);
            dsp_.events.erase(due);
            if (queued.beforeDelivery) queued.beforeDelivery();
            // Cleared before the call, so a sleep request made while handling the event still
            // takes effect.
            dsp_.asleep = false;
            dsp_.plug->event(dsp_.plug->object, &queued.event);
        }
        dspFindings_.push_back("the DSP part keeps scheduling events at the current clock");
    }

    // ---- random choices: each side draws from its own generator

    static uint32_t below(std::minstd_rand& random, int32_t bound) {
        // A bound of 0 or less gives 0 without drawing from the generator.
        return bound > 0 ? static_cast<uint32_t>(random() % static_cast<uint32_t>(bound)) : 0;
    }
    static bool chance(std::minstd_rand& random, int32_t oneIn) { return below(random, oneIn) == 0; }

    // Changes just the field that the pin's datatype uses; the others keep their values.
    static void randomValue(std::minstd_rand& random, const PinInfo& pin, PinValue& value) {
        switch (pin.datatype) {
            case kPinText:
                value.text = kTexts[below(random, static_cast<int32_t>(std::size(kTexts)))];
                break;
            case kPinFloat:
                value.floatValue = kFloats[below(random, static_cast<int32_t>(std::size(kFloats)))];
                break;
            case kPinBool:
                value.intValue = static_cast<int32_t>(below(random, 2));
                break;
            case kPinEnum:
                // Gives -1 to 4, so values outside a short list are tried as well.
                value.intValue = static_cast<int32_t>(below(random, 6)) - 1;
                break;
            default:
                value.intValue = kInts[below(random, static_cast<int32_t>(std::size(kInts)))];
                break;
        }
    }

    const ModuleLibrary& library_;
    std::vector<PinInfo> pins_;  // as the table describes them, with this part's storage
    // The defaults and options are references to runThreaded's own variables, which outlive the
    // instances.
    const std::vector<PinValue>& defaults_;
    const ThreadedRunOptions& options_;
    std::minstd_rand dspRandom_;  // audio thread only
    std::minstd_rand guiRandom_;  // GUI thread only
    DspSide dsp_;
    GuiSide gui_;
    Mailbox toGui_;
    Mailbox toDsp_;
    std::vector<std::string> dspFindings_;
    std::vector<std::string> guiFindings_;
};

}  // namespace

// Probes the pins, creates the instances, runs the threads and gathers the reports. When a part
// cannot be created it returns with error set before any thread exists, so there is nothing to
// join.
ThreadedRunReport runThreaded(const ModuleLibrary& library, const ThreadedRunOptions& options) {
    ThreadedRunReport report;
    // The pin table and the values the host holds at the start, read once.
    std::vector<PinInfo> pins;
    std::vector<PinValue> defaults;
    {
        // In a scope of its own, so the probe is gone before the instances under test are made.
        Instance probe(library);
        if (!probe.create()) {
            report.error = "makeModule did not create both parts";
            return report;
        }
        pins = probe.pins();
        for (const PinInfo& pin : pins) {
            PinValue value;
            value.intValue = probe.intValue(pin.tablePin);
            value.floatValue = probe.floatValue(pin.tablePin);
            value.text = probe.textValue(pin.tablePin);
            value.extraText = probe.extraText(pin.tablePin);
            defaults.push_back(std::move(value));
        }
    }
    ThreadedRunOptions settings = options;
    // A block of 0 samples would never advance the clock, and a negative size would become a huge
    // one when cast for the buffers.
    settings.blockSize = std::max(settings.blockSize, 1);
    std::vector<std::unique_ptr<ThreadedInstance>> instances;
    for (int32_t group = 0; group < settings.audioThreads; ++group)
        for (int32_t i = 0; i < settings.instancesPerGroup; ++i) {
            // Held by pointer, so growing the vector does not move an instance whose address its
            // plugs hold. Each seed is distinct within the run: seed 2 gives the third instance 2
            // * 7919 + 2 = 15840.
            instances.push_back(
                std::make_unique<ThreadedInstance>(library, pins, defaults, settings, group,
                                                   settings.seed * 7919u + static_cast<uint32_t>(instances.size())));
            if (!instances.back()->create()) {
                report.error = "makeModule did not create both parts";
                return report;
            }
        }

    // Starts at the full count rather than being raised by each thread, so the GUI thread cannot
    // read 0 before the audio threads have begun.
    std::atomic<int32_t> audioRunning{settings.audioThreads};
    std::atomic<bool> guiOpen{false};
    std::atomic<bool> editsDone{false};
    std::thread gui([&] {
        for (auto& instance : instances) instance->openGui();
        guiOpen.store(true);
        // Every instance gets its edits while the audio threads run; then
        // the relays are taken off the queue until the audio has stopped.
        for (int32_t round = 0; round < settings.editsPerInstance; ++round)
            for (auto& instance : instances) {
                instance->deliverToGui();
                instance->randomEdit();
                std::this_thread::yield();
            }
        editsDone.store(true);
        while (audioRunning.load() > 0) {
            for (auto& instance : instances) instance->deliverToGui();
            std::this_thread::yield();
        }
        // One more pass for values posted after the loop's last look at the mailboxes. No more can
        // come from the audio threads, which have closed their parts by now.
        for (auto& instance : instances) instance->deliverToGui();
        for (auto& instance : instances) instance->closeGui();
    });
    std::vector<std::thread> audio;
    for (int32_t group = 0; group < settings.audioThreads; ++group)
        audio.emplace_back([&, group] {
            std::vector<ThreadedInstance*> mine;
            for (auto& instance : instances)
                if (instance->report.group == group) mine.push_back(instance.get());
            // Opened here rather than in create, so the DSP parts open on the thread that will run
            // them.
            for (ThreadedInstance* instance : mine) instance->openDsp();
            // The blocks run beside the GUI thread's work, not before it.
            while (!guiOpen.load()) std::this_thread::yield();
            // Runs at least the requested number of blocks and goes on until the edits are done,
            // so the edits meet running audio even when blocks is small.
            for (int32_t block = 0; block < settings.blocks || !editsDone.load(); ++block) {
                for (ThreadedInstance* instance : mine) instance->runBlock();
                std::this_thread::yield();
            }
            for (ThreadedInstance* instance : mine) instance->closeDsp();
            // Comes after closeDsp, so values posted while closing are in the mailbox before the
            // GUI thread's final pass.
            audioRunning.fetch_sub(1);
        });
    // Both joins must come before the reports are read, as the threads write them without a lock.
    for (std::thread& thread : audio) thread.join();
    gui.join();
    for (auto& instance : instances) {
        instance->collectFindings();
        report.instances.push_back(instance->report);
    }
    return report;
}

}  // namespace plughost
