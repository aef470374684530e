/*
 * Walks the recorded requests a module made to its host and turns breaches of the interface's
 * rules into readable sentences, in trace order. GUI requests name a pin by its place in the pin
 * table and DSP requests by its DSP number, so the two branches look pins up differently. Entries
 * of other kinds add nothing. The pass only reads the trace and the table, and takes its names
 * from pin_text, so they match those in printed traces.
 */
#include "host/report/interface_findings.h"

#include <cstring>

#include "host/report/pin_text.h"
#include "host/text/text.h"

namespace plughost {

// A `from` at or past the end gives an empty result. The checks do not exclude one another, so one
// entry can give several findings: a GUI-side Bool pin set with value 2 and number 0.5 gives one
// for the number and one for the value.
std::vector<std::string> interfaceFindings(const std::vector<TraceEntry>& entries, size_t from,
                                           const std::vector<PinInfo>& pins, int32_t dspPinCount) {
    std::vector<std::string> findings;
    // Null for a negative or too large index. The pointer leads into `pins`, so nothing is copied.
    auto tablePin = [&](int32_t index) -> const PinInfo* {
        return index >= 0 && static_cast<size_t>(index) < pins.size() ? &pins[static_cast<size_t>(index)] : nullptr;
    };
    for (size_t i = from; i < entries.size(); ++i) {
        const TraceEntry& entry = entries[i];
        if (entry.kind == TraceEntry::Kind::GuiHostRequest) {
            const PinInfo* pin = tablePin(entry.index);
            if (!pin) continue;  // the host reports unknown pins itself
            const std::string name = guiHostRequestName(entry.request) + " on pin " + pinLabel(*pin);
            const std::string type = datatypeName(pin->datatype);
            const bool isWrite = entry.request == kGuiHostSetPinText || entry.request == kGuiHostSetPinValue;
            // A parameter's value is the host's to keep whichever side reads
            // it, so the GUI part may set it (setting a DSP parameter's default
            // on Open, say); other DSP-side pins are not the GUI part's to write.
            if (isWrite && !(pin->flags & kPinFlagGuiSide) && pin->direction != kPinParameter)
                findings.push_back(name + ": the GUI part wrote a pin that is not GUI-side (flags " +
                                   flagsText(pin->flags) + ")");
            // A write to the wrong side does not end the checks: the request's arguments are still
            // examined.
            switch (entry.request) {
                case kGuiHostSetPinText:
                case kGuiHostGetPinText:
                    if (pin->datatype != kPinText)
                        findings.push_back(name + ": a " + type + " pin; only Text pins go through texts");
                    break;
                case kGuiHostGetPinValue:
                case kGuiHostSetPinValue: {
                    // holdsValue accepts Text as well, so Text has to be excluded here. Such a pin
                    // gets this finding alone, without the argument checks below.
                    if (!holdsValue(pin->datatype) || pin->datatype == kPinText) {
                        findings.push_back(name + ": a " + type + " pin holds no 32-bit value");
                        break;
                    }
                    if (entry.request != kGuiHostSetPinValue) break;
                    uint32_t numberBits;
                    // The bits are compared because -0.0 equals 0 as a float. Its bits are
                    // 0x80000000, so on an integer pin it is reported, as -0.
                    std::memcpy(&numberBits, &entry.number, 4);
                    // Value carries integers and number carries floats, and the slot a pin does
                    // not use must be zero. A Float pin set to 0.5 with value 3 is reported for
                    // the 3.
                    if (pin->datatype == kPinFloat && entry.value != 0)
                        findings.push_back(name + ": expected value 0 with the float in number, actual value " +
                                           std::to_string(entry.value));
                    if (pin->datatype != kPinFloat && numberBits != 0)
                        findings.push_back(name + ": expected number 0 with the integer in value, actual number " +
                                           formatFloat(entry.number));
                    if (pin->datatype == kPinBool && entry.value != 0 && entry.value != 1)
                        findings.push_back(name + ": expected 0 or 1 for a Bool, actual " +
                                           std::to_string(entry.value));
                    break;
                }
                case kGuiHostSetPinExtraText:
                    if (!entry.pointer) findings.push_back(name + ": null text");
                    if (entry.value != 1000)
                        findings.push_back(name + ": expected value 1000, actual " + std::to_string(entry.value));
                    break;
                case kGuiHostGetPinExtraText:
                    if (!entry.pointer || entry.value <= 0)
                        findings.push_back(name + ": no buffer to write into (capacity " +
                                           std::to_string(entry.value) + ")");
                    break;
                default:
                    break;
            }
        } else if (entry.kind == TraceEntry::Kind::DspHostRequest) {
            if (entry.request == kDspHostSendText) {
                const PinInfo* pin = nullptr;
                // The range test looks at the entry alone, so a number outside 0 to dspPinCount -
                // 1 leaves `pin` null and gives no finding about the data type.
                for (const PinInfo& candidate : pins)
                    if (indexOf(candidate.dspNumber) == entry.index && entry.index >= 0 && entry.index < dspPinCount)
                        pin = &candidate;
                if (pin && pin->datatype != kPinText)
                    findings.push_back("SendText on dsp pin " + std::to_string(entry.index) + " (" + pinLabel(*pin) +
                                       "), a " + datatypeName(pin->datatype) + " pin; texts are for Text pins");
            }
            // Needs no pin, so a bad status is reported even for a number that no pin has.
            if (entry.request == kDspHostSetPinStatus && (entry.value < kPinIdle || entry.value > kPinStreaming))
                findings.push_back("SetPinStatus on dsp pin " + std::to_string(entry.index) + ": expected status 0, 1 "
                                   "or 2, actual " + std::to_string(entry.value));
        }
    }
    return findings;
}

}  // namespace plughost
