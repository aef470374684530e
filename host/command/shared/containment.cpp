/*
 * Runs a command's work in a forked child so that a crash or hang in the module does not take the
 * parent down. The child's output comes back through two pipes, and a record in shared memory
 * tells what it was doing. The parent copies the output, watches the record for a call that takes
 * too long, and finally passes on the exit code or reports the failure. On Windows, or when asked,
 * the work runs in this process instead.
 */
#include "host/command/shared/containment.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <streambuf>

#include "host/activity/activity.h"
#include "host/command/shared/environment.h"
#include "host/text/text.h"
#include "host/command/shared/signal_name.h"

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#endif

namespace plughost::command {

namespace {

// Turns exceptions into a message and an exit code. In the child this also keeps one from
// unwinding into the stack frames copied from the parent.
int guardedWork(const std::function<int(std::ostream&, std::ostream&)>& work, std::ostream& out, std::ostream& err) {
    try {
        return work(out, err);
    } catch (const std::exception& error) {
        err << "plughost: " << error.what() << "\n";
    } catch (...) {
        err << "plughost: an unexpected failure\n";
    }
    return kExitUsage;
}

#ifndef _WIN32

// The command again, run in this process: what to give a debugger.
std::string rerunHint(const Containment& containment) {
    // The original arguments follow, each quoted for the shell. A --timeout among them has no
    // effect there, since the in-process path never reaches the watching loop.
    std::string line = "plughost " + containment.command + " --in-process";
    for (const std::string& argument : containment.arguments) line += " " + shellWord(argument);
    return line;
}

// A stream buffer that writes to a file descriptor (the child's end of a pipe).
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~DescriptorBuffer() override { sync(); }

protected:
    // Called when the buffer is full: empties it, then stores the character that did not fit. With
    // eof as the argument it just flushes, and not_eof keeps that from looking like a failure.
    int overflow(int c) override {
        if (sync() != 0) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const char* at = pbase();
        // write() may accept only part of the data, so the loop goes on from where it stopped.
        while (at < pptr()) {
            const ssize_t written = write(descriptor_, at, static_cast<size_t>(pptr() - at));
            if (written <= 0) return -1;
            at += written;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return 0;
    }

private:
    int descriptor_;
    char buffer_[8192];
};

#endif

}  // namespace

// Without --timeout the limit already in `containment` stays. A limit of 0 is accepted and turns
// the hang check off.
bool readContainment(const std::string& command, const std::vector<std::string>& arguments, const Arguments& parsed,
                     Containment& containment, std::ostream& err) {
    containment.command = command;
    containment.arguments = arguments;
    containment.inProcess = parsed.has("--in-process");
    if (parsed.has("--timeout") && !parseSeconds(parsed.value("--timeout"), containment.timeout)) {
        usageError(err, command, "--timeout takes seconds (0 to 86400)");
        return false;
    }
    return true;
}

// Outside the in-process paths, what `work` changes in memory stays in the child; only its output
// and exit code reach the caller.
int runContained(const Containment& containment, const std::function<int(std::ostream&, std::ostream&)>& work,
                 std::ostream& out, std::ostream& err) {
#ifdef _WIN32
    (void)containment;
    return guardedWork(work, out, err);
#else
    if (containment.inProcess) return guardedWork(work, out, err);
    // The child's activity, and whether its work came to its end (set just
    // before it exits), in memory both processes share.
    struct Shared {
        Activity activity;
        volatile int32_t finished;
    };
    // MAP_SHARED lets the parent see what the child writes after the fork; ordinary memory would
    // be copied.
    void* shared = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int outPipe[2], errPipe[2];
    // If the shared memory or the pipes cannot be had, the work still runs, but uncontained.
    if (shared == MAP_FAILED || pipe(outPipe) != 0 || pipe(errPipe) != 0) return guardedWork(work, out, err);
    auto* record = static_cast<Shared*>(shared);
    std::memset(record, 0, sizeof *record);
    Activity* activity = &record->activity;
    // Output still waiting in a buffer would be copied by the fork and could appear twice.
    out.flush();
    err.flush();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(outPipe[0]), close(outPipe[1]), close(errPipe[0]), close(errPipe[1]);
        munmap(shared, sizeof(Shared));
        return guardedWork(work, out, err);
    }
    if (child == 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        // From here on the child's activity is noted in the shared record, where the parent can
        // read it.
        setActivity(activity);
        int code;
        {
            // The inner scope destroys the streams and their buffers before `finished` is set, so
            // the output is already in the pipes by then.
            DescriptorBuffer outBuffer(outPipe[1]), errBuffer(errPipe[1]);
            std::ostream childOut(&outBuffer), childErr(&errBuffer);
            code = guardedWork(work, childOut, childErr);
            childOut.flush();
            childErr.flush();
        }
        record->finished = 1;
        // _exit skips the exit handlers and static destructors that the child inherited from the
        // parent.
        _exit(code);
    }
    // The parent must give up its write ends, or read() would never report the end of the stream
    // and the loop below would not finish.
    close(outPipe[1]);
    close(errPipe[1]);

    // The child hangs when one call into the module (with the host callbacks
    // it makes) has gone on for longer than the time limit.
    using Clock = std::chrono::steady_clock;
    bool outOpen = true, errOpen = true, hung = false;
    uint32_t lastCalls = 0;
    auto lastChange = Clock::now();
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        // Waits 100 ms at most, so the hang check gets its turn even when the child prints
        // nothing.
        poll(fds, 2, 100);
        char buffer[8192];
        for (int k = 0; k < 2; ++k) {
            bool& open = k == 0 ? outOpen : errOpen;
            if (!open || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            // Zero means that the write end is closed; an error ends the stream as well.
            if (n <= 0) {
                open = false;
                continue;
            }
            std::ostream& to = k == 0 ? out : err;
            to.write(buffer, n);
            to.flush();
        }
        // Relaxed loads are enough, as the loop only looks for a changed count and orders no other
        // data by it.
        const uint32_t calls = __atomic_load_n(&activity->calls, __ATOMIC_RELAXED);
        const bool inModule = __atomic_load_n(&activity->inModule, __ATOMIC_RELAXED) > 0;
        // The wait starts over whenever the count moves or the child is outside the module, so a
        // long run of short calls is no hang. With a limit of 10, a count that stays at 42 inside
        // the module for 10 seconds is one.
        if (calls != lastCalls || !inModule) {
            lastCalls = calls;
            lastChange = Clock::now();
        } else if (!hung && containment.timeout > 0 &&
                   std::chrono::duration<double>(Clock::now() - lastChange).count() >= containment.timeout) {
            // The loop goes on after the kill: the child's death closes its pipe ends, which ends
            // the loop once the remaining output is copied. `hung` prevents a second kill.
            hung = true;
            kill(child, SIGKILL);
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    // Collects the exit status, which also keeps the child from remaining as a zombie.
    waitpid(child, &status, 0);
    // The texts are copied into strings here because the record is gone after munmap.
    const std::string module = activity->module[0] ? activity->module : "the module";
    const std::string where = activity->inModule > 0 ? " in the module's code" : " in plughost's own code";
    const std::string during = activity->action[0] ? std::string(", during: ") + activity->action : std::string();
    const bool finished = record->finished != 0;
    munmap(shared, sizeof(Shared));
    // The exit status alone is not trusted: a module that calls exit(0) leaves status 0 but
    // `finished` unset, and is reported as a crash.
    if (!hung && finished && WIFEXITED(status)) return WEXITSTATUS(status);
    // A process that ended before its work did: a signal, or a runtime (a
    // sanitizer, abort handlers) that ended it with an exit status.
    const std::string how = WIFSIGNALED(status) ? "crashed with " + signalName(WTERMSIG(status))
                                                : "crashed (its process ended with exit status " +
                                                      std::to_string(WEXITSTATUS(status)) + ")";
    char seconds[32];
    // %g drops needless zeros: 10 prints as "10" and 2.5 as "2.5".
    std::snprintf(seconds, sizeof seconds, "%g", containment.timeout);
    err << "plughost " << containment.command << ": " << module
        << (hung ? " gave no answer in " + std::string(seconds) + " s" : " " + how)
        << where << during << "\n  to run it again in this process, under a debugger: " << rerunHint(containment)
        << "\n";
    return kExitModule;
#endif
}

}  // namespace plughost::command
