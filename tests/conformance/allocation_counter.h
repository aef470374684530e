// Counting heap allocations made while the DSP part of an instance runs.
//
// The DSP part runs on the host's audio thread: after Open, none of its
// entry points may allocate or release memory. Watching an instance counts
// every allocation and every release made inside a DSP call (events, process
// routines, requests) and remembers which entry point made the first one. The host's own work while it answers
// the DSP part's requests is not counted.
#pragma once

#include <string>

#include "host/instance.h"

namespace conformance {

class DspAllocationWatch {
public:
    // Whether this build can count allocations (Linux builds only).
    static bool available();

    explicit DspAllocationWatch(plughost::Instance& instance);
    ~DspAllocationWatch();

    long allocations() const;
    // Blocks released inside DSP calls (free, operator delete): the audio
    // thread must not call into the allocator for that either.
    long releases() const;
    // The entry point of the first allocation or release, or empty.
    const std::string& firstEntry() const { return firstEntry_; }

private:
    plughost::Instance& instance_;
    std::string firstEntry_;
    bool countingBeforeRequest_ = false;
};

}  // namespace conformance
