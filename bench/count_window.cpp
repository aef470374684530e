#include "bench/count_window.h"

#if !defined(__x86_64__)
// The markers the counting plugin watches: called, never inlined, empty.
extern "C" __attribute__((noinline, used)) void dsp2guiCountToggle() { asm volatile("" ::: "memory"); }
extern "C" __attribute__((noinline, used)) void dsp2guiCountDump() { asm volatile("" ::: "memory"); }
#endif
