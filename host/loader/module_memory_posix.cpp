// Reading without faulting on Linux: the bytes go through a pipe. write()
// copies them in the kernel (under qemu-i386, in the emulator), which answers
// EFAULT for memory the process may not read instead of raising a signal.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "host/loader/module_memory.h"

namespace plughost {

namespace {

// One pipe per process: a child forked after the first read makes its own,
// so that parent and child never read each other's bytes.
struct ProbePipe {
    std::mutex mutex;
    pid_t owner = -1;
    int ends[2] = {-1, -1};

    bool ready() {
        if (owner == getpid()) return true;
        if (ends[0] >= 0) {
            close(ends[0]);
            close(ends[1]);
            ends[0] = ends[1] = -1;
        }
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        owner = getpid();
        return true;
    }
};

ProbePipe& probePipe() {
    static ProbePipe pipe;
    return pipe;
}

// Pieces no larger than the pipe writes atomically.
constexpr uintptr_t kPiece = 4096;

}  // namespace

bool copyModuleMemory(void* to, const void* from, size_t size) {
    if (size == 0) return true;
    if (!from) return false;
    ProbePipe& pipe = probePipe();
    const std::lock_guard<std::mutex> lock(pipe.mutex);
    if (!pipe.ready()) return false;
    auto* source = static_cast<const char*>(from);
    auto* target = static_cast<char*>(to);
    while (size > 0) {
        const size_t piece = std::min<size_t>(size, kPiece - reinterpret_cast<uintptr_t>(source) % kPiece);
        // The system call itself, not a sanitizer's wrapper of write(): the
        // bytes are the module's, possibly never set or in memory a sanitizer
        // does not know, and only the kernel's answer tells what may be read.
        const ssize_t written = syscall(SYS_write, pipe.ends[1], source, piece);
        const ssize_t got = written > 0 ? read(pipe.ends[0], target, static_cast<size_t>(written)) : 0;
        if (written != static_cast<ssize_t>(piece) || got != written) {
            // Leave the pipe empty for the next read.
            char rest[kPiece];
            while (read(pipe.ends[0], rest, sizeof rest) > 0) {
            }
            return false;
        }
        source += piece;
        target += piece;
        size -= piece;
    }
    return true;
}

}  // namespace plughost
