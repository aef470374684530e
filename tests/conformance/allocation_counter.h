// Counting heap allocations made while the DSP part of an instance runs.
//
// The DSP part runs on the host's audio thread: after Open, none of its
// entry points may allocate or release memory. Watching an instance counts
// every allocation and every release made inside a DSP call (events, process
// routines, requests) and remembers which entry point made the first one. The host's own work while it answers
// the DSP part's requests is not counted.
#pragma once

#include <functional>
#include <string>

#include "host/protocol/instance.h"
#include "tests/conformance/module_fixture.h"

namespace conformance {

// Every instance the conformance fixture makes is watched like this: an
// allocation or a release inside a DSP call after Open fails the running test
// at once, naming the module and the entry point. A DspAllocationWatch on the
// same instance takes over while it lives.
void failOnDspAllocation(plughost::Instance& instance, const std::string& deliverable);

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
    // The hooks in place before, given back when the watch ends.
    std::function<void(const char*)> previousEnter_, previousLeave_;
    std::function<void()> previousRequestEnter_, previousRequestLeave_;
    std::string firstEntry_;
    bool countingBeforeRequest_ = false;
};

// Neither an allocation nor a release was seen by `watch`; `where` names the
// case in the failure message.
void expectNoDspHeapUse(const DspAllocationWatch& watch, const std::string& where);

}  // namespace conformance
