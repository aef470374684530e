// The heap module code holds and the heap calls it makes, as the bench
// programs print them. Linking module_heap.cpp puts its malloc family in
// front of the C library's for the whole program; module libraries reach it
// too, and so do the shipped win32 files through plughost's stand-ins for
// msvcrt's allocation functions, which call this process's malloc. Only what
// runs while module code runs (bench::gRunning) is tallied.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The heap one open instance of each module holds, both parts; for a module
// with a list output also with the 1000-character list attached. Printed as
// a table; with `figures`, also written as "memory/<module> <bytes>" and
// "memory-list/<module> <bytes>" lines for make bench's goals.
void printInstanceMemory(const std::vector<std::string>& deliverables, std::FILE* figures);

// Heap calls of module code per relayed event, after a warm-up, as the relay
// paths drive each module; with `figures`, "relay-allocations/<module>
// <blocks made per event>" lines.
void printRelayAllocations(const std::vector<std::string>& deliverables, std::FILE* figures);

}  // namespace bench
