// The name of the signal that ended a child process, as crash reports give
// it (POSIX only: Windows children end with an exception code instead).
#pragma once

#ifndef _WIN32
#include <signal.h>

#include <string>

namespace plughost::command {

inline std::string signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGABRT:
            return "SIGABRT";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGBUS:
            return "SIGBUS";
        case SIGKILL:
            return "SIGKILL";
        default:
            return "signal " + std::to_string(signal);
    }
}

}  // namespace plughost::command
#endif
