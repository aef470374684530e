// Reading without faulting on Windows: VirtualQuery says whether every page
// of the range is committed and may be read, then ReadProcessMemory copies
// it, failing rather than raising an access violation should a page go
// meanwhile. (ReadProcessMemory alone is not enough: under wine it reads
// pages marked PAGE_NOACCESS.)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

#include "host/loader/module_memory.h"

namespace plughost {

namespace {

constexpr DWORD kReadable =
    PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

bool readable(const void* from, size_t size) {
    auto at = reinterpret_cast<uintptr_t>(from);
    const uintptr_t end = at + size;
    if (end < at) return false;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0) return false;
        if (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(region.Protect & kReadable))
            return false;
        at = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

}  // namespace

bool copyModuleMemory(void* to, const void* from, size_t size) {
    if (size == 0) return true;
    if (!from || !readable(from, size)) return false;
    SIZE_T copied = 0;
    return ReadProcessMemory(GetCurrentProcess(), from, to, size, &copied) && copied == size;
}

}  // namespace plughost
