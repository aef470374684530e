// The checks of what the interface fixes: the exports, the properties
// record, the plug records, the answers to requests and the pin table.
#include <cstring>
#include <set>

#include "host/command/check/check_support.h"
#include "host/command/check/export_table.h"
#include "host/loader/module_memory.h"
#include "host/report/pin_text.h"
#include "host/text/enum_list.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// Tests a module at its boundary, comparing the records it fills and the answers it gives with
// fixed expectations. The load and export checks work from the path alone, while the others need
// the loaded module in the input. Differences are gathered in a Findings and the check goes on,
// returning early only where the next step would have nothing to work on, so one run can name
// several faults. The properties record is filled with 0x5A bytes before the call, so a 32-bit
// field still equal to kUntouched counts as not written. The plug check calls the library's entry
// points directly and closes the parts itself, while the request and pin table checks go through
// an Instance.
constexpr uint32_t kUntouched = 0x5A5A5A5Au;

// A pointer field of a record the host filled with 0x5A bytes: null or
// still the filling means the module wrote nothing there.
bool written(const char* pointer) {
    // The filling is rebuilt in a pointer of the same size, so the comparison holds for 4-byte and
    // 8-byte pointers alike. Only the pointer's value is looked at here; whether it leads to
    // readable text is for readModuleText to find out.
    const char* untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    return pointer && pointer != untouched;
}


// Takes the bytes from the lowest upwards, which is the order they have in little-endian memory:
// 0x44434241 gives "ABCD". The hex value follows because a wrong magic may hold bytes that do not
// print.
std::string magicText(uint32_t magic) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += static_cast<char>((magic >> (8 * i)) & 0xFF);
    return quoted(text) + " (" + hex32(magic) + ")";
}

// A host callback that only counts what it is asked.
int callbackRequests = 0;
// Answers 0 to every request and ignores its arguments, the host data pointer included. The
// counter is shared by all plugs made with this callback, so checkPlugs sets it to 0 before it
// creates the first one.
intptr_t countingCallback(void*, int32_t, int32_t, int32_t, void*, float) {
    ++callbackRequests;
    return 0;
}


// Request codes outside the tables, each with the pin index it is sent
// with: a module answers them 0 and changes nothing.
struct UnknownRequest {
    // Passed as the request code itself, so it may be negative or far above the codes in use.
    int32_t request;
    int32_t index;
};
// The index matters because some codes are tried with more than one pin, such as kDspPinHook with
// 0 and 1. The last entries, -1 and 0x7FFFFFFF, probe a dispatcher that would use the code as a
// table index without testing both ends.
constexpr UnknownRequest kDspRequestsOutsideTable[] = {
    {kDspPinHook, 0}, {kDspPinHook, 1}, {kDspValueHook, 0}, {4, 3},  {5, 3},  {7, 3},  {9, 3},          {10, 3},
    {11, 3},          {14, 3},          {15, 3},            {20, 3}, {99, 3}, {-1, 3}, {0x7FFFFFFF, 3}};
// No index stands here because checkRequests sends each of these with index 3.
constexpr int32_t kGuiRequestsOutsideTable[] = {2, 3, 4, 5, 6, 8, 9, kGuiQuery, 13, 14, 99, -1, 0x7FFFFFFF};

// The flag bits only the two relay pins carry.
constexpr int32_t kRelayOnlyFlags = kPinFlagsLinkOut & ~kPinFlagsDsp;

// Tells whether the default text suits the pin's data type. The problem text is set before the
// outcome is known, so it means something only when the result is false. Data types without a case
// here accept whatever text they have.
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
            // A NaN differs from itself, so the comparison turns down a default that parses as a
            // number but is none.
            return parseFloat(text, number) && number == number;
        case kPinBool: {
            std::string lower;
            // Lowers ASCII letters only and so does not depend on the locale: 'T' is 84 and
            // becomes 116, 't', which lets "TRUE" pass as "true".
            for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            problem = "neither 0, 1, true nor false";
            return lower == "0" || lower == "1" || lower == "true" || lower == "false";
        }
        case kPinEnum: {
            // An enumeration default may be an entry's name or its value. Names are tried only
            // when the text is no integer, so a default "2" is looked up among the values even if
            // an entry is named "2".
            if (!parseInt32(text, integer)) {
                for (const EnumEntry& entry : entries)
                    if (entry.name == text) return true;
                problem = "no integer";
                return false;
            }
            // Without entries there is nothing to compare with, so whatever integer came out of
            // the text is accepted. With entries of the values 0 and 1, a default "2" is refused.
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

}  // namespace

// Loads the file into a Module of its own that goes away on return, and does not touch
// input.module, which is null before loading. The journal note comes first, so it is already there
// if loading does not return.
CheckResult checkLoad(const CheckInput& input) {
    const std::string& path = input.path;
    Journal& journal = input.journal;
    journal.note("# load " + path);
    Module module;
    if (!load(module, path)) return {"load", CheckStatus::Failed, module.error};
    return {"load", CheckStatus::Passed, "loads; getModuleProperties and makeModule found"};
}

// Reads the export table from the file instead of loading the module. A table that cannot be read
// gives Skipped, not Failed, because then nothing is known about the exports.
CheckResult checkExports(const CheckInput& input) {
    const std::string& path = input.path;
    ExportTable table;
    std::string error;
    if (!readExportTable(path, table, error)) return {"exports", CheckStatus::Skipped, error};
    std::string names;
    for (const std::string& name : table.names) names += (names.empty() ? "" : ", ") + name;
    if (names.empty()) names = "nothing";
    // The comparison covers the number and the order of the names too, so one extra export is
    // enough to fail. Exports without a name are counted apart, since they would not show up in
    // the list of names.
    const bool exact = table.names == std::vector<std::string>{"getModuleProperties", "makeModule"} &&
                       table.unnamed == 0;
    if (exact) return {"exports", CheckStatus::Passed, table.format + ": " + names};
    std::string message = table.format + " exports " + names;
    if (table.unnamed) message += " and " + std::to_string(table.unnamed) + " by ordinal only";
    return {"exports", CheckStatus::Failed, message + "; expected exactly getModuleProperties and makeModule"};
}

CheckResult checkProperties(const CheckInput& input) {
    const Module& module = *input.module;
    Journal& journal = input.journal;
    Findings findings;
    ModuleProperties properties;
    // The module is expected to leave some fields alone, and that can be seen only if the bytes
    // beforehand are known. Zeroes would not do, because a module that writes 0 would look like
    // one that wrote nothing.
    std::memset(&properties, 0x5A, sizeof properties);
    journal.note("# getModuleProperties(0)");
    const int32_t result = module.library->getModuleProperties(0, &properties);
    findings.sameInt("getModuleProperties(0) result", 1, result);
    // Without an identifier there is no text to read and nothing to compare the name with, so the
    // check ends here instead of going on to the other fields.
    if (!written(properties.identifier)) {
        findings.add("getModuleProperties(0): the identifier is not written");
        return findings.result("properties", "");
    }
    std::string identifier, about;
    if (const std::string problem = readModuleText(properties.identifier, identifier); !problem.empty()) {
        findings.add("getModuleProperties(0): the identifier cannot be read: " + problem);
        return findings.result("properties", "");
    }
    if (identifier.empty()) findings.add("getModuleProperties(0): the identifier is empty");
    // Compares addresses, not texts: a name pointing to a second copy of the same characters is
    // reported as "another pointer".
    if (properties.name != properties.identifier)
        findings.add("getModuleProperties(0) name: expected the identifier's pointer, actual " +
                     (properties.name ? "another pointer" : std::string("null")));
    if (!written(properties.about))
        findings.add("getModuleProperties(0): no about text");
    else if (const std::string problem = readModuleText(properties.about, about); !problem.empty())
        findings.add("getModuleProperties(0): the about text cannot be read: " + problem);
    findings.sameInt("getModuleProperties(0) interface version", kInterfaceVersion, properties.interfaceVersion);
    if (static_cast<uint32_t>(properties.reserved) != kUntouched)
        findings.add("getModuleProperties(0) reserved field: expected untouched, actual written " +
                     hex32(static_cast<uint32_t>(properties.reserved)));
    // Two values pass: the untouched filling and the voltage flags. A module that clears the field
    // to 0 is reported, since 0 is neither of them.
    const auto flags = static_cast<uint32_t>(properties.flags);
    if (flags != kUntouched && flags != kModulePropertiesVoltageFlags)
        findings.add("getModuleProperties(0) flags: expected untouched or 0x40, actual " + hex32(flags));

    ModuleProperties again;
    std::memset(&again, 0x5A, sizeof again);
    module.library->getModuleProperties(0, &again);
    // Compares addresses again, so a module that builds its texts anew for each call is found even
    // when the characters are the same.
    if (again.identifier != properties.identifier || again.about != properties.about)
        findings.add("getModuleProperties(0) twice: the texts moved; they are constant data of the library");

    // The module describes itself at index 0 only, so the next indexes and a negative one have to
    // answer 0. The negative one catches an index test that looks at the upper end alone.
    for (const int32_t index : {1, 2, -1}) {
        journal.note("# getModuleProperties(" + std::to_string(index) + ")");
        ModuleProperties other;
        std::memset(&other, 0x5A, sizeof other);
        const int32_t answer = module.library->getModuleProperties(index, &other);
        const std::string what = "getModuleProperties(" + std::to_string(index) + ")";
        findings.sameInt(what + " result", 0, answer);
        ModuleProperties untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        // The interface version may be written whatever the index.
        if (other.interfaceVersion == kInterfaceVersion) untouched.interfaceVersion = kInterfaceVersion;
        // Compares the whole record in one go, so a write to whichever field shows. The expected
        // record takes over the interface version only if it is the right one; a different version
        // written here still counts as a difference.
        if (std::memcmp(&other, &untouched, sizeof other) != 0)
            findings.add(what + ": fields other than the interface version were written");
    }
    std::string message = quoted(identifier) + ", interface version " + std::to_string(properties.interfaceVersion);
    if (flags == kModulePropertiesVoltageFlags) message += ", flags 0x40";
    return findings.result("properties", message);
}

// Works on the raw plugs without an Instance, in a fixed order: create both parts, see that they
// can be read, compare their fields, run the process routine once, then close. After Close a plug
// is not looked at again.
CheckResult checkPlugs(const CheckInput& input) {
    const Module& module = *input.module;
    Journal& journal = input.journal;
    Findings findings;
    // Only its address matters. The module has to hand the same pointer back in each plug's
    // hostData, and a local variable gives an address that cannot be mistaken for null.
    int hostData = 0;
    callbackRequests = 0;
    journal.note("# makeModule(0, " + std::to_string(kMakeDspPart) + ")");
    auto* dsp = static_cast<DspPlug*>(module.library->makeModule(0, kMakeDspPart, &countingCallback, &hostData));
    journal.note("# makeModule(0, " + std::to_string(kMakeGuiPart) + ")");
    auto* gui = static_cast<GuiPlug*>(module.library->makeModule(0, kMakeGuiPart, &countingCallback, &hostData));
    if (!dsp) findings.add("makeModule(0, 1): expected a DspPlug, actual null");
    if (!gui) findings.add("makeModule(0, 2): expected a GuiPlug, actual null");
    // A part that points into no memory is named, not read.
    DspPlug dspCopy;
    GuiPlug guiCopy;
    // The copy serves only to find out whether the memory can be read; the fields below are read
    // through the module's own pointer. Setting the pointer to null skips the later blocks for
    // this part, its Close among them.
    if (dsp && !copyModuleMemory(&dspCopy, dsp, sizeof dspCopy)) {
        findings.add("makeModule(0, 1): the DspPlug cannot be read: " + pointerWords(dsp) + " is no readable memory");
        dsp = nullptr;
    }
    if (gui && !copyModuleMemory(&guiCopy, gui, sizeof guiCopy)) {
        findings.add("makeModule(0, 2): the GuiPlug cannot be read: " + pointerWords(gui) + " is no readable memory");
        gui = nullptr;
    }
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
        // The rate and the block size are compared before the host has set either, so these are
        // the values a plug has to start with: 44100 and 1024.
        findings.same("DspPlug sample rate", 44100.0f, dsp->sampleRate, "44100", formatFloat(dsp->sampleRate));
        findings.sameInt("DspPlug block size", 1024, dsp->blockSize);
        if (dsp->process && dsp->object) {
            journal.note("# process routine before Open");
            // Called with 64 samples while the part is not open yet. The routine has to cope with
            // that and send nothing to the host, which the counter in the callback shows.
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
    if (dsp && dsp->dispatch) {
        auto* other = static_cast<DspPlug*>(module.library->makeModule(0, kMakeDspPart, &countingCallback, &hostData));
        // Two calls have to give two plugs with two objects. Separate plugs that share one object
        // are reported as well, since instances would then share their state.
        if (other == dsp || (other && other->object == dsp->object))
            findings.add("makeModule(0, 1) twice: expected two objects, actual the same one");
        // If the second call returned the first plug, it must not be closed here, or the Close
        // below would reach a part that is already closed.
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
    // The first two pairs keep the valid index and use part types just below and above 1 and 2;
    // the others use valid types with an index other than 0. Each has to give null.
    for (const Rejected& c : {Rejected{0, 0}, Rejected{0, 3}, Rejected{1, 1}, Rejected{1, 2}, Rejected{-1, 1}}) {
        const std::string what = "makeModule(" + std::to_string(c.index) + ", " + std::to_string(c.type) + ")";
        journal.note("# " + what);
        void* plug = module.library->makeModule(c.index, c.type, &countingCallback, &hostData);
        if (plug) findings.add(what + ": expected null, actual a plug");
    }
    return findings.result("plugs", "DspPlug \"LPES\" and GuiPlug \"MPES\" as created; Close answers 1");
}

// Opens one instance with settings that differ from a plug's starting values, then judges the
// answers in three steps: the requests of the opening itself, the process routine record, and
// codes the tables do not hold.
CheckResult checkRequests(const CheckInput& input) {
    const Module& module = *input.module;
    Journal& journal = input.journal;
    Findings findings;
    size_t seen = 0;
    // Set-up as a host does it at Open, so that the journal replays it.
    Instance::Options options;
    // 48000 and 256 differ from the 44100 and 1024 a new plug carries, so a plug that ignores the
    // two setters is seen when its fields are compared below.
    options.sampleRate = 48000.0f;
    options.blockSize = 256;
    auto instance = makeInstance(module, options, findings);
    if (!instance) return findings.result("requests", "");
    journal.note("host samplerate 48000");
    journal.note("host blocksize 256");
    journal.note("open");
    instance->open();
    // Opening sends these requests itself, so their results are taken from the trace instead of
    // being asked for again, which would run the module through the set-up twice.
    for (const TraceEntry& entry : instance->trace()) {
        if (entry.kind == TraceEntry::Kind::DspRequest && entry.request == kDspSetSampleRate)
            findings.sameInt("SetSampleRate result", 0, entry.result);
        if (entry.kind == TraceEntry::Kind::DspRequest && entry.request == kDspSetBlockSize)
            findings.sameInt("SetBlockSize result", 0, entry.result);
        if (entry.kind == TraceEntry::Kind::DspRequest && entry.request == kDspOpen)
            findings.sameInt("DSP Open result", 0, entry.result);
        if (entry.kind == TraceEntry::Kind::GuiRequest && entry.request == kGuiOpen)
            findings.sameInt("GUI Open result", 0, entry.result);
    }
    findings.same("DspPlug sample rate after SetSampleRate 48000", 48000.0f, instance->dspPlug()->sampleRate, "48000",
                  formatFloat(instance->dspPlug()->sampleRate));
    findings.sameInt("DspPlug block size after SetBlockSize 256", 256, instance->dspPlug()->blockSize);
    collect(*instance, findings, "open", seen);

    const auto tableSize = static_cast<int32_t>(instance->pins().size());
    // With a table of 40 pins this asks for 40 and for -1, the first index behind the table and
    // one before it. Both have to be answered 0.
    for (const int32_t index : {tableSize, -1}) {
        PinProperties record;
        std::memset(&record, 0, sizeof record);
        findings.sameInt("GetPinProperties for pin " + std::to_string(index) + " (past the table) result", 0,
                         instance->dspRequest(kDspGetPinProperties, index, 0, &record));
    }

    journal.note("# GetProcessRoutine");
    // The answer is an address carried in an integer, so 0 stands for null and must be ruled out
    // before it is read as a record.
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
            // The routine can be reached in two ways, through the plug's process field and through
            // this record. Both have to name the same one, or the host would run different code
            // depending on where it looked.
            if (info->record->routine != instance->dspPlug()->process)
                findings.add("GetProcessRoutine record: expected the routine the plug names, actual another");
            for (int i = 0; i < 3; ++i)
                findings.sameInt("GetProcessRoutine record word " + std::to_string(i + 1), 0, info->record->words[i]);
        }
        if (instance->dspRequest(kDspGetProcessRoutine) != answer)
            findings.add("GetProcessRoutine twice: expected the same address, actual another");
    }

    // Copies of both plugs from just before the unknown requests. They have to be taken after the
    // opening, which changes the sample rate and the block size by itself.
    const DspPlug dspBefore = *instance->dspPlug();
    const GuiPlug guiBefore = *instance->guiPlug();
    // The value 7 and the number 1.5 are sent along on purpose: a module that wrongly acts on the
    // code would store something other than 0, which the comparison with the copies can show.
    for (const UnknownRequest& code : kDspRequestsOutsideTable) {
        journal.note("# DSP request " + std::to_string(code.request));
        findings.sameInt("DSP request " + std::to_string(code.request) + " result", 0,
                         instance->dspRequest(code.request, code.index, 7, nullptr, 1.5f));
    }
    for (const int32_t request : kGuiRequestsOutsideTable) {
        journal.note("# GUI request " + std::to_string(request));
        findings.sameInt("GUI request " + std::to_string(request) + " result", 0,
                         instance->guiRequest(request, 3, 7, nullptr, 1.5f));
    }
    // Gives the GUI part its turn before the comparisons, so that what it does only then counts as
    // well.
    instance->pumpGui();
    if (std::memcmp(&dspBefore, instance->dspPlug(), sizeof dspBefore) != 0)
        findings.add("DSP requests outside the table changed the DspPlug");
    if (std::memcmp(&guiBefore, instance->guiPlug(), sizeof guiBefore) != 0)
        findings.add("GUI requests outside the table changed the GuiPlug");
    if (!instance->guiWrites().empty())
        findings.add("GUI requests outside the table made the GUI part write pin " +
                     pinLabel(instance->pin(instance->guiWrites().front().tablePin)));
    collect(*instance, findings, "requests outside the tables", seen);
    return findings.result("requests", "answers as the request tables fix; unknown codes answer 0 and change nothing");
}

// Reads the table through one instance, first judging the raw records, then the two relay pins,
// then each pin by itself, and at last compares it with the table of a second instance.
CheckResult checkPinTable(const CheckInput& input) {
    const Module& module = *input.module;
    Journal& journal = input.journal;
    Findings findings;
    journal.note("# the pin table");
    auto instance = makeInstance(module, {}, findings);
    if (!instance) return findings.result("pin-table", "");
    const auto& pins = instance->pins();
    if (pins.size() >= 4096) findings.add("GetPinProperties answers 1 for 4096 pins: the table does not end");
    // The relay rules below read pins[0] and pins[1], so a shorter table has to end the check
    // here.
    if (pins.size() < 2) {
        findings.add("the table has " + std::to_string(pins.size()) + " pins; expected the two relay pins first");
        return findings.result("pin-table", "");
    }

    // Raw records: the fields PinInfo does not keep.
    for (const PinInfo& pin : pins) {
        // Cleared for each pin, so a field the module leaves out reads as null or 0 and not as
        // what the pin before it had.
        PinProperties record;
        std::memset(&record, 0, sizeof record);
        instance->dspRequest(kDspGetPinProperties, indexOf(pin.tablePin), 0, &record);
        if (!record.name) findings.add("pin " + std::to_string(indexOf(pin.tablePin)) + ": the name is null");
        if (record.reserved != 0)
            findings.add("pin " + pinLabel(pin) + " field at 0x1C: expected 0, actual " + std::to_string(record.reserved));
    }

    const PinInfo& out = pins[0];
    const PinInfo& in = pins[1];
    // The flags have to match exactly, so an additional bit is reported just like a missing one.
    auto relay = [&](const PinInfo& pin, const char* name, int32_t direction, int32_t flags) {
        const std::string what = "relay pin " + std::to_string(indexOf(pin.tablePin));
        findings.same(what + " name", std::string(name), pin.name, quoted(name), quoted(pin.name));
        findings.same(what + " direction", direction, pin.direction, directionName(direction),
                      directionName(pin.direction));
        findings.same(what + " flags", flags, pin.flags, hex32(static_cast<uint32_t>(flags)),
                      hex32(static_cast<uint32_t>(pin.flags)));
    };
    relay(out, "DSP 2 GUI - Out", kPinOut, kPinFlagsLinkOut);
    relay(in, "DSP 2 GUI - In", kPinIn, kPinFlagsLinkIn);
    const std::set<int32_t> relayTypes = {kPinBool, kPinInt, kPinFloat, kPinText};
    if (!relayTypes.count(out.datatype))
        findings.add("relay pin 0 data type: expected Bool, Int, Float or Text, actual " + datatypeName(out.datatype));
    // Pin 1 is measured against pin 0, not against the set of allowed types: Float and Float
    // agree, while Float and Int are reported even though both types are allowed.
    findings.same("relay pin 1 data type", out.datatype, in.datatype, datatypeName(out.datatype) + " as pin 0",
                  datatypeName(in.datatype));
    if (out.dspNumber != kLinkOutDspPin) findings.add("relay pin 0: expected DSP pin 0, actual a GUI-side pin");
    if (!out.variable) findings.add("relay pin 0: expected the address of its storage, actual null");

    const std::set<int32_t> directions = {kPinIn, kPinOut, kPinParameter};
    const std::set<int32_t> datatypes = {kPinEnum, kPinText, kPinMidi, kPinBool, kPinVolts, kPinFloat, kPinInt};
    // Holds the storage addresses met so far. Inserting one that is already there reports false,
    // which marks the later of the two pins; pins without storage are left out, as several may
    // have null.
    std::set<void*> storage;
    for (const PinInfo& pin : pins) {
        const std::string what = "pin " + pinLabel(pin);
        if (pin.name.empty()) findings.add(what + ": the name is empty");
        if (!directions.count(pin.direction))
            findings.add(what + " direction: expected 0, 1 or 3, actual " + std::to_string(pin.direction));
        if (!datatypes.count(pin.datatype))
            findings.add(what + " data type: expected 0, 1, 2, 4, 5, 6 or 8, actual " + std::to_string(pin.datatype));
        if (!(pin.flags & kPinFlagsDsp))
            findings.add(what + " flags " + hex32(static_cast<uint32_t>(pin.flags)) + ": 0x20000 missing");
        if (pin.tablePin > kLinkInTablePin && (pin.flags & kRelayOnlyFlags))
            findings.add(what + " flags " + hex32(static_cast<uint32_t>(pin.flags)) +
                         ": 0x10000 and 0x100 belong to the relay pins only");
        // Two DSP pins on one storage would overwrite each other's values.
        if (pin.hasDspPin() && pin.variable && !storage.insert(pin.variable).second)
            findings.add(what + ": shares its storage with an earlier DSP pin");
        // Stays empty unless the pin is an enumeration with a list. The default is judged against
        // these entries, so the list has to be parsed first.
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
    // The first instance is still alive here, so both tables can be compared pin by pin. The
    // storage addresses are not part of the comparison, because they belong to the instance and
    // not to the description.
    if (second) {
        const auto& again = second->pins();
        // A different length is reported by itself, since comparing pin by pin would read past the
        // end of the shorter table.
        if (again.size() != pins.size()) {
            findings.add("a second instance describes " + std::to_string(again.size()) + " pins instead of " +
                         std::to_string(pins.size()));
        } else {
            for (size_t i = 0; i < pins.size(); ++i) {
                const PinInfo& a = pins[i];
                const PinInfo& b = again[i];
                if (a.name != b.name || a.direction != b.direction || a.datatype != b.datatype || a.flags != b.flags ||
                    a.defaultValue != b.defaultValue || a.enumList != b.enumList || a.hasDefault != b.hasDefault ||
                    a.hasEnumList != b.hasEnumList)
                    findings.add("pin " + pinLabel(a) + ": a second instance describes it differently");
            }
        }
    }
    size_t dspPins = 0;
    // Adds a truth value, 1 for each pin that has a DSP side and 0 for the others.
    for (const PinInfo& pin : pins) dspPins += pin.hasDspPin();
    return findings.result("pin-table", std::to_string(pins.size()) + " pins, " + std::to_string(dspPins) +
                                            " on the DSP side, relay type " + datatypeName(out.datatype));
}

}  // namespace plughost::command
