// Reading memory a module hands over - its texts, its plug records - without
// trusting the pointer. A damaged or careless module gives pointers into no
// memory at all, into pages it may not read, or texts that never end; the
// host reads them here and gets words for the fault instead of dying of it.
//
// Not for the audio path: every piece read is a system call. The platform's
// way of reading without faulting lives in module_memory_posix.cpp and
// module_memory_windows.cpp.
#pragma once

#include <cstddef>
#include <string>

#include "framework/abi/module_properties.h"

namespace plughost {

// The longest text plughost takes from a module, terminator included.
constexpr size_t kModuleTextLimit = size_t{1} << 20;

// Copies `size` bytes at `from` into `to`; false when any of them is not
// readable memory of this process (`to` then holds no reliable bytes).
bool copyModuleMemory(void* to, const void* from, size_t size);

// Reads the text at `text` into `into`. Answers empty when it was read, else
// what is wrong with it in words ("0x1000 is no readable memory", "no
// terminator within its first 1048576 bytes"), with `into` empty. A null
// pointer reads as an empty text: what null means is the caller's to say.
std::string readModuleText(const char* text, std::string& into);

// The three texts of a ModuleProperties record getModuleProperties filled.
struct PropertyTexts {
    std::string identifier;
    std::string name;
    std::string about;
};

// Reads the record's texts (a null one reads as empty). Answers empty when
// all were read, else which one cannot be read and why, in words.
std::string readPropertyTexts(const ModuleProperties& properties, PropertyTexts& texts);

// A pointer as messages show it: 0x and hex digits.
std::string pointerWords(const void* pointer);

}  // namespace plughost
