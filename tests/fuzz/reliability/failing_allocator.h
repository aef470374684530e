// Allocation failure for the code inside the module libraries, for tests.
//
// The program's own malloc family stands in front of glibc's. An allocation
// counts as the module's when it is called from inside a loaded module
// library (*.sem); only those can be made to fail, so the host around the
// module keeps working. While tracking, every block the module allocates is
// remembered until it is freed: what is left at the end is a leak.
//
// Builds without sanitizers only (a sanitizer owns malloc itself).
#pragma once

#include <cstddef>

namespace failing_allocator {

// Records the address ranges of the module libraries loaded so far; call
// after loading them.
void findModuleLibraries();

// From now on, the module allocation with this number (0: the next one)
// fails, and so does every later one when `andAllAfter` is set; -1 disarms.
void failModuleAllocation(long number, bool andAllAfter = false);
// Module allocations since the last failModuleAllocation or resetCount.
long moduleAllocations();
void resetCount();
// Whether an armed failure has happened.
bool failed();

// Remembers the module's blocks from now on (and forgets earlier ones).
void startTracking();
// Blocks the module allocated since startTracking and has not freed.
size_t liveModuleBlocks();
void stopTracking();

}  // namespace failing_allocator
