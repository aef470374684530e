// Modules for the tests of `plughost check`, written straight against the
// binary interface without the framework, never shipped. Built once as a
// sound module (RAW_RELAY) and once per fault the validator must report:
//   RAW_BAD_MAGIC       the DSP plug does not start with "LPES"
//   RAW_THIRD_EXPORT    a third exported function
//   RAW_THROWING        the GUI dispatch throws (built with exceptions)
//   RAW_BAD_RELAY_PIN   the link in pin's data type differs from the output's
//   RAW_CRASH           the GUI part dereferences null for a negative value
//   RAW_HANG            the GUI part never returns from Connected
//   RAW_UNKNOWN_BUFFER  asks for the sample buffer and buffer clock of a pin it lacks
//   RAW_WILD_POINTERS   hands over the pointer the environment's RAW_WILD_POINTER
//                       names: "identifier" into no memory, "about" running
//                       into a page it may not read, pin 2's "pin-name" into
//                       no memory, pin 3's "default" text of over a megabyte
//                       with no terminator, a "gui-part" into no memory, and
//                       on opening the GUI part a "set-text" into no memory
// and, built only as 32-bit Windows files for the i386 plughost's loader:
//   RAW_FOREIGN_IMPORT  imports a KERNEL32 function plughost does not provide
//   RAW_FAILING_DLLMAIN its DllMain answers FALSE to process attach
//   RAW_STACK_PROBE     reports the stack alignment it is called with (as the
//                       properties' flags) and calls back on a stack aligned
//                       to 4 bytes only, as 32-bit Windows code may
//   RAW_ALLOCATING      allocates and frees in its DSP event function
// The sound module is an integer relay: DSP pin 1 "Int" to GUI pin 3 "Int".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "framework/abi/events.h"
#include "framework/abi/module_properties.h"
#include "framework/abi/pins.h"
#include "framework/abi/plugs.h"
#include "framework/abi/requests.h"

#if defined(RAW_FOREIGN_IMPORT) || defined(RAW_FAILING_DLLMAIN)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#if defined(RAW_WILD_POINTERS)
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif
#endif

#if defined(_WIN32)
#define RAW_EXPORT extern "C" __declspec(dllexport)
#else
#define RAW_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct Storage {
    int32_t linkOut;
    int32_t linkIn;
    int32_t input;
    int32_t output;
};

struct PinRow {
    const char* name;
    int32_t direction;
    int32_t datatype;
    int32_t flags;
    size_t offset;
};

#if defined(RAW_BAD_RELAY_PIN)
constexpr int32_t kLinkInType = kPinFloat;
#else
constexpr int32_t kLinkInType = kPinInt;
#endif

const PinRow kPins[] = {
    {"DSP 2 GUI - Out", kPinOut, kPinInt, kPinFlagsLinkOut, offsetof(Storage, linkOut)},
    {"DSP 2 GUI - In", kPinIn, kLinkInType, kPinFlagsLinkIn, offsetof(Storage, linkIn)},
    {"Int", kPinIn, kPinInt, kPinFlagsDsp, offsetof(Storage, input)},
    {"Int", kPinOut, kPinInt, kPinFlagsGui, offsetof(Storage, output)},
};
constexpr int32_t kPinCount = 4;

#if defined(RAW_BAD_MAGIC)
constexpr uint32_t kMagic = 0x5A45504C;  // "LPEZ"
#else
constexpr uint32_t kMagic = kDspPlugMagic;
#endif

void doNothing(void*, int32_t, int32_t) {}

#if defined(RAW_WILD_POINTERS)
bool wild(const char* field) {
    const char* asked = std::getenv("RAW_WILD_POINTER");
    return asked && std::strcmp(asked, field) == 0;
}

// No process maps its lowest pages.
char* nowhere() { return reinterpret_cast<char*>(uintptr_t{0x1000}); }

// "abc" and no terminator: the last bytes before a page no one may read.
const char* runsIntoUnreadable() {
#if defined(_WIN32)
    auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD before;
    VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &before);
#else
    auto* pages = static_cast<char*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(pages + 4096, 4096, PROT_NONE);
#endif
    std::memcpy(pages + 4093, "abc", 3);
    return pages + 4093;
}

// Readable, but longer than any text a host takes.
const char* endless() {
    static char text[(1 << 20) + 64];
    std::memset(text, 'x', sizeof text - 1);
    return text;
}
#endif

#if defined(RAW_STACK_PROBE)
// callback(plug, request, 0, 0, null, 0.0f) made with the stack 4 more than a
// multiple of 16 at the call.
extern "C" intptr_t rawCallMisaligned(HostCallback callback, void* plug, int32_t request);
asm(R"(
    .text
    .globl _rawCallMisaligned
_rawCallMisaligned:
    pushl %ebp
    movl %esp, %ebp
    movl 8(%ebp), %eax
    andl $-16, %esp
    subl $4, %esp
    pushl $0
    pushl $0
    pushl $0
    pushl $0
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *%eax
    leave
    ret
)");
#endif

// Both parts come from malloc, as in the framework, so that the module needs
// nothing of the C++ library's allocation.
#define RAW_MALLOC_OBJECT                                                                          \
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); } \
    static void operator delete(void* object) noexcept { std::free(object); }

struct Dsp {
    RAW_MALLOC_OBJECT
    DspPlug plug;
    HostCallback callback;
    Storage storage;
    ProcessRoutineRecord record;

    intptr_t call(int32_t request, int32_t index = 0, int32_t value = 0, void* pointer = nullptr) {
        return callback ? callback(&plug, request, index, value, pointer, 0.0f) : 0;
    }
};

void sleepRoutine(void* object, int32_t, int32_t) { static_cast<Dsp*>(object)->call(kDspHostSleep); }

#if defined(RAW_ALLOCATING)
void* volatile lastBlock;
#endif

void dspEvent(void* object, DspEvent* event) {
    auto* self = static_cast<Dsp*>(object);
#if defined(RAW_ALLOCATING)
    lastBlock = std::malloc(16);
    std::free(lastBlock);
#endif
    if (event->kind != kEventPinStatusChange || reinterpret_cast<intptr_t>(event->pointerParam) != 1) return;
    self->storage.linkOut = self->storage.input;
    const intptr_t clock = self->call(kDspHostGetSampleClock);
    self->call(kDspHostSetPinStatus, 0, kPinChanged, reinterpret_cast<void*>(clock));
}

intptr_t dspDispatch(void* plug, int32_t request, int32_t index, int32_t value, void* pointer, float number) {
    auto* self = static_cast<Dsp*>(static_cast<DspPlug*>(plug)->object);
    switch (request) {
        case kDspOpen:
#if defined(RAW_STACK_PROBE)
            rawCallMisaligned(self->callback, &self->plug, kDspHostGetSampleClock);
#endif
            self->plug.process = &sleepRoutine;
            self->record.routine = &sleepRoutine;
            self->call(kDspHostProcessRoutineChanged);
            self->call(kDspHostGetPinCount);
#if defined(RAW_UNKNOWN_BUFFER)
            // Buffers of a pin the table does not have.
            self->call(kDspHostGetPinBuffer, 40);
            self->call(kDspHostGetBufferStartClock, 40);
#endif
            self->storage.linkOut = 0;
            return 0;
        case kDspClose:
            delete self;
            return 1;
        case kDspSetSampleRate:
            self->plug.sampleRate = number;
            return 0;
        case kDspSetBlockSize:
            self->plug.blockSize = value;
            return 0;
        case kDspGetPinProperties: {
            if (index < 0 || index >= kPinCount || !pointer) return 0;
            auto* properties = static_cast<PinProperties*>(pointer);
            const PinRow& row = kPins[index];
            properties->variable = reinterpret_cast<char*>(&self->storage) + row.offset;
            properties->direction = row.direction;
            properties->datatype = row.datatype;
            properties->name = row.name;
            properties->flags = row.flags;
#if defined(RAW_WILD_POINTERS)
            if (index == 2 && wild("pin-name")) properties->name = nowhere();
            if (index == 3 && wild("default")) properties->defaultValue = endless();
#endif
            return 1;
        }
        case kDspGetProcessRoutine: {
            static ProcessRoutineInfo info;
            info = {1, 16, &self->record, 0};
            return reinterpret_cast<intptr_t>(&info);
        }
        default:
            return 0;
    }
}

struct Gui {
    RAW_MALLOC_OBJECT
    GuiPlug plug;
    HostCallback callback;
    bool busy = false;

    intptr_t call(int32_t request, int32_t index, int32_t value, void* pointer) {
        return callback(&plug, request, index, value, pointer, 0.0f);
    }
    void write(int32_t pin, int32_t value) { call(kGuiHostSetPinValue, pin, value, nullptr); }
};

#if defined(RAW_HANG)
volatile bool spinning = true;
#endif

intptr_t guiDispatch(void* plug, int32_t request, int32_t index, int32_t, void*, float) {
    auto* self = static_cast<Gui*>(static_cast<GuiPlug*>(plug)->object);
    switch (request) {
        case kGuiOpen:
#if defined(RAW_WILD_POINTERS)
            if (wild("set-text")) self->call(kGuiHostSetPinText, 3, 0, nowhere());
#endif
            if (index != 1) {
                self->busy = true;
                self->write(3, 0);
                self->write(1, 0);
            }
            self->busy = false;
            return 0;
        case kGuiClose:
            delete self;
            return 1;
        case kGuiPinChanged: {
#if defined(RAW_THROWING)
            throw std::runtime_error("thrown by the GUI dispatch");
#endif
            if (self->busy || index != 1) return 0;
            int32_t relay = 0;
            self->call(kGuiHostGetPinValue, 1, 0, &relay);
#if defined(RAW_CRASH)
            if (relay < 0) {
                int* volatile nowhere = nullptr;
                relay = *nowhere;
            }
#endif
            self->write(3, relay);
            return 0;
        }
        case kGuiConnected:
#if defined(RAW_HANG)
            while (spinning) {
            }
#endif
            return 0;
        default:
            return 0;
    }
}

}  // namespace

RAW_EXPORT int32_t getModuleProperties(int32_t index, ModuleProperties* properties) {
    properties->interfaceVersion = kInterfaceVersion;
#if defined(RAW_STACK_PROBE)
    // The first argument lies where the stack pointer was at the call.
    properties->flags = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&index) & 15);
#endif
    if (index != 0) return 0;
    properties->identifier = "TEST RawRelay";
    properties->name = properties->identifier;
    properties->about = "TEST Raw Relay\nA module of the tests, written without the framework.";
#if defined(RAW_WILD_POINTERS)
    if (wild("identifier")) properties->identifier = properties->name = nowhere();
    if (wild("about")) properties->about = runsIntoUnreadable();
#endif
    return 1;
}

RAW_EXPORT void* makeModule(int32_t index, int32_t type, HostCallback callback, void* hostData) {
    if (index != 0) return nullptr;
#if defined(RAW_FOREIGN_IMPORT)
    if (GetTickCount() == 0) return nullptr;
#endif
    if (type == kMakeDspPart) {
        auto* dsp = new (std::nothrow) Dsp{};
        if (!dsp) return nullptr;
        dsp->plug = {kMagic, 1, hostData, dsp, 0, &dspDispatch, &doNothing, &dspEvent, {0, 0, 0, 0}, 44100.0f, 1024};
        dsp->callback = callback;
        dsp->record.routine = &doNothing;
        return &dsp->plug;
    }
    if (type == kMakeGuiPart) {
#if defined(RAW_WILD_POINTERS)
        if (wild("gui-part")) return nowhere();
#endif
        auto* gui = new (std::nothrow) Gui{};
        if (!gui) return nullptr;
        gui->plug = {kGuiPlugMagic, 1, &guiDispatch, hostData, gui, {0, 0, 0, 0, 0}};
        gui->callback = callback;
        return &gui->plug;
    }
    return nullptr;
}

#if defined(RAW_FAILING_DLLMAIN)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return reason != DLL_PROCESS_ATTACH; }
#endif

#if defined(RAW_THIRD_EXPORT)
RAW_EXPORT int32_t moduleExtra() { return 0; }
#endif
