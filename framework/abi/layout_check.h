/* The 32-bit host sees these records byte for byte; on i386 and i686 builds
 * every offset and size is checked at compile time. */
#ifndef DSP2GUI_ABI_LAYOUT_CHECK_H
#define DSP2GUI_ABI_LAYOUT_CHECK_H

#include <stddef.h>

#include "framework/abi/events.h"
#include "framework/abi/module_properties.h"
#include "framework/abi/pins.h"
#include "framework/abi/plugs.h"

#if defined(__cplusplus) && (defined(__i386__) || defined(_M_IX86))
/* Stops a 32-bit x86 C++ build as soon as a reordered field, a changed type or a packing option
   moves a checked member of a boundary record. The checks emit no code or data and run only where
   a source file includes this header; with 8-byte pointers the numbers would not hold. */
static_assert(sizeof(ModuleProperties) == 24);
static_assert(offsetof(ModuleProperties, identifier) == 0x00);
static_assert(offsetof(ModuleProperties, name) == 0x04);
static_assert(offsetof(ModuleProperties, about) == 0x08);
static_assert(offsetof(ModuleProperties, flags) == 0x0C);
static_assert(offsetof(ModuleProperties, reserved) == 0x10);
static_assert(offsetof(ModuleProperties, interfaceVersion) == 0x14);

/* Eight 4-byte fields reach 0x20, reserved2 adds 16 bytes up to 0x30, and the last two fields end
   at 0x38, which is 56. */
static_assert(sizeof(DspPlug) == 56);
static_assert(offsetof(DspPlug, magic) == 0x00);
static_assert(offsetof(DspPlug, version) == 0x04);
static_assert(offsetof(DspPlug, hostData) == 0x08);
static_assert(offsetof(DspPlug, object) == 0x0C);
static_assert(offsetof(DspPlug, reserved1) == 0x10);
static_assert(offsetof(DspPlug, dispatch) == 0x14);
static_assert(offsetof(DspPlug, process) == 0x18);
static_assert(offsetof(DspPlug, event) == 0x1C);
static_assert(offsetof(DspPlug, reserved2) == 0x20);
static_assert(offsetof(DspPlug, sampleRate) == 0x30);
static_assert(offsetof(DspPlug, blockSize) == 0x34);

/* Only magic and version sit at the same offsets as in DspPlug; dispatch comes before hostData and
   object here, so the records are not interchangeable. Five reserved words from 0x14 end at 40. */
static_assert(sizeof(GuiPlug) == 40);
static_assert(offsetof(GuiPlug, magic) == 0x00);
static_assert(offsetof(GuiPlug, version) == 0x04);
static_assert(offsetof(GuiPlug, dispatch) == 0x08);
static_assert(offsetof(GuiPlug, hostData) == 0x0C);
static_assert(offsetof(GuiPlug, object) == 0x10);
static_assert(offsetof(GuiPlug, reserved) == 0x14);

static_assert(sizeof(DspEvent) == 24);
static_assert(offsetof(DspEvent, timeStamp) == 0x00);
static_assert(offsetof(DspEvent, kind) == 0x04);
static_assert(offsetof(DspEvent, intParam1) == 0x08);
static_assert(offsetof(DspEvent, intParam2) == 0x0C);
static_assert(offsetof(DspEvent, pointerParam) == 0x10);
static_assert(offsetof(DspEvent, next) == 0x14);

/* Direction, datatype and flags are declared int32_t, so their width does not depend on an enum's
   size. */
static_assert(sizeof(PinProperties) == 32);
static_assert(offsetof(PinProperties, variable) == 0x00);
static_assert(offsetof(PinProperties, direction) == 0x04);
static_assert(offsetof(PinProperties, datatype) == 0x08);
static_assert(offsetof(PinProperties, name) == 0x0C);
static_assert(offsetof(PinProperties, defaultValue) == 0x10);
static_assert(offsetof(PinProperties, datatypeExtra) == 0x14);
static_assert(offsetof(PinProperties, flags) == 0x18);
static_assert(offsetof(PinProperties, reserved) == 0x1C);

/* DspModule::dispatch answers GetProcessRoutine with a literal 16 as recordSize, so a change in
   this size must be made there too. */
static_assert(sizeof(ProcessRoutineRecord) == 16);
static_assert(sizeof(ProcessRoutineInfo) == 16);
static_assert(offsetof(ProcessRoutineInfo, record) == 0x08);
#endif

#endif
