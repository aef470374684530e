// Modules driven the way the host runs them: every DSP part on an audio
// thread, every GUI part on the one user-interface thread, several instances
// of a module side by side in one process, and the values between the two
// halves carried through queues.
//
// Each audio thread runs a group of instances block by block, changing their
// inputs at random places in the blocks; the GUI thread opens the GUI parts,
// takes the relayed values off the queue, reports them as PinChanged and
// makes random user edits, connections and disconnections meanwhile. Values
// the GUI side writes to pins the DSP part also reads travel the other way,
// reaching the DSP part as pin changes at the start of its next block.
//
// The host's own bookkeeping is locked where the threads meet; the module
// code is called exactly as the host calls it, so a sanitizer run of this
// mode shows races between instances of a module (shared tables, statics)
// and between its two halves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/loader/module_library.h"

namespace plughost {

struct ThreadedRunOptions {
    int32_t audioThreads = 2;  // one group of instances each
    int32_t instancesPerGroup = 3;
    int32_t blocks = 400;           // per audio thread, at least: they run until the GUI's edits are done
    int32_t editsPerInstance = 30;  // user edits on the GUI thread
    int32_t blockSize = 64;
    float sampleRate = 44100.0f;
    uint32_t seed = 1;
};

// What one instance saw, counted on the side that saw it.
struct ThreadedInstanceReport {
    int32_t group = 0;
    uint64_t inputChanges = 0;          // input changes and MIDI messages delivered to the DSP part
    uint64_t relaysSent = 0;            // change notices on the relay output
    uint64_t relaysReceived = 0;        // relay values the GUI part was told of
    uint64_t guiWrites = 0;             // SetPinText / SetPinValue of the GUI part
    uint64_t guiEdits = 0;              // user edits, connections and disconnections
    uint64_t valuesToDsp = 0;           // GUI-side values passed on to the DSP part
    std::vector<std::string> findings;  // protocol faults the host saw
};

struct ThreadedRunReport {
    std::vector<ThreadedInstanceReport> instances;
    std::string error;  // set when the module could not be created
};

ThreadedRunReport runThreaded(const ModuleLibrary& library, const ThreadedRunOptions& options);

}  // namespace plughost
