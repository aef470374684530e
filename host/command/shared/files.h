// Whole files as the plughost commands read and write them, and the parts of
// a path they show in messages.
#pragma once

#include <string>

namespace plughost::command {

bool isFile(const std::string& path);
// "." for a bare name.
std::string directoryOf(const std::string& path);
std::string baseName(const std::string& path);

// Reads a whole file; false with a one-line reason for a folder, a missing
// or an unreadable file.
bool readFile(const std::string& path, std::string& text, std::string& error);

// Writes a whole file; false with a one-line reason when it cannot be
// written whole (a folder, no permission, a full disk).
bool writeFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace plughost::command
