// `plughost run`'s work: a scenario read line by line and played on a module
// as it is read, so that a scenario of any length, from a file, a pipe or a
// FIFO, runs in the same memory.
#pragma once

#include <iosfwd>
#include <string>

#include "host/command/shared/environment.h"

namespace plughost::command {

struct PlayRequest {
    std::string modulePath;      // resolved
    std::string scenarioPath;    // empty or "-": the environment's input
    bool trace = false;
    std::string transcriptPath;  // empty: none
    std::string seriesPath;      // empty: none
};

// A scenario that can be read twice (a regular file, standard input
// redirected from one) has every line checked before the first one runs.
// One from a pipe or a FIFO is read once; a line with an error ends the run
// there. The exit code of `plughost run`.
int playScenario(const PlayRequest& request, std::ostream& out, std::ostream& err, const Environment& environment);

}  // namespace plughost::command
