// The request-sequence fuzzer: every module of the build, driven through
// plughost by a host that is sometimes well-behaved and sometimes hostile.
//
// The input is read as a program: which module, which host options (echo
// mode, block size 1..8192, sample rate, pin count, answers that are null or
// reused), then a series of steps on up to eight live instances: inputs of
// every type at their edges, MIDI with any first byte and junk in bits
// 24-31, Volts streams with NaN and infinities, GUI edits, list texts,
// connect/disconnect storms, Open with any index and repeated, raw requests
// with random codes and pin indexes (also out of range), hostile events,
// parts made with no callback, and Close at any moment.
//
// After every step the invariants are checked (invariants.h); the sanitizers
// catch every memory or undefined-behaviour fault on the way.
//
// DSP2GUI_FUZZ_MODULE=<deliverable> holds every instance to one module.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/protocol/instance.h"
#include "host/loader/module_library.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/sequence/hostile_values.h"
#include "tests/fuzz/sequence/invariants.h"

namespace sequence {
namespace {

using plughost::EchoMode;
using plughost::Instance;
using plughost::PinInfo;
using plughost::TablePin;

// Slots keep pointers to these elements, so the vector must not grow once the first input runs.
struct Module {
    std::string name;
    std::unique_ptr<plughost::ModuleLibrary> library;
};

std::vector<Module>& modules() {
    static std::vector<Module> loaded;
    return loaded;
}

// DSP2GUI_FUZZ_VERBOSE=1 prints every step, for reading a reproducer.
bool verbose() {
    // Read once and then kept. Only the variable's presence counts, so even an empty value or "0"
    // turns the output on.
    static const bool on = std::getenv("DSP2GUI_FUZZ_VERBOSE") != nullptr;
    return on;
}

// Host actions taken, and requests and calls across the boundary, for the
// long runs' report.
unsigned long long actionCount = 0;
// Fed by what each Watch reports from its checks, plus a fixed amount for parts that run without
// one.
unsigned long long requestCount = 0;

void reportCount() {
    const char* only = std::getenv("DSP2GUI_FUZZ_MODULE");
    std::fprintf(stderr, "host_sequence: %llu requests and calls across the boundary, %llu host actions (%s)\n",
                 requestCount, actionCount, only && *only ? only : "all modules");
}

// Fills `modules()` before any input is run. The environment variable replaces the built-in list
// and is split the same way, so it may hold several names; an empty value is ignored. A library
// that does not load ends the program with status 2, so that a wrong setup is not mistaken for a
// finding.
void loadModules() {
    std::string list = DSP2GUI_ALL_MODULES;
    const char* only = std::getenv("DSP2GUI_FUZZ_MODULE");
    if (only && *only) list = only;
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string name = list.substr(start, comma - start);
        start = comma + 1;
        std::string error;
        auto library = plughost::ModuleLibrary::load(plughost::modulePath(DSP2GUI_MODULE_DIR, name), error);
        if (!library) {
            std::fprintf(stderr, "host_sequence: %s\n", error.c_str());
            std::exit(2);
        }
        modules().push_back({name, std::move(library)});
    }
    if (modules().empty()) {
        std::fprintf(stderr, "host_sequence: no modules\n");
        std::exit(2);
    }
}

constexpr size_t kSlots = 8;
constexpr int kMaxSteps = 200;
constexpr int64_t kMaxSamplesPerRun = 4096;

// One live instance with its checker. The watch is built on the instance and is declared after it,
// so that it is destroyed first. `blockSize` is kept because later steps must not announce a
// larger block than the instance was made for.
struct Slot {
    std::unique_ptr<Instance> instance;
    std::unique_ptr<Watch> watch;
    const Module* module = nullptr;
    int32_t blockSize = 1024;
};

// Interprets one input. Every decision is read from the provider, so the same bytes repeat the
// same steps. Once the bytes run out, each read gives the lowest value of its range, which still
// leaves a step under way with valid choices.
class Program {
public:
    explicit Program(FuzzedDataProvider& input) : input_(input) {}

    void run() {
        for (int step = 0; step < kMaxSteps && input_.remaining_bytes() > 0; ++step) {
            const size_t target = input_.ConsumeIntegralInRange<size_t>(0, kSlots - 1);
            Slot& slot = slots_[target];
            // An empty slot can only be filled; only a slot with an instance takes an action.
            // After a full close, the next step on that slot therefore creates again.
            if (!slot.instance) {
                create(slot);
            } else {
                act(slot);
            }
            // All live instances are checked, not just the one that acted, so a module that
            // disturbs another instance through shared state is noticed. The argument tells the
            // watch whether its own instance was the target.
            for (Slot& any : slots_) {
                if (!any.watch) continue;
                requestCount += any.watch->check(&any == &slot);
            }
        }
    }

private:
    // ---- creation and options

    void create(Slot& slot) {
        // Also called on a live slot. The old watch goes before the old instance it was built on.
        slot.watch.reset();
        slot.instance.reset();
        slot.module = &modules()[input_.ConsumeIntegralInRange<size_t>(0, modules().size() - 1)];
        Instance::Options options;
        const EchoMode echoes[] = {EchoMode::DuringWrite, EchoMode::AfterWrite, EchoMode::Never};
        options.echo = echoes[input_.ConsumeIntegralInRange<int>(0, 2)];
        const int32_t sizes[] = {1, 2, 3, 16, 64, 100, 512, 1024, 4096, 8192};
        // Half of the inputs take a size from the list of edges, the others any size from 1 to
        // 8192.
        options.blockSize = input_.ConsumeBool() ? sizes[input_.ConsumeIntegralInRange<int>(0, 9)]
                                                 : input_.ConsumeIntegralInRange<int32_t>(1, 8192);
        const float rates[] = {44100.0f, 48000.0f, 96000.0f, 1.0f, 0.0f, -44100.0f, 1.0e30f};
        options.sampleRate = input_.ConsumeBool() ? rates[input_.ConsumeIntegralInRange<int>(0, 6)] : pickFloat(input_);
        options.autoPumpGui = input_.ConsumeIntegralInRange<int>(0, 7) != 0;
        // Only one choice in four misbehaves. With a hostile host every time, the ordinary paths
        // through a module would rarely be reached.
        if (input_.ConsumeIntegralInRange<int>(0, 3) == 0) {
            // The host's misbehaviours a module must survive.
            options.pinCount = input_.ConsumeIntegralInRange<int32_t>(-1, 24);
            options.bufferStartSkew = input_.ConsumeBool() ? pickInt(input_) : 0;
            options.withoutVoltsBuffers = input_.ConsumeBool();
            options.nullTextAnswers = input_.ConsumeBool();
            options.reuseTextAnswers = input_.ConsumeBool();
        }
        slot.blockSize = options.blockSize;
        slot.instance = std::make_unique<Instance>(*slot.module->library, options);
        // No allocation is made to fail here, so a missing part is a finding in itself.
        FUZZ_CHECK(slot.instance->create(), "%s: makeModule gave no part", slot.module->name.c_str());
        // Has to follow create(), so that the watch starts on an instance that already has its
        // parts.
        slot.watch = std::make_unique<Watch>(*slot.instance, slot.module->name);
        if (verbose())
            std::fprintf(stderr, "step: slot %d creates %s, echo %d, block size %d, pin count %d\n",
                         static_cast<int>(&slot - slots_.data()), slot.module->name.c_str(),
                         static_cast<int>(options.echo), options.blockSize, options.pinCount);
        // One instance in four is left unopened, so later steps also reach a part that has not
        // seen Open.
        if (input_.ConsumeIntegralInRange<int>(0, 3) != 0) {
            // Usually the host's values are set before Open.
            const int presets = input_.ConsumeIntegralInRange<int>(0, 3);
            for (int i = 0; i < presets; ++i) preset(slot);
            slot.instance->open(openIndex());
        }
    }

    int32_t openIndex() {
        // Indexes 1, 0 and 2 and an arbitrary value are equally likely.
        switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                return 1;
            case 1:
                return 0;
            case 2:
                return 2;
            default:
                return pickInt(input_);
        }
    }

    // ---- pins

    const std::vector<PinInfo>& pins(Slot& slot) { return slot.instance->pins(); }

    // A table pin the module has, or now and then one it has not.
    TablePin anyPin(Slot& slot) {
        // With 6 pins, case 0 gives 6 to 9, just past the table; case 1 gives any integer; the
        // remaining four cases of six give a real pin, 0 to 5.
        const auto count = static_cast<int32_t>(pins(slot).size());
        switch (input_.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
                return TablePin{count + input_.ConsumeIntegralInRange<int32_t>(0, 3)};
            case 1:
                return TablePin{pickInt(input_)};
            default:
                // Needs a table with at least one pin: for an empty one the range would be 0 to
                // -1, and FuzzedDataProvider aborts on a reversed range.
                return TablePin{input_.ConsumeIntegralInRange<int32_t>(0, count - 1)};
        }
    }

    // A table pin that matches `wanted`, or none.
    template <class Wanted>
    std::optional<TablePin> choosePin(Slot& slot, Wanted wanted) {
        std::vector<TablePin> matching;
        for (const PinInfo& pin : pins(slot))
            if (wanted(pin)) matching.push_back(pin.tablePin);
        // Without a match no input is consumed, and the caller skips its step.
        if (matching.empty()) return std::nullopt;
        return matching[input_.ConsumeIntegralInRange<size_t>(0, matching.size() - 1)];
    }

    // MIDI inputs are left out because they take messages through sendMidi, not a value.
    static bool isDspInput(const PinInfo& pin) {
        return pin.hasDspPin() && pin.direction != kPinOut && pin.datatype != kPinMidi;
    }
    static bool isGuiSide(const PinInfo& pin) { return (pin.flags & kPinFlagGuiSide) != 0; }

    int32_t status() {
        // Half of the cases fall to the default, the ordinary change; one in six is an arbitrary
        // status.
        switch (input_.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
                return kPinStreaming;
            case 1:
                return kPinIdle;
            case 2:
                return pickInt(input_);
            default:
                return kPinChanged;
        }
    }

    // ---- steps

    void act(Slot& slot) {
        Instance& host = *slot.instance;
        // The number of labels sets the weight: setting an input has three chances in 24, most
        // others one or two. Adding an action means widening this range, or the new case is never
        // drawn.
        const int action = input_.ConsumeIntegralInRange<int>(0, 23);
        ++actionCount;
        if (verbose()) std::fprintf(stderr, "step: slot %d action %d\n", static_cast<int>(&slot - slots_.data()), action);
        switch (action) {
            case 0:
                // Destroys the instance that `host` refers to, so nothing may use `host` after
                // this call. The same holds for the close step below.
                create(slot);
                return;
            case 1:
                host.openDsp();
                return;
            case 2:
                host.openGui(openIndex());
                return;
            case 3:
            case 4:
            case 5:
                setInput(slot);
                return;
            case 6:
            case 7:
                host.sendMidi(midiMessage(), pickInt(input_));
                return;
            case 8:
            case 9:
                runSamples(slot);
                return;
            case 10:
            case 11:
                edit(slot);
                return;
            case 12:
                preset(slot);
                return;
            case 13:
                (input_.ConsumeBool() ? host.connect(anyPin(slot)) : host.disconnect(anyPin(slot)));
                return;
            case 14:
                storm(slot);
                return;
            case 15:
                host.pinChanged(anyPin(slot));
                return;
            case 16:
                rawDspRequest(slot);
                return;
            case 17:
                rawGuiRequest(slot);
                return;
            case 18:
                hostileEvent(slot);
                return;
            case 19:
                close(slot);
                return;
            case 20:
                slot.watch->checkPinTable();
                return;
            case 21:
                orphanPart(*slot.module);
                return;
            case 22:
                host.pumpGui();
                return;
            default:
                // Reached by 23 alone, as 0 to 22 have cases of their own. It does not touch the
                // slot.
                manyInstances();
                return;
        }
    }

    void setInput(Slot& slot) {
        // A module without a suitable input turns this into an empty step.
        const std::optional<TablePin> chosen = choosePin(slot, isDspInput);
        if (!chosen) return;
        const TablePin tablePin = *chosen;
        Instance& host = *slot.instance;
        switch (host.pin(tablePin).datatype) {
            case kPinBool:
                // Half of the time a clean 0 or 1, otherwise any byte, so that a module which
                // compares with 1 instead of testing for non-zero shows itself.
                host.setInputBool(tablePin, input_.ConsumeBool() ? input_.ConsumeBool() : input_.ConsumeIntegral<uint8_t>(),
                                  status());
                return;
            case kPinInt:
                host.setInputInt(tablePin, pickInt(input_), status());
                return;
            case kPinFloat:
                host.setInputFloat(tablePin, pickFloat(input_), status());
                return;
            case kPinEnum:
                // Only the low 16 bits are kept: 70000 arrives as 4464.
                host.setInputEnum(tablePin, static_cast<int16_t>(pickInt(input_)), status());
                return;
            case kPinText:
                // One text in sixteen is a null pointer instead of a string.
                if (input_.ConsumeIntegralInRange<int>(0, 15) == 0) {
                    host.setInputText(tablePin, nullptr, status());
                } else {
                    const std::string text = pickText(input_);
                    host.setInputText(tablePin, text.c_str(), status());
                }
                return;
            case kPinVolts:
                // At least half of the streams are announced as streaming; the others may claim to
                // be idle or carry an arbitrary status while their samples still vary.
                host.setInputVolts(tablePin, voltsSource(), input_.ConsumeBool() ? kPinStreaming : status());
                return;
            default:
                return;
        }
    }

    // Everything the stream needs is read here and captured by value. The returned function
    // consumes no input and keeps no state, so a sample depends only on the clock and not on how
    // often or in what order the host asks.
    plughost::SampleSource voltsSource() {
        const float level = pickFloat(input_);
        const float other = pickFloat(input_);
        // Starts at 1, because the sources below divide by it.
        const auto period = input_.ConsumeIntegralInRange<int64_t>(1, 5000);
        switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                return [level](int64_t) { return level; };
            // With a period of 100, clocks 0 to 99 give `level`, 100 to 199 give `other`, and so
            // on.
            case 1:
                // A square wave between two values, NaN and infinities included.
                return [level, other, period](int64_t clock) { return (clock / period) % 2 ? other : level; };
            // With a period of 100, clocks 0, 100 and 200 give `other`. A filter that lets one NaN
            // into its state would stay spoiled during the calm samples after it.
            case 2:
                // One odd sample in an otherwise calm stream.
                return [level, other, period](int64_t clock) { return clock % period == 0 ? other : level; };
            default: {
                // Noise over the whole bit range.
                const auto seed = input_.ConsumeIntegral<uint32_t>();
                return [seed](int64_t clock) {
                    // Mixes seed and clock into 32 bits; the multiplication and shifts spread
                    // neighbouring clocks over unrelated values.
                    uint32_t x = seed ^ static_cast<uint32_t>(clock * 2654435761u);
                    x ^= x >> 15;
                    x *= 0x2c1b3c6du;
                    x ^= x >> 12;
                    float value;
                    // The bits are copied, not converted. A conversion would only give ordinary
                    // whole numbers, while raw bits also form NaN, infinities and denormals.
                    std::memcpy(&value, &x, sizeof value);
                    return value;
                };
            }
        }
    }

    // Any first byte, data bytes above 127 and junk in bits 24-31, or any
    // 32-bit value at all.
    int32_t midiMessage() {
        if (input_.ConsumeBool()) return pickInt(input_);
        const auto first = input_.ConsumeIntegral<uint8_t>();
        const auto data1 = input_.ConsumeIntegral<uint8_t>();
        const auto data2 = input_.ConsumeIntegral<uint8_t>();
        const uint8_t junk = input_.ConsumeBool() ? input_.ConsumeIntegral<uint8_t>() : 0;
        // First byte lowest: 0x90, 0x3C, 0x64 with junk 0xFF gives 0xFF643C90. The junk is made
        // unsigned before the shift, because a byte above 127 moved up by 24 does not fit a signed
        // int.
        return static_cast<int32_t>(first | data1 << 8 | data2 << 16 | static_cast<uint32_t>(junk) << 24);
    }

    void runSamples(Slot& slot) {
        int64_t samples;
        // One case in four is exactly one block and one is 0 to 3 samples, which covers empty and
        // very short runs. The other two go up to three blocks, so that runs also end in the
        // middle of a block.
        switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                samples = slot.blockSize;
                break;
            case 1:
                samples = input_.ConsumeIntegralInRange<int64_t>(0, 3);
                break;
            default:
                // Widened to 64 bits before the multiplication. For a block size of 8192 the draw
                // reaches 24576 and is then cut to 4096, half a block.
                samples = input_.ConsumeIntegralInRange<int64_t>(0, 3 * static_cast<int64_t>(slot.blockSize));
                break;
        }
        // A block size of 1 means one process call per sample: keep a step short.
        if (samples > kMaxSamplesPerRun) samples = kMaxSamplesPerRun;
        slot.instance->run(samples);
    }

    void edit(Slot& slot) {
        // The pin's direction and its GUI flag are not looked at, so edits also arrive for pins
        // that are outputs or have no GUI side.
        const std::optional<TablePin> chosen =
            choosePin(slot, [](const PinInfo& pin) { return pin.datatype != kPinMidi && pin.datatype != kPinVolts; });
        if (!chosen) return;
        const TablePin tablePin = *chosen;
        Instance& host = *slot.instance;
        switch (host.pin(tablePin).datatype) {
            case kPinFloat:
                host.editFloat(tablePin, pickFloat(input_));
                return;
            case kPinText:
                host.editText(tablePin, pickText(input_));
                return;
            case kPinEnum:
                // Half of the time the list is replaced first. The value is drawn independently of
                // it and may well be one the list does not contain.
                if (input_.ConsumeBool()) host.setExtraText(tablePin, pickListText(input_));
                host.editInt(tablePin, pickInt(input_));
                return;
            default:
                host.editInt(tablePin, pickInt(input_));
                return;
        }
    }

    // Values the host holds without telling anybody; list texts of any pin.
    void preset(Slot& slot) {
        // The pin's datatype is ignored on purpose of the draw: a text may be stored for a float
        // pin, and a module that reads it must cope. As in anyPin, the table must not be empty.
        const auto count = static_cast<int32_t>(pins(slot).size());
        const TablePin tablePin{input_.ConsumeIntegralInRange<int32_t>(0, count - 1)};
        Instance& host = *slot.instance;
        switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                host.presetInt(tablePin, pickInt(input_));
                return;
            case 1:
                host.presetFloat(tablePin, pickFloat(input_));
                return;
            case 2:
                host.presetText(tablePin, pickText(input_));
                return;
            default:
                host.setExtraText(tablePin, pickListText(input_));
                return;
        }
    }

    // Up to 64 actions within a single step. The watches look only after the whole burst, so this
    // covers changes that follow each other without a check in between.
    void storm(Slot& slot) {
        const int count = input_.ConsumeIntegralInRange<int>(1, 64);
        // Stops early when the input is used up, as the rest would only repeat the lowest choice.
        for (int i = 0; i < count && input_.remaining_bytes() > 0; ++i) {
            const TablePin pin = anyPin(slot);
            switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
                case 0:
                    slot.instance->connect(pin);
                    break;
                case 1:
                    slot.instance->disconnect(pin);
                    break;
                case 2:
                    slot.instance->pinChanged(pin);
                    break;
                default:
                    slot.instance->sendMidi(midiMessage());
                    break;
            }
        }
    }

    // Any request code with any arguments. Close goes through the host so
    // that it forgets the part; a block size the host announces is one its
    // buffers hold.
    void rawDspRequest(Slot& slot) {
        Instance& host = *slot.instance;
        // Half of the codes lie between 0 and 24, the others are arbitrary integers.
        int32_t code = input_.ConsumeBool() ? input_.ConsumeIntegralInRange<int32_t>(0, 24) : pickInt(input_);
        if (code == kDspClose) {
            host.closeDsp();
            return;
        }
        int32_t value = pickInt(input_);
        // Only the upper side is limited: for a slot of 512, a value of 8192 becomes 512, while 0
        // or -3 goes through unchanged.
        if (code == kDspSetBlockSize && value > slot.blockSize) value = slot.blockSize;
        // Zeroed, aligned space for requests that read or write through the pointer. It lasts only
        // for this call.
        alignas(16) std::array<unsigned char, 64> scratch{};
        void* pointer = input_.ConsumeBool() ? scratch.data() : nullptr;
        host.dspRequest(code, plughost::indexOf(anyPin(slot)), value, pointer, pickFloat(input_));
    }

    void rawGuiRequest(Slot& slot) {
        Instance& host = *slot.instance;
        int32_t code = input_.ConsumeBool() ? input_.ConsumeIntegralInRange<int32_t>(0, 24) : pickInt(input_);
        // As with the DSP part, a drawn Close goes through the host, which must not keep using a
        // closed part.
        if (code == kGuiClose) {
            host.closeGui();
            return;
        }
        alignas(16) std::array<unsigned char, 64> scratch{};
        void* pointer = input_.ConsumeBool() ? scratch.data() : nullptr;
        host.guiRequest(code, plughost::indexOf(anyPin(slot)), pickInt(input_), pointer, pickFloat(input_));
        // Half of the time the next step follows without settling the host first.
        if (input_.ConsumeBool()) host.settle();
    }

    // Events the module did not ask for: pin changes of any pin number and
    // status, MIDI, unknown kinds. (A DeferredCall names a routine the module
    // scheduled itself; the host never makes one up.)
    void hostileEvent(Slot& slot) {
        Instance& host = *slot.instance;
        int32_t kind = input_.ConsumeBool() ? kEventPinStatusChange : pickInt(input_);
        if (kind == kEventDeferredCall) kind = kEventPinStatusChange;
        // Half of the numbers lie close to a real pin table, including -2 and -1; the rest are
        // arbitrary.
        const int32_t pinNumber = input_.ConsumeBool() ? input_.ConsumeIntegralInRange<int32_t>(-2, 12) : pickInt(input_);
        // The pin number is widened to pointer size before it goes into the pointer field, so -1
        // arrives as a pointer with all bits set and reads back as -1.
        const DspEvent event{static_cast<int32_t>(host.clock()), kind, pickInt(input_), pickInt(input_),
                             reinterpret_cast<void*>(static_cast<intptr_t>(pinNumber)), nullptr};
        if (verbose())
            std::fprintf(stderr, "step: event kind %d, status %d, DSP pin %d\n", kind, event.intParam1, pinNumber);
        host.queueEvent(event);
        host.settle();
    }

    void close(Slot& slot) {
        // A quarter each closes only the DSP or only the GUI part. The instance then stays in its
        // slot, and later steps address it with that part missing. The other half removes the
        // watch, then the whole instance.
        switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                slot.instance->closeDsp();
                return;
            case 1:
                slot.instance->closeGui();
                return;
            default:
                slot.watch.reset();
                slot.instance.reset();
                return;
        }
    }

    // A part made with no host callback: it must answer everything without
    // asking the host anything.
    void orphanPart(const Module& module) {
        // Works on the raw record without Instance or Watch. Nothing else will release the part,
        // so each branch has to end with exactly one Close and must not touch the record after it.
        const bool dsp = input_.ConsumeBool();
        void* plug = module.library->makeModule(0, dsp ? kMakeDspPart : kMakeGuiPart, nullptr, nullptr);
        FUZZ_CHECK(plug, "%s: no part made without a callback", module.name.c_str());
        alignas(16) std::array<unsigned char, 64> scratch{};
        if (dsp) {
            auto* record = static_cast<DspPlug*>(plug);
            record->dispatch(record, kDspOpen, 0, 0, nullptr, 0.0f);
            const int calls = input_.ConsumeIntegralInRange<int>(0, 16);
            for (int i = 0; i < calls && input_.remaining_bytes() > 0; ++i) {
                DspEvent event{0, input_.ConsumeBool() ? kEventPinStatusChange : kEventMidiData, pickInt(input_), 0,
                               reinterpret_cast<void*>(static_cast<intptr_t>(input_.ConsumeIntegralInRange<int>(-1, 8))),
                               nullptr};
                // The event and process routines take `record->object`, while dispatch takes the
                // record itself.
                record->event(record->object, &event);
                record->process(record->object, 0, input_.ConsumeIntegralInRange<int32_t>(0, 64));
                int32_t code = input_.ConsumeIntegralInRange<int32_t>(0, 16);
                // Close in the middle of the loop would leave the following turns with a dead
                // record. Block size requests are replaced too, so an orphan is never told one.
                if (code == kDspClose || code == kDspSetBlockSize) code = kDspGetProcessRoutine;
                record->dispatch(record, code, input_.ConsumeIntegralInRange<int32_t>(-1, 12), 0, scratch.data(), 0.0f);
            }
            // The only Close this part receives; the answer 1 is part of the contract.
            FUZZ_CHECK(record->dispatch(record, kDspClose, 0, 0, nullptr, 0.0f) == 1, "Close answers 1");
        } else {
            auto* record = static_cast<GuiPlug*>(plug);
            // No Open is sent up front, unlike in the DSP branch, so the GUI part may get other
            // requests before it or no Open at all.
            const int calls = input_.ConsumeIntegralInRange<int>(0, 16);
            for (int i = 0; i < calls && input_.remaining_bytes() > 0; ++i) {
                int32_t code = input_.ConsumeIntegralInRange<int32_t>(0, 16);
                // Close is turned into Open for the same reason as above; this also covers
                // repeated Opens.
                if (code == kGuiClose) code = kGuiOpen;
                record->dispatch(record, code, input_.ConsumeIntegralInRange<int32_t>(-1, 12), pickInt(input_),
                                 scratch.data(), 0.0f);
            }
            FUZZ_CHECK(record->dispatch(record, kGuiClose, 0, 0, nullptr, 0.0f) == 1, "Close answers 1");
        }
        // No watch counts an orphan's traffic, so the report gets a fixed four for each, however
        // many calls were made.
        requestCount += 4;
    }

    // Many instances at once, each opened and fed, then all closed.
    void manyInstances() {
        // These 2 to 40 instances come on top of the ones in the slots, and several usually belong
        // to the same module. State that a library shares between its parts by mistake shows up
        // here.
        const int count = input_.ConsumeIntegralInRange<int>(2, 40);
        std::vector<std::unique_ptr<Instance>> crowd;
        for (int i = 0; i < count; ++i) {
            const Module& module = modules()[input_.ConsumeIntegralInRange<size_t>(0, modules().size() - 1)];
            Instance::Options options;
            // Matches the 64 samples run below, so each instance processes one block's length.
            options.blockSize = 64;
            auto instance = std::make_unique<Instance>(*module.library, options);
            FUZZ_CHECK(instance->create(), "%s: makeModule gave no part", module.name.c_str());
            instance->open(openIndex());
            for (const PinInfo& pin : instance->pins()) {
                if (!isDspInput(pin)) continue;
                if (pin.datatype == kPinInt) instance->setInputInt(pin.tablePin, pickInt(input_));
                if (pin.datatype == kPinFloat) instance->setInputFloat(pin.tablePin, pickFloat(input_));
                if (pin.datatype == kPinBool) instance->setInputBool(pin.tablePin, input_.ConsumeIntegral<uint8_t>());
                // The temporary string lives until the end of this statement, so the pointer is
                // valid for the whole call.
                if (pin.datatype == kPinText) instance->setInputText(pin.tablePin, pickText(input_).c_str());
            }
            instance->sendMidi(midiMessage());
            instance->run(64);
            // Checked once, right after being fed. The watch ends with this turn of the loop;
            // moving the unique_ptr into the crowd leaves the Instance at its address.
            Watch watch(*instance, module.name);
            requestCount += watch.check(true);
            crowd.push_back(std::move(instance));
        }
        // Closed in an order the input chooses.
        while (!crowd.empty()) {
            const size_t at = input_.ConsumeIntegralInRange<size_t>(0, crowd.size() - 1);
            // Erasing destroys the instance while the others are still alive. When the input has
            // run out the index is 0, so the oldest goes first.
            crowd.erase(crowd.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }

    // Only referenced: the provider has to outlive the Program.
    FuzzedDataProvider& input_;
    // Empty at the start of each input. Whatever is still alive at the end is closed when the
    // Program is destroyed, so instances do not carry over to the next input; the loaded libraries
    // do.
    std::array<Slot, kSlots> slots_;
};

}  // namespace
}  // namespace sequence

// libFuzzer calls this once before the first input, so the libraries are loaded a single time and
// not for each run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sequence::loadModules();
    std::atexit(sequence::reportCount);
    return 0;
}

// Runs one input in a fresh Program, whose destructor closes the instances that are left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
#if defined(__cpp_exceptions)
    // The try block includes the Program's destruction. An exception that gets this far is
    // reported as a failed property, with its text when it has one, instead of ending in a bare
    // terminate.
    try {
        sequence::Program(input).run();
    } catch (const std::exception& error) {
        FUZZ_CHECK(false, "exception escaped: %s", error.what());
    } catch (...) {
        FUZZ_CHECK(false, "exception escaped");
    }
#else
    // Built without exceptions there is nothing to catch, and try would not compile.
    sequence::Program(input).run();
#endif
    return 0;
}
