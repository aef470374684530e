/*
 * Finds the i386 plughost, tells which module files need it and runs it as a child whose output
 * and exit code become the command's own. A hand-over goes from the search, through putting
 * resolved paths in place of the module names, to the child, whose two output pipes are relayed
 * until both end. On Windows no such program is found and none is started.
 */
#include "host/command/shared/i386_plughost.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/loader/module_format.h"
#include "host/loader/module_library.h"

#if !defined(_WIN32)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace plughost::command {

namespace {

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool isProgram(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return false;
#else
    return !path.empty() && access(path.c_str(), X_OK) == 0;
#endif
}

}  // namespace

// Has three outcomes: a path, an error, or neither when nothing was found. A set PLUGHOST_I386
// settles the search even when it is wrong, so a mistyped path is reported instead of another
// build being used silently.
I386Plughost findI386Plughost(const std::string& program) {
    I386Plughost found;
    if (const char* named = std::getenv("PLUGHOST_I386")) {
        if (isProgram(named))
            found.path = named;
        else
            found.error = std::string("PLUGHOST_I386 names ") + (*named ? named : "nothing") +
                          ", which is no program here: point it at the i386 plughost (an installed one is "
                          "PREFIX/libexec/dsp2gui/plughost-i386, the build tree's build/linux-x86/host/plughost) "
                          "or unset it";
        return found;
    }
    // build/<preset>/host/plughost beside build/linux-x86/host/plughost;
    // PREFIX/bin/plughost beside PREFIX/libexec/dsp2gui/plughost-i386.
    const std::string above = directoryOf(directoryOf(program));
    // For build/linux-x64/host/plughost, above is build/linux-x64, and the first candidate is
    // build/linux-x86/host/plughost.
    for (const std::string& candidate :
         {directoryOf(above) + "/linux-x86/host/plughost", above + "/libexec/dsp2gui/plughost-i386"})
        if (isProgram(candidate)) {
            found.path = candidate;
            break;
        }
    return found;
}

// A 32-bit ELF module goes over only from a 64-bit plughost, as a 32-bit one can load it itself; a
// PE32 module goes over from either.
bool loadedByI386Plughost(const std::string& path) {
#if defined(_WIN32) || defined(PLUGHOST_LOADS_WINDOWS_MODULES)
    (void)path;
    return false;
#else
    const ModuleFormat format = moduleFormat(path);
    return format == ModuleFormat::Pe32 || (format == ModuleFormat::Elf32 && sizeof(void*) == 8);
#endif
}

// Returns the child's exit code, 128 plus the signal number if a signal ended it, or 3 if it could
// not be started. With a null input the child keeps this process's standard input.
int runI386Plughost(const std::string& path, const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err, const std::string* input) {
#if defined(_WIN32)
    (void)path;
    (void)arguments;
    (void)out;
    (void)input;
    err << "plughost: the i386 plughost runs on Linux only\n";
    return 3;
#else
    // An i386 program runs under user-mode qemu; anything else named by
    // PLUGHOST_I386 (a wrapper script) runs as it is.
    std::vector<std::string> command;
    if (moduleFormat(path) == ModuleFormat::Elf32) command = {"qemu-i386", "-L", "/"};
    command.push_back(path);
    command.insert(command.end(), arguments.begin(), arguments.end());
    // -1 marks an end that is closed or was never opened, so closeAll can run at any point and
    // more than once.
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* pair : {outPipe, errPipe, inPipe})
            for (int i = 0; i < 2; ++i)
                if (pair[i] >= 0) close(pair[i]), pair[i] = -1;
    };
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || (input && pipe(inPipe) != 0)) {
        closeAll();
        return err << "plughost: cannot start " << path << "\n", 3;
    }
    out.flush();
    err.flush();
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (input) dup2(inPipe[0], 0);
        // The copies on 0, 1 and 2 stay open. Keeping the write end of its own input pipe would
        // stop the child from ever seeing end of file.
        closeAll();
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. Descriptor 2 is the error pipe by now, so the parent
        // relays this message to err.
        const std::string failed = "plughost: cannot run " + command[0] + "\n";
        (void)!write(2, failed.data(), failed.size());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which are the
        // parent's to run and flush.
        _exit(3);
    }
    // While the parent held a write end itself, reading that pipe would never report its end and
    // the loop below would not finish.
    for (int* end : {&outPipe[1], &errPipe[1], &inPipe[0]})
        if (*end >= 0) close(*end), *end = -1;
    if (child < 0) {
        closeAll();
        return err << "plughost: cannot start " << path << "\n", 3;
    }
    // The child's output is read while its input is written, so that
    // neither side waits on a full pipe.
    size_t written = 0;
    // A child that ends before reading all of it must not end this one.
    void (*previousPipeHandler)(int) = signal(SIGPIPE, SIG_IGN);
    if (input && input->empty()) close(inPipe[1]), inPipe[1] = -1;
    std::ostream* targets[2] = {&out, &err};
    while (outPipe[0] >= 0 || errPipe[0] >= 0) {
        // poll skips an entry with a negative descriptor and clears its revents, so closed streams
        // and an absent input need no special case.
        pollfd streams[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
        if (poll(streams, 3, -1) < 0) continue;
        if (inPipe[1] >= 0 && streams[2].revents) {
            const ssize_t sent = (streams[2].revents & POLLOUT)
                                     ? write(inPipe[1], input->data() + written, input->size() - written)
                                     : -1;
            if (sent > 0) written += static_cast<size_t>(sent);
            if ((sent < 0 && errno != EINTR && errno != EAGAIN) || written == input->size())
                close(inPipe[1]), inPipe[1] = -1;
        }
        for (int i = 0; i < 2; ++i) {
            int& stream = i == 0 ? outPipe[0] : errPipe[0];
            if (stream < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(stream, buffer, sizeof buffer);
            if (got > 0) {
                targets[i]->write(buffer, got);
                targets[i]->flush();
            } else if (got == 0 || errno != EINTR) {
                close(stream);
                stream = -1;
            }
        }
    }
    // Comes before the wait: a child that closed its outputs but still reads its input gets end of
    // file now and can finish.
    closeAll();
    signal(SIGPIPE, previousPipeHandler);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    // The shell's convention: a child ended by SIGSEGV, signal 11, gives 139.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
#endif
}

// True means the matter is settled and code is set, also for a bad PLUGHOST_I386. False means
// there is no i386 plughost; code is then untouched and nothing was written. paths must hold an
// entry for each of modules, in the same order.
bool handOverToI386Plughost(const std::string& command, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& modules, const std::vector<std::string>& paths,
                            const std::string& program, std::ostream& out, std::ostream& err, int& code,
                            const std::string* input) {
    const I386Plughost i386 = findI386Plughost(program);
    if (!i386.error.empty()) {
        err << "plughost " << command << ": " << i386.error << "\n";
        code = 2;
        return true;
    }
    if (i386.path.empty()) return false;
    // The module arguments in their order, each replaced where it stands.
    std::vector<std::string> handed = {command};
    handed.insert(handed.end(), arguments.begin(), arguments.end());
    // Starts after the command's name and moves past each replacement, so a module named twice
    // gets each of its paths in turn. With modules {gain} and paths {/m/gain.sem}, info --json
    // gain becomes info --json /m/gain.sem.
    size_t from = 1;
    for (size_t m = 0; m < modules.size(); ++m)
        for (size_t i = from; i < handed.size(); ++i)
            if (handed[i] == modules[m]) {
                handed[i] = paths[m];
                from = i + 1;
                break;
            }
    code = runI386Plughost(i386.path, handed, out, err, input);
    return true;
}

}  // namespace plughost::command
