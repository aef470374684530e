// The texts plughost prints for help: the overview, each command's usage
// and the scenario language.
#pragma once

#include <string>

namespace plughost::command {

// The help for a command ("info", "run", "check", "doc", "scenario"), the
// overview for "" or "help"; null for any other name.
const char* helpText(const std::string& topic);

// "plughost 1.1.0": the product version the build was made from.
std::string versionText();

}  // namespace plughost::command
