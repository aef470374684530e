// The hot paths of the modules and the peers they are measured against, in
// one list that both the timing benchmarks (dsp2gui_bench) and the
// instruction counts (instruction_counts, the budget gate) work from.
//
// A path is prepared once (inputs built, modules loaded and opened) and then
// run pass after pass; a pass makes a known number of units of work (calls,
// events, blocks, instances), so that figures are given per unit. The list is
// built at run time: paths through modules are made for every deliverable of
// the build that has the pins they need, so modules added later join without
// edits here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct HotPath {
    // Short stable key, used in the instruction baseline: "group/ours" or
    // "group/peer-name".
    std::string id;
    // What the ratio table groups by: ours and its peers share it.
    std::string group;
    // Shown in the tables ("tenDigitText", "std::to_chars scientific 9").
    std::string label;
    bool ours = true;
    std::int64_t unitsPerPass = 1;
    std::string unit = "call";
    // Held to the instruction budget (ours only; peers depend on the C
    // library of the machine).
    bool budgeted = false;
    // Driven through the lean host: instruction counts also give the
    // module's own share, and that share is what the budget holds.
    bool throughHost = false;
    // A bare chain standing in for a path through the lean host: how many of
    // its calls per pass stand for calls into module code and how many for
    // the module's calls to the host (known once prepared). The module's
    // half of the chain is the callee side of the first and the calling side
    // of the second.
    struct CrossingSplit {
        std::int64_t entries = 0;
        std::int64_t callbacks = 0;
    };
    std::shared_ptr<CrossingSplit> crossingSplit;
    // Sets up and answers one pass. Called once per measurement.
    std::function<std::function<void()>()> prepare;
};

// Every path of this build. `moduleDirectory` holds the built modules, and
// `deliverables` names them.
std::vector<HotPath> allHotPaths(const std::string& moduleDirectory, const std::vector<std::string>& deliverables);

// The deliverables compiled into the program (comma-separated at build time).
std::vector<std::string> builtDeliverables();
std::string builtModuleDirectory();

// One relayed event at a time through an open instance of a deliverable, as
// the relay paths drive it (a list of 16 choices on a list output); null when
// the deliverable has no DSP input to change.
std::function<void()> relayEventSource(const std::string& moduleDirectory, const std::string& deliverable);

// A list text of 1000 characters, the most a control's list reports.
std::string thousandUnitList();

// Keeps a value alive for the optimiser.
void keep(std::uint64_t value);

}  // namespace bench
