/* What a module library tells the host about itself.
 *
 * The host owns the record and passes it to getModuleProperties; the module
 * fills the fields it knows. Texts are constant data of the library and stay
 * valid while it is loaded. Plain C so the layout is the one the host sees. */
#ifndef DSP2GUI_ABI_MODULE_PROPERTIES_H
#define DSP2GUI_ABI_MODULE_PROPERTIES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version every module of this family reports. */
enum { kInterfaceVersion = 2230 };

/* Written by the module; the ModuleProperties flags the voltage modules set. */
enum { kModulePropertiesVoltageFlags = 0x40 };

typedef struct ModuleProperties {
    const char* identifier;    /* 0x00 module identifier, e.g. "VEK Bool2GuiBool"; written by the module */
    const char* name;          /* 0x04 display name: the same pointer as identifier */
    const char* about;         /* 0x08 about text, lines separated by '\n' */
    int32_t flags;             /* 0x0C 0x40 in the voltage modules, left untouched by all others */
    int32_t reserved;          /* 0x10 never written by a module */
    int32_t interfaceVersion;  /* 0x14 kInterfaceVersion */
} ModuleProperties;

#ifdef __cplusplus
}
#endif

#endif
