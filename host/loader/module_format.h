// What kind of binary a module file is, told by its own header: the loader
// picks the way to load it from this, and a host that cannot load the kind
// says what the file is instead of passing on the system loader's complaint.
#pragma once

#include <string>

namespace plughost {

enum class ModuleFormat {
    Unreadable,  // cannot be opened or read
    Folder,      // a folder, not a file
    Unknown,     // none of the formats below
    Elf32,       // ELF, 32-bit (a Linux i386 module)
    Elf64,       // ELF, 64-bit (a Linux x86-64 module)
    Pe32,        // PE32 for i386: a 32-bit Windows module, the shipped kind
    Pe32Plus,    // PE32+: a 64-bit Windows module
    PeOther,     // a PE image for another machine
    PeDamaged,   // a Windows module ("MZ", or "PE\0\0" where e_lfanew points) with its DOS or PE header damaged
};

// Only a regular file is opened: a pipe or a device is Unknown, and none of
// its bytes is consumed.
ModuleFormat moduleFormat(const std::string& path);

// The sanitizer runtime an ELF module needs ("AddressSanitizer",
// "ThreadSanitizer"), from its list of needed libraries; empty for none.
// Such a module loads only into a program built with that sanitizer.
std::string sanitizerRuntimeNeeded(const std::string& path);

// "a 32-bit Windows module (PE32)" and so on, for messages.
const char* moduleFormatDescription(ModuleFormat format);

}  // namespace plughost
