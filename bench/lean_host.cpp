/*
 * Plays the host to one module: it makes the DSP and GUI parts, holds a value per pin in values_
 * and answers the requests that come back through callback. Changes for the DSP part travel as
 * events sorted by time stamp, those for the GUI part as pin numbers in a ring; deliverDue and
 * pumpGui empty the two queues, and work done for one can refill the other. The clock moves in
 * runBlock alone. create() has to succeed before open(), which hands over the held values and then
 * starts both parts. Scope guards around the crossings between host and module code keep the
 * counts and steer instruction collection.
 */
#include "bench/lean_host.h"

#include <algorithm>
#include <cstring>

#include "framework/abi/requests.h"
#include "host/protocol/answer_requests.h"

#include "bench/count_window.h"

namespace bench {

using plughost::DspPin;
using plughost::indexOf;
using plughost::row;
using plughost::samplesAhead;
using plughost::TablePin;

// samplesAhead for the lean host's unsigned clocks.
std::int32_t ahead(std::uint32_t clock, std::uint32_t from) {
    return samplesAhead(static_cast<std::int32_t>(clock), from);
}

// Whose code is running now. The guards below save and restore it, so nested calls (host to GUI
// part, back to host, on to DSP part) unwind to the right owner.
Running gRunning = Running::Host;

namespace {

// moduleShareOnly arms the switching in follow(); collecting mirrors the counter's on/off state,
// because toggleCounting only flips it and does not say which way it went.
bool moduleShareOnly = false;
bool collecting = false;

// Switches callgrind's collection to follow the code that runs.
void follow(Running running) {
    if (!moduleShareOnly) return;
    const bool wanted = running != Running::Host;
    // Passing from one module part to the other, or nesting within one, leaves the state as it is.
    // A toggle here would turn collection off in the middle of module code.
    if (wanted == collecting) return;
    toggleCounting();
    collecting = wanted;
}

// Marks a call into module code: counted (as a crossing and as an entry),
// and flagged as the module's time.
class IntoModule {
public:
    IntoModule(std::int64_t& crossings, std::int64_t& entries, Running part) : saved_(gRunning) {
        // crossings counts both directions and entries only this one, so the module's calls to the
        // host are crossings minus entries. Both are raised before follow() so that the
        // bookkeeping stays outside the collection window.
        ++crossings;
        ++entries;
        gRunning = part;
        follow(gRunning);
    }
    ~IntoModule() {
        gRunning = saved_;
        follow(gRunning);
    }

private:
    Running saved_;
};

// The host's own work while it answers a module's request.
class BackInHost {
public:
    explicit BackInHost(std::int64_t& crossings) : saved_(gRunning) {
        ++crossings;
        gRunning = Running::Host;
        follow(gRunning);
    }
    ~BackInHost() {
        // Restores the part that made the request, not a fixed one, so collection resumes as that
        // part's code does.
        gRunning = saved_;
        follow(gRunning);
    }

private:
    Running saved_;
};

}  // namespace

// To be called from host code, between passes. Switching off closes a window that is still open,
// so that the next whole-path count starts from a counter that is off.
void collectModuleShareOnly(bool on) {
    if (!on && collecting) toggleCounting();
    collecting = false;
    moduleShareOnly = on;
}

LeanHost::LeanHost(const plughost::ModuleLibrary& library, Options options)
    : library_(library), options_(options) {}

LeanHost::~LeanHost() { close(); }

// Makes both parts and builds the pin table by asking the DSP part for pin after pin until it
// answers 0. Returns false if either part could not be made; nothing is opened yet.
bool LeanHost::create() {
    {
        IntoModule into(crossings_, entries_, Running::DspPart);
        dspPlug_ = static_cast<DspPlug*>(library_.makeModule(0, kMakeDspPart, &LeanHost::callback, this));
    }
    {
        IntoModule into(crossings_, entries_, Running::GuiPart);
        guiPlug_ = static_cast<GuiPlug*>(library_.makeModule(0, kMakeGuiPart, &LeanHost::callback, this));
    }
    if (!dspPlug_ || !guiPlug_) return false;
    pins_.clear();
    std::int32_t dspNumber = 0;
    for (std::int32_t index = 0; index < kMaxPins; ++index) {
        PinProperties properties{};
        if (!dspRequest(kDspGetPinProperties, index, 0, &properties)) break;
        PinInfo info;
        info.tablePin = TablePin{index};
        info.direction = properties.direction;
        info.datatype = properties.datatype;
        info.flags = properties.flags;
        info.variable = properties.variable;
        info.name = properties.name ? properties.name : "";
        info.defaultValue = properties.defaultValue;
        info.enumList = properties.datatypeExtra;
        // Two numberings run side by side: the table index counts all pins, the DSP number only
        // those on the DSP side. With pins 0 and 2 on the DSP side and pin 1 not, pin 2 gets DSP
        // number 1 and tableOfDsp_[1] holds 2.
        if (pinIsDspSide(info.flags)) {
            tableOfDsp_[static_cast<std::size_t>(dspNumber)] = info.tablePin;
            info.dspNumber = DspPin{dspNumber++};
        }
        pins_.push_back(info);
    }
    dspPinCount_ = dspNumber;
    // Sized once, here. writeHeldValue gives the module pointers to buffers held in these entries,
    // so values_ must not be resized while the parts live.
    values_.assign(pins_.size(), Value{});
    for (const PinInfo& pin : pins_) {
        Value& value = values_[row(pin.tablePin)];
        if (pin.datatype == kPinText)
            storeText(value, pin.defaultValue ? pin.defaultValue : "");
        else
            static_cast<plughost::HeldNumber&>(value) = plughost::defaultNumber(pin.datatype, pin.defaultValue,
                                                                                pin.enumList);
        if (pin.enumList) setExtraText(pin.tablePin, pin.enumList);
        // Same length as the block runBlock plays, with the same minimum of one sample, so an
        // offset plus a count passed to process stays within the buffer.
        if (pin.datatype == kPinVolts) value.samples.assign(static_cast<std::size_t>(std::max(options_.blockSize, 1)), 0.0f);
    }
    return true;
}

void LeanHost::open() {
    dspRequest(kDspSetSampleRate, 0, 0, nullptr, options_.sampleRate);
    dspRequest(kDspSetBlockSize, 0, options_.blockSize);
    // Inputs and parameters are put in place before kDspOpen, so the part finds its starting
    // values when it opens. Output variables are left alone: the module writes those.
    for (const PinInfo& pin : pins_)
        if (indexOf(pin.dspNumber) >= 0 && pin.direction != kPinOut) writeHeldValue(pin);
    dspRequest(kDspOpen);
    // Set before the GUI part opens, so that values it writes while opening already reach the DSP
    // part as events.
    dspOpen_ = true;
    guiRequest(kGuiOpen, 0);
    pumpGui();
}

// The GUI part goes first, while the DSP part is still there to take its last writes. Each pointer
// is cleared after use, so a second call, such as the destructor's after an explicit close, does
// nothing.
void LeanHost::close() {
    if (guiPlug_) guiRequest(kGuiClose);
    guiPlug_ = nullptr;
    if (dspPlug_) dspRequest(kDspClose);
    dspPlug_ = nullptr;
    dspOpen_ = false;
}

// The held value of an input or parameter, put where the DSP part reads it.
void LeanHost::writeHeldValue(const PinInfo& pin) {
    if (!pin.variable) return;
    Value& value = values_[row(pin.tablePin)];
    switch (pin.datatype) {
        case kPinText: {
            // The module's pointer leads to inputText, a copy apart from text. GUI writes and
            // relays change text freely, and the module sees the new text only once this copy is
            // made.
            const std::size_t length = std::min(value.textLength, kTextCapacity - 1);
            std::memcpy(value.inputText.data(), value.text.data(), length);
            value.inputText[length] = '\0';
            plughost::storeTextPointer(pin.variable, value.inputText.data());
            break;
        }
        case kPinVolts:
            plughost::storeSamplePointer(pin.variable, value.samples.data());
            break;
        default:
            plughost::storeNumber(pin.variable, pin.datatype, value);
            break;
    }
}

// Answers null for a number outside 0 to dspPinCount_ - 1, which the callers use to refuse a
// module's request.
const LeanHost::PinInfo* LeanHost::byDspNumber(DspPin dspNumber) const {
    if (indexOf(dspNumber) < 0 || indexOf(dspNumber) >= dspPinCount_) return nullptr;
    return &pins_[row(tableOfDsp_[static_cast<std::size_t>(indexOf(dspNumber))])];
}

// ------------------------------------------------------------ requests

intptr_t LeanHost::dspRequest(std::int32_t request, std::int32_t index, std::int32_t value, void* pointer,
                              float number) {
    if (!dspPlug_) return 0;
    IntoModule into(crossings_, entries_, Running::DspPart);
    return dspPlug_->dispatch(dspPlug_, request, index, value, pointer, number);
}

intptr_t LeanHost::guiRequest(std::int32_t request, std::int32_t index) {
    if (!guiPlug_) return 0;
    IntoModule into(crossings_, entries_, Running::GuiPart);
    return guiPlug_->dispatch(guiPlug_, request, index, 0, nullptr, 0.0f);
}

// What answerDspRequest needs from a host, expressed in this host's state. It holds only a
// reference and is built anew for each callback. sampleClock moves on within a block while
// bufferStartClock stays at its start, and findings are counted, not reported.
struct LeanHost::DspRequests {
    LeanHost& host;

    std::int32_t sampleClock() const { return static_cast<std::int32_t>(host.clock_); }
    std::int32_t bufferStartClock() const { return static_cast<std::int32_t>(host.blockStart_); }
    float* pinBuffer(DspPin dspNumber) {
        const PinInfo* pin = host.byDspNumber(dspNumber);
        if (!pin || pin->datatype != kPinVolts) return nullptr;
        return host.values_[row(pin->tablePin)].samples.data();
    }
    bool holdsDspPin(DspPin dspNumber) const {
        return indexOf(dspNumber) >= 0 && (indexOf(dspNumber) < host.dspPinCount_ || host.byDspNumber(dspNumber));
    }
    void sleep() { host.asleep_ = true; }
    std::int32_t dspPinCount() const { return host.dspPinCount_; }
    void addEvent(const DspEvent& event) { host.queueEvent(event); }
    bool takeNotice(DspPin dspNumber, const char* text) { return host.takeRelay(dspNumber, text); }
    void finding(const plughost::HostFinding&) { ++host.findings_; }
};

// The GUI part's counterpart of DspRequests. Writes go to values_ first and then through guiWrote,
// which passes them on.
struct LeanHost::GuiRequests {
    LeanHost& host;

    Value& value(TablePin tablePin) { return host.values_[row(tablePin)]; }

    std::size_t pinCount() const { return host.values_.size(); }
    void requestStarts() {}
    std::int32_t datatype(TablePin tablePin) const { return host.pins_[row(tablePin)].datatype; }
    plughost::HeldNumber& held(TablePin tablePin) { return value(tablePin); }
    const char* textAnswer(TablePin tablePin) { return value(tablePin).text.data(); }
    void storeText(TablePin tablePin, const char* text) { host.storeText(value(tablePin), text); }
    std::u16string_view extraText(TablePin tablePin) {
        const Value& held = value(tablePin);
        return {held.extra.data(), held.extraLength};
    }
    void storeExtraText(TablePin tablePin, std::string_view text) { host.setExtraText(tablePin, text); }
    void textWritten(TablePin tablePin) { host.guiWrote(tablePin); }
    void numberWritten(TablePin tablePin, std::int32_t, float) { host.guiWrote(tablePin); }
    void finding(const plughost::HostFinding&) { ++host.findings_; }
};

intptr_t LeanHost::callback(void* plug, std::int32_t request, std::int32_t index, std::int32_t value, void* pointer,
                            float number) {
    // One callback serves both parts. The number at the start of the plug tells which one is
    // calling, and it is copied out before the plug's type is known; whatever lacks the DSP part's
    // number is taken for the GUI part.
    std::uint32_t magic;
    std::memcpy(&magic, plug, sizeof magic);
    if (magic == kDspPlugMagic) {
        auto* self = static_cast<LeanHost*>(static_cast<DspPlug*>(plug)->hostData);
        BackInHost back(self->crossings_);
        DspRequests requests{*self};
        return plughost::answerDspRequest(requests, request, index, pointer);
    }
    auto* self = static_cast<LeanHost*>(static_cast<GuiPlug*>(plug)->hostData);
    BackInHost back(self->crossings_);
    GuiRequests requests{*self};
    return plughost::answerGuiRequest(requests, request, index, value, pointer, number);
}

// Runs inside a GUI request, after the value has been stored. It only queues the consequences, so
// neither part is entered again from within its own call. Before open() a write just rests in
// values_, and open() hands it over.
void LeanHost::guiWrote(TablePin tablePin) {
    const PinInfo& pin = pins_[row(tablePin)];
    ++guiWrites_;
    // A value the DSP part also reads reaches it as a pin change.
    if (plughost::reachesDsp(pin.flags, pin.dspNumber) && dspOpen_) {
        // The event says which pin changed but not to what, so the variable has to hold the new
        // value before the event is delivered.
        writeHeldValue(pin);
        queueEvent(plughost::pinStatusEvent(clock_, pin.dspNumber, kPinChanged));
    }
    if (options_.echoWrites) queueNotice(tablePin);
}

// A change notice of the DSP part: the host takes the value, and the relay
// output's goes on to the GUI part's relay input.
bool LeanHost::takeRelay(DspPin dspPin, const char* text) {
    const PinInfo* pin = byDspNumber(dspPin);
    if (!pin) return false;
    ++notices_;
    Value& held = values_[row(pin->tablePin)];
    // A text passed with the notice wins; without one, the value is read from the pin's own
    // variable, as text or as a number by datatype.
    if (text)
        storeText(held, text);
    else if (pin->variable && pin->datatype == kPinText)
        storeText(held, plughost::loadTextPointer(pin->variable));
    else if (pin->variable)
        static_cast<plughost::HeldNumber&>(held) = plughost::loadNumber(pin->variable, pin->datatype);
    if (!plughost::carriesToGui(pin->tablePin, values_.size()) || !options_.relayToGui) return true;
    Value& linkIn = values_[row(plughost::kLinkInTablePin)];
    // Numbers and text are both copied, whatever the pin's type. The extra byte is the terminator,
    // which textLength leaves out.
    linkIn.intValue = held.intValue;
    linkIn.floatValue = held.floatValue;
    linkIn.textLength = held.textLength;
    std::memcpy(linkIn.text.data(), held.text.data(), held.textLength + 1);
    queueNotice(plughost::kLinkInTablePin);
    return true;
}

void LeanHost::storeText(Value& value, const char* text) {
    std::size_t length = 0;
    // Stops at the capacity less one, so a longer text is cut and there is always room for the
    // terminator. A null text is stored as an empty one.
    if (text)
        while (length < kTextCapacity - 1 && text[length] != '\0') ++length;
    // memcpy may not be given a null pointer even for zero bytes, hence the empty literal.
    std::memcpy(value.text.data(), text ? text : "", length);
    value.text[length] = '\0';
    value.textLength = length;
}

void LeanHost::setExtraText(TablePin tablePin, std::string_view text) {
    Value& value = values_.at(row(tablePin));
    // The returned length bounds the view that extraText gives out.
    value.extraLength = plughost::widenExtraText(text, value.extra.data(), kExtraCapacity);
}

// ------------------------------------------------------------- events

void LeanHost::queueEvent(const DspEvent& event) {
    if (eventCount_ == kMaxEvents) return;  // a module flooding the host loses events here
    DspEvent copy = event;
    // Order is kept by position in the array, so a link copied from the module's event must not
    // survive.
    copy.next = nullptr;
    // After every event due no later than it: time-stamp order, stable.
    int at = eventCount_;
    // With stamps 10, 20, 20 queued, a new 15 moves both 20s up one place and lands second, while
    // a new 20 moves nothing and goes last.
    while (at > 0 && samplesAhead(copy.timeStamp, events_[static_cast<std::size_t>(at - 1)].timeStamp) < 0) {
        events_[static_cast<std::size_t>(at)] = events_[static_cast<std::size_t>(at - 1)];
        --at;
    }
    events_[static_cast<std::size_t>(at)] = copy;
    ++eventCount_;
}

void LeanHost::deliver(DspEvent& event) {
    // Any event wakes the part. The flag is cleared before the call, so that a sleep request made
    // while handling the event still holds afterwards.
    asleep_ = false;
    IntoModule into(crossings_, entries_, Running::DspPart);
    dspPlug_->event(dspPlug_->object, &event);
}

void LeanHost::deliverDue() {
    // Bounded: a part that keeps scheduling at the current clock stops here.
    for (int delivered = 0; delivered < 1000 && eventCount_ > 0 && dspPlug_; ++delivered) {
        // The array is sorted, so the first event that lies ahead of the clock ends the search;
        // those stamped at or before the clock are due.
        if (samplesAhead(events_[0].timeStamp, clock_) > 0) return;
        // Taken out and the gap closed before delivery, because the handler may queue further
        // events and so shift the array under a reference.
        DspEvent event = events_[0];
        --eventCount_;
        for (int i = 0; i < eventCount_; ++i) events_[static_cast<std::size_t>(i)] = events_[static_cast<std::size_t>(i + 1)];
        deliver(event);
    }
}

// Expects the new value to be in the pin's variable already. Events due earlier go first, then
// this one straight to the part without passing through the queue, then whatever its handler
// scheduled for the current clock, and last the notices for the GUI part.
void LeanHost::changeInput(TablePin tablePin, std::int32_t status) {
    const PinInfo& pin = pins_.at(row(tablePin));
    DspEvent event = plughost::pinStatusEvent(clock_, pin.dspNumber, status);
    deliverDue();
    deliver(event);
    deliverDue();
    pumpGui();
}

void LeanHost::setInputBool(TablePin tablePin, std::uint8_t value) {
    values_[row(tablePin)].intValue = value;
    writeHeldValue(pins_[row(tablePin)]);
    changeInput(tablePin, kPinChanged);
}

void LeanHost::setInputInt(TablePin tablePin, std::int32_t value) {
    values_[row(tablePin)].intValue = value;
    writeHeldValue(pins_[row(tablePin)]);
    changeInput(tablePin, kPinChanged);
}

void LeanHost::setInputEnum(TablePin tablePin, std::int16_t value) {
    values_[row(tablePin)].intValue = value;
    writeHeldValue(pins_[row(tablePin)]);
    changeInput(tablePin, kPinChanged);
}

void LeanHost::setInputFloat(TablePin tablePin, float value) {
    values_[row(tablePin)].floatValue = value;
    writeHeldValue(pins_[row(tablePin)]);
    changeInput(tablePin, kPinChanged);
}

void LeanHost::setInputText(TablePin tablePin, std::string_view text) {
    Value& value = values_[row(tablePin)];
    // The view need not end in a zero, so the length is cut to fit and the terminator added here.
    const std::size_t length = std::min(text.size(), kTextCapacity - 1);
    std::memcpy(value.text.data(), text.data(), length);
    value.text[length] = '\0';
    value.textLength = length;
    writeHeldValue(pins_[row(tablePin)]);
    changeInput(tablePin, kPinChanged);
}

// Gives direct access to the samples the module's pointer leads to; filling them sends no event.
float* LeanHost::voltsBuffer(TablePin tablePin) { return values_.at(row(tablePin)).samples.data(); }

void LeanHost::sendMidi(std::int32_t packedMessage, std::int32_t value) {
    DspEvent event = plughost::midiEvent(clock_, packedMessage, value);
    deliverDue();
    deliver(event);
    deliverDue();
    pumpGui();
}

// Plays one block in stretches that end where the next event is due. With 64 samples from clock
// 1000 and an event at 1010, process gets offset 0 and count 10, the event is delivered, and
// process gets offset 10 and count 54.
void LeanHost::runBlock() {
    if (!dspPlug_) return;
    blockStart_ = clock_;
    const std::uint32_t end = clock_ + static_cast<std::uint32_t>(std::max(options_.blockSize, 1));
    while (ahead(end, clock_) > 0) {
        deliverDue();
        std::uint32_t stop = end;
        // Strictly before the end: an event stamped exactly at the end does not split this block
        // and stays queued until the clock has got there.
        if (eventCount_ > 0 && ahead(stop, static_cast<std::uint32_t>(events_[0].timeStamp)) > 0)
            stop = static_cast<std::uint32_t>(events_[0].timeStamp);
        // A sleeping part is not called, yet the clock goes on, so a later event still comes due
        // and wakes it in mid-block.
        if (!asleep_) {
            IntoModule into(crossings_, entries_, Running::DspPart);
            dspPlug_->process(dspPlug_->object, ahead(clock_, blockStart_), ahead(stop, clock_));
        }
        clock_ = stop;
    }
    pumpGui();
}

// --------------------------------------------------------------- GUI

void LeanHost::queueNotice(TablePin tablePin) {
    // A notice carries only the pin number. If the ring is full the notice is dropped, but the
    // value itself remains in values_.
    if (noticeCount_ == kMaxNotices) return;
    // The ring wraps: in one of 8 places with the head at 6 and 3 waiting, the next goes to place
    // (6 + 3) % 8 = 1.
    notices_queue_[static_cast<std::size_t>((noticeHead_ + noticeCount_) % kMaxNotices)] = indexOf(tablePin);
    ++noticeCount_;
}

void LeanHost::pumpGui() {
    // The two parts can keep answering each other, with a GUI write causing a relay that causes
    // another notice. The limit ends such a loop and leaves the rest queued.
    for (int delivered = 0; delivered < 1000 && noticeCount_ > 0; ++delivered) {
        const TablePin tablePin{notices_queue_[static_cast<std::size_t>(noticeHead_)]};
        // The place is freed before the GUI part is called, since its writes may queue new
        // notices.
        noticeHead_ = (noticeHead_ + 1) % kMaxNotices;
        --noticeCount_;
        guiRequest(kGuiPinChanged, indexOf(tablePin));
        // Lets the DSP part react to what the GUI part has just written before the next notice
        // goes out.
        deliverDue();
    }
}

void LeanHost::connect(TablePin tablePin) {
    guiRequest(kGuiConnected, indexOf(tablePin));
    pumpGui();
}

void LeanHost::editInt(TablePin tablePin, std::int32_t value) {
    values_.at(row(tablePin)).intValue = value;
    edited(tablePin);
}

void LeanHost::editFloat(TablePin tablePin, float value) {
    values_.at(row(tablePin)).floatValue = value;
    edited(tablePin);
}

// Expects the value to be stored already. The DSP part's event is queued but delivered only after
// the GUI part has been told, so events caused by the GUI part's own writes at this clock line up
// behind it.
void LeanHost::edited(TablePin tablePin) {
    const PinInfo& pin = pins_[row(tablePin)];
    if (plughost::reachesDsp(pin.flags, pin.dspNumber)) {
        writeHeldValue(pin);
        queueEvent(plughost::pinStatusEvent(clock_, pin.dspNumber, kPinChanged));
    }
    guiRequest(kGuiPinChanged, indexOf(tablePin));
    deliverDue();
    pumpGui();
}

}  // namespace bench
