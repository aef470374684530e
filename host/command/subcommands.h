// The four commands' front ends: each reads its command line (without the
// command's name) and does the work; runCommand picks one.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/command/shared/environment.h"

namespace plughost::command {

int commandInfo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const Environment& environment);
int commandRun(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment);
int commandCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 const Environment& environment);
int commandDoc(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment);

}  // namespace plughost::command
