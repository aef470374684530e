// What plughost gives a 32-bit Windows module in place of the system DLLs:
// exactly the KERNEL32 and msvcrt functions the modules import, with their
// calling conventions (KERNEL32 stdcall, msvcrt cdecl), each safe to call on
// a stack aligned only to 4 bytes. An image that imports anything else is
// refused (pe_image.h).
//
// The msvcrt allocation functions are this process's malloc, calloc,
// realloc and free, so that whatever watches those sees the module's
// allocations too. WideCharToMultiByte converts for Windows code page 1252,
// the ANSI code page of the Windows set-ups the modules are tested on.
#pragma once

#include <string>

namespace plughost::pe {

// The stand-in for `function` of `dll` (the DLL's name in any case), or null.
const void* findStandIn(const std::string& dll, const std::string& function);

// What is provided, in words, for refusals.
std::string standInSummary();

}  // namespace plughost::pe
