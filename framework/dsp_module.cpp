#include "framework/dsp_module.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace dsp2gui {

namespace {

// The answer to GetProcessRoutine: one record for the whole library,
// rewritten on every request, and the one piece of memory that the interface
// makes all DSP parts of a library write in common. That is safe because the
// host asks from its audio thread, which runs every DSP part one request at a
// time, and reads the answer before it asks again; a host that runs DSP parts
// on several audio threads has to ask one part at a time across them too
// (plughost's threaded mode asks under a lock).
ProcessRoutineInfo processRoutineInfo;

}  // namespace

// ---------------------------------------------------------------- Pin

Pin::Pin(DspModule& module, DspPin number, PinDatatype datatype, void* variable) noexcept
    : value_(variable), module_(&module), number_(number), datatype_(datatype) {
    if (variable) return;
    switch (datatype) {
        case kPinEnum:
        case kPinBool:
        case kPinFloat:
        case kPinInt:
            value_ = &ownStorage_;
            break;
        case kPinVolts:
            // The cell holds the address of the host's sample buffer.
            ownStorage_.pointer = reinterpret_cast<void*>(module.callHost(kDspHostGetPinBuffer, indexOf(number)));
            value_ = &ownStorage_;
            break;
        default:  // Text, Midi and unknown types have no own storage.
            break;
    }
}

float Pin::currentVolts() const noexcept {
    if (!value_) return 0.0f;
    const float* buffer = *static_cast<float* const*>(value_);
    if (!buffer) return 0.0f;
    const auto clock = static_cast<std::int64_t>(module_->getSampleClock());
    const auto start = static_cast<std::int64_t>(
        static_cast<std::int32_t>(module_->callHost(kDspHostGetBufferStartClock, indexOf(number_))));
    const std::int64_t blockSize = module_->getBlockSize();
    // The host's clock and buffer may disagree; never read outside the block.
    std::int64_t index = clock - start;
    if (index >= blockSize) index = blockSize - 1;
    if (index < 0) index = 0;
    return buffer[index];
}

// ---------------------------------------------------------- DspModule

DspModule::DspModule(HostCallback callback, void* hostData, PinTable table, void* storage, EventFunction entry) noexcept
    : callback_(callbackOrStandIn(callback)), table_(table), storage_(storage), aliveTag_(kAlive) {
    std::memset(&plug_, 0, sizeof plug_);
    plug_.magic = kDspPlugMagic;
    plug_.version = 1;
    plug_.hostData = hostData;
    plug_.object = this;
    plug_.dispatch = &DspModule::dispatchEntry;
    plug_.process = &DspModule::idleRoutine;
    plug_.event = entry;
    plug_.sampleRate = 44100.0f;
    plug_.blockSize = 1024;
    std::memset(&routineRecord_, 0, sizeof routineRecord_);
    routineRecord_.routine = &DspModule::idleRoutine;
}

DspModule::~DspModule() {
    for (std::int32_t i = 0; i < pinCount_; ++i) pins_[i].~Pin();
    std::free(pins_);
    aliveTag_ = 0;
}

DspModule* DspModule::fromPlug(void* plug) noexcept {
    auto* record = static_cast<DspPlug*>(plug);
    if (!record || record->magic != kDspPlugMagic) return nullptr;
    DspModule* module = fromObject(record->object);
    return module && module->plug() == record ? module : nullptr;
}

intptr_t DSP2GUI_CALL DspModule::dispatchEntry(void* plug, std::int32_t request, std::int32_t index, std::int32_t value,
                                               void* pointer, float number) noexcept {
    DspModule* module = fromPlug(plug);
    if (!module) return 0;
    return guarded<intptr_t>(0, [&] { return module->dispatch(request, index, value, pointer, number); });
}

void DSP2GUI_CALL DspModule::idleRoutine(void*, std::int32_t, std::int32_t) noexcept {}

void DSP2GUI_CALL DspModule::sleepRoutine(void* object, std::int32_t, std::int32_t) noexcept {
    if (DspModule* module = fromObject(object)) module->sleep();
}

// The DSP requests, one row each. Codes not listed answer 0; 8 and 12 reach
// hooks that no module overrides, so they are not listed either.
intptr_t DspModule::dispatch(std::int32_t request, std::int32_t index, std::int32_t value, void* pointer,
                             float number) {
    struct Row {
        DspRequest code;
        intptr_t (*handle)(DspModule&, std::int32_t index, std::int32_t value, void* pointer, float number);
    };
    static constexpr Row kRequests[] = {
        {kDspOpen,
         [](DspModule& m, std::int32_t, std::int32_t, void*, float) -> intptr_t {
             m.open();
             return 0;
         }},
        {kDspClose,
         [](DspModule& m, std::int32_t, std::int32_t, void*, float) -> intptr_t {
             m.close();
             delete &m;
             return 1;
         }},
        {kDspSetSampleRate,
         [](DspModule& m, std::int32_t, std::int32_t, void*, float number) -> intptr_t {
             m.setSampleRate(number);
             return 0;
         }},
        {kDspSetBlockSize,
         [](DspModule& m, std::int32_t, std::int32_t value, void*, float) -> intptr_t {
             m.setBlockSize(value);
             return 0;
         }},
        {kDspGetPinProperties,
         [](DspModule& m, std::int32_t index, std::int32_t, void* pointer, float) -> intptr_t {
             if (!pointer) return 0;
             return m.getPinProperties(TablePin{index}, *static_cast<PinProperties*>(pointer)) ? 1 : 0;
         }},
        {kDspGetProcessRoutine,
         [](DspModule& m, std::int32_t, std::int32_t, void*, float) -> intptr_t {
             processRoutineInfo = {1, 16, &m.routineRecord_, 0};
             return reinterpret_cast<intptr_t>(&processRoutineInfo);
         }},
    };
    for (const Row& row : kRequests)
        if (row.code == request) return row.handle(*this, index, value, pointer, number);
    return 0;
}

void DspModule::onPinChange(Pin&) {}
void DspModule::onMidiData(std::int32_t, std::int32_t, std::int32_t) {}
void DspModule::close() {}

void DspModule::handleOtherEvent(const DspEvent& event) {
    switch (event.kind) {
        case kEventMidiData:
            onMidiData(event.timeStamp, event.intParam1, event.intParam2 & 0xFFFF);
            return;
        case kEventDeferredCall:
            if (event.pointerParam) reinterpret_cast<DeferredRoutine>(event.pointerParam)(this);
            return;
        default:
            return;
    }
}

bool DspModule::getPinProperties(TablePin tablePin, PinProperties& properties) {
    const std::int32_t index = indexOf(tablePin);
    if (index < 0 || static_cast<std::size_t>(index) >= table_.size()) return false;
    const PinRow& row = table_[static_cast<std::size_t>(index)];
    properties.variable = storageAt(row.storageOffset);
    properties.direction = row.direction;
    properties.datatype = row.datatype;
    properties.name = row.name;
    properties.defaultValue = row.defaultValue;
    properties.datatypeExtra = row.datatypeExtra;
    properties.flags = row.flags;
    return true;
}

void* DspModule::storageAt(std::int32_t offset) const noexcept {
    if (offset == kNoStorage || !storage_) return nullptr;
    return static_cast<char*>(storage_) + offset;
}

void DspModule::open() { buildPins(); }

void DspModule::buildPins() {
    if (pins_) return;  // a repeated Open keeps the pins it built
    const auto reported = static_cast<std::int32_t>(callHost(kDspHostGetPinCount));
    if (reported <= 0) return;
    void* memory = std::malloc(sizeof(Pin) * static_cast<std::size_t>(reported));
    if (!memory) return;
    pins_ = static_cast<Pin*>(memory);

    // Walk the table; each DSP-side pin takes the next DSP number.
    std::int32_t built = 0;
    PinProperties last{};
    bool any = false;
    for (std::int32_t tablePin = 0; built < reported; ++tablePin) {
        PinProperties properties{};
        if (!getPinProperties(TablePin{tablePin}, properties)) break;
        last = properties;
        any = true;
        if (!pinIsDspSide(properties.flags)) continue;
        new (&pins_[built])
            Pin(*this, DspPin{built}, static_cast<PinDatatype>(properties.datatype), properties.variable);
        pinCount_ = ++built;
    }
    // The host holds more pins than the table describes: a last DSP pin that
    // repeats fills the rest with its type, each in its own storage.
    const bool lastIsDsp = any && pinIsDspSide(last.flags);
    if (built < reported && lastIsDsp && (last.flags & kPinFlagRepeatLast)) {
        for (; built < reported; ++built) {
            new (&pins_[built]) Pin(*this, DspPin{built}, static_cast<PinDatatype>(last.datatype), nullptr);
            pinCount_ = built + 1;
        }
    }
}

Pin* DspModule::getPin(DspPin pin) noexcept { return hasPin(pin) ? &pins_[indexOf(pin)] : nullptr; }

void DspModule::setProcessRoutine(ProcessRoutine routine) noexcept {
    // Every module keeps the three extra words at 0, so the routine alone
    // decides whether anything changed.
    if (routine == routineRecord_.routine) return;
    routineRecord_.routine = routine;
    routineRecord_.words[0] = routineRecord_.words[1] = routineRecord_.words[2] = 0;
    plug_.process = routine;
    callHost(kDspHostProcessRoutineChanged);
}

void DspModule::sendText(DspPin pin, const char* text) noexcept {
    callHost(kDspHostSendText, indexOf(pin), 0, const_cast<char*>(text ? text : ""));
}

void DspModule::addEvent(std::int32_t timeStamp, DspEventKind kind, std::int32_t intParam1, std::int32_t intParam2,
                         void* pointerParam) noexcept {
    DspEvent event{timeStamp, kind, intParam1, intParam2, pointerParam, nullptr};
    callHost(kDspHostAddEvent, 0, 0, &event);
}

void DspModule::addDeferredCall(std::int32_t timeStamp, DeferredRoutine routine) noexcept {
    addEvent(timeStamp, kEventDeferredCall, 0, 0, reinterpret_cast<void*>(routine));
}

}  // namespace dsp2gui
