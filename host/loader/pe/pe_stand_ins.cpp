/*
 * Gives a loaded 32-bit Windows module the KERNEL32 and msvcrt functions it calls, built on the
 * Linux C library. findStandIn searches one table by DLL and function name and returns an address
 * the module can use directly, so each entry must keep the calling convention and data layouts of
 * 32-bit Windows. Thread identity, the last error and TLS slots come from currentThreadBlock(),
 * while questions about modules and their pages go to Image. Critical sections and msvcrt's
 * numbered locks share enter and leave.
 */
#include "host/loader/pe/pe_stand_ins.h"

#include <sched.h>
#include <time.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/loader/pe/pe_image.h"
#include "host/loader/pe/pe_thread.h"

// Windows code calls with its stack aligned to 4 bytes only: every stand-in
// realigns before it reaches code compiled for Linux.
#define WINAPI __attribute__((stdcall, force_align_arg_pointer))
// The convention must match the import: a stdcall function removes its own arguments from the
// stack, a cdecl one leaves them to the caller. With the wrong macro the module's stack pointer
// would be off after the call.
#define CRTAPI __attribute__((cdecl, force_align_arg_pointer))

namespace plughost::pe {

namespace {

// Windows error codes the stand-ins set.
constexpr uint32_t kErrorSuccess = 0, kErrorInvalidHandle = 6, kErrorBadLength = 24, kErrorInvalidParameter = 87,
                   kErrorInsufficientBuffer = 122, kErrorModuleNotFound = 126, kErrorProcedureNotFound = 127,
                   kErrorInvalidAddress = 487, kErrorNoAccess = 998;

void setLastError(uint32_t code) { currentThreadBlock().lastError = code; }

// Loses nothing where pointers are 32 bits wide, as they are for the i386 modules served here.
uint32_t address(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// ---------------------------------------------------------------- locks

// A CRITICAL_SECTION as 32-bit Windows lays it out (24 bytes); only the
// owner and the recursion count are used. Nothing here allocates, so that a
// module may lock in its audio code.
struct CriticalSection {
    uint32_t debugInfo;
    int32_t lockCount;
    // Plain, not atomic: enter and leave touch it only while the calling thread owns the section.
    int32_t recursionCount;
    // 0 means free, so a thread's id must never be 0.
    uint32_t owningThread;
    uint32_t lockSemaphore;
    uint32_t spinCount;
};
// The module reserves the memory for this record itself, so a larger one would write over whatever
// follows it.
static_assert(sizeof(CriticalSection) == 24);

// Takes the section by swapping its owner from 0 to this thread's id, yielding the processor
// between tries. An owner that enters again only raises the count: two enters leave it at 2, and
// two leaves are needed to free it.
void enter(CriticalSection* section) {
    const uint32_t self = currentThreadBlock().threadId;
    // Only this thread ever stores its own id here, so the answer cannot change between the test
    // and the increment.
    if (__atomic_load_n(&section->owningThread, __ATOMIC_ACQUIRE) == self) {
        ++section->recursionCount;
        return;
    }
    for (;;) {
        // Set anew on each round, because a failed exchange writes the current owner into it.
        // Kept, that id would match on the next try and take the section from its owner.
        uint32_t expected = 0;
        if (__atomic_compare_exchange_n(&section->owningThread, &expected, self, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED))
            break;
        sched_yield();
    }
    section->recursionCount = 1;
}

// A call from a thread that does not own the section changes nothing.
void leave(CriticalSection* section) {
    if (section->owningThread != currentThreadBlock().threadId || section->recursionCount <= 0) return;
    // The count reaches 0 before the owner is cleared, so the next owner's count of 1 cannot be
    // overwritten. The release store pairs with the acquire in enter and shows that owner
    // everything written under the lock.
    if (--section->recursionCount == 0) __atomic_store_n(&section->owningThread, 0, __ATOMIC_RELEASE);
}

// msvcrt's numbered run-time locks (_lock, _unlock).
CriticalSection runtimeLocks[64];

// ---------------------------------------------------------------- KERNEL32

void WINAPI InitializeCriticalSection(CriticalSection* section) {
    std::memset(section, 0, sizeof *section);
    // Windows' value for an unlocked section; enter and leave do not maintain it.
    section->lockCount = -1;
}

// There is nothing to give back, since no semaphore or debug record is ever created for a section.
void WINAPI DeleteCriticalSection(CriticalSection* section) { std::memset(section, 0, sizeof *section); }
void WINAPI EnterCriticalSection(CriticalSection* section) { enter(section); }
void WINAPI LeaveCriticalSection(CriticalSection* section) { leave(section); }

uint32_t WINAPI GetLastError() { return currentThreadBlock().lastError; }

void WINAPI Sleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500,000,000 ns; the nanosecond part has to stay below one second or
    // nanosleep rejects it.
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early and leaves the remaining time in `wait`, so the loop sleeps
    // only for the rest.
    while (nanosleep(&wait, &wait) != 0) {
    }
}

uint32_t WINAPI TlsGetValue(uint32_t index) {
    ThreadInformationBlock& block = currentThreadBlock();
    if (index >= 64) {
        block.lastError = kErrorInvalidParameter;
        return 0;
    }
    // A slot may rightly hold 0, so success clears the error to let the caller tell that from a
    // bad index.
    block.lastError = kErrorSuccess;
    return block.tlsSlots[index];
}

// No other DLL is loaded here: a module asking for one (the GNU runtime
// looks for its shared libgcc) is told it is not there. Modules loaded by
// plughost itself are known by their file names.
uint32_t WINAPI GetModuleHandleA(const char* name) {
    if (Image* image = name ? Image::named(name) : nullptr) return image->base();
    setLastError(kErrorModuleNotFound);
    return 0;
}

// Nothing is loaded and no reference is counted; it only finds modules that are already there,
// which is why FreeLibrary has nothing to unload.
uint32_t WINAPI LoadLibraryA(const char* name) { return GetModuleHandleA(name); }

uint32_t WINAPI FreeLibrary(uint32_t module) {
    // A handle is the image's base itself; an address further inside the image is refused.
    if (Image::containing(module) && Image::containing(module)->base() == module) return 1;
    setLastError(kErrorInvalidHandle);
    return 0;
}

// The ordinal test comes before any use of `name` as text, since a small number is not a readable
// pointer. Failure is told by a null result and the last error.
const void* WINAPI GetProcAddress(uint32_t module, const char* name) {
    Image* image = Image::containing(module);
    if (!image || image->base() != module) {
        setLastError(kErrorInvalidHandle);
        return nullptr;
    }
    // A name below 64K is an ordinal.
    const void* found = address(name) < 0x10000 ? image->exportByOrdinal(address(name)) : image->exportByName(name);
    if (!found) setLastError(kErrorProcedureNotFound);
    return found;
}

// MEMORY_BASIC_INFORMATION of 32-bit Windows.
struct MemoryBasicInformation {
    // Seven 32-bit fields, 28 bytes: the least `length` VirtualQuery accepts and the count it
    // returns.
    uint32_t baseAddress, allocationBase, allocationProtect, regionSize, state, protect, type;
};

uint32_t WINAPI VirtualQuery(const void* where, MemoryBasicInformation* information, uint32_t length) {
    if (length < sizeof(MemoryBasicInformation)) {
        setLastError(kErrorBadLength);
        return 0;
    }
    Image* image = Image::containing(address(where));
    // Filled in locally, so that the caller's record stays untouched when the query fails.
    MemoryBasicInformation answer{};
    if (!image || !image->protection(address(where), answer.protect, answer.baseAddress, answer.regionSize)) {
        // Only the images' own pages are known here.
        setLastError(kErrorInvalidParameter);
        return 0;
    }
    answer.allocationBase = image->base();
    answer.allocationProtect = 0x80;  // PAGE_EXECUTE_WRITECOPY, as for every image
    answer.state = 0x1000;            // MEM_COMMIT
    answer.type = 0x1000000;          // MEM_IMAGE
    *information = answer;
    return sizeof answer;
}

int32_t WINAPI VirtualProtect(void* where, uint32_t length, uint32_t protection, uint32_t* previous) {
    if (!previous) {
        setLastError(kErrorNoAccess);
        return 0;
    }
    Image* image = Image::containing(address(where));
    uint32_t old = 0;
    if (!image || !image->protect(address(where), length, protection, old)) {
        // Tells an address in no known image from a range or protection that the image itself
        // refused.
        setLastError(image ? kErrorInvalidParameter : kErrorInvalidAddress);
        return 0;
    }
    *previous = old;
    return 1;
}

// Windows-1252 bytes 0x80..0x9F and the characters they stand for; the five
// unassigned bytes keep their C1 code points, as Windows maps them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for `unit` in code page 1252; false when it has none.
bool windows1252(char16_t unit, char& byte) {
    // In these two ranges the byte equals the code point. 0x80 to 0x9F must go through the table:
    // U+0080 is not in it and so has no byte.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        byte = static_cast<char>(unit);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == unit) {
            // The position in the table gives the byte: U+20AC is entry 0 and becomes 0x80, U+2122
            // is entry 25 and becomes 0x99.
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

// The ANSI code page (CP_ACP, CP_THREAD_ACP) is 1252, which may be named
// too. A character outside it becomes the default character, a surrogate
// pair one of them; no best-fit replacements are made.
int32_t WINAPI WideCharToMultiByte(uint32_t codePage, uint32_t, const char16_t* wide, int32_t wideCount, char* narrow,
                                   int32_t narrowSize, const char* defaultChar, int32_t* usedDefaultChar) {
    // -1 is the only negative count allowed, and a null `narrow` is accepted only with a size of
    // 0, which asks for the length needed.
    if ((codePage != 0 && codePage != 3 && codePage != 1252) || !wide || wideCount == 0 || wideCount < -1 ||
        narrowSize < 0 || (narrowSize > 0 && !narrow)) {
        setLastError(kErrorInvalidParameter);
        return 0;
    }
    int32_t units = wideCount;
    if (units == -1) {
        units = 0;
        while (wide[units]) ++units;
        ++units;  // the terminating NUL is converted too
    }
    const char replacement = defaultChar ? *defaultChar : '?';
    bool replaced = false;
    int32_t written = 0;
    // Counting and writing share this loop, so the length reported for a size of 0 is exactly what
    // a later call fills. Without a NUL among the converted units, none is added.
    for (int32_t i = 0; i < units; ++i) {
        char byte;
        if (!windows1252(wide[i], byte)) {
            // Skips the second half of a pair: 0x0041, 0xD83D, 0xDE00 gives "A?" and a result of
            // 2. A lone surrogate is replaced by itself, and the bound on i keeps the look ahead
            // inside the input.
            if (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < units && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
            byte = replacement;
            replaced = true;
        }
        if (narrowSize > 0) {
            // Tested before each write, so nothing lands past the buffer; the bytes that did fit
            // remain there although the result is 0.
            if (written == narrowSize) {
                setLastError(kErrorInsufficientBuffer);
                return 0;
            }
            narrow[written] = byte;
        }
        ++written;
    }
    // Set only on success, and by a replacement alone: a '?' in the source text does not count.
    if (usedDefaultChar) *usedDefaultChar = replaced;
    return written;
}

// ---------------------------------------------------------------- msvcrt

// msvcrt's FILE records for stdin, stdout and stderr (32 bytes each on
// 32-bit Windows; the runtime takes the address of the third for stderr).
struct WindowsFile {
    uint32_t pointer, count, base, flags, descriptor, charBuffer, bufferSize, temporaryName;
};
WindowsFile windowsStreams[3] = {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 2, 0, 0, 0}};

// Goes by the record's address, not its contents. stdin and unknown pointers give null, which
// fwrite reports as 0 items and vfprintf as -1.
FILE* hostStream(const WindowsFile* stream) {
    if (stream == &windowsStreams[1]) return stdout;
    if (stream == &windowsStreams[2]) return stderr;
    return nullptr;
}

using Initialiser = void (*)();

// Runs the table from `first` up to but not including `end`, in order, passing over null entries.
void CRTAPI initterm(Initialiser* first, Initialiser* end) {
    for (; first < end; ++first)
        if (*first) callWindowsCode(reinterpret_cast<const void*>(*first), nullptr, 0);
}

void CRTAPI amsgExit(int32_t code) {
    std::fprintf(stderr, "plughost: the module ended the process with run-time error R60%02d\n", code);
    std::fflush(stderr);
    // Ends the process without exit handlers or destructors.
    std::_Exit(255);
}

// The locks are static and therefore start zeroed, which enter reads as free, so they need no
// initialising call.
void CRTAPI lockRuntime(int32_t number) {
    if (number >= 0 && number < 64) enter(&runtimeLocks[number]);
}
void CRTAPI unlockRuntime(int32_t number) {
    if (number >= 0 && number < 64) leave(&runtimeLocks[number]);
}

void CRTAPI abortProcess() {
    std::fprintf(stderr, "plughost: the module called abort\n");
    std::fflush(stderr);
    std::abort();
}

// These four must stay on the same heap, because a block from one is handed to another to be
// resized or freed.
void* CRTAPI mallocStandIn(size_t size) { return std::malloc(size); }
void* CRTAPI callocStandIn(size_t count, size_t size) { return std::calloc(count, size); }
void* CRTAPI reallocStandIn(void* block, size_t size) { return std::realloc(block, size); }
void CRTAPI freeStandIn(void* block) { std::free(block); }

size_t CRTAPI fwriteStandIn(const void* data, size_t size, size_t count, WindowsFile* stream) {
    FILE* host = hostStream(stream);
    return host ? std::fwrite(data, size, count, host) : 0;
}

// On i386 a va_list is a plain pointer to the stacked arguments on both systems, so the module's
// can be passed on as it is.
int CRTAPI vfprintfStandIn(WindowsFile* stream, const char* format, va_list arguments) {
    FILE* host = hostStream(stream);
    return host ? std::vfprintf(host, format, arguments) : -1;
}

const void* CRTAPI memchrStandIn(const void* block, int value, size_t size) { return std::memchr(block, value, size); }
int CRTAPI memcmpStandIn(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size); }
void* CRTAPI memcpyStandIn(void* to, const void* from, size_t size) { return std::memcpy(to, from, size); }
void* CRTAPI memmoveStandIn(void* to, const void* from, size_t size) { return std::memmove(to, from, size); }
size_t CRTAPI strlenStandIn(const char* text) { return std::strlen(text); }
int CRTAPI strncmpStandIn(const char* a, const char* b, size_t size) { return std::strncmp(a, b, size); }

struct StandIn {
    // findStandIn lowers only the name it is asked for, so an entry with a capital here would
    // never match.
    const char* dll;  // lower case
    const char* function;
    const void* address;
};

// Takes the import name from the identifier, so these functions must be spelled exactly as Windows
// exports them; MSVCRT is given the name apart.
#define KERNEL32(function) {"kernel32.dll", #function, reinterpret_cast<const void*>(&function)}
#define MSVCRT(name, function) {"msvcrt.dll", name, reinterpret_cast<const void*>(&function)}

const StandIn kStandIns[] = {
    KERNEL32(DeleteCriticalSection),
    KERNEL32(EnterCriticalSection),
    KERNEL32(FreeLibrary),
    KERNEL32(GetLastError),
    KERNEL32(GetModuleHandleA),
    KERNEL32(GetProcAddress),
    KERNEL32(InitializeCriticalSection),
    KERNEL32(LeaveCriticalSection),
    KERNEL32(LoadLibraryA),
    KERNEL32(Sleep),
    KERNEL32(TlsGetValue),
    KERNEL32(VirtualProtect),
    KERNEL32(VirtualQuery),
    KERNEL32(WideCharToMultiByte),
    MSVCRT("_amsg_exit", amsgExit),
    MSVCRT("_initterm", initterm),
    {"msvcrt.dll", "_iob", windowsStreams},  // data: the FILE records themselves
    MSVCRT("_lock", lockRuntime),
    MSVCRT("_unlock", unlockRuntime),
    MSVCRT("abort", abortProcess),
    MSVCRT("calloc", callocStandIn),
    MSVCRT("free", freeStandIn),
    MSVCRT("fwrite", fwriteStandIn),
    MSVCRT("malloc", mallocStandIn),
    MSVCRT("memchr", memchrStandIn),
    MSVCRT("memcmp", memcmpStandIn),
    MSVCRT("memcpy", memcpyStandIn),
    MSVCRT("memmove", memmoveStandIn),
    MSVCRT("realloc", reallocStandIn),
    MSVCRT("strlen", strlenStandIn),
    MSVCRT("strncmp", strncmpStandIn),
    MSVCRT("vfprintf", vfprintfStandIn),
};

#undef KERNEL32
#undef MSVCRT

}  // namespace

// "KERNEL32.DLL" matches "kernel32.dll", but function names are compared with their case. An
// import by ordinal has an empty function name and finds nothing.
const void* findStandIn(const std::string& dll, const std::string& function) {
    std::string name = dll;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const StandIn& standIn : kStandIns)
        if (name == standIn.dll && function == standIn.function) return standIn.address;
    return nullptr;
}

std::string standInSummary() {
    // Counted from the table, so the text stays right when entries are added.
    return "it provides only the " + std::to_string(std::size(kStandIns)) +
           " KERNEL32.dll and msvcrt.dll functions the shipped modules import";
}

}  // namespace plughost::pe
