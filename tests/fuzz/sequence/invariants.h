// What must hold after every step of the request-sequence fuzzer, checked on
// the requests the module sent the host (plughost's trace) and on the pin
// storage the host writes:
//  - no request the host does not know, for a pin the module does not have;
//  - GUI writes only to the module's GUI-side pins, each by its type: texts
//    never null, a Bool written as 0 or 1, a Float in the number argument
//    with value 0, an integer in the value argument with number 0;
//  - change notices only on the DSP part's outputs, with a known status;
//  - nothing the host noticed as misbehaviour (plughost's findings: null
//    texts or events, unknown pins, notices that never settle);
//  - an instance nobody addressed makes no request at all;
//  - a list output, when the module last read "Check For Valid Choice" as
//    TRUE with "Choose by " Value, or "Choose by " Index, is written a value
//    of the list it last learnt (the list text it last asked the host for);
//  - the DSP part leaves the inputs the host writes alone;
//  - the pin table reads the same every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/protocol/instance.h"

namespace sequence {

class Watch {
public:
    Watch(plughost::Instance& host, std::string module);

    // Checks everything since the last check and clears the trace. `acted`:
    // whether this step addressed the instance. Answers the number of
    // requests and calls that crossed the boundary.
    size_t check(bool acted);
    // GetPinProperties for every pin (and past both ends) answers what it
    // answered at creation.
    void checkPinTable();

private:
    struct StoredInput {
        int32_t dspNumber;
        const unsigned char* storage;
        size_t bytes;
        unsigned char value[sizeof(void*)];
    };

    void checkGuiRequest(const plughost::TraceEntry& entry) const;
    void checkDspRequest(const plughost::TraceEntry& entry) const;
    void checkInputs(const std::vector<plughost::TraceEntry>& trace) const;
    void snapshotInputs();
    void followList(const plughost::TraceEntry& entry, bool inNotice);

    plughost::Instance& host_;
    std::string module_;
    size_t findingsSeen_ = 0;
    DspPlug* snapshotOf_ = nullptr;
    std::vector<StoredInput> inputs_;

    // The list machinery's table pins as the requests number them (-1: the
    // module has none), and what the module last read of them.
    int32_t listPin_ = -1, chooseByPin_ = -1, checkValidPin_ = -1;
    bool learnt_ = false;
    std::vector<int32_t> listValues_;
    int32_t chooseBy_ = -1;  // -1: not read yet
    int32_t checkValid_ = -1;
};

}  // namespace sequence
