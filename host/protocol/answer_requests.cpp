/*
 * Turns a HostFinding, which carries only numbers, into the sentence a host reports for it.
 */
#include "host/protocol/answer_requests.h"

namespace plughost {

std::string findingText(const HostFinding& finding) {
    const std::string request = std::to_string(finding.request), pin = std::to_string(finding.pin);
    switch (finding.kind) {
        case HostFinding::Kind::NullEvent:
            return "AddEvent with a null event";
        case HostFinding::Kind::NullSentText:
            return "SendText with a null text";
        case HostFinding::Kind::NoticeOnUnknownPin:
            return "change notice on unknown DSP pin " + pin;
        case HostFinding::Kind::UnknownDspRequest:
            return "unknown DSP host request " + request;
        case HostFinding::Kind::RequestForUnknownPin:
            return "GUI host request " + request + " for unknown pin " + pin;
        case HostFinding::Kind::NullWrittenText:
            return "SetPinText with a null text on pin " + pin;
        case HostFinding::Kind::NullValueCell:
            return "GetPinValue without a cell on pin " + pin;
        case HostFinding::Kind::UnknownGuiRequest:
            return "unknown GUI host request " + request;
        case HostFinding::Kind::BufferOfUnknownPin:
            // Two requests share this kind, so the raw request code picks the name. Whatever is
            // not kDspHostGetPinBuffer reads as GetBufferStartClock; a third request raising this
            // kind would need its own branch.
            return std::string(finding.request == kDspHostGetPinBuffer ? "GetPinBuffer" : "GetBufferStartClock") +
                   " for unknown DSP pin " + pin;
    }
    // Reached when kind holds a value outside the enumerators. The switch has no default, so a
    // compiler can warn when a new kind has no text.
    return "request " + request + " on pin " + pin;
}

}  // namespace plughost
