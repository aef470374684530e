/* Events the host delivers to a DSP part, and the process-routine records.
 *
 * Events are owned by whoever builds them and live only during the call that
 * passes them. Plain C so the layout is the one the host sees. */
#ifndef DSP2GUI_ABI_EVENTS_H
#define DSP2GUI_ABI_EVENTS_H

#include <stdint.h>

#include "framework/abi/calling_convention.h"
#include "framework/abi/fixed_enum.h"

#ifdef __cplusplus
extern "C" {
#endif

DSP2GUI_FIXED_ENUM(DspEventKind, int32_t) {
    kEventPinStatusChange = 0, /* intParam1 = PinStatus, pointerParam = DSP pin number */
    kEventMidiData = 2,        /* intParam1 = packed message, intParam2 = 16-bit value in the low half */
    kEventDeferredCall = 21    /* pointerParam = the DeferredRoutine to call */
};
#ifndef __cplusplus
typedef enum DspEventKind DspEventKind;
#endif

typedef struct DspEvent {
    int32_t timeStamp;       /* 0x00 sample clock at which the event applies */
    int32_t kind;            /* 0x04 DspEventKind */
    int32_t intParam1;       /* 0x08 see DspEventKind */
    int32_t intParam2;       /* 0x0C see DspEventKind */
    void* pointerParam;      /* 0x10 DSP pin number (as an integer) or routine address */
    struct DspEvent* next;   /* 0x14 0 in records the module builds; the host's own chaining */
} DspEvent;

/* The audio routine the host calls through the plug: the DSP object's address
 * (not the plug's), the offset of the first sample within the current block,
 * and the number of samples to process. */
/* Runs on the audio thread, after Open. */
typedef void (DSP2GUI_CALL* ProcessRoutine)(void* dspObject, int32_t blockOffset, int32_t sampleCount);

/* The event entry the host calls with the DSP object's address; audio
 * thread, after Open. */
typedef void (DSP2GUI_CALL* EventFunction)(void* dspObject, DspEvent* event);

/* A routine the DSP part schedules for itself with a DeferredCall event;
 * audio thread, after Open. */
typedef void (DSP2GUI_CALL* DeferredRoutine)(void* dspObject);

/* The current process routine and three words that are 0 in every module
 * (16 bytes on the 32-bit host); each DSP object keeps one. */
typedef struct ProcessRoutineRecord {
    ProcessRoutine routine;
    int32_t words[3];
} ProcessRoutineRecord;

/* The answer to the GetProcessRoutine request: 1, 16, the address of the
 * asking object's ProcessRoutineRecord, 0. One per library, rewritten on
 * every request. */
typedef struct ProcessRoutineInfo {
    int32_t one;
    int32_t recordSize;
    ProcessRoutineRecord* record;
    int32_t zero;
} ProcessRoutineInfo;

#ifdef __cplusplus
}
#endif

#endif
