// The names a module file exports, read from the file itself: ELF shared
// objects (Linux) and PE images (Windows DLLs), 32 or 64 bits. Reading the
// file rather than asking the loader shows every export, also those a host
// never looks up, and works for any platform's files on any platform.
#pragma once

#include <string>
#include <vector>

namespace plughost::command {

struct ExportTable {
    std::string format;              // "ELF 32-bit", "ELF 64-bit", "PE32", "PE32+"
    std::vector<std::string> names;  // sorted
    int unnamed = 0;                 // PE exports reachable by ordinal only
};

// False with `error` when the file cannot be read or is neither format.
bool readExportTable(const std::string& path, ExportTable& table, std::string& error);

}  // namespace plughost::command
