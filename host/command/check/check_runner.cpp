// Running checks in child processes and reading back what they found, what
// they were doing when they crashed, or that they hung.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "host/command/check/check.h"
#include "host/report/text.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <csignal>
#include <cstdlib>
#else
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace plughost::command {

namespace {

using Clock = std::chrono::steady_clock;

// A result crosses from the child as lines: "replay <line>" for each replay
// line, then "result <index> <status> <message>"; messages and lines with
// backslash and line feed escaped.
std::string escaped(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[i + 1] == 'n' ? '\n' : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string encodeResult(size_t index, const CheckResult& result) {
    std::string lines;
    for (const std::string& line : result.replay) lines += "replay " + escaped(line) + "\n";
    return lines + "result " + std::to_string(index) + " " + statusName(result.status) + " " +
           escaped(result.message) + "\n";
}

// Takes one line of a child's answer; true when it completed a result.
// Replay lines gather in `pending` until their result line comes.
bool decodeLine(const std::string& line, std::vector<std::string>& pending, size_t& index, CheckResult& result) {
    if (startsWith(line, "replay ")) {
        pending.push_back(unescaped(line.substr(7)));
        return false;
    }
    if (!startsWith(line, "result ")) return false;
    const size_t space1 = line.find(' ', 7);
    if (space1 == std::string::npos) return false;
    const size_t space2 = line.find(' ', space1 + 1);
    if (space2 == std::string::npos) return false;
    int64_t number;
    if (!parseInt64(line.substr(7, space1 - 7), number) || number < 0) return false;
    index = static_cast<size_t>(number);
    const std::string status = line.substr(space1 + 1, space2 - space1 - 1);
    bool known = false;
    for (const CheckStatus candidate :
         {CheckStatus::Passed, CheckStatus::Failed, CheckStatus::Crashed, CheckStatus::Hung, CheckStatus::Skipped})
        if (status == statusName(candidate)) {
            result.status = candidate;
            known = true;
        }
    if (!known) return false;
    result.message = unescaped(line.substr(space2 + 1));
    result.replay = std::move(pending);
    pending.clear();
    return true;
}

// A check run with exceptions contained: anything thrown out of the module
// is a finding, not the end of the tool.
CheckResult guardedCheck(const std::string& check, const std::string& path, const CheckOptions& options,
                         Journal& journal) {
    std::string message = "an exception escaped from the module";
    try {
        return runCheck(check, path, options, journal);
    } catch (const std::exception& error) {
        message += std::string(": ") + error.what();
    } catch (...) {
    }
    CheckResult result{check, CheckStatus::Failed, message, journal.recent()};
    if (!result.replay.empty()) result.message += "; host actions up to it:";
    return result;
}

// The result of a check that did not come back.
CheckResult lostCheck(const std::string& check, CheckStatus status, const std::string& how,
                      const std::string& output, const Journal& journal) {
    std::string message = how;
    // The first line a sanitizer or the runtime printed says most.
    std::string key;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r=") == std::string::npos) continue;
        if (key.empty()) key = line;
        if (line.find("ERROR") != std::string::npos || line.find("runtime error") != std::string::npos ||
            line.find("terminate") != std::string::npos) {
            key = line;
            break;
        }
    }
    if (!key.empty()) message += ": " + (key.size() > 300 ? key.substr(0, 300) + "..." : key);
    CheckResult result{check, status, message, journal.recent()};
    if (!result.replay.empty()) result.message += "; host actions up to it:";
    return result;
}

std::vector<size_t> selectedChecks(const CheckOptions& options) {
    std::vector<size_t> selected;
    const auto& names = checkNames();
    for (size_t i = 0; i < names.size(); ++i) {
        bool wanted = options.only.empty();
        for (const std::string& name : options.only) wanted = wanted || name == names[i];
        if (wanted) selected.push_back(i);
    }
    return selected;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

#ifndef _WIN32

std::string signalName(int signal) {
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

// One check in a forked child: its result comes through a pipe, what it
// prints through another, and the journal lives in memory both share.
CheckResult runForked(size_t index, const std::string& path, const CheckOptions& options, Journal* journal) {
    const std::string& check = checkNames()[index];
    int result[2], output[2];
    if (pipe(result) != 0 || pipe(output) != 0) return {check, CheckStatus::Skipped, "cannot make a pipe"};
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    journal->clear();
    journal->check = static_cast<int32_t>(index);
    const pid_t child = fork();
    if (child < 0) return {check, CheckStatus::Skipped, "cannot start a child process"};
    if (child == 0) {
        close(result[0]);
        close(output[0]);
        dup2(output[1], 1);
        dup2(output[1], 2);
        const std::string line = encodeResult(index, guardedCheck(check, path, options, *journal));
        size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = write(result[1], line.data() + done, line.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(result[1]);
    close(output[1]);

    const double limit = checkTimeLimit(check, options);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    std::string resultText, outputText;
    bool resultOpen = true, outputOpen = true, timedOut = false;
    while (resultOpen || outputOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd fds[2] = {{result[0], POLLIN, 0}, {output[0], POLLIN, 0}};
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
    waitpid(child, &status, 0);

    CheckResult decoded;
    decoded.check = check;
    size_t decodedIndex = 0;
    std::vector<std::string> pending;
    for (size_t at = 0; !timedOut && at < resultText.size();) {
        size_t end = resultText.find('\n', at);
        if (end == std::string::npos) end = resultText.size();
        if (decodeLine(resultText.substr(at, end - at), pending, decodedIndex, decoded)) return decoded;
        at = end + 1;
    }
    if (timedOut)
        return lostCheck(check, CheckStatus::Hung, "no answer in " + secondsText(limit) + " s", "", *journal);
    std::string how;
    if (WIFSIGNALED(status))
        how = "crashed with " + signalName(WTERMSIG(status));
    else
        how = "the check's process ended with exit status " + std::to_string(WEXITSTATUS(status));
    return lostCheck(check, CheckStatus::Crashed, how, outputText, *journal);
}

#else

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Quoting of one argument the way the C runtime splits command lines.
std::wstring quoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::string exceptionName(DWORD code) {
    switch (code) {
        case 0xC0000005u:
            return "an access violation (0xC0000005)";
        case 0xC00000FDu:
            return "a stack overflow (0xC00000FD)";
        case 0xC0000094u:
            return "an integer division by zero (0xC0000094)";
        case 0xC000001Du:
            return "an illegal instruction (0xC000001D)";
        case 0xC0000409u:
            return "a fast fail (0xC0000409)";
        case 3:
            return "abort (exit code 3)";
        default:
            return "exit code " + hex32(code);
    }
}

struct SharedJournal {
    HANDLE mapping = nullptr;
    Journal* journal = nullptr;
    std::string name;

    SharedJournal() {
        static int counter = 0;
        name = "Local\\plughost-journal-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Journal), name.c_str());
        if (mapping) journal = static_cast<Journal*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Journal)));
        if (journal) journal->clear();
    }
    ~SharedJournal() {
        if (journal) UnmapViewOfFile(journal);
        if (mapping) CloseHandle(mapping);
    }
};

// Starts the child for checks from `first` on; false when it cannot start.
bool startChild(const std::string& program, const std::string& path, const CheckOptions& options, size_t first,
                const std::string& journalName, HANDLE output, PROCESS_INFORMATION& process) {
    std::wstring line = quoteArgument(widen(program)) + L" check --child " + std::to_wstring(first) + L" --journal " +
                        quoteArgument(widen(journalName)) + L" --time " + widen(secondsText(options.seconds)) +
                        L" --seed " + std::to_wstring(options.seed);
    if (options.sequences > 0) line += L" --sequences " + std::to_wstring(options.sequences);
    if (!options.recordPath.empty()) line += L" --record " + quoteArgument(widen(options.recordPath));
    if (!options.only.empty()) {
        std::string only;
        for (const std::string& name : options.only) only += (only.empty() ? "" : ",") + name;
        line += L" --checks " + quoteArgument(widen(only));
    }
    line += L" " + quoteArgument(widen(path));
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::memset(&process, 0, sizeof process);
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process) != 0;
}

#endif

}  // namespace

std::vector<CheckResult> checkModule(const std::string& path, const CheckOptions& options,
                                     const std::string& childProgram) {
    const auto& names = checkNames();
    const std::vector<size_t> selected = selectedChecks(options);
    std::vector<CheckResult> results;
    auto skipRest = [&](size_t from, const std::string& why) {
        for (size_t k = from; k < selected.size(); ++k)
            results.push_back({names[selected[k]], CheckStatus::Skipped, why});
    };
#ifndef _WIN32
    (void)childProgram;
    void* shared = mmap(nullptr, sizeof(Journal), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        skipRest(0, "cannot share memory with a child process");
        return results;
    }
    auto* journal = static_cast<Journal*>(shared);
    for (size_t k = 0; k < selected.size(); ++k) {
        results.push_back(runForked(selected[k], path, options, journal));
        if (names[selected[k]] == "load" && results.back().status != CheckStatus::Passed) {
            skipRest(k + 1, "the module does not load");
            break;
        }
    }
    munmap(shared, sizeof(Journal));
#else
    SharedJournal shared;
    Journal fallback;
    fallback.clear();
    Journal& journal = shared.journal ? *shared.journal : fallback;
    size_t next = 0;  // position in `selected` of the next check without a result
    while (next < selected.size()) {
        SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        PROCESS_INFORMATION process;
        if (!CreatePipe(&readEnd, &writeEnd, &security, 0)) {
            skipRest(next, "cannot make a pipe");
            break;
        }
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        journal.clear();
        journal.check = -1;
        const bool started = startChild(childProgram, path, options, selected[next], shared.name, writeEnd, process);
        CloseHandle(writeEnd);
        if (!started) {
            CloseHandle(readEnd);
            skipRest(next, "cannot start " + childProgram);
            break;
        }
        std::string pending, noise;
        std::vector<std::string> replayLines;
        const size_t firstOfChild = next;
        // A new process needs a moment to start (under wine, seconds) before
        // its first check's time begins.
        auto checkStart = Clock::now() + std::chrono::seconds(5);
        bool timedOut = false, loadFailed = false;
        for (;;) {
            DWORD available = 0;
            bool exited = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
            while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
                char buffer[4096];
                DWORD got = 0;
                if (!ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0)
                    break;
                pending.append(buffer, got);
            }
            size_t newline;
            while (!loadFailed && (newline = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                size_t index;
                CheckResult result;
                const bool replayLine = startsWith(line, "replay ");
                if (next < selected.size() && decodeLine(line, replayLines, index, result) && index == selected[next]) {
                    result.check = names[index];
                    results.push_back(result);
                    loadFailed = result.check == "load" && result.status != CheckStatus::Passed;
                    ++next;
                    // The child clears the journal as it starts each check;
                    // clearing it here could wipe what the next one noted.
                    checkStart = Clock::now();
                } else if (!replayLine && noise.size() < 65536) {
                    noise += line + "\n";
                }
            }
            if (exited || next >= selected.size() || loadFailed) break;
            const double limit = checkTimeLimit(names[selected[next]], options);
            if (std::chrono::duration<double>(Clock::now() - checkStart).count() > limit) {
                timedOut = true;
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, INFINITE);
                results.push_back(lostCheck(names[selected[next]], CheckStatus::Hung,
                                            "no answer in " + secondsText(limit) + " s", "", journal));
                ++next;
                break;
            }
            Sleep(5);
        }
        if (loadFailed) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        CloseHandle(readEnd);
        if (loadFailed) {
            skipRest(next, "the module does not load");
            break;
        }
        // A child that stopped by itself after an exception made progress
        // and exits normally: the next child takes over from there.
        if (!timedOut && next < selected.size() && !(code == 0 && next > firstOfChild)) {
            results.push_back(lostCheck(names[selected[next]], CheckStatus::Crashed,
                                        "crashed with " + exceptionName(code), noise, journal));
            ++next;
        }
    }
#endif
    return results;
}

int runCheckChild(const std::string& path, const CheckOptions& options, size_t first, const std::string& journalName) {
    Journal local;
    local.clear();
    Journal* journal = &local;
#ifdef _WIN32
    // A crash ends this process at once with the exception's code, without
    // the system's error dialog or a debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* pointers) -> LONG {
        TerminateProcess(GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
        return EXCEPTION_EXECUTE_HANDLER;
    });
    std::signal(SIGABRT, [](int) { _exit(3); });
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, journalName.c_str());
    if (mapping)
        if (void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Journal)))
            journal = static_cast<Journal*>(view);
#else
    (void)journalName;
#endif
    const std::vector<size_t> selected = selectedChecks(options);
    for (size_t index : selected) {
        if (index < first) continue;
        journal->clear();
        journal->check = static_cast<int32_t>(index);
        const CheckResult result = guardedCheck(checkNames()[index], path, options, *journal);
        std::cout << encodeResult(index, result) << std::flush;
        if (result.check == "load" && result.status != CheckStatus::Passed) break;
        // After an exception the module's state is unknown: let the parent
        // start a fresh process for the next check.
        if (result.status != CheckStatus::Passed && result.message.find("exception escaped") != std::string::npos)
            break;
    }
    std::cout.flush();
    return 0;
}

}  // namespace plughost::command
