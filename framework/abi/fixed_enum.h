/* Enumerations that cross the boundary are 32-bit on the wire. C++ fixes the
 * underlying type; C compilers use int, which is 32-bit on every target. */
#ifndef DSP2GUI_ABI_FIXED_ENUM_H
#define DSP2GUI_ABI_FIXED_ENUM_H

#ifdef __cplusplus
#define DSP2GUI_FIXED_ENUM(name, type) enum name : type
#else
#define DSP2GUI_FIXED_ENUM(name, type) enum name
#endif

#endif
