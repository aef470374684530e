// Reading without faulting on Windows: ReadProcessMemory on this process
// fails for memory that is not committed or may not be read, where a plain
// copy would raise an access violation.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host/loader/module_memory.h"

namespace plughost {

bool copyModuleMemory(void* to, const void* from, size_t size) {
    if (size == 0) return true;
    if (!from) return false;
    SIZE_T copied = 0;
    return ReadProcessMemory(GetCurrentProcess(), from, to, size, &copied) && copied == size;
}

}  // namespace plughost
