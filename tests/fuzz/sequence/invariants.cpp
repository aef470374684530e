/*
 * Checks the traffic between one module instance and its host after each step. The constructor
 * finds the pins of the list machinery and copies the input storage; check() then walks the host's
 * trace in order, tests each host request by its side and follows what the module has read of its
 * list. The inputs are compared with the copy taken at the end of the previous check, after which
 * the trace is cleared and a new copy is made. The pin table is tested separately, by asking the
 * DSP part for it again.
 */
#include "tests/fuzz/sequence/invariants.h"

#include <algorithm>
#include <cstring>

#include "convert/word_lists.h"
#include "framework/ansi_code_page.h"
#include "framework/gui_module.h"
#include "tests/fuzz/fuzz_check.h"

namespace sequence {

using plughost::PinInfo;
using plughost::TraceEntry;

namespace {

// Width of a pin's storage in bytes; 0 keeps the type out of the input snapshot. Text and volts
// pins store a pointer, so only the address is compared, not what it points to. No width may
// exceed StoredInput::value, which has the size of a pointer.
size_t storageBytes(int32_t datatype) {
    switch (datatype) {
        case kPinBool:
            return 1;
        case kPinEnum:
            return 2;
        case kPinInt:
        case kPinFloat:
            return 4;
        case kPinText:
        case kPinVolts:
            return sizeof(void*);
        default:
            return 0;
    }
}

// Stricter than comparing with 0.0f: negative zero has the bits 0x80000000 and is refused.
bool isNumberZero(float number) {
    uint32_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    return bits == 0;
}

}  // namespace

Watch::Watch(plughost::Instance& host, std::string module) : host_(host), module_(std::move(module)) {
    for (const PinInfo& pin : host_.pins()) {
        // Names match exactly, including the trailing blank in "Choose by ". The stored indices
        // are table indices, the numbering GUI host requests use; DSP requests count differently.
        if (!(pin.flags & kPinFlagGuiSide)) continue;
        if (pin.name == "List" && pin.datatype == kPinEnum) listPin_ = plughost::indexOf(pin.tablePin);
        if (pin.name == "Choose by ") chooseByPin_ = plughost::indexOf(pin.tablePin);
        if (pin.name == "Check For Valid Choice") checkValidPin_ = plughost::indexOf(pin.tablePin);
    }
    // Gives the first check() a state to compare the inputs with.
    snapshotInputs();
}

// The list a module learns is the host's list text for the List pin as the
// GUI base hands it over (converted to the code page, at most 999 bytes),
// read as list entries; no entry stands for the single value 0.
void Watch::followList(const TraceEntry& entry, bool inNotice) {
    if (listPin_ < 0 || entry.kind != TraceEntry::Kind::GuiHostRequest) return;
    if (entry.request == kGuiHostGetPinExtraText && entry.index == listPin_) {
        // Reads the text as the host holds it while the trace is walked, so check() has to run
        // before a later step changes it.
        std::u16string wide = host_.extraText(plughost::TablePin{listPin_});
        wide.resize(std::min<size_t>(wide.size(), dsp2gui::kExtraTextCapacity - 1));
        char narrow[dsp2gui::kExtraTextCapacity];
        const size_t length = dsp2gui::wideToAnsi(wide.c_str(), narrow, sizeof narrow);
        dsp2gui::WordValueList list;
        FUZZ_CHECK(list.parse(std::string_view(narrow, length), dsp2gui::WordValueVariant::ListEntries),
                   "list parse");
        listValues_.clear();
        for (size_t i = 0; i < list.size(); ++i) listValues_.push_back(list.value(i));
        // Once learnt, the list is never empty: a module with no entries may write 0 and nothing
        // else.
        if (listValues_.empty()) listValues_.push_back(0);
        learnt_ = true;
        return;
    }
    // Narrowed to 16 bits, the width an enum pin is stored in.
    if (entry.request == kGuiHostGetPinValue && entry.index == chooseByPin_)
        chooseBy_ = static_cast<int16_t>(host_.intValue(plughost::TablePin{chooseByPin_}));
    if (entry.request == kGuiHostGetPinValue && entry.index == checkValidPin_)
        checkValid_ = host_.intValue(plughost::TablePin{checkValidPin_}) != 0;
    // Writes are judged only inside a pin-change notice and after the list has been read at least
    // once; before that there is nothing to compare with.
    if (entry.request != kGuiHostSetPinValue || entry.index != listPin_ || !inNotice || !learnt_) return;
    if (chooseByPin_ < 0 || checkValidPin_ < 0) return;
    // Both settings start at -1, so a module that has not read them yet is not held to the rule.
    // With chooseBy_ 0 and checkValid_ 1, a list of 0 and 5 refuses a written 3; with checkValid_
    // 0 it passes.
    const bool mustBeChoice = chooseBy_ == 1 || (chooseBy_ == 0 && checkValid_ == 1);
    if (!mustBeChoice) return;
    FUZZ_CHECK(std::find(listValues_.begin(), listValues_.end(), entry.value) != listValues_.end(),
               "%s: the List output is written %d, which is no value of its list (choose by %d, check valid %d)",
               module_.c_str(), entry.value, chooseBy_, checkValid_);
}

void Watch::checkGuiRequest(const TraceEntry& entry) const {
    const char* name = module_.c_str();
    const auto& pins = host_.pins();
    // Must come first: the table is indexed right after it, which relies on a failed check not
    // returning.
    FUZZ_CHECK(entry.index >= 0 && static_cast<size_t>(entry.index) < pins.size(),
               "%s: GUI host request %d for pin %d, which the module does not have", name, entry.request, entry.index);
    const PinInfo& pin = pins[static_cast<size_t>(entry.index)];
    switch (entry.request) {
        case kGuiHostGetPinText:
            return;
        case kGuiHostGetPinValue:
            FUZZ_CHECK(entry.pointer != 0, "%s: GetPinValue without a cell (pin %d)", name, entry.index);
            return;
        case kGuiHostGetPinExtraText:
            FUZZ_CHECK(entry.pointer != 0 && entry.value == 1000, "%s: GetPinExtraText buffer %d units (pin %d)", name,
                       entry.value, entry.index);
            return;
        // The three writes leave the switch to share the pin test below, then split by kind.
        case kGuiHostSetPinText:
        case kGuiHostSetPinValue:
        case kGuiHostSetPinExtraText:
            break;
        default:
            FUZZ_CHECK(false, "%s: unknown GUI host request %d", name, entry.request);
    }
    // A write: only to the module's own GUI-side pins, or to a parameter,
    // whose value the host keeps whichever side reads it.
    FUZZ_CHECK((pin.flags & kPinFlagGuiSide) || pin.direction == kPinParameter,
               "%s: GUI part writes pin %d \"%s\", which is no GUI-side pin", name, entry.index, pin.name.c_str());
    if (entry.request == kGuiHostSetPinText) {
        FUZZ_CHECK(entry.pointer != 0, "%s: SetPinText with a null text (pin %d)", name, entry.index);
        FUZZ_CHECK(pin.datatype == kPinText, "%s: SetPinText on pin %d of type %d", name, entry.index, pin.datatype);
        return;
    }
    if (entry.request == kGuiHostSetPinExtraText) {
        FUZZ_CHECK(entry.pointer != 0 && entry.value == 1000, "%s: SetPinExtraText on pin %d", name, entry.index);
        return;
    }
    // Only SetPinValue gets this far. It has two arguments, and the one the pin's type does not
    // use must be zero: a Float pin travels in number, the other types in value.
    FUZZ_CHECK(pin.datatype != kPinText && pin.datatype != kPinMidi && pin.datatype != kPinVolts,
               "%s: SetPinValue on pin %d of type %d", name, entry.index, pin.datatype);
    if (pin.datatype == kPinFloat) {
        FUZZ_CHECK(entry.value == 0, "%s: SetPinValue of a Float pin %d with value %d", name, entry.index, entry.value);
    } else {
        FUZZ_CHECK(isNumberZero(entry.number), "%s: SetPinValue of pin %d with number %g", name, entry.index,
                   entry.number);
    }
    if (pin.datatype == kPinBool)
        FUZZ_CHECK(entry.value == 0 || entry.value == 1, "%s: Bool pin %d written as %d", name, entry.index,
                   entry.value);
}

void Watch::checkDspRequest(const TraceEntry& entry) const {
    const char* name = module_.c_str();
    // Looks a pin up by its DSP number, since not every table pin has one. The test for negatives
    // keeps a bad request index from matching a pin whose own number is negative.
    auto output = [&](int32_t dspNumber) -> const PinInfo* {
        for (const PinInfo& pin : host_.pins())
            if (plughost::indexOf(pin.dspNumber) == dspNumber && dspNumber >= 0) return &pin;
        return nullptr;
    };
    switch (entry.request) {
        case kDspHostSetPinStatus:
        case kDspHostSendText: {
            const PinInfo* pin = output(entry.index);
            // The null test guards the uses of pin further down, so it has to stay ahead of them.
            FUZZ_CHECK(pin && pin->direction == kPinOut, "%s: change notice on DSP pin %d, which is no output", name,
                       entry.index);
            if (entry.request == kDspHostSendText) {
                FUZZ_CHECK(entry.pointer != 0, "%s: SendText with a null text", name);
                FUZZ_CHECK(pin->datatype == kPinText, "%s: SendText on a pin of type %d", name, pin->datatype);
            } else {
                // A range test, which relies on the status constants running from idle to
                // streaming without foreign values between them.
                FUZZ_CHECK(entry.value >= kPinIdle && entry.value <= kPinStreaming, "%s: pin status %d", name,
                           entry.value);
            }
            return;
        }
        case kDspHostGetPinBuffer:
        case kDspHostGetBufferStartClock:
            // Inputs and outputs are both allowed here, unlike the change notices above.
            FUZZ_CHECK(entry.index >= 0 && entry.index < host_.dspPinCount(), "%s: request %d for DSP pin %d", name,
                       entry.request, entry.index);
            return;
        case kDspHostAddEvent:
            FUZZ_CHECK(entry.pointer != 0, "%s: AddEvent without an event", name);
            return;
        case kDspHostGetSampleClock:
        case kDspHostSleep:
        case kDspHostGetPinCount:
        case kDspHostProcessRoutineChanged:
            return;
        default:
            FUZZ_CHECK(false, "%s: unknown DSP host request %d", name, entry.request);
    }
}

// Compares each input with its copy, leaving out those whose storage the host may have written
// itself during the step.
void Watch::checkInputs(const std::vector<TraceEntry>& trace) const {
    for (const TraceEntry& entry : trace)
        if (entry.kind == TraceEntry::Kind::DspRequest && entry.request == kDspOpen) return;  // buffers handed over
    for (const StoredInput& input : inputs_) {
        bool delivered = false;
        // For a status change event the trace entry's pointer field carries the DSP pin number.
        for (const TraceEntry& entry : trace)
            delivered |= entry.kind == TraceEntry::Kind::Event && entry.request == kEventPinStatusChange &&
                         entry.pointer == input.dspNumber;
        if (delivered) continue;
        // Compares bytes rather than numbers, so an unchanged NaN passes and a change from 0 to -0
        // is caught.
        FUZZ_CHECK(std::memcmp(input.storage, input.value, input.bytes) == 0,
                   "%s: the DSP part changed the storage of its input DSP pin %d", module_.c_str(), input.dspNumber);
    }
}

void Watch::snapshotInputs() {
    inputs_.clear();
    // Remembers which DSP part the copies belong to; check() compares storage only while that same
    // part is still in place.
    snapshotOf_ = host_.dspPlug();
    if (!snapshotOf_) return;
    for (const PinInfo& pin : host_.pins()) {
        const size_t bytes = storageBytes(pin.datatype);
        // Takes inputs and parameters alike, but only those that have a DSP pin, assigned storage
        // and a known width.
        if (!pin.hasDspPin() || pin.direction == kPinOut || !pin.variable || bytes == 0) continue;
        StoredInput input{plughost::indexOf(pin.dspNumber), static_cast<const unsigned char*>(pin.variable), bytes, {}};
        std::memcpy(input.value, input.storage, bytes);
        inputs_.push_back(input);
    }
}

size_t Watch::check(bool acted) {
    auto& trace = host_.trace();
    const char* name = module_.c_str();
    FUZZ_CHECK(acted || trace.empty(), "%s: an instance nobody addressed made %zu requests", name, trace.size());
    const auto& findings = host_.findings();
    // findingsSeen_ stays 0, so the very first finding fails the check.
    FUZZ_CHECK(findings.size() == findingsSeen_, "%s: the host saw: %s", name, findings.back().c_str());
    bool inNotice = false;
    for (const TraceEntry& entry : trace) {
        // The latest GUI request decides: a write after kGuiPinChanged counts as inside the notice
        // until another GUI request follows. Entries of other kinds leave the flag alone.
        if (entry.kind == TraceEntry::Kind::GuiRequest) inNotice = entry.request == kGuiPinChanged;
        if (entry.kind == TraceEntry::Kind::GuiHostRequest) checkGuiRequest(entry);
        if (entry.kind == TraceEntry::Kind::DspHostRequest) checkDspRequest(entry);
        // Runs after checkGuiRequest, so the index of a GUI host request has already been tested.
        followList(entry, inNotice);
    }
    // The DSP part's storage may be read only while the part lives.
    if (snapshotOf_ && host_.dspPlug() == snapshotOf_) checkInputs(trace);
    // trace refers to the host's own list, so its size must be read before the list is cleared.
    const size_t crossed = trace.size();
    host_.clearTrace();
    // Comes after the comparison; earlier, it would overwrite the old values and hide a change.
    snapshotInputs();
    return crossed;
}

void Watch::checkPinTable() {
    if (!host_.dspPlug()) return;
    const auto& pins = host_.pins();
    const auto count = static_cast<int32_t>(pins.size());
    // Goes two below and three past the valid indices: with 3 pins it asks for -2 to 5, and only
    // 0, 1 and 2 may exist.
    for (int32_t index = -2; index < count + 3; ++index) {
        PinProperties properties;
        // Cleared for each pin, so a field the module leaves unset reads as zero instead of as the
        // previous pin's value.
        std::memset(&properties, 0, sizeof properties);
        const intptr_t exists = host_.dspRequest(kDspGetPinProperties, index, 0, &properties);
        const bool inTable = index >= 0 && index < count;
        FUZZ_CHECK((exists != 0) == inTable, "%s: GetPinProperties for pin %d answers %d", module_.c_str(), index,
                   static_cast<int>(exists));
        if (!inTable) continue;
        const PinInfo& pin = pins[static_cast<size_t>(index)];
        // The name is compared by content and the variable by address, while the default and the
        // enum list are compared only by whether they are present.
        FUZZ_CHECK(properties.name && pin.name == properties.name && properties.direction == pin.direction &&
                       properties.datatype == pin.datatype && properties.flags == pin.flags &&
                       properties.variable == pin.variable &&
                       (properties.defaultValue != nullptr) == pin.hasDefault &&
                       (properties.datatypeExtra != nullptr) == pin.hasEnumList,
                   "%s: pin %d reads differently now", module_.c_str(), index);
    }
}

}  // namespace sequence
