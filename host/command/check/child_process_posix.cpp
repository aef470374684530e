// Checks in child processes on Linux and other POSIX systems: one forked
// child per check, its result read through a pipe, what it prints through
// another, and the journal in memory both share.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "host/command/check/child_process.h"
#include "host/command/shared/signal_name.h"

namespace plughost::command {

namespace {

using Clock = std::chrono::steady_clock;

// One check in a forked child: its result comes through a pipe, what it
// prints through another, and the journal lives in memory both share.
CheckResult runForked(size_t index, const std::string& path, const CheckOptions& options, Journal* journal) {
    const std::string& check = checkNames()[index];
    int result[2], output[2];
    if (pipe(result) != 0 || pipe(output) != 0) return {check, CheckStatus::Skipped, "cannot make a pipe"};
    // Buffered text is copied by the fork, so text left unflushed here could come out again from
    // the child, inside the output pipe, as if the check had printed it.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // Done before the fork, so that a child lost early cannot leave the previous check's actions
    // to be reported as its own.
    journal->clear();
    journal->check = static_cast<int32_t>(index);
    const pid_t child = fork();
    if (child < 0) return {check, CheckStatus::Skipped, "cannot start a child process"};
    if (child == 0) {
        close(result[0]);
        close(output[0]);
        // Everything the module prints on stdout or stderr goes to the output pipe. The result has
        // a pipe of its own, so printed text cannot mix with the lines that decodeLine reads.
        dup2(output[1], 1);
        dup2(output[1], 2);
        const std::string line = encodeResult(index, guardedCheck(check, path, options, *journal));
        size_t done = 0;
        // write may take fewer bytes than asked for, so the rest is sent from where it stopped.
        while (done < line.size()) {
            const ssize_t n = write(result[1], line.data() + done, line.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // _exit skips the exit handlers and static destructors inherited from the parent, which
        // belong to the parent's run.
        _exit(0);
    }
    // The parent has to drop its copies of the write ends. While one stays open the pipe never
    // reports its end, and the loop below would run to the time limit.
    close(result[1]);
    close(output[1]);

    const double limit = checkTimeLimit(check, options);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    std::string resultText, outputText;
    bool resultOpen = true, outputOpen = true, timedOut = false;
    while (resultOpen || outputOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The limit covers the whole run, up to the end of both pipes. SIGKILL cannot be caught or
        // ignored, so the waitpid below does return for a hung child.
        if (left <= 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd fds[2] = {{result[0], POLLIN, 0}, {output[0], POLLIN, 0}};
        // Waits at most a second at a time: with 2500 ms left it asks for 1000. The cap also keeps
        // a long limit within int.
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0) continue;
        char buffer[4096];
        for (int k = 0; k < 2; ++k) {
            bool& open = k == 0 ? resultOpen : outputOpen;
            if (!open || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n <= 0) {
                open = false;
                continue;
            }
            std::string& text = k == 0 ? resultText : outputText;
            // Keep the start of what the child printed; that is where a
            // crash report begins.
            if (k == 0 || text.size() < 65536) text.append(buffer, static_cast<size_t>(n));
        }
    }
    close(result[0]);
    close(output[0]);
    int status = 0;
    // Reaps the child on both paths, after a kill as well, and gives the status that tells a
    // signal from an exit.
    waitpid(child, &status, 0);

    CheckResult decoded;
    decoded.check = check;
    size_t decodedIndex = 0;
    std::vector<std::string> pending;
    // A last line without a newline is still tried. After a timeout nothing is decoded, so the
    // check counts as hung.
    for (size_t at = 0; !timedOut && at < resultText.size();) {
        size_t end = resultText.find('\n', at);
        if (end == std::string::npos) end = resultText.size();
        // A complete result counts whatever the exit status says, so a crash after the answer was
        // written does not replace it.
        if (decodeLine(resultText.substr(at, end - at), pending, decodedIndex, decoded)) return decoded;
        at = end + 1;
    }
    if (timedOut)
        return lostCheck(check, CheckStatus::Hung, "no answer in " + secondsText(limit) + " s", "", *journal);
    std::string how;
    // Reached only without a result. A module that calls exit(0) in the middle of a check ends up
    // here too and is reported as crashed, with exit status 0.
    if (WIFSIGNALED(status))
        how = "crashed with " + signalName(WTERMSIG(status));
    else
        how = "the check's process ended with exit status " + std::to_string(WEXITSTATUS(status));
    return lostCheck(check, CheckStatus::Crashed, how, outputText, *journal);
}

}  // namespace

std::vector<CheckResult> runChecksInChildren(const std::string& path, const CheckOptions& options,
                                             const std::vector<size_t>& selected, const std::string&) {
    const auto& names = checkNames();
    std::vector<CheckResult> results;
    // MAP_SHARED lets the parent see what a child wrote, even after that child has died. One
    // mapping serves all the checks in turn.
    void* shared = mmap(nullptr, sizeof(Journal), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        skipChecks(results, selected, 0, "cannot share memory with a child process");
        return results;
    }
    auto* journal = static_cast<Journal*>(shared);
    for (size_t k = 0; k < selected.size(); ++k) {
        results.push_back(runForked(selected[k], path, options, journal));
        // The remaining checks still get an entry each, as skipped, so the results line up with
        // `selected`.
        if (names[selected[k]] == "load" && results.back().status != CheckStatus::Passed) {
            skipChecks(results, selected, k + 1, "the module does not load");
            break;
        }
    }
    munmap(shared, sizeof(Journal));
    return results;
}

Journal* enterCheckChild(const std::string&, Journal& local) { return &local; }

}  // namespace plughost::command
