// Where a module named on the command line is: a path as given, or a
// deliverable name ("int2guitext") looked up in the folders a module
// author's modules are found in, wherever plughost is installed.
#pragma once

#include <string>
#include <vector>

namespace plughost::command {

// The folders a bare name is looked up in, in order: those of
// PLUGHOST_MODULE_PATH, the current folder, the build tree's modules folder
// (build/<preset>/modules beside build/<preset>/host/plughost) and the
// installed modules (PREFIX/lib/dsp2gui/modules/<target>, the 32-bit
// Windows ones last) beside PREFIX/bin/plughost. Only folders that exist.
std::vector<std::string> moduleFolders(const std::string& program);

// The file an argument names. False, with a message naming the argument
// once and what to do, when there is no such file.
bool findModule(const std::string& argument, const std::string& program, std::string& path, std::string& error);

}  // namespace plughost::command
