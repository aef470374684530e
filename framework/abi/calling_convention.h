/* The calling convention of every function that crosses the boundary: the
 * two exports, the host's callback, the dispatch functions, the process
 * routines, the event function and deferred routines.
 *
 * The host is a 32-bit x86 program and calls with the platform's default
 * convention for plain functions, in which the caller removes the arguments
 * (cdecl); DSP2GUI_CALL states it on every function-pointer type and every
 * function that the host calls through one. Elsewhere (64-bit builds, where
 * there is one convention) it is empty. */
#ifndef DSP2GUI_ABI_CALLING_CONVENTION_H
#define DSP2GUI_ABI_CALLING_CONVENTION_H

#if defined(__i386__) || defined(_M_IX86)
#if defined(_MSC_VER)
#define DSP2GUI_CALL __cdecl
#else
#define DSP2GUI_CALL __attribute__((cdecl))
#endif
#else
#define DSP2GUI_CALL
#endif

#endif
