/* Pin descriptions: what a DSP part tells the host about each pin of its table.
 *
 * The host passes a zeroed PinProperties to the DSP part's GetPinProperties
 * request; the module writes only the fields it sets. All texts are constant
 * data of the module library. Plain C so the layout is the one the host sees. */
#ifndef DSP2GUI_ABI_PINS_H
#define DSP2GUI_ABI_PINS_H

#include <stdint.h>

#include "framework/abi/fixed_enum.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Which way a pin carries its value (32-bit field). */
DSP2GUI_FIXED_ENUM(PinDirection, int32_t) {
    kPinIn = 0,
    kPinOut = 1,
    kPinParameter = 3
};
#ifndef __cplusplus
typedef enum PinDirection PinDirection;
#endif

/* Value type of a pin, and the storage the DSP side keeps for it:
 * Enum 16-bit integer; Text pointer to narrow text; Midi none (events);
 * Bool 1 byte; Volts pointer to the block's float samples; Float 32-bit
 * float; Int 32-bit signed integer. Through the GUI requests Enum, Bool and
 * Int travel as 32-bit integers, Float as a float, Text as narrow text. */
DSP2GUI_FIXED_ENUM(PinDatatype, int32_t) {
    kPinEnum = 0,
    kPinText = 1,
    kPinMidi = 2,
    kPinBool = 4,
    kPinVolts = 5,
    kPinFloat = 6,
    kPinInt = 8
};
#ifndef __cplusplus
typedef enum PinDatatype PinDatatype;
#endif

/* Pin flag bits (32-bit set). The module itself tests GuiSide, AlsoDsp and
 * RepeatLast; every other bit is passed through for the host. */
DSP2GUI_FIXED_ENUM(PinFlag, int32_t) {
    kPinFlagRepeatLast = 0x8,     /* the DSP part repeats its last pin up to the count the host holds */
    kPinFlagGuiSide = 0x400,      /* the pin belongs to the GUI part */
    kPinFlagAlsoDsp = 0x8000,     /* with GuiSide: the DSP part builds a Pin for it as well */
    /* The flag words used by the pin tables of this family. */
    kPinFlagsLinkOut = 0x30100,   /* "DSP 2 GUI - Out" */
    kPinFlagsLinkIn = 0x30500,    /* "DSP 2 GUI - In" */
    kPinFlagsDsp = 0x20000,       /* DSP-side pins and parameters */
    kPinFlagsGui = 0x20400,       /* GUI-side pins and parameters */
    kPinFlagsGuiParameter = 0x20402,
    kPinFlagsGuiAlsoDsp = 0x28400,
    kPinFlagsGuiAlsoDspParameter = 0x28402
};
#ifndef __cplusplus
typedef enum PinFlag PinFlag;
#endif

/* Whether the DSP part builds a Pin for (and numbers) a pin with these
 * flags: every pin without GuiSide, and a GuiSide pin that carries AlsoDsp.
 * The one statement of the rule; the module framework, plughost and the
 * tests all ask it. */
#ifdef __cplusplus
constexpr bool pinIsDspSide(int32_t flags) noexcept {
    return !(flags & kPinFlagGuiSide) || (flags & kPinFlagAlsoDsp);
}
#else
static inline int pinIsDspSide(int32_t flags) {
    return !(flags & kPinFlagGuiSide) || (flags & kPinFlagAlsoDsp);
}
#endif

/* State of a DSP input as the host reports it with a PinStatusChange event. */
DSP2GUI_FIXED_ENUM(PinStatus, int32_t) {
    kPinIdle = 0,
    kPinChanged = 1,   /* one change; reset to Idle after the module's handler */
    kPinStreaming = 2  /* the value changes continuously at audio rate */
};
#ifndef __cplusplus
typedef enum PinStatus PinStatus;
#endif

/* One pin's description (32 bytes on the 32-bit host). */
typedef struct PinProperties {
    void* variable;             /* 0x00 the pin's value storage inside the DSP object, or null */
    int32_t direction;          /* 0x04 PinDirection */
    int32_t datatype;           /* 0x08 PinDatatype */
    const char* name;           /* 0x0C display name, used exactly (some end in a blank) */
    const char* defaultValue;   /* 0x10 default value as text, or null */
    const char* datatypeExtra;  /* 0x14 for Enum pins the enumeration list, or null */
    int32_t flags;              /* 0x18 PinFlag bits */
    int32_t reserved;           /* 0x1C 0 */
} PinProperties;

#ifdef __cplusplus
}
#endif

#endif
