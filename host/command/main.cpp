// plughost: loads module files through their binary interface and shows,
// plays, validates or documents them.
#include <iostream>
#include <string>
#include <vector>

#include "host/command/commands.h"
#include "host/loader/module_format.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

std::string programPath(const char* argv0) {
#ifdef _WIN32
    wchar_t wide[32768];
    const DWORD length = GetModuleFileNameW(nullptr, wide, 32768);
    if (length > 0 && length < 32768) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        std::string path(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), path.data(), size, nullptr, nullptr);
        return path;
    }
#else
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, static_cast<size_t>(length));
#endif
    return argv0 ? argv0 : "plughost";
}

#if !defined(_WIN32) && !defined(PLUGHOST_LOADS_WINDOWS_MODULES)
// A 32-bit Windows module is run by the i386 plughost under qemu-i386: when
// that plughost is named by PLUGHOST_I386 or built beside this one
// (build/linux-x86 next to build/<this preset>), the whole command goes to
// it. Returns only when it cannot; the command then says what the file is.
void handOverWindowsModules(const std::vector<std::string>& arguments, const std::string& program) {
    bool windows = false;
    // moduleFormat opens regular files only: a scenario read from a pipe
    // keeps every byte.
    for (size_t i = 1; i < arguments.size() && !windows; ++i) {
        const plughost::ModuleFormat format = plughost::moduleFormat(arguments[i]);
        windows = format == plughost::ModuleFormat::Pe32 || format == plughost::ModuleFormat::PeDamaged;
    }
    if (!windows) return;
    std::string i386;
    if (const char* named = std::getenv("PLUGHOST_I386")) {
        i386 = named;
    } else {
        const size_t slash = program.find_last_of('/');
        i386 = (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) +
               "/../../linux-x86/host/plughost";
    }
    if (access(i386.c_str(), X_OK) != 0) return;
    std::vector<std::string> command = {"qemu-i386", "-L", "/", i386};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::cout.flush();
    execvp(argv[0], argv.data());
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Transcripts are compared byte for byte with the other platforms': no
    // line-end translation on the standard streams.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    plughost::command::Environment environment;
    environment.program = programPath(argc > 0 ? argv[0] : nullptr);
    environment.input = &std::cin;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
#if !defined(_WIN32) && !defined(PLUGHOST_LOADS_WINDOWS_MODULES)
    handOverWindowsModules(arguments, environment.program);
#endif
    const int code = plughost::command::runCommand(arguments, std::cout, std::cerr, environment);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
