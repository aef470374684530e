/*
 * Tests a module library by loading it, calling its entries and driving instances of it, and turns
 * what was found into one CheckResult per check. runCheck picks the check by name and loads the
 * library for those that need it. Many checks gather differences in a Findings, to which collect
 * adds what an Instance noticed by itself. Steps are noted in the Journal before they are taken,
 * so its last lines tell what the host was doing when something went wrong.
 */
#include "host/command/check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>

#include "host/command/export_table.h"
#include "host/command/pin_text.h"
#include "host/command/random_actions.h"
#include "host/command/scenario.h"
#include "host/command/text.h"
#include "host/instance.h"
#include "host/module_library.h"

namespace plughost::command {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kUntouched = 0x5A5A5A5Au;

// A pointer field of a record the host filled with 0x5A bytes: null or
// still the filling means the module wrote nothing there.
bool written(const char* pointer) {
    // Built with memset as the record was, so it has the pointer's own width: four 0x5A bytes in a
    // 32-bit build, eight in a 64-bit one.
    const char* untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    return pointer && pointer != untouched;
}

// What one check found; the first few findings make its message.
class Findings {
public:
    void add(std::string finding) { list_.push_back(std::move(finding)); }
    // "what: expected X, actual Y" when the two differ.
    template <typename T>
    void same(const std::string& what, const T& expected, const T& actual, const std::string& shownExpected,
              const std::string& shownActual) {
        if (!(expected == actual)) add(what + ": expected " + shownExpected + ", actual " + shownActual);
    }
    void sameInt(const std::string& what, long long expected, long long actual) {
        same(what, expected, actual, std::to_string(expected), std::to_string(actual));
    }
    bool empty() const { return list_.empty(); }
    // No finding means passed. Otherwise the message holds at most eight findings and a count of
    // the rest: 11 findings give the first eight and "(3 more)".
    CheckResult result(const std::string& check, const std::string& passedMessage) const {
        if (list_.empty()) return {check, CheckStatus::Passed, passedMessage};
        std::string message = list_.front();
        const size_t shown = std::min<size_t>(list_.size(), 8);
        for (size_t i = 1; i < shown; ++i) message += "\n" + list_[i];
        if (list_.size() > shown) message += "\n(" + std::to_string(list_.size() - shown) + " more)";
        return {check, CheckStatus::Failed, message};
    }

private:
    std::vector<std::string> list_;
};

// Reads the bytes from the lowest up, as they lie in little-endian memory: 0x5345504C shows as
// "LPES", since 0x4C is L, 0x50 P, 0x45 E and 0x53 S.
std::string magicText(uint32_t magic) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += static_cast<char>((magic >> (8 * i)) & 0xFF);
    return quoted(text) + " (" + hex32(magic) + ")";
}

// A host callback that only counts what it is asked.
int callbackRequests = 0;
// The count is a global because the function has no object of its own to keep it in, so a check
// has to set it to 0 before use.
intptr_t countingCallback(void*, int32_t, int32_t, int32_t, void*, float) {
    ++callbackRequests;
    return 0;
}

// Everything a check needs from the module.
struct Module {
    std::string path;
    std::unique_ptr<ModuleLibrary> library;
    std::string error;
};

bool load(Module& module, const std::string& path) {
    module.path = path;
    module.library = ModuleLibrary::load(path, module.error);
    return module.library != nullptr;
}

CheckResult notLoaded(const std::string& check, const Module& module) {
    return {check, CheckStatus::Failed, "the module does not load: " + module.error};
}

// A created instance, or a failure naming the part that was not created.
std::unique_ptr<Instance> makeInstance(const Module& module, Instance::Options options, Findings& findings) {
    auto instance = std::make_unique<Instance>(*module.library, options);
    // When create fails, a DSP plug that does exist means that the GUI part, type 2, was refused;
    // without one it was type 1.
    if (!instance->create()) {
        findings.add(std::string("makeModule(0, ") + (instance->dspPlug() ? "2" : "1") + ") answered null");
        return nullptr;
    }
    return instance;
}

// Host findings and interface findings an instance collected since the last
// call, each prefixed with what the host was doing.
void collect(Instance& instance, Findings& findings, const std::string& context, size_t& findingsSeen) {
    // The trace is emptied at the end of each call, so reading it from 0 takes in just the new
    // entries. The instance's own findings are not emptied, hence the counter: with 2 seen and 5
    // present, entries 2 to 4 are added and the counter becomes 5. Each instance needs a counter
    // of its own, started at 0.
    for (const std::string& finding :
         interfaceFindings(instance.trace(), 0, instance.pins(), instance.dspPinCount()))
        findings.add(context + ": " + finding);
    for (size_t i = findingsSeen; i < instance.findings().size(); ++i)
        findings.add(context + ": " + instance.findings()[i]);
    findingsSeen = instance.findings().size();
    instance.clearTrace();
    // checkRequests relies on this: a GUI write it finds later can only have been made after the
    // last collect.
    instance.clearGuiWrites();
}

// A plain value for a DSP input, by data type.
void setPlainInput(Instance& instance, const PinInfo& pin) {
    // None of these values is zero or empty, so an input that started as zero really changes. MIDI
    // pins and unknown types fall to the default and are left alone.
    switch (pin.datatype) {
        case kPinBool:
            instance.setInputBool(pin.tablePin, 1);
            break;
        case kPinEnum:
            instance.setInputEnum(pin.tablePin, 1);
            break;
        case kPinFloat:
            instance.setInputFloat(pin.tablePin, 1.5f);
            break;
        case kPinText:
            instance.setInputText(pin.tablePin, "7");
            break;
        case kPinInt:
            instance.setInputInt(pin.tablePin, 5);
            break;
        case kPinVolts:
            instance.setInputVolts(pin.tablePin, [](int64_t) { return 0.25f; }, kPinChanged);
            break;
        default:
            break;
    }
}

// Leaves out output pins, pins without a DSP number (negative) and those numbered at or above
// dspPinCount. With a count of 3, pins 0 to 2 qualify, less the outputs.
void setEveryInput(Instance& instance) {
    for (const PinInfo& pin : instance.pins())
        if (pin.dspNumber >= 0 && pin.dspNumber < instance.dspPinCount() && pin.direction != kPinOut)
            setPlainInput(instance, pin);
}

// ---------------------------------------------------------------- checks

CheckResult checkLoad(const std::string& path, Journal& journal) {
    journal.note("# load " + path);
    Module module;
    if (!load(module, path)) return {"load", CheckStatus::Failed, module.error};
    return {"load", CheckStatus::Passed, "loads; getModuleProperties and makeModule found"};
}

// Reads the export table from the file without loading the library, so it can also answer for a
// module that does not load. A table that cannot be read gives Skipped, not Failed.
CheckResult checkExports(const std::string& path) {
    ExportTable table;
    std::string error;
    if (!readExportTable(path, table, error)) return {"exports", CheckStatus::Skipped, error};
    std::string names;
    for (const std::string& name : table.names) names += (names.empty() ? "" : ", ") + name;
    if (names.empty()) names = "nothing";
    // The vectors are compared whole, so the two names must also come in this order; one extra
    // name or one export by ordinal alone is enough to fail.
    const bool exact = table.names == std::vector<std::string>{"getModuleProperties", "makeModule"} &&
                       table.unnamed == 0;
    if (exact) return {"exports", CheckStatus::Passed, table.format + ": " + names};
    std::string message = table.format + " exports " + names;
    if (table.unnamed) message += " and " + std::to_string(table.unnamed) + " by ordinal only";
    return {"exports", CheckStatus::Failed, message + "; expected exactly getModuleProperties and makeModule"};
}

CheckResult checkProperties(const Module& module, Journal& journal) {
    Findings findings;
    ModuleProperties properties;
    // The filling lets each field show whether the module wrote it: zeros would look the same as a
    // written 0 or null.
    std::memset(&properties, 0x5A, sizeof properties);
    journal.note("# getModuleProperties(0)");
    const int32_t result = module.library->getModuleProperties(0, &properties);
    findings.sameInt("getModuleProperties(0) result", 1, result);
    // Stops here because the next line reads the identifier as a text; a pointer the module never
    // wrote would send that read to a wild address.
    if (!written(properties.identifier)) {
        findings.add("getModuleProperties(0): the identifier is not written");
        return findings.result("properties", "");
    }
    const std::string identifier = properties.identifier;
    if (identifier.empty()) findings.add("getModuleProperties(0): the identifier is empty");
    if (properties.name != properties.identifier)
        findings.add("getModuleProperties(0) name: expected the identifier's pointer, actual " +
                     (properties.name ? "another pointer" : std::string("null")));
    if (!written(properties.about)) findings.add("getModuleProperties(0): no about text");
    findings.sameInt("getModuleProperties(0) interface version", kInterfaceVersion, properties.interfaceVersion);
    if (static_cast<uint32_t>(properties.reserved) != kUntouched)
        findings.add("getModuleProperties(0) reserved field: expected untouched, actual written " +
                     hex32(static_cast<uint32_t>(properties.reserved)));
    // Either the field still holds the filling or it is exactly 0x40; a written 0 is a finding.
    const auto flags = static_cast<uint32_t>(properties.flags);
    if (flags != kUntouched && flags != kModulePropertiesVoltageFlags)
        findings.add("getModuleProperties(0) flags: expected untouched or 0x40, actual " + hex32(flags));

    // The second answer is compared by address, not by text: a library that built its texts anew
    // on each call would be reported even if they read the same.
    ModuleProperties again;
    std::memset(&again, 0x5A, sizeof again);
    module.library->getModuleProperties(0, &again);
    if (again.identifier != properties.identifier || again.about != properties.about)
        findings.add("getModuleProperties(0) twice: the texts moved; they are constant data of the library");

    // The library has its one module at index 0, so each other index must answer 0; -1 stands for
    // the values below the range.
    for (const int32_t index : {1, 2, -1}) {
        journal.note("# getModuleProperties(" + std::to_string(index) + ")");
        ModuleProperties other;
        std::memset(&other, 0x5A, sizeof other);
        const int32_t answer = module.library->getModuleProperties(index, &other);
        const std::string what = "getModuleProperties(" + std::to_string(index) + ")";
        findings.sameInt(what + " result", 0, answer);
        // The expected record is the plain filling, with the one permitted field set if the module
        // wrote it. Both records start from memset, so all their bytes can be compared, padding
        // included.
        ModuleProperties untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        // The interface version may be written whatever the index.
        if (other.interfaceVersion == kInterfaceVersion) untouched.interfaceVersion = kInterfaceVersion;
        if (std::memcmp(&other, &untouched, sizeof other) != 0)
            findings.add(what + ": fields other than the interface version were written");
    }
    std::string message = quoted(identifier) + ", interface version " + std::to_string(properties.interfaceVersion);
    if (flags == kModulePropertiesVoltageFlags) message += ", flags 0x40";
    return findings.result("properties", message);
}

// Works on the raw plugs straight from makeModule, not through an Instance, to see them before any
// request has changed a field.
CheckResult checkPlugs(const Module& module, Journal& journal) {
    Findings findings;
    int hostData = 0;
    callbackRequests = 0;
    journal.note("# makeModule(0, 1)");
    auto* dsp = static_cast<DspPlug*>(module.library->makeModule(0, kMakeDspPart, &countingCallback, &hostData));
    journal.note("# makeModule(0, 2)");
    auto* gui = static_cast<GuiPlug*>(module.library->makeModule(0, kMakeGuiPart, &countingCallback, &hostData));
    if (!dsp) findings.add("makeModule(0, 1): expected a DspPlug, actual null");
    if (!gui) findings.add("makeModule(0, 2): expected a GuiPlug, actual null");
    if (dsp) {
        findings.same("DspPlug magic", static_cast<uint32_t>(kDspPlugMagic), dsp->magic,
                      magicText(kDspPlugMagic), magicText(dsp->magic));
        findings.sameInt("DspPlug version", 1, dsp->version);
        findings.same("DspPlug hostData", static_cast<void*>(&hostData), dsp->hostData,
                      "the last argument of makeModule", dsp->hostData ? "another address" : "null");
        if (!dsp->object) findings.add("DspPlug object: expected the DSP object's address, actual null");
        findings.sameInt("DspPlug field at 0x10", 0, dsp->reserved1);
        if (!dsp->dispatch) findings.add("DspPlug dispatch: expected a function, actual null");
        if (!dsp->process) findings.add("DspPlug process routine: expected a function, actual null");
        if (!dsp->event) findings.add("DspPlug event function: expected a function, actual null");
        for (int i = 0; i < 4; ++i) findings.sameInt("DspPlug word " + std::to_string(i) + " at 0x20", 0, dsp->reserved2[i]);
        findings.same("DspPlug sample rate", 44100.0f, dsp->sampleRate, "44100", formatFloat(dsp->sampleRate));
        findings.sameInt("DspPlug block size", 1024, dsp->blockSize);
        if (dsp->process && dsp->object) {
            journal.note("# process routine before Open");
            module.library->call(dsp->process, dsp->object, 0, 64);
            if (callbackRequests)
                findings.add("the process routine before Open: expected to do nothing, actual " +
                             std::to_string(callbackRequests) + " requests to the host");
        }
    }
    if (gui) {
        findings.same("GuiPlug magic", static_cast<uint32_t>(kGuiPlugMagic), gui->magic,
                      magicText(kGuiPlugMagic), magicText(gui->magic));
        findings.sameInt("GuiPlug version", 1, gui->version);
        if (!gui->dispatch) findings.add("GuiPlug dispatch: expected a function, actual null");
        findings.same("GuiPlug hostData", static_cast<void*>(&hostData), gui->hostData,
                      "the last argument of makeModule", gui->hostData ? "another address" : "null");
        if (!gui->object) findings.add("GuiPlug object: expected the GUI object's address, actual null");
        for (int i = 0; i < 5; ++i) findings.sameInt("GuiPlug word " + std::to_string(i) + " at 0x14", 0, gui->reserved[i]);
    }
    // The second DSP part is made while the first still exists, so the allocator cannot hand out
    // the same address again and equal addresses really mean a shared object.
    if (dsp && dsp->dispatch) {
        auto* other = static_cast<DspPlug*>(module.library->makeModule(0, kMakeDspPart, &countingCallback, &hostData));
        if (other == dsp || (other && other->object == dsp->object))
            findings.add("makeModule(0, 1) twice: expected two objects, actual the same one");
        // A shared plug is closed once only, below: a part deletes itself on Close, so a second
        // Close would work on freed memory.
        if (other && other != dsp && other->dispatch) {
            journal.note("# DSP Close");
            findings.sameInt("DSP Close result", 1, module.library->call(other->dispatch, other, kDspClose, 0, 0, nullptr, 0.0f));
        }
        journal.note("# DSP Close");
        findings.sameInt("DSP Close result", 1, module.library->call(dsp->dispatch, dsp, kDspClose, 0, 0, nullptr, 0.0f));
    }
    if (gui && gui->dispatch) {
        journal.note("# GUI Close");
        findings.sameInt("GUI Close result", 1, module.library->call(gui->dispatch, gui, kGuiClose, 0, 0, nullptr, 0.0f));
    }
    struct Rejected {
        int32_t index;
        int32_t type;
    };
    // The first two pairs have a good index and a type other than 1 and 2; the other three have a
    // good type and a bad index. A null answer leaves nothing to close.
    for (const Rejected& c : {Rejected{0, 0}, Rejected{0, 3}, Rejected{1, 1}, Rejected{1, 2}, Rejected{-1, 1}}) {
        const std::string what = "makeModule(" + std::to_string(c.index) + ", " + std::to_string(c.type) + ")";
        journal.note("# " + what);
        void* plug = module.library->makeModule(c.index, c.type, &countingCallback, &hostData);
        if (plug) findings.add(what + ": expected null, actual a plug");
    }
    return findings.result("plugs", "DspPlug \"LPES\" and GuiPlug \"MPES\" as created; Close answers 1");
}

CheckResult checkRequests(const Module& module, Journal& journal) {
    Findings findings;
    size_t seen = 0;
    auto instance = makeInstance(module, {}, findings);
    if (!instance) return findings.result("requests", "");
    journal.note("# SetSampleRate 48000, SetBlockSize 256");
    // Sent before Open, with values other than the 44100 and 1024 a fresh plug holds, so that an
    // ignored request shows in the plug's fields.
    findings.sameInt("SetSampleRate result", 0, instance->dspRequest(kDspSetSampleRate, 0, 0, nullptr, 48000.0f));
    findings.same("DspPlug sample rate after SetSampleRate 48000", 48000.0f, instance->dspPlug()->sampleRate, "48000",
                  formatFloat(instance->dspPlug()->sampleRate));
    findings.sameInt("SetBlockSize result", 0, instance->dspRequest(kDspSetBlockSize, 0, 256));
    findings.sameInt("DspPlug block size after SetBlockSize 256", 256, instance->dspPlug()->blockSize);

    journal.note("open");
    instance->open();
    // Must come before collect, which empties the trace: the results of the two Open requests are
    // taken from the recorded entries.
    for (const TraceEntry& entry : instance->trace()) {
        if (entry.kind == TraceEntry::Kind::DspRequest && entry.request == kDspOpen)
            findings.sameInt("DSP Open result", 0, entry.result);
        if (entry.kind == TraceEntry::Kind::GuiRequest && entry.request == kGuiOpen)
            findings.sameInt("GUI Open result", 0, entry.result);
    }
    collect(*instance, findings, "open", seen);

    const auto tableSize = static_cast<int32_t>(instance->pins().size());
    // The first index past the end and one below the start: for a table of 5 rows, 5 and -1.
    for (const int32_t index : {tableSize, -1}) {
        PinProperties record;
        std::memset(&record, 0, sizeof record);
        findings.sameInt("GetPinProperties for pin " + std::to_string(index) + " (past the table) result", 0,
                         instance->dspRequest(kDspGetPinProperties, index, 0, &record));
    }

    journal.note("# GetProcessRoutine");
    const intptr_t answer = instance->dspRequest(kDspGetProcessRoutine);
    if (!answer) {
        findings.add("GetProcessRoutine: expected the address of a ProcessRoutineInfo, actual null");
    } else {
        const auto* info = reinterpret_cast<const ProcessRoutineInfo*>(answer);
        findings.sameInt("GetProcessRoutine answer word 0", 1, info->one);
        findings.sameInt("GetProcessRoutine answer word 1 (record size)", 16, info->recordSize);
        findings.sameInt("GetProcessRoutine answer word 3", 0, info->zero);
        if (!info->record) {
            findings.add("GetProcessRoutine answer word 2: expected the object's routine record, actual null");
        } else {
            if (info->record->routine != instance->dspPlug()->process)
                findings.add("GetProcessRoutine record: expected the routine the plug names, actual another");
            for (int i = 0; i < 3; ++i)
                findings.sameInt("GetProcessRoutine record word " + std::to_string(i + 1), 0, info->record->words[i]);
        }
        // The host may keep the address, so a record built anew for each request, at another
        // place, is a finding.
        if (instance->dspRequest(kDspGetProcessRoutine) != answer)
            findings.add("GetProcessRoutine twice: expected the same address, actual another");
    }

    const DspPlug dspBefore = *instance->dspPlug();
    const GuiPlug guiBefore = *instance->guiPlug();
    struct Code {
        int32_t request;
        int32_t index;
    };
    // Each pair is a request code and an index. The codes -1 and 0x7FFFFFFF would show a table
    // lookup that does not check its range, and the 7 and 1.5 passed along would show up in the
    // plug if a request stored them there.
    for (const Code& code : {Code{8, 0}, Code{8, 1}, Code{12, 0}, Code{4, 3}, Code{5, 3}, Code{7, 3}, Code{9, 3},
                             Code{10, 3}, Code{11, 3}, Code{14, 3}, Code{15, 3}, Code{20, 3}, Code{99, 3},
                             Code{-1, 3}, Code{0x7FFFFFFF, 3}}) {
        journal.note("# DSP request " + std::to_string(code.request));
        findings.sameInt("DSP request " + std::to_string(code.request) + " result", 0,
                         instance->dspRequest(code.request, code.index, 7, nullptr, 1.5f));
    }
    for (const int32_t request : {2, 3, 4, 5, 6, 8, 9, 10, 13, 14, 99, -1, 0x7FFFFFFF}) {
        journal.note("# GUI request " + std::to_string(request));
        findings.sameInt("GUI request " + std::to_string(request) + " result", 0,
                         instance->guiRequest(request, 3, 7, nullptr, 1.5f));
    }
    instance->pumpGui();
    if (std::memcmp(&dspBefore, instance->dspPlug(), sizeof dspBefore) != 0)
        findings.add("DSP requests outside the table changed the DspPlug");
    if (std::memcmp(&guiBefore, instance->guiPlug(), sizeof guiBefore) != 0)
        findings.add("GUI requests outside the table changed the GuiPlug");
    // collect cleared the writes after Open, so whatever is in the list was written since these
    // requests began. Only the first write is named.
    if (!instance->guiWrites().empty())
        findings.add("GUI requests outside the table made the GUI part write pin " +
                     pinLabel(instance->pin(instance->guiWrites().front().tablePin)));
    collect(*instance, findings, "requests outside the tables", seen);
    return findings.result("requests", "answers as the request tables fix; unknown codes answer 0 and change nothing");
}

// problem is set before the outcome is known, so it has a meaning only when the answer is false.
// Types without a case, such as Text, accept any default.
bool validDefault(const PinInfo& pin, const std::vector<EnumEntry>& entries, std::string& problem) {
    const std::string& text = pin.defaultValue;
    int32_t integer;
    float number;
    switch (pin.datatype) {
        case kPinInt:
            problem = "no 32-bit integer";
            return parseInt32(text, integer);
        case kPinFloat:
            problem = "no number";
            // number == number is false for NaN alone, so a text that parses to NaN is refused.
            return parseFloat(text, number) && number == number;
        case kPinBool: {
            std::string lower;
            // Lowers ASCII letters only, whatever the locale: 'T' (84) becomes 't' (116), so
            // "True" and "TRUE" both pass as "true".
            for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            problem = "neither 0, 1, true nor false";
            return lower == "0" || lower == "1" || lower == "true" || lower == "false";
        }
        case kPinEnum: {
            // A text that is no integer may still name an entry. With entries Off = 0 and On = 1,
            // "On" and "1" pass, "2" fails as no listed value and "Up" as no integer. Without a
            // list any integer passes.
            if (!parseInt32(text, integer)) {
                for (const EnumEntry& entry : entries)
                    if (entry.name == text) return true;
                problem = "no integer";
                return false;
            }
            if (entries.empty()) return true;
            for (const EnumEntry& entry : entries)
                if (entry.value == integer) return true;
            problem = "no value of the enumeration list";
            return false;
        }
        default:
            return true;
    }
}

CheckResult checkPinTable(const Module& module, Journal& journal) {
    Findings findings;
    journal.note("# the pin table");
    auto instance = makeInstance(module, {}, findings);
    if (!instance) return findings.result("pin-table", "");
    const auto& pins = instance->pins();
    if (pins.size() >= 4096) findings.add("GetPinProperties answers 1 for 4096 pins: the table does not end");
    // The relay tests below read pins[0] and pins[1], so a shorter table has to end the check
    // here.
    if (pins.size() < 2) {
        findings.add("the table has " + std::to_string(pins.size()) + " pins; expected the two relay pins first");
        return findings.result("pin-table", "");
    }

    // Raw records: the fields PinInfo does not keep.
    for (const PinInfo& pin : pins) {
        // Each row is asked for again, straight into a record. It is zeroed first, so a name the
        // module does not write reads as null.
        PinProperties record;
        std::memset(&record, 0, sizeof record);
        instance->dspRequest(kDspGetPinProperties, pin.tablePin, 0, &record);
        if (!record.name) findings.add("pin " + std::to_string(pin.tablePin) + ": the name is null");
        if (record.reserved != 0)
            findings.add("pin " + pinLabel(pin) + " field at 0x1C: expected 0, actual " + std::to_string(record.reserved));
    }

    const PinInfo& out = pins[0];
    const PinInfo& in = pins[1];
    // Tests the three fields that are fixed for a relay pin; the name must match exactly, blanks
    // and case included. The data type is checked apart, because it differs from module to module.
    auto relay = [&](const PinInfo& pin, const char* name, int32_t direction, int32_t flags) {
        const std::string what = "relay pin " + std::to_string(pin.tablePin);
        findings.same(what + " name", std::string(name), pin.name, quoted(name), quoted(pin.name));
        findings.same(what + " direction", direction, pin.direction, directionName(direction),
                      directionName(pin.direction));
        findings.same(what + " flags", flags, pin.flags, hex32(static_cast<uint32_t>(flags)),
                      hex32(static_cast<uint32_t>(pin.flags)));
    };
    relay(out, "DSP 2 GUI - Out", kPinOut, kPinFlagsRelayOut);
    relay(in, "DSP 2 GUI - In", kPinIn, kPinFlagsRelayIn);
    const std::set<int32_t> relayTypes = {kPinBool, kPinInt, kPinFloat, kPinText};
    if (!relayTypes.count(out.datatype))
        findings.add("relay pin 0 data type: expected Bool, Int, Float or Text, actual " + datatypeName(out.datatype));
    // Both ends of the link must have one type, because the host carries the value from pin 0 to
    // pin 1.
    findings.same("relay pin 1 data type", out.datatype, in.datatype, datatypeName(out.datatype) + " as pin 0",
                  datatypeName(in.datatype));
    if (out.dspNumber != 0) findings.add("relay pin 0: expected DSP pin 0, actual a GUI-side pin");
    if (!out.variable) findings.add("relay pin 0: expected the address of its storage, actual null");

    const std::set<int32_t> directions = {kPinIn, kPinOut, kPinParameter};
    const std::set<int32_t> datatypes = {kPinEnum, kPinText, kPinMidi, kPinBool, kPinVolts, kPinFloat, kPinInt};
    std::set<void*> storage;
    for (const PinInfo& pin : pins) {
        const std::string what = "pin " + pinLabel(pin);
        if (pin.name.empty()) findings.add(what + ": the name is empty");
        if (!directions.count(pin.direction))
            findings.add(what + " direction: expected 0, 1 or 3, actual " + std::to_string(pin.direction));
        if (!datatypes.count(pin.datatype))
            findings.add(what + " data type: expected 0, 1, 2, 4, 5, 6 or 8, actual " + std::to_string(pin.datatype));
        if (!(pin.flags & 0x20000)) findings.add(what + " flags " + hex32(static_cast<uint32_t>(pin.flags)) + ": 0x20000 missing");
        // The mask tests both bits together, so either one alone is a finding: flags 0x20100 on
        // pin 2 leave 0x100 and are reported, while 0x20000 leaves 0.
        if (pin.tablePin > 1 && (pin.flags & 0x10100))
            findings.add(what + " flags " + hex32(static_cast<uint32_t>(pin.flags)) +
                         ": 0x10000 and 0x100 belong to the relay pins only");
        // Two DSP pins on one storage would overwrite each other's values.
        if (pin.dspNumber >= 0 && pin.variable && !storage.insert(pin.variable).second)
            findings.add(what + ": shares its storage with an earlier DSP pin");
        // Declared per pin, so the entries of one list cannot be used to judge the next pin's
        // default. They stay empty for a pin without a list.
        std::vector<EnumEntry> entries;
        if (pin.hasEnumList && pin.datatype == kPinEnum) {
            std::string error;
            if (!parseEnumList(pin.enumList, entries, error))
                findings.add(what + " enumeration list " + quoted(pin.enumList) + ": " + error);
        }
        std::string problem;
        if (pin.hasDefault && !validDefault(pin, entries, problem))
            findings.add(what + " default " + quoted(pin.defaultValue) + ": " + problem + " for a " +
                         datatypeName(pin.datatype) + " pin");
    }

    // The table is constant data: a second instance describes it the same.
    auto second = makeInstance(module, {}, findings);
    if (second) {
        const auto& again = second->pins();
        if (again.size() != pins.size()) {
            findings.add("a second instance describes " + std::to_string(again.size()) + " pins instead of " +
                         std::to_string(pins.size()));
        } else {
            for (size_t i = 0; i < pins.size(); ++i) {
                const PinInfo& a = pins[i];
                const PinInfo& b = again[i];
                // The storage addresses are left out of the comparison, since each instance has
                // storage of its own.
                if (a.name != b.name || a.direction != b.direction || a.datatype != b.datatype || a.flags != b.flags ||
                    a.defaultValue != b.defaultValue || a.enumList != b.enumList || a.hasDefault != b.hasDefault ||
                    a.hasEnumList != b.hasEnumList)
                    findings.add("pin " + pinLabel(a) + ": a second instance describes it differently");
            }
        }
    }
    size_t dspPins = 0;
    for (const PinInfo& pin : pins) dspPins += pin.dspNumber >= 0;
    return findings.result("pin-table", std::to_string(pins.size()) + " pins, " + std::to_string(dspPins) +
                                            " on the DSP side, relay type " + datatypeName(out.datatype));
}

// Opens the module in hosts that hold fewer or more DSP pins than the table describes. Inputs are
// set through setPlainInput directly, as setEveryInput would pass over the pins numbered at or
// above dspPinCount, which are the ones of interest here.
CheckResult checkPinCount(const Module& module, Journal& journal) {
    Findings findings;
    auto probe = makeInstance(module, {}, findings);
    if (!probe) return findings.result("pin-count", "");
    const int32_t described = probe->dspPinCount();
    probe.reset();
    // For 4 described pins the trials are 0, 1, 3 and 7, smallest first. For 2, described - 1 is 1
    // again and the set keeps it once.
    std::set<int32_t> counts = {0, 1, described + 3};
    if (described > 1) counts.insert(described - 1);
    std::string tried;
    for (const int32_t count : counts) {
        const std::string context = "host pins " + std::to_string(count);
        journal.note(context);
        Instance::Options options;
        options.pinCount = count;
        auto instance = makeInstance(module, options, findings);
        if (!instance) break;
        size_t seen = 0;
        journal.note("open");
        instance->open();
        // Inputs the host holds no pin for still get their events: the
        // module must ignore pins outside what it built.
        for (const PinInfo& pin : instance->pins())
            if (pin.dspNumber >= 0 && pin.direction != kPinOut) setPlainInput(*instance, pin);
        journal.note("run 300");
        instance->run(300);
        collect(*instance, findings, context, seen);
        tried += (tried.empty() ? "" : ", ") + std::to_string(count);
    }
    return findings.result("pin-count", "the host holding " + tried + " DSP pins (the table describes " +
                                            std::to_string(described) + ")");
}

CheckResult checkLifecycle(const Module& module, Journal& journal) {
    Findings findings;
    constexpr int kMany = 32;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<size_t> seen(kMany, 0);
    journal.note("# " + std::to_string(kMany) + " instances opened together");
    for (int i = 0; i < kMany; ++i) {
        Instance::Options options;
        // i % 3 sets the echo mode and also the argument of open: instance 4 gets AfterWrite and
        // 1.
        options.echo = i % 3 == 0 ? EchoMode::DuringWrite : i % 3 == 1 ? EchoMode::AfterWrite : EchoMode::Never;
        auto instance = makeInstance(module, options, findings);
        if (!instance) return findings.result("lifecycle", "");
        instance->open(i % 3);
        setEveryInput(*instance);
        instance->run(64);
        instances.push_back(std::move(instance));
    }
    // Closed out of creation order: odd ones first, then the rest backwards.
    auto close = [&](size_t i) {
        // Both parts are closed while the Instance still exists, so that collect can pick up what
        // was noticed during Close; reset then destroys it and marks its slot as done.
        Instance& instance = *instances[i];
        instance.closeGui();
        instance.closeDsp();
        collect(instance, findings, "instance " + std::to_string(i) + " of " + std::to_string(kMany), seen[i]);
        instances[i].reset();
    };
    // Closes 1, 3 and so on up to 31, then 30, 28 and so on down to 0. The second loop visits each
    // index, and the null left by reset makes it skip the odd ones.
    for (size_t i = 1; i < instances.size(); i += 2) close(i);
    for (size_t i = instances.size(); i-- > 0;)
        if (instances[i]) close(i);

    journal.note("# created and closed without Open");
    for (int i = 0; i < 8; ++i) {
        auto instance = makeInstance(module, {}, findings);
        if (!instance) break;
        size_t none = 0;
        instance->closeGui();
        instance->closeDsp();
        collect(*instance, findings, "closed without Open", none);
    }
    journal.note("# one part opened only");
    // The first round opens the DSP part alone, the second the GUI part alone. Both parts are
    // closed either way, so one of them gets Close without Open.
    for (const bool dspOnly : {true, false}) {
        auto instance = makeInstance(module, {}, findings);
        if (!instance) break;
        size_t none = 0;
        if (dspOnly)
            instance->openDsp();
        else
            instance->openGui(0);
        instance->closeGui();
        instance->closeDsp();
        collect(*instance, findings, dspOnly ? "DSP part opened only" : "GUI part opened only", none);
    }
    journal.note("# opened and closed one after another");
    // Each instance is destroyed before the next is made, so a new object may land in memory just
    // freed, and a field it leaves unset may then show an old value.
    for (int i = 0; i < 16; ++i) {
        auto instance = makeInstance(module, {}, findings);
        if (!instance) break;
        size_t none = 0;
        instance->open(i % 2);
        setEveryInput(*instance);
        instance->closeGui();
        instance->closeDsp();
        collect(*instance, findings, "instance opened after " + std::to_string(i) + " others were closed", none);
    }
    // The 26 are 8 unopened, 2 half opened and 16 in a row; the number has to be kept in step with
    // the loops above.
    return findings.result("lifecycle", std::to_string(kMany) + " instances together, 26 more one by one");
}

// Plays each connection change against the three ways a host can report the module's own writes. A
// relay GUI part only marks a reset as pending when a connection changes and does it at the next
// notice for its output, which is why notices follow each change.
CheckResult checkConnections(const Module& module, Journal& journal) {
    Findings findings;
    int changes = 0;
    for (const EchoMode echo : {EchoMode::DuringWrite, EchoMode::AfterWrite, EchoMode::Never}) {
        const char* echoName = echo == EchoMode::DuringWrite ? "during" : echo == EchoMode::AfterWrite ? "after" : "never";
        Instance::Options options;
        options.echo = echo;
        auto instance = makeInstance(module, options, findings);
        if (!instance) break;
        size_t seen = 0;
        journal.clear();
        journal.note(std::string("host echo ") + echoName);
        journal.note("open");
        instance->open();
        setEveryInput(*instance);
        collect(*instance, findings, std::string("echo ") + echoName + ", open", seen);
        for (const PinInfo& pin : instance->pins()) {
            // Connect comes first, then disconnect, with the notices after each. For a table of 5
            // pins that is 10 changes per echo mode and 30 in all.
            for (const bool connecting : {true, false}) {
                const std::string action = (connecting ? "connect " : "disconnect ") + std::to_string(pin.tablePin);
                journal.note(action);
                if (connecting)
                    instance->connect(pin.tablePin);
                else
                    instance->disconnect(pin.tablePin);
                for (const PinInfo& notified : instance->pins()) {
                    if (!(notified.flags & kPinFlagGuiSide)) continue;
                    journal.note("changed " + std::to_string(notified.tablePin));
                    instance->pinChanged(notified.tablePin);
                }
                ++changes;
                collect(*instance, findings, std::string("echo ") + echoName + ", " + action, seen);
            }
        }
    }
    return findings.result("connections", std::to_string(changes) +
                                              " connection changes, each followed by a notice for every GUI-side pin");
}

// Mixes both numbers into one start value; unsigned overflow wraps by definition. The factor of
// sequence is odd, so for one seed two different sequence numbers never give the same result. The
// same pair gives the same value again, so a failing sequence can be repeated.
uint64_t sequenceSeed(uint64_t seed, uint64_t sequence) { return seed * 0x100000001B3ull + sequence * 0x9E3779B97F4A7C15ull; }

// Returns a copy, because the instance it asks is destroyed on return. An empty list stands for a
// failed creation as well as for an empty table, and the callers report both alike.
std::vector<PinInfo> pinsOf(const Module& module) {
    Instance instance(*module.library);
    if (!instance.create()) return {};
    return instance.pins();
}

std::string journalText(const Journal& journal) {
    std::string text;
    for (const std::string& line : journal.recent()) text += "\n  " + line;
    return text;
}

CheckResult checkRandom(const Module& module, const CheckOptions& options, Journal& journal) {
    const std::vector<PinInfo> pins = pinsOf(module);
    if (pins.empty()) return {"random", CheckStatus::Failed, "makeModule answered null or the table is empty"};
    // A stream without a buffer drops whatever is written to it: the runner needs an output, but
    // only its findings are used here.
    std::ostream nowhere(nullptr);
    const auto start = Clock::now();
    const auto budget = std::chrono::duration<double>(options.seconds);
    uint64_t sequences = 0, actions = 0;
    // At least one sequence runs, even with 0 seconds. The time is looked at only between
    // sequences, so the last one may end after the budget.
    do {
        RandomActions random(sequenceSeed(options.seed, sequences), pins);
        std::vector<Command> commands = random.sequence(8 + static_cast<int>(random.below(33)));
        // Each sequence ends with a Close of its own, so that closing is tried from whatever state
        // the random actions left.
        Command close;
        close.kind = Command::Kind::Close;
        close.source = "close";
        commands.push_back(close);
        journal.clear();
        journal.note("# sequence " + std::to_string(sequences) + " of seed " + std::to_string(options.seed));
        ScenarioRunner runner(*module.library, nowhere, {false, false});
        for (const Command& command : commands) {
            journal.note(command.source);
            if (!runner.execute(command))
                return {"random", CheckStatus::Failed, runner.creationError() + journalText(journal)};
            ++actions;
            if (!runner.findings().empty()) {
                std::string finding = runner.findings().front();
                finding = finding.substr(finding.find("): ") + 3);
                return {"random", CheckStatus::Failed, finding + "; after these host actions:" + journalText(journal)};
            }
        }
        ++sequences;
    } while (Clock::now() - start < budget);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", elapsed);
    return {"random", CheckStatus::Passed,
            std::to_string(sequences) + " sequences, " + std::to_string(actions) + " host actions in " + seconds +
                " s, every write echoed (seed " + std::to_string(options.seed) + ")"};
}

// Runs the same actions twice, first alone and then in turn with a second instance that does
// something else. Both come from one library, so data the module keeps outside its objects could
// let the second instance change what the first writes.
CheckResult checkIndependence(const Module& module, const CheckOptions& options, Journal& journal) {
    const std::vector<PinInfo> pins = pinsOf(module);
    if (pins.empty()) return {"independence", CheckStatus::Failed, "makeModule answered null or the table is empty"};
    std::ostream nowhere(nullptr);
    constexpr int kPairs = 8;
    for (int pair = 0; pair < kPairs; ++pair) {
        RandomActions first(sequenceSeed(options.seed, 1000000 + pair), pins);
        RandomActions second(sequenceSeed(options.seed, 2000000 + pair), pins);
        const std::vector<Command> mine = first.sequence(24);
        const std::vector<Command> other = second.sequence(24);

        journal.clear();
        journal.note("# pair " + std::to_string(pair) + ": the first instance alone");
        ScenarioRunner alone(*module.library, nowhere, {false, false});
        std::vector<size_t> writesAfter;
        for (const Command& command : mine) {
            journal.note(command.source);
            alone.execute(command);
            // The length of the log after each step: sizes 2, 2 and 5 mean that step 0 wrote two
            // entries, step 1 none and step 2 three.
            writesAfter.push_back(alone.writeLog().size());
        }
        journal.clear();
        journal.note("# pair " + std::to_string(pair) + ": both instances, steps taken in turn");
        ScenarioRunner together(*module.library, nowhere, {false, false});
        ScenarioRunner alongside(*module.library, nowhere, {false, false});
        for (size_t step = 0; step < mine.size(); ++step) {
            journal.note(mine[step].source);
            // The comparison waits until both have taken their step, so a write that the other
            // instance's action causes in this one is caught at once.
            together.execute(mine[step]);
            if (step < other.size()) {
                journal.note("# other instance: " + other[step].source);
                alongside.execute(other[step]);
            }
            const auto& expected = alone.writeLog();
            const auto& actual = together.writeLog();
            // Only this step's entries are compared, as the earlier ones matched or the check
            // would have ended. With sizes 2, 2 and 5, step 2 compares entries 2 to 4.
            const size_t from = step == 0 ? 0 : writesAfter[step - 1];
            const size_t to = writesAfter[step];
            const bool same = actual.size() == to && std::equal(actual.begin() + static_cast<std::ptrdiff_t>(from),
                                                                actual.end(),
                                                                expected.begin() + static_cast<std::ptrdiff_t>(from));
            if (same) continue;
            std::string alone_;
            for (size_t i = from; i < to; ++i) alone_ += (alone_.empty() ? "" : "; ") + expected[i];
            std::string together_;
            for (size_t i = from; i < actual.size(); ++i) together_ += (together_.empty() ? "" : "; ") + actual[i];
            return {"independence", CheckStatus::Failed,
                    "`" + mine[step].source + "` writes " + (alone_.empty() ? "nothing" : alone_) +
                        " in an instance alone but " + (together_.empty() ? "nothing" : together_) +
                        " with another instance alongside; host actions:" + journalText(journal)};
        }
    }
    return {"independence", CheckStatus::Passed,
            std::to_string(kPairs) + " instances wrote the same with another instance alongside as alone"};
}

}  // namespace

const char* statusName(CheckStatus status) {
    switch (status) {
        case CheckStatus::Passed:
            return "passed";
        case CheckStatus::Failed:
            return "failed";
        case CheckStatus::Crashed:
            return "crashed";
        case CheckStatus::Skipped:
            return "skipped";
    }
    return "?";
}

// These are the names runCheck compares with, so a new check needs an entry here and a branch
// there; a name without a branch is answered with Skipped. The list is static, so the reference
// stays valid after the return.
const std::vector<std::string>& checkNames() {
    static const std::vector<std::string> names = {"load",      "exports",   "properties",  "plugs",
                                                   "requests",  "pin-table", "pin-count",   "lifecycle",
                                                   "connections", "random",  "independence"};
    return names;
}

// checkRandom goes on for options.seconds by design, so that time comes on top: a timeout of 20
// and 5 seconds give 25.
double checkTimeLimit(const std::string& check, const CheckOptions& options) {
    return options.timeout + (check == "random" ? options.seconds : 0.0);
}

// Only the count goes back to 0. Old lines stay in their slots, but recent reads none that the
// count does not cover.
void Journal::clear() { written = 0; }

// The slots form a ring: once kLines lines are held, each further one overwrites the oldest. A
// long line is cut to kLineSize - 1 bytes and its last three become dots: with kLineSize at 8,
// "connect 12" would be kept as "conn...".
void Journal::note(const std::string& line) {
    char* slot = lines[written % kLines];
    const size_t length = std::min(line.size(), static_cast<size_t>(kLineSize - 1));
    std::memcpy(slot, line.data(), length);
    slot[length] = '\0';
    if (line.size() > length && length > 3) std::memcpy(slot + length - 3, "...", 3);
    ++written;
}

// Returns the kept lines from the oldest on. If kLines were 4 and 6 lines had been noted, first
// would be 2: the list starts with a line saying that 2 are lost, then takes slots 2, 3, 0 and 1.
std::vector<std::string> Journal::recent() const {
    std::vector<std::string> out;
    const uint32_t count = written;
    const uint32_t first = count > kLines ? count - kLines : 0;
    if (first) out.push_back("# (" + std::to_string(first) + " earlier lines not kept)");
    for (uint32_t i = first; i < count; ++i) out.emplace_back(lines[i % kLines]);
    return out;
}

CheckResult runCheck(const std::string& check, const std::string& path, const CheckOptions& options,
                     Journal& journal) {
    journal.clear();
    // These two come before the common load: the first loads the library itself to report on it,
    // the second needs the file only.
    if (check == "load") return checkLoad(path, journal);
    if (check == "exports") return checkExports(path);
    // Lives until the chosen check has returned, so the library stays loaded while that check's
    // instances are destroyed.
    Module module;
    if (!load(module, path)) return notLoaded(check, module);
    if (check == "properties") return checkProperties(module, journal);
    if (check == "plugs") return checkPlugs(module, journal);
    if (check == "requests") return checkRequests(module, journal);
    if (check == "pin-table") return checkPinTable(module, journal);
    if (check == "pin-count") return checkPinCount(module, journal);
    if (check == "lifecycle") return checkLifecycle(module, journal);
    if (check == "connections") return checkConnections(module, journal);
    if (check == "random") return checkRandom(module, options, journal);
    if (check == "independence") return checkIndependence(module, options, journal);
    return {check, CheckStatus::Skipped, "no such check"};
}

}  // namespace plughost::command
