// Where instruction counting is switched on and off and a measurement is
// ended. On x86-64 the counter is valgrind's callgrind (its client requests);
// on i386, which valgrind cannot run on a 64-bit kernel, it is qemu-i386
// with the plugin of bench/qemu_counter.c, which watches calls of the two
// marker functions below. Each window is the same code on both targets.
#pragma once

#if defined(__x86_64__)
#include <valgrind/callgrind.h>
#else
#include <cstdio>
#endif

namespace bench {

#if defined(__x86_64__)

inline void toggleCounting() { CALLGRIND_TOGGLE_COLLECT; }
// `name` must stay valid past the call.
inline void endMeasurement(const char* name) { CALLGRIND_DUMP_STATS_AT(name); }

#else

extern "C" void dsp2guiCountToggle();
extern "C" void dsp2guiCountDump();

inline void toggleCounting() { dsp2guiCountToggle(); }
// The plugin writes the counts of each measurement in order; the names go
// to standard output in the same order, for the script to pair them.
inline void endMeasurement(const char* name) {
    std::printf("dump %s\n", name);
    std::fflush(stdout);
    dsp2guiCountDump();
}

#endif

}  // namespace bench
