/* The two plug records through which the host drives a module's halves, and
 * the function shapes that cross the boundary.
 *
 * Each plug is embedded in the object it stands for; makeModule answers its
 * address. On the 32-bit host every field is 4 bytes; on 64-bit builds the
 * pointer fields are pointer-sized and the integers stay 32-bit, in the same
 * order. Plain C so the layout is the one the host sees. */
#ifndef DSP2GUI_ABI_PLUGS_H
#define DSP2GUI_ABI_PLUGS_H

#include <stdint.h>

#include "framework/abi/calling_convention.h"
#include "framework/abi/events.h"
#include "framework/abi/module_properties.h"

#ifdef __cplusplus
extern "C" {
#endif

/* "LPES" and "MPES" read as little-endian 32-bit values. */
enum { kDspPlugMagic = 0x5345504C, kGuiPlugMagic = 0x5345504D };

/* The host's entry: the module's own plug address, the request code, index,
 * value, pointer and number. Answers an integer or an address per request.
 * A DSP part calls it on the audio thread, a GUI part on the GUI thread
 * (requests.h tags each request). */
typedef intptr_t (DSP2GUI_CALL* HostCallback)(void* plug, int32_t request, int32_t index, int32_t value,
                                 void* pointer, float number);

/* The module's entry for host requests, one per plug record: the plug's
 * address, then the same arguments as the callback. */
typedef intptr_t (DSP2GUI_CALL* DispatchFunction)(void* plug, int32_t request, int32_t index, int32_t value,
                                     void* pointer, float number);

/* The DSP part's plug (56 bytes on the 32-bit host). Written by the module at
 * construction; the host reads it and may rewrite sample rate and block size
 * only through requests. */
typedef struct DspPlug {
    uint32_t magic;             /* 0x00 kDspPlugMagic */
    int32_t version;            /* 0x04 1 */
    void* hostData;             /* 0x08 the last argument of makeModule, for the host's own use */
    void* object;               /* 0x0C the DspModule this plug belongs to */
    int32_t reserved1;          /* 0x10 0 */
    DispatchFunction dispatch;  /* 0x14 DSP request entry */
    ProcessRoutine process;     /* 0x18 current audio routine; the module rewrites it, then
                                         sends ProcessRoutineChanged */
    EventFunction event;        /* 0x1C event entry */
    int32_t reserved2[4];       /* 0x20 zero */
    float sampleRate;           /* 0x30 Hz, initially 44100; set by SetSampleRate */
    int32_t blockSize;          /* 0x34 samples, initially 1024; set by SetBlockSize */
} DspPlug;

/* The GUI part's plug (40 bytes on the 32-bit host). Written by the module at
 * construction and never changed. */
typedef struct GuiPlug {
    uint32_t magic;             /* 0x00 kGuiPlugMagic */
    int32_t version;            /* 0x04 1 */
    DispatchFunction dispatch;  /* 0x08 GUI request entry */
    void* hostData;             /* 0x0C the last argument of makeModule, for the host's own use */
    void* object;               /* 0x10 the GuiModule this plug belongs to */
    int32_t reserved[5];        /* 0x14 zero */
} GuiPlug;

/* The two exports of every module library, plain names, default calling
 * convention. makeModule type 1 creates the DSP part, type 2 the GUI part;
 * the host calls it before any request to the part it creates, and
 * getModuleProperties at any time. */
typedef int32_t (DSP2GUI_CALL* GetModulePropertiesFunction)(int32_t index, ModuleProperties* properties);
typedef void* (DSP2GUI_CALL* MakeModuleFunction)(int32_t index, int32_t type, HostCallback callback, void* hostData);

enum { kMakeDspPart = 1, kMakeGuiPart = 2 };

#ifdef __cplusplus
}
#endif

#endif
