/*
 * Plays the host for one module: it makes the DSP and GUI parts, answers their requests and moves
 * a sample clock forward in steps. Changes for the DSP part wait in events_ until deliverDue finds
 * them due, and changes for the GUI part wait in guiNotices_ until pumpGui sends them. values_
 * holds what the host believes about the table pins and is shared by both directions, while trace_
 * and findings_ record what happened. create has to succeed before openDsp, which fills the DSP
 * part's storage before sending Open, and run then delivers events and calls process.
 */
#include "host/protocol/instance.h"

#include <algorithm>
#include <cstring>

#include "host/loader/module_memory.h"
#include "host/protocol/answer_requests.h"

namespace plughost {

namespace {

// Bounds that stop a misbehaving module from keeping the host busy forever.
constexpr int kMaxNoticesPerPump = 100000;
constexpr int kMaxEventsPerDelivery = 100000;
// Compared with guiDepth_, the number of GUI requests currently nested on the stack, so it bounds
// recursion and not the total number of echoes.
constexpr int kMaxEchoDepth = 64;

}  // namespace

Instance::Instance(const ModuleLibrary& library, Options options) : library_(library), options_(options) {}

// The GUI part closes first, so requests it makes while closing still meet an open DSP part. Both
// calls do nothing for a part that is already gone.
Instance::~Instance() {
    closeGui();
    closeDsp();
}

// Both parts are made before either result is tested, so when one is null the other stays held and
// the destructor closes it. Whenever this answers false, createProblem_ says why.
bool Instance::create() {
    dspPlug_ = static_cast<DspPlug*>(library_.makeModule(0, kMakeDspPart, &Instance::hostCallback, this));
    guiPlug_ = static_cast<GuiPlug*>(library_.makeModule(0, kMakeGuiPart, &Instance::hostCallback, this));
    if (!dspPlug_ || !guiPlug_) {
        createProblem_ = std::string("makeModule answered null for the ") + (dspPlug_ ? "GUI part" : "DSP part");
        return false;
    }
    // A part the host cannot read is never called; the other is closed as usual.
    DspPlug dspCopy;
    // The copies are thrown away; making them only proves that the memory behind the two pointers
    // can be read before the host calls through it.
    GuiPlug guiCopy;
    createProblem_.clear();
    if (!copyModuleMemory(&dspCopy, dspPlug_, sizeof dspCopy)) {
        createProblem_ = "makeModule's DSP part cannot be read: " + pointerWords(dspPlug_) + " is no readable memory";
        // Dropping the pointer makes dspRequest and closeDsp return early, so the destructor does
        // not call into this part either.
        dspPlug_ = nullptr;
    } else if (!copyModuleMemory(&guiCopy, guiPlug_, sizeof guiCopy)) {
        createProblem_ = "makeModule's GUI part cannot be read: " + pointerWords(guiPlug_) + " is no readable memory";
        guiPlug_ = nullptr;
    }
    if (!createProblem_.empty() || !readPinTable()) return false;
    initialiseValues();
    return true;
}

bool Instance::readPinTable() {
    pins_.clear();
    int32_t dspNumber = 0;
    // The module is not asked for its table length: rows are read until it answers 0 for one. The
    // bound of 4096 ends the loop for a module that answers every index.
    for (int32_t index = 0; index < 4096; ++index) {
        PinProperties properties;
        // Fields the module leaves unset then read as 0 or null, which the lines below take as no
        // default and no list.
        std::memset(&properties, 0, sizeof properties);
        if (!dspRequest(kDspGetPinProperties, index, 0, &properties)) break;
        PinInfo info;
        info.tablePin = TablePin{index};
        info.direction = properties.direction;
        info.datatype = properties.datatype;
        info.flags = properties.flags;
        info.variable = properties.variable;
        // The texts are the module's; a damaged one points anywhere.
        const auto readText = [&](const char* text, const char* field, std::string& into) {
            const std::string problem = readModuleText(text, into);
            if (!problem.empty())
                createProblem_ = "pin " + std::to_string(index) + "'s " + field + " cannot be read: " + problem;
            return problem.empty();
        };
        if (!readText(properties.name, "name", info.name) ||
            !readText(properties.defaultValue, "default value", info.defaultValue) ||
            !readText(properties.datatypeExtra, "enumeration list", info.enumList))
            return false;
        // Kept apart from the text, because info.defaultValue alone cannot tell a missing default
        // from an empty one.
        info.hasDefault = properties.defaultValue != nullptr;
        info.hasEnumList = properties.datatypeExtra != nullptr;
        // DSP numbers count just the DSP-side rows. In a table of a GUI pin followed by two DSP
        // pins, rows 1 and 2 get the numbers 0 and 1.
        if (pinIsDspSide(info.flags)) info.dspNumber = DspPin{dspNumber++};
        pins_.push_back(info);
    }
    // A pinCount option of 0 or more replaces the counted number, so the host can claim fewer or
    // more DSP pins than the table has. knownDspPin and the startup reports go by this value.
    dspPinCount_ = options_.pinCount >= 0 ? options_.pinCount : dspNumber;
    return true;
}

void Instance::initialiseValues() {
    // One entry for each row of pins_, so that row(tablePin) indexes both vectors. Pins without a
    // default keep the zeros and empty text set here.
    values_.assign(pins_.size(), PinValue{});
    for (const PinInfo& pin : pins_) {
        PinValue& value = values_[row(pin.tablePin)];
        if (pin.hasEnumList) value.extraText = widenExtraText(pin.enumList);
        if (!pin.hasDefault) continue;
        if (pin.datatype == kPinText)
            value.text = pin.defaultValue;
        else
            static_cast<HeldNumber&>(value) = defaultNumber(pin.datatype, pin.defaultValue.c_str(),
                                                            pin.hasEnumList ? pin.enumList.c_str() : nullptr);
    }
}

void Instance::openDsp() {
    // Opening again just repeats the Open request; buffers, stored values and startup reports
    // belong to the first call.
    if (!dspPlug_ || dspOpen_) {
        if (dspPlug_) dspRequest(kDspOpen);
        return;
    }
    dspRequest(kDspSetSampleRate, 0, 0, nullptr, options_.sampleRate);
    dspRequest(kDspSetBlockSize, 0, options_.blockSize);
    // Volts inputs get their block buffers before the part asks for them.
    for (const PinInfo& pin : pins_) {
        // Direction is not tested, so Volts outputs get a buffer here as well.
        if (!pin.hasDspPin() || pin.datatype != kPinVolts) continue;
        auto& buffer = buffers_[pin.tablePin];
        buffer.assign(static_cast<size_t>(std::max(options_.blockSize, 1)), 0.0f);
        // The part keeps this raw pointer, so the vector must not be resized afterwards.
        // startBlock therefore refills the samples in place.
        storeSamplePointer(pin.variable, buffer.data());
    }
    // The host holds a value for every input and parameter; the DSP part
    // finds it in its storage from the start.
    for (const PinInfo& pin : pins_) {
        // A Volts input passes this test too, but storeNumber leaves its storage alone, so the
        // buffer pointer stored above survives.
        if (!pin.hasDspPin() || !pin.variable || pin.direction == kPinOut) continue;
        writeHeldValue(pin, values_[row(pin.tablePin)]);
    }
    dspRequest(kDspOpen);
    // Set after the request, so dspRequest does not yet count the first Open as audio side and the
    // enter and leave hooks stay quiet for it.
    dspOpen_ = true;
    if (!options_.reportAtStartup) return;
    // The storage already holds the values, so these changes carry no write of their own and
    // merely tell the part to look.
    for (const PinInfo& pin : pins_)
        if (pin.hasDspPin() && indexOf(pin.dspNumber) < dspPinCount_ && pin.direction != kPinOut &&
            pin.datatype != kPinMidi)
            queueInputChange(pin.tablePin, kPinChanged, nullptr);
    // The GUI part hears of what the DSP part relays once it is open itself.
    deliverDue();
}

void Instance::openGui(int32_t index) {
    guiRequest(kGuiOpen, index);
    // Sends the notices that piled up while the DSP part opened, since they can only reach the GUI
    // part from here on.
    if (options_.autoPumpGui) pumpGui();
}

void Instance::closeDsp() {
    if (!dspPlug_) return;
    dspRequest(kDspClose);
    // Cleared after Close, so the part can still make requests while closing. Later calls to
    // dspRequest answer 0, and deliver drops its event.
    dspPlug_ = nullptr;
    dspOpen_ = false;
}

void Instance::closeGui() {
    if (!guiPlug_) return;
    guiRequest(kGuiClose);
    guiPlug_ = nullptr;
}

Instance::ActionScope::~ActionScope() {
    // Requests and events nest, for example when a GUI write is echoed at once. The hook runs only
    // when the outermost scope ends: depth 2 to 1 is silent, 1 to 0 calls it.
    if (--instance_.actionDepth_ == 0 && instance_.onActionDone) instance_.onActionDone();
}

intptr_t Instance::dspRequest(int32_t request, int32_t index, int32_t value, void* pointer, float number) {
    if (!dspPlug_) return 0;
    ActionScope action(*this);
    DspPlug* plug = dspPlug_;
    // Recorded before the call, so that the part's requests during it follow
    // in the trace; the answer is filled in afterwards.
    const size_t at = trace_.size();
    trace_.push_back({TraceEntry::Kind::DspRequest, request, index, value, reinterpret_cast<intptr_t>(pointer),
                      number, 0, {}});
    // Between Open and Close the part may be called from the audio thread;
    // Close is where it gives its memory back.
    const bool audioSide = dspOpen_ && request != kDspClose;
    if (audioSide && onDspEnter) onDspEnter("dispatch");
    const intptr_t result = library_.call(plug->dispatch, plug, request, index, value, pointer, number);
    if (audioSide && onDspLeave) onDspLeave("dispatch");
    // The entry is found by index because requests made during the call append to trace_ and may
    // move its storage. The bounds test covers a trace that was shortened in the meantime.
    if (at < trace_.size()) trace_[at].result = result;
    return result;
}

intptr_t Instance::guiRequest(int32_t request, int32_t index, int32_t value, void* pointer, float number) {
    if (!guiPlug_) return 0;
    ActionScope action(*this);
    GuiPlug* plug = guiPlug_;
    trace_.push_back({TraceEntry::Kind::GuiRequest, request, index, value, reinterpret_cast<intptr_t>(pointer),
                      number, 0, {}});
    const size_t at = trace_.size() - 1;
    // Counts GUI requests in progress. An echo sent from inside a write raises it further, which
    // is how guiWrote notices a part that keeps answering itself.
    ++guiDepth_;
    const intptr_t result = library_.call(plug->dispatch, plug, request, index, value, pointer, number);
    --guiDepth_;
    if (at < trace_.size()) trace_[at].result = result;
    return result;
}

// A DSP pin of the table, or one the host holds beyond it (host pins N).
bool Instance::knownDspPin(DspPin number) {
    // With dspPinCount_ 2 and three DSP pins in the table, number 2 is still known through dspPin.
    // With dspPinCount_ 8, number 5 is known although no row has it.
    return indexOf(number) >= 0 && (indexOf(number) < dspPinCount_ || dspPin(number));
}

// ------------------------------------------------------------ callbacks

// The DSP part's requests: the sample clock and block, Volts buffers, sleep,
// events it schedules for itself and its change notices.
struct Instance::DspRequests {
    Instance& host;

    // Cut to the 32 bits of the interface, where it wraps. samplesAhead compares time stamps with
    // wrapping in mind.
    int32_t sampleClock() const { return static_cast<int32_t>(host.clock_); }
    int32_t bufferStartClock() const {
        return static_cast<int32_t>(host.blockStart_) + host.options_.bufferStartSkew;
    }
    float* pinBuffer(DspPin number) {
        if (host.options_.withoutVoltsBuffers) return nullptr;
        PinInfo* pin = host.dspPin(number);
        if (!pin || pin->datatype != kPinVolts) return nullptr;
        auto& buffer = host.buffers_[pin->tablePin];
        // A pin that has no buffer yet gets a silent one now; startBlock fills it from the next
        // block on.
        if (buffer.empty()) buffer.assign(static_cast<size_t>(std::max(host.options_.blockSize, 1)), 0.0f);
        return buffer.data();
    }
    bool holdsDspPin(DspPin number) { return host.knownDspPin(number); }
    // run keeps moving the clock but skips process until deliver clears the flag with the next
    // event.
    void sleep() { host.asleep_ = true; }
    int32_t dspPinCount() const { return host.dspPinCount_; }
    // The sequence number settles the order of events with equal time stamps. The null third
    // member means that no storage is written before delivery.
    void addEvent(const DspEvent& event) { host.events_.push_back({event, host.nextSequence_++, nullptr}); }
    bool takeNotice(DspPin number, const char* text) { return host.relayFromDsp(number, text); }
    void finding(const HostFinding& finding) { host.finding(findingText(finding)); }
};

// The GUI part's requests on the values the host holds; every write is
// recorded, then echoed and passed on as the options say.
struct Instance::GuiRequests {
    Instance& host;

    // No range check here: answerGuiRequest has compared the index with pinCount before it makes a
    // TablePin.
    PinValue& value(TablePin pin) { return host.values_[row(pin)]; }

    size_t pinCount() const { return host.values_.size(); }
    void requestStarts() {
        // A module must have copied the last text it was given by now.
        if (host.options_.reuseTextAnswers) std::fill(host.textAnswer_.begin(), host.textAnswer_.end(), '#');
    }
    int32_t datatype(TablePin pin) const { return host.pins_[row(pin)].datatype; }
    // PinValue converts to its HeldNumber part, so assigning through this reference changes the
    // held value itself while text and extraText stay.
    HeldNumber& held(TablePin pin) { return value(pin); }
    const char* textAnswer(TablePin pin) {
        if (host.options_.nullTextAnswers) return nullptr;
        // The part gets a pointer into this copy, so a later change to the held value does not
        // disturb it. The next GetPinText replaces the copy, and reuseTextAnswers overwrites it at
        // the start of any GUI request.
        host.textAnswer_ = value(pin).text;
        return host.textAnswer_.c_str();
    }
    void storeText(TablePin pin, const char* text) {
        // A text the host cannot read is held as an empty one.
        if (const std::string problem = readModuleText(text, value(pin).text); !problem.empty())
            host.finding("SetPinText on pin " + std::to_string(indexOf(pin)) + ": the text cannot be read: " + problem);
    }
    std::u16string_view extraText(TablePin pin) { return value(pin).extraText; }
    void storeExtraText(TablePin pin, std::string_view text) { value(pin).extraText = widenExtraText(text); }
    void textWritten(TablePin pin) {
        // Recorded before guiWrote, because an echo during the write can bring further writes,
        // which would otherwise be listed ahead of this one.
        host.guiWrites_.push_back({pin, 0, 0.0f, value(pin).text, true, false});
        host.guiWrote(pin);
    }
    void numberWritten(TablePin pin, int32_t written, float number) {
        host.guiWrites_.push_back({pin, written, number, {}, false, datatype(pin) == kPinFloat});
        host.guiWrote(pin);
    }
    void finding(const HostFinding& finding) { host.finding(findingText(finding)); }
};

intptr_t Instance::hostCallback(void* plug, int32_t request, int32_t index, int32_t value, void* pointer,
                                float number) {
    const HostCodeMark answering;
    if (!plug) return 0;
    uint32_t magic;
    // Both kinds of plug are told apart by their first four bytes, so the magic is read before the
    // pointer is cast to either type. Any other value is answered with 0.
    std::memcpy(&magic, plug, sizeof magic);
    if (magic == kDspPlugMagic) {
        auto* self = static_cast<Instance*>(static_cast<DspPlug*>(plug)->hostData);
        if (self->onDspRequestEnter) self->onDspRequestEnter();
        intptr_t result;
        {
            // The host's own records are made and released before the hook
            // hands the time back to the DSP part.
            TraceEntry entry{TraceEntry::Kind::DspHostRequest, request, index, value,
                             reinterpret_cast<intptr_t>(pointer), number, 0, {}};
            if (request == kDspHostSendText) readModuleText(static_cast<const char*>(pointer), entry.text);
            // Kept as an index and not a reference, since answering can start nested requests that
            // append to trace_.
            const size_t at = self->trace_.size();
            self->trace_.push_back(entry);
            DspRequests side{*self};
            result = answerDspRequest(side, request, index, pointer);
            self->trace_[at].result = result;
        }
        if (self->onDspRequestLeave) self->onDspRequestLeave();
        return result;
    }
    if (magic == kGuiPlugMagic) {
        auto* self = static_cast<Instance*>(static_cast<GuiPlug*>(plug)->hostData);
        TraceEntry entry{TraceEntry::Kind::GuiHostRequest, request, index, value,
                         reinterpret_cast<intptr_t>(pointer), number, 0, {}};
        // The side names a text it cannot read; the trace shows it empty.
        if (request == kGuiHostSetPinText || request == kGuiHostSetPinExtraText)
            readModuleText(static_cast<const char*>(pointer), entry.text);
        const size_t at = self->trace_.size();
        self->trace_.push_back(entry);
        GuiRequests side{*self};
        const intptr_t result = answerGuiRequest(side, request, index, value, pointer, number);
        self->trace_[at].result = result;
        // Copies the text now, because the buffer behind the answer is reused by later requests.
        if (request == kGuiHostGetPinText && result) self->trace_[at].text = reinterpret_cast<const char*>(result);
        return result;
    }
    return 0;
}

PinInfo* Instance::dspPin(DspPin number) {
    // A negative number finds nothing, even if a pin without a DSP number holds that same value.
    for (PinInfo& pin : pins_)
        if (pin.dspNumber == number && indexOf(number) >= 0) return &pin;
    return nullptr;
}

// A sent text wins over the pin's storage. The parts that do not apply stay at zero or empty, so a
// SendText notice leaves both numbers 0. A null pointer in a Text pin's storage counts as an empty
// text.
PinValue noticedValue(const PinInfo& pin, const char* text) {
    PinValue value;
    if (text) {
        value.text = text;
    } else if (pin.datatype == kPinText) {
        const char* stored = loadTextPointer(pin.variable);
        value.text = stored ? stored : "";
    } else {
        static_cast<HeldNumber&>(value) = loadNumber(pin.variable, pin.datatype);
    }
    return value;
}

// The change notice of a DSP output: the host takes the value (from storage,
// or the text sent) and, for the link out pin, carries it to the link in pin.
bool Instance::relayFromDsp(DspPin number, const char* text) {
    PinInfo* pin = dspPin(number);
    if (!pin) return false;
    // A sent text the host cannot read is taken as an empty one.
    std::string sent;
    if (text) {
        if (const std::string problem = readModuleText(text, sent); !problem.empty())
            finding("SendText on DSP pin " + std::to_string(indexOf(number)) + ": the text cannot be read: " + problem);
        text = sent.c_str();
    }
    PinValue value = noticedValue(*pin, text);
    dspNotices_.push_back({number, clock_, value.intValue, value.floatValue, value.text});
    // Copies the numbers and the text but not extraText, so a notice leaves the target pin's list
    // text as it was.
    auto store = [&](TablePin tablePin) {
        PinValue& target = values_[row(tablePin)];
        target.intValue = value.intValue;
        target.floatValue = value.floatValue;
        target.text = value.text;
    };
    store(pin->tablePin);
    if (carriesToGui(pin->tablePin, values_.size())) {
        store(kLinkInTablePin);
        // Queued and not sent, because this runs inside the DSP part's own request. pumpGui makes
        // the call later, and by then the link in pin already holds the value.
        guiNotices_.push_back(kLinkInTablePin);
    }
    return true;
}

void Instance::guiWrote(TablePin tablePin) {
    // This merely queues the DSP change, so with a DuringWrite echo the GUI part hears of its
    // write before the DSP part does.
    passToDsp(tablePin);
    switch (options_.echo) {
        case EchoMode::DuringWrite:
            // Each echo that leads to another write nests one guiRequest deeper. Beyond 64 levels
            // the echo is left out, which unwinds the recursion; the written value stays held.
            if (guiDepth_ > kMaxEchoDepth) {
                finding("GUI part keeps writing from its own change notices (pin " + std::to_string(indexOf(tablePin)) +
                        ")");
                return;
            }
            guiRequest(kGuiPinChanged, indexOf(tablePin));
            return;
        case EchoMode::AfterWrite:
            guiNotices_.push_back(tablePin);
            return;
        case EchoMode::Never:
            return;
    }
}

// The host's value of a pin, put where the DSP part reads it.
void Instance::writeHeldValue(const PinInfo& pin, const PinValue& value) {
    if (!pin.variable) return;
    if (pin.datatype != kPinText) return storeNumber(pin.variable, pin.datatype, value);
    // The storage takes a bare pointer, so the text lives in inputTexts_, separate from values_. A
    // later GUI write can then change the held text without touching what the DSP part is reading.
    inputTexts_[pin.tablePin] = value.text;
    storeTextPointer(pin.variable, inputTexts_[pin.tablePin].c_str());
}

// A GUI-side value the DSP part also reads reaches it as a pin change.
void Instance::passToDsp(TablePin tablePin) {
    const PinInfo& pin = pins_[row(tablePin)];
    if (!reachesDsp(pin.flags, pin.dspNumber)) return;
    // A snapshot taken at the time of the write. Two writes before the next delivery, say 1 and
    // then 2, reach the DSP part as two changes with their own values.
    const PinValue value = values_[row(tablePin)];
    queueInputChange(tablePin, kPinChanged, [this, tablePin, value] { writeHeldValue(pins_[row(tablePin)], value); });
}

// --------------------------------------------------------- DSP driving

void Instance::queueInputChange(TablePin tablePin, int32_t status, std::function<void()> write) {
    // at() throws for a pin outside the table, so callers must pass an existing row.
    const PinInfo& pin = pins_.at(row(tablePin));
    if (!pin.hasDspPin()) {
        finding("pin " + std::to_string(indexOf(tablePin)) + " has no DSP number");
        return;
    }
    // Stamped with the current clock, so the event is due at the next deliverDue. The write
    // travels with it and runs just before delivery, so events ahead in the queue still see the
    // old storage.
    events_.push_back({pinStatusEvent(clock_, pin.dspNumber, status), nextSequence_++, std::move(write)});
}

// The type of value sets how many bytes are written, so it has to match the pin's datatype:
// uint8_t for Bool, int16_t for Enum, a pointer for Text.
template <typename T>
static void writeStorage(const PinInfo& pin, T value) {
    if (pin.variable) std::memcpy(pin.variable, &value, sizeof value);
}

void Instance::setInputBool(TablePin tablePin, uint8_t value, int32_t status) {
    // Copied, because the queued write may run after this method has returned if the clock or the
    // queue holds it back.
    const PinInfo pin = this->pin(tablePin);
    queueInputChange(tablePin, status, [pin, value] { writeStorage(pin, value); });
    settle();
}

void Instance::setInputInt(TablePin tablePin, int32_t value, int32_t status) {
    const PinInfo pin = this->pin(tablePin);
    queueInputChange(tablePin, status, [pin, value] { writeStorage(pin, value); });
    settle();
}

void Instance::setInputFloat(TablePin tablePin, float value, int32_t status) {
    const PinInfo pin = this->pin(tablePin);
    queueInputChange(tablePin, status, [pin, value] { writeStorage(pin, value); });
    settle();
}

void Instance::setInputEnum(TablePin tablePin, int16_t value, int32_t status) {
    const PinInfo pin = this->pin(tablePin);
    queueInputChange(tablePin, status, [pin, value] { writeStorage(pin, value); });
    settle();
}

void Instance::setInputText(TablePin tablePin, const char* text, int32_t status) {
    const PinInfo pin = this->pin(tablePin);
    // Null and empty are kept apart: null stores a null pointer, "" a pointer to an empty text.
    // std::string cannot hold the difference, so the flag goes along.
    const bool isNull = text == nullptr;
    const std::string copy = text ? text : "";
    queueInputChange(tablePin, status, [this, pin, isNull, copy] {
        // Done at delivery, so the text the storage points to stays unchanged until the part is
        // about to hear of the new one.
        inputTexts_[pin.tablePin] = copy;
        const char* stored = isNull ? nullptr : inputTexts_[pin.tablePin].c_str();
        writeStorage(pin, stored);
    });
    settle();
}

void Instance::setInputVolts(TablePin tablePin, SampleSource source, int32_t status) {
    const PinInfo pin = this->pin(tablePin);
    queueInputChange(tablePin, status, [this, pin, source] {
        sources_[pin.tablePin] = source;
        // The rest of the current block already carries the new signal.
        auto& buffer = buffers_[pin.tablePin];
        if (buffer.empty()) buffer.assign(static_cast<size_t>(std::max(options_.blockSize, 1)), 0.0f);
        // Samples already processed keep the old signal. With blockStart_ 128 and clock_ 148 the
        // loop starts at i = 20 and asks the source for sample 148. Before the first block it
        // fills the whole buffer.
        for (int64_t i = blockStarted_ ? clock_ - blockStart_ : 0; i < static_cast<int64_t>(buffer.size()); ++i)
            buffer[static_cast<size_t>(i)] = source(blockStart_ + i);
        storeSamplePointer(pin.variable, buffer.data());
    });
    settle();
}

void Instance::sendMidi(int32_t packedMessage, int32_t value) {
    events_.push_back({midiEvent(clock_, packedMessage, value), nextSequence_++, nullptr});
    settle();
}

// Nothing is delivered here; the event waits for the next deliverDue, unlike sendMidi, which
// settles at once.
void Instance::queueEvent(const DspEvent& event) { events_.push_back({event, nextSequence_++, nullptr}); }

std::vector<DspEvent> Instance::queuedEvents() const {
    std::vector<DspEvent> queued;
    // In the order of queueing, which need not be the order in which the events fall due.
    for (const QueuedEvent& entry : events_) queued.push_back(entry.event);
    return queued;
}

void Instance::settle() {
    // Events go first, so that notices the DSP part raises while handling them are sent by the
    // pump in the same call.
    deliverDue();
    if (options_.autoPumpGui) pumpGui();
}

void Instance::deliverDue() {
    // A host delivers an event at a block's first sample together with that
    // block: once the clock has reached the end of the current block, the
    // next one begins before anything is delivered, so an input change made
    // now lands in the buffer the DSP part reads.
    if (blockStarted_ && clock_ - blockStart_ >= std::max<int64_t>(options_.blockSize, 1)) startBlock();
    // Delivers the earliest due event, ties broken by sequence, then searches again because
    // delivery may queue more. At clock 100, stamps 95 (sequence 2), 95 (sequence 1), 90 and 110
    // go out as 90, 95 (1), 95 (2), while 110 waits.
    for (int delivered = 0; delivered < kMaxEventsPerDelivery; ++delivered) {
        auto due = events_.end();
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            const int32_t ahead = samplesAhead(it->event.timeStamp, clock_);
            if (ahead > 0) continue;
            const int32_t dueAhead = due == events_.end() ? 0 : samplesAhead(due->event.timeStamp, clock_);
            if (due == events_.end() || ahead < dueAhead || (ahead == dueAhead && it->sequence < due->sequence))
                due = it;
        }
        if (due == events_.end()) return;
        // Taken out of the queue before delivery, since the part may add events during the call
        // and invalidate the iterator.
        QueuedEvent queued = std::move(*due);
        events_.erase(due);
        deliver(queued);
    }
    // Reached after kMaxEventsPerDelivery events. What is still queued stays there for the next
    // call.
    finding("the DSP part keeps scheduling events at the current clock");
}

void Instance::deliver(QueuedEvent& queued) {
    if (!dspPlug_) return;
    ActionScope action(*this);
    // The storage has to hold the new value before the part receives the event that tells it to
    // read the pin.
    if (queued.beforeDelivery) queued.beforeDelivery();
    // Cleared before the call and not after it, so that a Sleep request made while handling the
    // event still takes effect.
    asleep_ = false;
    trace_.push_back({TraceEntry::Kind::Event, queued.event.kind, queued.event.intParam1, queued.event.intParam2,
                      reinterpret_cast<intptr_t>(queued.event.pointerParam), 0.0f, 0, {}});
    DspPlug* plug = dspPlug_;
    if (onDspEnter) onDspEnter("event");
    library_.call(plug->event, plug->object, &queued.event);
    if (onDspLeave) onDspLeave("event");
}

void Instance::startBlock() {
    blockStart_ = clock_;
    blockStarted_ = true;
    for (auto& [tablePin, buffer] : buffers_) {
        auto source = sources_.find(tablePin);
        // Sources are asked by absolute sample position, so the signal continues across blocks.
        // Pins without a source are silenced again at the start of each block.
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = source != sources_.end() ? source->second(blockStart_ + static_cast<int64_t>(i)) : 0.0f;
    }
}

void Instance::callProcess(int32_t offset, int32_t count) {
    // A part may have no process routine, in which case the clock passes without a call or a trace
    // entry.
    if (!dspPlug_ || !dspPlug_->process) return;
    ActionScope action(*this);
    trace_.push_back({TraceEntry::Kind::Process, 0, offset, count, 0, 0.0f, 0, {}});
    DspPlug* plug = dspPlug_;
    if (onDspEnter) onDspEnter("process");
    library_.call(plug->process, plug->object, offset, count);
    if (onDspLeave) onDspLeave("process");
}

// A step ends at the requested end, the block's end or the next event, whichever comes first. With
// blocks of 64, a first run of 100 samples and an event at 30, process gets offset and count (0,
// 30), (30, 34) and (0, 36).
void Instance::run(int64_t samples) {
    const int64_t blockSize = std::max(options_.blockSize, 1);
    const int64_t end = clock_ + samples;
    while (clock_ < end) {
        if (!blockStarted_) startBlock();
        // Has to come before the step is measured: it may begin the next block, and the events it
        // leaves waiting lie ahead of the clock and can shorten the step.
        deliverDue();
        int64_t stop = std::min(end, blockStart_ + blockSize);
        for (const QueuedEvent& queued : events_)
            if (const int32_t ahead = samplesAhead(queued.event.timeStamp, clock_); ahead > 0 && clock_ + ahead < stop)
                stop = clock_ + ahead;
        if (!asleep_) callProcess(static_cast<int32_t>(clock_ - blockStart_), static_cast<int32_t>(stop - clock_));
        const int64_t from = clock_;
        clock_ = stop;
        if (options_.autoPumpGui) pumpGui();
        // Gets the position before the step; clock_ already stands at its end.
        if (onAdvance) onAdvance(from);
    }
    // Delivers events stamped exactly at the end. When the run stops on a block boundary, this
    // also begins the next block.
    settle();
}

int32_t Instance::dspStorageInt(TablePin tablePin) const {
    const PinInfo& pin = this->pin(tablePin);
    if (!pin.variable) return 0;
    switch (pin.datatype) {
        case kPinBool:
            return *static_cast<const uint8_t*>(pin.variable);
        case kPinEnum:
            return *static_cast<const int16_t*>(pin.variable);
        // Other types answer their first four bytes as they are, so a Float pin holding 1.0 gives
        // 1065353216, its bit pattern.
        default: {
            int32_t bits;
            std::memcpy(&bits, pin.variable, 4);
            return bits;
        }
    }
}

const char* Instance::dspStorageText(TablePin tablePin) const {
    const PinInfo& pin = this->pin(tablePin);
    // Hands out the pointer found in the storage without copying the text, so it lasts only as
    // long as that text does.
    return pin.variable ? *static_cast<const char* const*>(pin.variable) : nullptr;
}

// ------------------------------------------------------------- GUI side

void Instance::editInt(TablePin tablePin, int32_t value) {
    // An edit changes the held value first, as both parts read from it. The DSP change is queued
    // next, but the GUI part hears first, because the queue is emptied by the settle inside
    // pinChanged.
    values_.at(row(tablePin)).intValue = value;
    passToDsp(tablePin);
    pinChanged(tablePin);
}

void Instance::editFloat(TablePin tablePin, float value) {
    values_.at(row(tablePin)).floatValue = value;
    passToDsp(tablePin);
    pinChanged(tablePin);
}

void Instance::editText(TablePin tablePin, const std::string& text) {
    values_.at(row(tablePin)).text = text;
    passToDsp(tablePin);
    pinChanged(tablePin);
}

// The presets change the held value and tell neither part, so a preset made before openDsp is what
// the DSP part finds in its storage.
void Instance::presetInt(TablePin tablePin, int32_t value) { values_.at(row(tablePin)).intValue = value; }
void Instance::presetFloat(TablePin tablePin, float value) { values_.at(row(tablePin)).floatValue = value; }
void Instance::presetText(TablePin tablePin, const std::string& text) { values_.at(row(tablePin)).text = text; }

void Instance::setExtraText(TablePin tablePin, const std::u16string& text) {
    values_.at(row(tablePin)).extraText = text;
}

void Instance::connect(TablePin tablePin) {
    guiRequest(kGuiConnected, indexOf(tablePin));
    if (options_.autoPumpGui) pumpGui();
}

void Instance::disconnect(TablePin tablePin) {
    guiRequest(kGuiDisconnected, indexOf(tablePin));
    if (options_.autoPumpGui) pumpGui();
}

void Instance::pinChanged(TablePin tablePin) {
    guiRequest(kGuiPinChanged, indexOf(tablePin));
    settle();
}

void Instance::pumpGui() {
    for (int delivered = 0; delivered < kMaxNoticesPerPump; ++delivered) {
        if (guiNotices_.empty()) return;
        const TablePin tablePin = guiNotices_.front();
        // Removed before the request, so notices the part causes while handling this one join the
        // end of the queue and are sent in turn.
        guiNotices_.pop_front();
        guiRequest(kGuiPinChanged, indexOf(tablePin));
        // Lets the DSP part react to what the GUI part just wrote before the next notice goes out;
        // its reaction may add notices to this same loop.
        deliverDue();
    }
    finding("GUI notices do not settle");
    // The remaining notices are dropped so that the next pump does not resume the same endless
    // exchange. The held values stay.
    guiNotices_.clear();
}

size_t Instance::count(TraceEntry::Kind kind, int32_t request) const {
    // Kind is compared too, because the request field means different things: for an Event entry
    // it holds the event's kind, for a Process entry 0.
    return static_cast<size_t>(std::count_if(trace_.begin(), trace_.end(), [&](const TraceEntry& entry) {
        return entry.kind == kind && entry.request == request;
    }));
}

void Instance::finding(std::string message) { findings_.push_back(std::move(message)); }

}  // namespace plughost
