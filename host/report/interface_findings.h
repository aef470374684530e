// What the host can tell about a module from the requests it sent: requests
// the interface does not allow (writes to pins that are not GUI-side, a
// value of the wrong kind, a text notice on a pin that carries no text, ...).
// The scenario runner and the checks report them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/protocol/instance.h"

namespace plughost {

// Findings about trace entries from `from` on, pins as the table describes
// them and `dspPinCount` DSP pins held by the host.
std::vector<std::string> interfaceFindings(const std::vector<TraceEntry>& entries, size_t from,
                                           const std::vector<PinInfo>& pins, int32_t dspPinCount);

}  // namespace plughost
