// Running 32-bit Windows code inside this 32-bit Linux process: the thread
// information block that code finds through the FS segment, its thread-local
// storage, and calls across in both directions as a 32-bit Windows host
// makes them.
//
// Only for the i386 Linux build of plughost (see pe_image.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/abi/plugs.h"

namespace plughost::pe {

// The start of a thread's information block as 32-bit Windows lays it out;
// Windows code reads it at FS:0 (the C runtime's start-up lock takes the
// stack base as the thread's mark, GetLastError reads lastError).
struct ThreadInformationBlock {
    uint32_t exceptionList;         // 0x00 structured exception handlers: 0xFFFFFFFF, none
    uint32_t stackBase;             // 0x04 highest address of this thread's stack
    uint32_t stackLimit;            // 0x08 its lowest address
    uint32_t subSystemTib;          // 0x0C
    uint32_t fiberData;             // 0x10
    uint32_t arbitraryUserPointer;  // 0x14
    uint32_t self;                  // 0x18 this block's own address, how code finds the rest
    uint32_t environmentPointer;    // 0x1C
    uint32_t processId;             // 0x20
    uint32_t threadId;              // 0x24
    uint32_t activeRpcHandle;       // 0x28
    uint32_t threadLocalStorage;    // 0x2C address of the images' TLS blocks, one per TLS index
    uint32_t processBlock;          // 0x30 the process environment block (zeroed)
    uint32_t lastError;             // 0x34 what GetLastError answers
    uint8_t unused[0xE10 - 0x38];
    uint32_t tlsSlots[64];          // 0xE10 the slots TlsGetValue reads
};
static_assert(offsetof(ThreadInformationBlock, tlsSlots) == 0xE10);

// The calling thread's block, made on first use and loaded into FS.
ThreadInformationBlock& currentThreadBlock();

// Calls Windows code (cdecl or stdcall, the stack is restored either way)
// with 32-bit arguments, from a stack aligned only to 4 bytes (4 more than a
// multiple of 16 at the call), with the x87 control word of a Windows
// process (53-bit precision). Answers EAX.
uint32_t callWindowsCode(const void* function, const uint32_t* arguments, uint32_t count);

// A HostCallback that Windows code may call on its 4-byte aligned stack: it
// realigns the stack, gives the host its own x87 control word and calls
// `callback`. The same callback always gets the same stand-in.
HostCallback hostCallbackForWindowsCode(HostCallback callback);

// Implicit thread-local storage of an image: a TLS index whose block, in
// every thread, starts as a copy of `initial` followed by `zeroFill` zero
// bytes. -1 when all 64 indices are taken.
int32_t allocateTlsIndex(const uint8_t* initial, uint32_t size, uint32_t zeroFill);
void releaseTlsIndex(int32_t index);

}  // namespace plughost::pe
