/*
 * Runs a plughost command in a second, i386 plughost for module files that this process does not
 * load itself. loadedByI386Plughost decides from the file's format, findI386Plughost picks the
 * program, and runI386Plughost starts it as a child, copies its two output streams to the caller's
 * and returns its exit status. On Windows no file is handed over, and a direct run answers 3.
 */
#include "host/command/i386_plughost.h"

#include <cerrno>
#include <cstdlib>

#include "host/module_format.h"
#include "host/module_library.h"

#if !defined(_WIN32)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace plughost::command {

namespace {

// A bare name gives ".", and "/plughost" gives an empty string, so that appending "/.." still
// starts at the root.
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

I386Plughost findI386Plughost(const std::string& program) {
    I386Plughost found;
    // Once the variable is set it decides alone: a bad or empty value ends in an error instead of
    // falling back to the paths below.
    if (const char* named = std::getenv("PLUGHOST_I386")) {
        if (isProgram(named))
            found.path = named;
        else
            found.error = std::string("PLUGHOST_I386 is ") + (*named ? named : "empty") +
                          ", which is no program here: name the i386 plughost (" + whereToGetI386Plughost() +
                          ") or unset it";
        return found;
    }
    const std::string here = directoryOf(program);
    // Tried in this order, the build tree before the installed layout. With neither present, path
    // and error are both left as they started.
    for (const std::string& candidate : {here + "/../../linux-x86/host/plughost", here + "/../libexec/dsp2gui/plughost-i386"})
        if (isProgram(candidate)) {
            found.path = candidate;
            break;
        }
    return found;
}

bool loadedByI386Plughost(const std::string& path) {
#if defined(_WIN32) || defined(PLUGHOST_LOADS_WINDOWS_MODULES)
    (void)path;
    return false;
#else
    const ModuleFormat format = moduleFormat(path);
    // A 32-bit ELF module is handed over just by a 64-bit build; a build with 4-byte pointers
    // keeps it.
    return format == ModuleFormat::Pe32 || (format == ModuleFormat::Elf32 && sizeof(void*) == 8);
#endif
}

int runI386Plughost(const std::string& path, const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
#if defined(_WIN32)
    (void)path;
    (void)arguments;
    (void)out;
    err << "plughost: the i386 plughost runs on Linux only\n";
    return 3;
#else
    // An i386 program runs under user-mode qemu; anything else named by
    // PLUGHOST_I386 (a wrapper script) runs as it is.
    std::vector<std::string> command;
    if (moduleFormat(path) == ModuleFormat::Elf32) command = {"qemu-i386", "-L", "/"};
    command.push_back(path);
    command.insert(command.end(), arguments.begin(), arguments.end());
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0) return err << "plughost: cannot start " << path << "\n", 3;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return err << "plughost: cannot start " << path << "\n", 3;
    }
    // Text still buffered here would otherwise come out after the child's.
    out.flush();
    err.flush();
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        std::vector<char*> argv;
        // These pointers lead into the strings of `command`, which must stay unchanged until
        // execvp.
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        const std::string failed = "plughost: cannot run " + command[0] + "\n";
        (void)!write(2, failed.data(), failed.size());
        // _exit skips the exit handlers and stream buffers copied from the parent.
        _exit(3);
    }
    // While the parent held a write end, read would not report the end of the stream.
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return err << "plughost: cannot start " << path << "\n", 3;
    }
    // Both pipes are watched together: draining one first could block a child that has filled the
    // other.
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::ostream* targets[2] = {&out, &err};
    int open = 2;
    while (open > 0) {
        if (poll(streams, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                targets[i]->write(buffer, got);
                targets[i]->flush();
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                close(streams[i].fd);
                // poll skips a negative descriptor, so the other stream goes on alone.
                streams[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    // A child ended by signal 11 gives 139, as a shell reports it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
#endif
}

}  // namespace plughost::command
