// Checks in child processes on Windows: one child per module, the plughost
// executable started again with `check --child`, its results read through a
// pipe and the journal in a named mapping both share; after a crash a new
// child takes over from the next check.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/command/check/child_process.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

using Clock = std::chrono::steady_clock;

// Called twice, first for the length and then for the text. The size is passed explicitly, so no
// terminating null is counted, and empty text returns early because the conversion rejects a
// length of zero.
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
    // Backslashes are held back until the next character shows what they mean: they are special
    // only in front of a quote.
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Before a quote, n backslashes become 2n + 1: each is doubled and one more escapes
            // the quote itself. One backslash and a quote thus come out as three backslashes and a
            // quote.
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

// The child's exit code is the exception code itself, because the filter set in enterCheckChild
// passes it to TerminateProcess. Code 3 comes from the SIGABRT handler there.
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

// Owns the named mapping and the parent's view of it. When either cannot be made, `journal` stays
// null and the caller uses a local one.
struct SharedJournal {
    HANDLE mapping = nullptr;
    Journal* journal = nullptr;
    std::string name;

    SharedJournal() {
        // The counter keeps names apart when one process makes several journals: process 1234
        // making its second gets Local\plughost-journal-1234-2.
        static int counter = 0;
        name = "Local\\plughost-journal-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        // INVALID_HANDLE_VALUE asks for memory backed by the paging file instead of a file on
        // disk.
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
    // The program comes first and quoted, because CreateProcessW is given no separate application
    // name below and takes it from the start of this line.
    std::wstring line = quoteArgument(widen(program)) + L" check --child " + std::to_wstring(first) + L" --journal " +
                        quoteArgument(widen(journalName)) + L" --seed " + std::to_wstring(options.seed);
    // A count of sequences replaces the time; the command line takes one of the two.
    if (options.sequences > 0)
        line += L" --sequences " + std::to_wstring(options.sequences);
    else
        line += L" --time " + widen(secondsText(options.seconds));
    if (!options.recordPath.empty()) line += L" --record " + quoteArgument(widen(options.recordPath));
    // The names are joined with commas into one argument, so that the child is given the same
    // restriction as the parent.
    if (!options.only.empty()) {
        std::string only;
        for (const std::string& name : options.only) only += (only.empty() ? "" : ",") + name;
        line += L" --checks " + quoteArgument(widen(only));
    }
    line += L" " + quoteArgument(widen(path));
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    // Without this flag the three handles below are ignored. Output and errors share one pipe, so
    // answers and the module's own printing arrive interleaved and the reader has to sort them.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::memset(&process, 0, sizeof process);
    // TRUE lets the child inherit the pipe's write end. The line is passed as a writable buffer
    // because CreateProcessW may change it.
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process) != 0;
}

}  // namespace

std::vector<CheckResult> runChecksInChildren(const std::string& path, const CheckOptions& options,
                                             const std::vector<size_t>& selected, const std::string& childProgram) {
    const auto& names = checkNames();
    std::vector<CheckResult> results;
    SharedJournal shared;
    Journal fallback;
    fallback.clear();
    // With the fallback the checks still run, but the child's actions do not reach the parent and
    // a lost check is reported with an empty journal.
    Journal& journal = shared.journal ? *shared.journal : fallback;
    size_t next = 0;  // position in `selected` of the next check without a result
    // Each pass either leaves the loop or moves `next` on, so even a module that crashes every
    // child comes to an end.
    while (next < selected.size()) {
        SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        PROCESS_INFORMATION process;
        if (!CreatePipe(&readEnd, &writeEnd, &security, 0)) {
            skipChecks(results, selected, next, "cannot make a pipe");
            break;
        }
        // Both ends were created inheritable; the child should hold only the write end.
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        journal.clear();
        // Positions start at 0, so -1 marks that no check has begun yet.
        journal.check = -1;
        const bool started = startChild(childProgram, path, options, selected[next], shared.name, writeEnd, process);
        CloseHandle(writeEnd);
        if (!started) {
            CloseHandle(readEnd);
            skipChecks(results, selected, next, "cannot start " + childProgram);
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
            // Sampled before the pipe is drained. Once the exit has been seen, all that the child
            // wrote is already in the pipe and is read in this same pass; the other order could
            // miss its last lines.
            bool exited = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
            // Peeking first keeps ReadFile from blocking, which would stop the time limit from
            // being checked.
            while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
                char buffer[4096];
                DWORD got = 0;
                if (!ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0)
                    break;
                pending.append(buffer, got);
            }
            size_t newline;
            // Only whole lines are taken; a partial one waits in `pending` for the rest. After a
            // failed load, later lines are left alone so that no further result is accepted.
            while (!loadFailed && (newline = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                size_t index;
                CheckResult result;
                const bool replayLine = startsWith(line, "replay ");
                // A result counts only for the check that is due. One with another index is
                // treated as printed text, so a module's output cannot easily shift the results
                // out of order.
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
            // For a child's first check `checkStart` began 5 s in the future, so a limit of 10 s
            // gives it 15 s from the start. Later checks count from the previous result.
            if (std::chrono::duration<double>(Clock::now() - checkStart).count() > limit) {
                timedOut = true;
                TerminateProcess(process.hProcess, 1);
                // TerminateProcess returns before the process is gone. Waiting makes sure the
                // journal no longer changes while lostCheck reads it.
                WaitForSingleObject(process.hProcess, INFINITE);
                results.push_back(lostCheck(names[selected[next]], CheckStatus::Hung,
                                            "no answer in " + secondsText(limit) + " s", "", journal));
                ++next;
                break;
            }
            Sleep(5);
        }
        // The child may still be going on to its next checks, which mean nothing without a loaded
        // module.
        if (loadFailed) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        DWORD code = 0;
        // A child that has delivered all its results may still be running here. Its code is then
        // not used, since the test below needs a check without a result.
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        CloseHandle(readEnd);
        if (loadFailed) {
            skipChecks(results, selected, next, "the module does not load");
            break;
        }
        // A child that stopped by itself after an exception made progress
        // and exits normally: the next child takes over from there.
        if (!timedOut && next < selected.size() && !(code == 0 && next > firstOfChild)) {
            // A child that ends without a single result also lands here, even with code 0.
            // Starting another at the same check could otherwise repeat forever.
            results.push_back(lostCheck(names[selected[next]], CheckStatus::Crashed,
                                        "crashed with " + exceptionName(code), noise, journal));
            ++next;
        }
    }
    return results;
}

Journal* enterCheckChild(const std::string& journalName, Journal& local) {
    // A crash ends this process at once with the exception's code, without
    // the system's error dialog or a debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The exception code becomes the exit code, which is how the parent learns the kind of crash.
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* pointers) -> LONG {
        TerminateProcess(GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
        return EXCEPTION_EXECUTE_HANDLER;
    });
    // Exits with the code that exceptionName reports as abort.
    std::signal(SIGABRT, [](int) { _exit(3); });
    // The mapping and its view stay open until the process ends, since the caller keeps using the
    // returned pointer. If the name cannot be opened, the checks run with the local journal.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, journalName.c_str());
    if (mapping)
        if (void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Journal)))
            return static_cast<Journal*>(view);
    return &local;
}

}  // namespace plughost::command
