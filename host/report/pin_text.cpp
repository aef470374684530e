/*
 * Turns interface codes, pin flags, pin values and trace entries into text. Code names come from
 * constant tables that share one lookup, which falls back to a word and the number, so an unknown
 * code still prints. formatTraceEntry builds on the rest: it picks the name table by the entry's
 * kind, then the arguments by the request code, and labels pins by table index or DSP number as
 * that request requires. Nothing here keeps state or changes its input.
 */
#include "host/report/pin_text.h"

#include "host/text/text.h"

namespace plughost {

namespace {

// A row of the tables below. The name points to a string literal, so it stays valid for the whole
// run.
struct CodeName {
    int32_t code;
    const char* name;
};

// Taking the table by reference to an array lets the compiler work out N, so a row can be added
// without a count to update. The search is linear and the first row with the code wins.
template <size_t N>
std::string nameOf(const CodeName (&table)[N], int32_t code, const char* fallback) {
    for (const CodeName& entry : table)
        if (entry.code == code) return entry.name;
    // An unlisted code stays visible: 99 with the fallback "type" gives "type 99".
    return std::string(fallback) + " " + std::to_string(code);
}

constexpr CodeName kDatatypes[] = {{kPinEnum, "Enum"},   {kPinText, "Text"},   {kPinMidi, "Midi"}, {kPinBool, "Bool"},
                                   {kPinVolts, "Volts"}, {kPinFloat, "Float"}, {kPinInt, "Int"}};
constexpr CodeName kDirections[] = {{kPinIn, "in"}, {kPinOut, "out"}, {kPinParameter, "parameter"}};
// Each direction of each side has its own table, because a code has a meaning only together with
// the kind of its entry. Open and Close, for instance, appear both here and among the GUI
// requests.
constexpr CodeName kDspRequests[] = {{kDspOpen, "Open"},
                                     {kDspClose, "Close"},
                                     {kDspSetSampleRate, "SetSampleRate"},
                                     {kDspSetBlockSize, "SetBlockSize"},
                                     {kDspGetPinProperties, "GetPinProperties"},
                                     {kDspGetProcessRoutine, "GetProcessRoutine"}};
constexpr CodeName kGuiRequests[] = {{kGuiOpen, "Open"},
                                     {kGuiClose, "Close"},
                                     {kGuiPinChanged, "PinChanged"},
                                     {kGuiConnected, "Connected"},
                                     {kGuiDisconnected, "Disconnected"}};
constexpr CodeName kDspHostRequests[] = {{kDspHostSetPinStatus, "SetPinStatus"},
                                         {kDspHostGetSampleClock, "GetSampleClock"},
                                         {kDspHostGetPinBuffer, "GetPinBuffer"},
                                         {kDspHostGetBufferStartClock, "GetBufferStartClock"},
                                         {kDspHostSleep, "Sleep"},
                                         {kDspHostGetPinCount, "GetPinCount"},
                                         {kDspHostAddEvent, "AddEvent"},
                                         {kDspHostSendText, "SendText"},
                                         {kDspHostProcessRoutineChanged, "ProcessRoutineChanged"}};
constexpr CodeName kGuiHostRequests[] = {{kGuiHostSetPinText, "SetPinText"},
                                         {kGuiHostGetPinText, "GetPinText"},
                                         {kGuiHostGetPinValue, "GetPinValue"},
                                         {kGuiHostSetPinValue, "SetPinValue"},
                                         {kGuiHostSetPinExtraText, "SetPinExtraText"},
                                         {kGuiHostGetPinExtraText, "GetPinExtraText"}};
constexpr CodeName kEventKinds[] = {
    {kEventPinStatusChange, "PinStatusChange"}, {kEventMidiData, "MidiData"}, {kEventDeferredCall, "DeferredCall"}};
constexpr CodeName kStatuses[] = {{kPinIdle, "Idle"}, {kPinChanged, "Changed"}, {kPinStreaming, "Streaming"}};

// Finds a pin by its position in the table, as GUI requests name it. The sign is tested before the
// cast, since a negative index would turn into a huge unsigned number.
const PinInfo* tablePin(const std::vector<PinInfo>& pins, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= pins.size()) return nullptr;
    return &pins[static_cast<size_t>(index)];
}

// Finds a pin by DSP number, which need not be its table position, so the table is searched and
// the first match taken. A negative number matches nothing, even if a pin in the table carries the
// same negative one.
const PinInfo* dspPin(const std::vector<PinInfo>& pins, int32_t number) {
    for (const PinInfo& pin : pins)
        if (number >= 0 && indexOf(pin.dspNumber) == number) return &pin;
    return nullptr;
}

// An index outside the table still gives a label, such as "pin 12 (no such pin)", so a trace with
// bad requests can be printed.
std::string tableLabel(const std::vector<PinInfo>& pins, int32_t index) {
    const PinInfo* pin = tablePin(pins, index);
    return pin ? "pin " + pinLabel(*pin) : "pin " + std::to_string(index) + " (no such pin)";
}

// The number printed is the DSP number from the request, not the table index that pinLabel would
// show.
std::string dspLabel(const std::vector<PinInfo>& pins, int32_t number) {
    const PinInfo* pin = dspPin(pins, number);
    return pin ? "dsp pin " + std::to_string(number) + " " + quoted(pin->name)
               : "dsp pin " + std::to_string(number) + " (no such pin)";
}

// Widened to long long so that one to_string overload serves whatever type intptr_t is on the
// platform.
std::string answer(intptr_t result) { return " -> " + std::to_string(static_cast<long long>(result)); }
// Tells only whether there was an address. The address itself would differ between runs and spoil
// a comparison of transcripts.
std::string addressAnswer(intptr_t result) { return result ? " -> address" : " -> null"; }

}  // namespace

std::string datatypeName(int32_t datatype) { return nameOf(kDatatypes, datatype, "type"); }
std::string directionName(int32_t direction) { return nameOf(kDirections, direction, "direction"); }
std::string dspRequestName(int32_t request) { return nameOf(kDspRequests, request, "request"); }
std::string guiRequestName(int32_t request) { return nameOf(kGuiRequests, request, "request"); }
std::string dspHostRequestName(int32_t request) { return nameOf(kDspHostRequests, request, "request"); }
std::string guiHostRequestName(int32_t request) { return nameOf(kGuiHostRequests, request, "request"); }
std::string eventKindName(int32_t kind) { return nameOf(kEventKinds, kind, "kind"); }
std::string pinStatusName(int32_t status) { return nameOf(kStatuses, status, "status"); }

// Known bits come first in a fixed order, joined by '|', and whatever is left follows as one
// number. No bit is dropped, so two different flag words never give the same text.
std::string flagsText(int32_t flags) {
    std::string out;
    // Unsigned, so that the top bit is handled like the others when the known bits are masked off.
    const auto bits = static_cast<uint32_t>(flags);
    auto add = [&](const std::string& part) {
        if (!out.empty()) out += '|';
        out += part;
    };
    if (bits & kPinFlagGuiSide) add("GuiSide");
    if (bits & kPinFlagAlsoDsp) add("AlsoDsp");
    if (bits & kPinFlagRepeatLast) add("RepeatLast");
    const uint32_t rest = bits & ~static_cast<uint32_t>(kPinFlagGuiSide | kPinFlagAlsoDsp | kPinFlagRepeatLast);
    if (rest) {
        std::string hex = hex32(rest);
        // Strips the zero padding of hex32, starting after "0x": 0x20000 arrives as "0x00020000",
        // the first other digit is at position 5, and "20000" remains. The test for a nonzero rest
        // guarantees that such a digit exists, so substr never gets npos.
        const size_t first = hex.find_first_not_of('0', 2);
        add("0x" + hex.substr(first));
    }
    return out.empty() ? "0" : out;
}

std::string pinLabel(const PinInfo& pin) { return std::to_string(indexOf(pin.tablePin)) + " " + quoted(pin.name); }

// Midi, Volts and unknown data types give false. Text gives true, so a caller that wants only
// 32-bit values must exclude it separately, as interfaceFindings does.
bool holdsValue(int32_t datatype) {
    return datatype == kPinEnum || datatype == kPinText || datatype == kPinBool || datatype == kPinFloat ||
           datatype == kPinInt;
}

// The caller passes all three forms and the pin's data type selects the one that is printed; the
// other two are ignored.
std::string formatPinValue(const PinInfo& pin, int32_t intValue, float floatValue, const std::string& text) {
    switch (pin.datatype) {
        case kPinText:
            return quoted(text);
        case kPinFloat:
            return formatFloat(floatValue);
        case kPinBool:
            if (intValue == 0) return "false";
            if (intValue == 1) return "true";
            // A Bool outside 0 and 1 keeps its number, so a 2 is not passed off as true.
            return std::to_string(intValue);
        // Besides Int and Enum this takes data types that hold no value, such as Midi, and unknown
        // ones. Enum values stay numbers; their names are not looked up.
        default:
            return std::to_string(intValue);
    }
}

// Reads all three forms from the instance and leaves the choice to formatPinValue, so held values
// and values in a trace look alike.
std::string formatHeldValue(const Instance& instance, const PinInfo& pin) {
    return formatPinValue(pin, instance.intValue(pin.tablePin), instance.floatValue(pin.tablePin),
                          instance.textValue(pin.tablePin));
}

// Which fields of an entry count, and what they mean, depends on its kind and code: `pointer` may
// be a clock, a DSP pin number or just a sign that a text was given. A new request needs a row in
// its name table and, unless the general form will do, a case here.
std::string formatTraceEntry(const TraceEntry& entry, const std::vector<PinInfo>& pins) {
    using Kind = TraceEntry::Kind;
    const int32_t code = entry.request;
    switch (entry.kind) {
        case Kind::DspRequest: {
            std::string line = "host>dsp " + dspRequestName(code);
            switch (code) {
                case kDspOpen:
                case kDspClose:
                    return line + answer(entry.result);
                case kDspSetSampleRate:
                    return line + " " + formatFloat(entry.number) + answer(entry.result);
                case kDspSetBlockSize:
                    return line + " " + std::to_string(entry.value) + answer(entry.result);
                case kDspGetPinProperties:
                    return line + " pin " + std::to_string(entry.index) + answer(entry.result);
                case kDspGetProcessRoutine:
                    return line + addressAnswer(entry.result);
                // An unlisted request prints its raw index and value, since nothing is known about
                // their meaning.
                default:
                    return line + " index " + std::to_string(entry.index) + " value " + std::to_string(entry.value) +
                           answer(entry.result);
            }
        }
        case Kind::GuiRequest: {
            std::string line = "host>gui " + guiRequestName(code);
            switch (code) {
                case kGuiOpen:
                    return line + " " + std::to_string(entry.index) + answer(entry.result);
                case kGuiClose:
                    return line + answer(entry.result);
                case kGuiPinChanged:
                case kGuiConnected:
                case kGuiDisconnected:
                    return line + " " + tableLabel(pins, entry.index) + answer(entry.result);
                default:
                    return line + " index " + std::to_string(entry.index) + " value " + std::to_string(entry.value) +
                           answer(entry.result);
            }
        }
        case Kind::DspHostRequest: {
            std::string line = "dsp>host " + dspHostRequestName(code);
            switch (code) {
                case kDspHostSetPinStatus:
                    // For this request `pointer` carries the clock, not an address, so it can be
                    // printed as a number.
                    return line + " " + dspLabel(pins, entry.index) + " " + pinStatusName(entry.value) + " clock " +
                           std::to_string(static_cast<long long>(entry.pointer));
                case kDspHostGetPinBuffer:
                    return line + " " + dspLabel(pins, entry.index) + addressAnswer(entry.result);
                case kDspHostGetBufferStartClock:
                    return line + " " + dspLabel(pins, entry.index) + answer(entry.result);
                case kDspHostSendText:
                    // The pointer only tells whether a text was passed. The words come from the
                    // copy in the entry, so the module's memory is not read again, and a null
                    // stays distinct from an empty text.
                    return line + " " + dspLabel(pins, entry.index) + " " +
                           (entry.pointer ? quoted(entry.text) : std::string("null"));
                case kDspHostGetSampleClock:
                case kDspHostGetPinCount:
                    return line + answer(entry.result);
                case kDspHostSleep:
                case kDspHostAddEvent:
                case kDspHostProcessRoutineChanged:
                    return line;
                default:
                    return line + " index " + std::to_string(entry.index) + " value " + std::to_string(entry.value) +
                           answer(entry.result);
            }
        }
        case Kind::GuiHostRequest: {
            std::string line = "gui>host " + guiHostRequestName(code) + " " + tableLabel(pins, entry.index);
            // May be null. The label above copes with that, and the SetPinValue case tests it
            // before reading the data type.
            const PinInfo* pin = tablePin(pins, entry.index);
            switch (code) {
                case kGuiHostSetPinText:
                    return line + " " + (entry.pointer ? quoted(entry.text) : std::string("null"));
                case kGuiHostGetPinText:
                    // Here the text is the answer, so the result decides whether it is shown.
                    return line + (entry.result ? " -> " + quoted(entry.text) : std::string(" -> null"));
                case kGuiHostGetPinValue:
                    return line;
                case kGuiHostSetPinValue:
                    // A write with its unused slot at zero prints just the value, in the pin's own
                    // form: a Float pin set to 0.5 ends in " 0.5", a Bool pin set to 1 in " true".
                    if (pin && pin->datatype == kPinFloat && entry.value == 0)
                        return line + " " + formatFloat(entry.number);
                    if (pin && pin->datatype != kPinFloat && entry.number == 0.0f)
                        return line + " " + formatPinValue(*pin, entry.value, 0.0f, {});
                    // Reached for an unknown pin or when the unused slot is filled. Both slots are
                    // shown, so the line hides nothing of a malformed write: "value 3 number 0.5".
                    return line + " value " + std::to_string(entry.value) + " number " + formatFloat(entry.number);
                case kGuiHostSetPinExtraText:
                    return line + " " + (entry.pointer ? quoted(entry.text) : std::string("null")) + " capacity " +
                           std::to_string(entry.value);
                case kGuiHostGetPinExtraText:
                    return line + " capacity " + std::to_string(entry.value);
                default:
                    return line + " value " + std::to_string(entry.value) + answer(entry.result);
            }
        }
        case Kind::Event: {
            std::string line = "event " + eventKindName(code);
            switch (code) {
                case kEventPinStatusChange:
                    // Events use the fields differently from requests: the DSP pin number is in
                    // `pointer` and the new status in `index`.
                    return line + " " + dspLabel(pins, static_cast<int32_t>(entry.pointer)) + " " +
                           pinStatusName(entry.index);
                case kEventMidiData:
                    // The index field holds the data as a bit pattern, hence the cast to unsigned
                    // and the eight fixed hexadecimal digits.
                    return line + " " + hex32(static_cast<uint32_t>(entry.index)) + " value " +
                           std::to_string(entry.value);
                default:
                    return line;
            }
        }
        case Kind::Process:
            return "process offset " + std::to_string(entry.index) + " count " + std::to_string(entry.value);
    }
    // Reached only when the kind is none of the enumerators handled above, as the handled ones all
    // return.
    return "?";
}

}  // namespace plughost
