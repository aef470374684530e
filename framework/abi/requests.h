/* Request codes in both directions between the host and a module.
 * All are 32-bit values on the wire.
 *
 * Each code is tagged with where it runs: [audio] on the host's audio
 * thread (a DSP part's requests in both directions), [gui] on its user
 * interface thread (a GUI part's), and when in the part's life: before Open,
 * during Open, after Open, or any time. */
#ifndef DSP2GUI_ABI_REQUESTS_H
#define DSP2GUI_ABI_REQUESTS_H

#include <stdint.h>

#include "framework/abi/fixed_enum.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Host to DSP part, through the DspPlug dispatch function. */
DSP2GUI_FIXED_ENUM(DspRequest, int32_t) {
    kDspOpen = 0,               /* [audio, once] build pins, install the process routine; answers 0 */
    kDspClose = 1,              /* [audio, last] the object deletes itself; answers 1 */
    kDspSetSampleRate = 2,      /* [audio, before Open] number = sample rate in Hz */
    kDspSetBlockSize = 3,       /* [audio, before Open] value = samples per block */
    kDspGetPinProperties = 6,   /* [audio, any time; before Open first] index = table pin, pointer =
                                   PinProperties; answers 1 if the pin exists */
    kDspPinHook = 8,            /* [audio, any time] index; reaches empty hooks only */
    kDspValueHook = 12,         /* [audio, any time] index, value, pointer; reaches an empty hook only */
    kDspGetProcessRoutine = 13  /* [audio, any time] answers the address of the library's ProcessRoutineInfo */
};
#ifndef __cplusplus
typedef enum DspRequest DspRequest;
#endif

/* Host to GUI part, through the GuiPlug dispatch function. */
DSP2GUI_FIXED_ENUM(GuiRequest, int32_t) {
    kGuiOpen = 0,          /* [gui, first] index 1 means "open keeping the host's values" */
    kGuiClose = 1,         /* [gui, last] the object deletes itself; answers 1 */
    kGuiPinChanged = 7,    /* [gui, after Open; also inside the part's own writes] index = table pin
                              whose value changed */
    kGuiQuery = 10,        /* [gui, any time] an empty hook answering false */
    kGuiConnected = 11,    /* [gui, after Open] index = table pin that gained a connection */
    kGuiDisconnected = 12  /* [gui, after Open] index = table pin that lost a connection */
};
#ifndef __cplusplus
typedef enum GuiRequest GuiRequest;
#endif

/* DSP part to host, through the HostCallback. */
DSP2GUI_FIXED_ENUM(DspHostRequest, int32_t) {
    kDspHostSetPinStatus = 0,         /* [audio, after Open] index = DSP pin, value = PinStatus,
                                         pointer = sample clock */
    kDspHostGetSampleClock = 3,       /* [audio, after Open] answers the current sample clock */
    kDspHostGetPinBuffer = 7,         /* [audio, during Open] index = DSP pin; answers the pin's sample buffer */
    kDspHostGetBufferStartClock = 8,  /* [audio, after Open] index = DSP pin; answers the clock of buffer
                                         element 0 */
    kDspHostSleep = 10,               /* [audio, after Open, from a process routine] no audio work until an
                                         event arrives */
    kDspHostGetPinCount = 14,         /* [audio, during Open] answers the number of DSP pins the host holds */
    kDspHostAddEvent = 19,            /* [audio, after Open] pointer = DspEvent, copied by the host */
    kDspHostSendText = 21,            /* [audio, after Open] index = DSP pin, pointer = narrow text, copied
                                         by the host */
    kDspHostProcessRoutineChanged = 22 /* [audio, from Open on] the plug names a new process routine */
};
#ifndef __cplusplus
typedef enum DspHostRequest DspHostRequest;
#endif

/* GUI part to host, through the HostCallback. */
DSP2GUI_FIXED_ENUM(GuiHostRequest, int32_t) {
    kGuiHostSetPinText = 6,        /* [gui, from Open on] index = table pin, pointer = narrow text (never null) */
    kGuiHostGetPinText = 7,        /* [gui, from Open on] index = table pin; answers the address of the value
                                      as narrow text */
    kGuiHostGetPinValue = 14,      /* [gui, from Open on] index, pointer = 4-byte cell the host fills */
    kGuiHostSetPinValue = 15,      /* [gui, from Open on] index, value = integer or number = float */
    kGuiHostSetPinExtraText = 16,  /* [gui, from Open on] index, value = 1000, pointer = narrow text */
    kGuiHostGetPinExtraText = 17   /* [gui, from Open on] index, value = capacity in UTF-16 units, pointer
                                      = buffer */
};
#ifndef __cplusplus
typedef enum GuiHostRequest GuiHostRequest;
#endif

#ifdef __cplusplus
}
#endif

#endif
