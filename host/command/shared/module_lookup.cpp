/*
 * Finds the file that a module argument means. An argument that is itself a file or a folder is
 * taken as it stands; one with a slash in it gets no further search, and a bare name is tried in
 * the folders from moduleFolders, where the first match wins. The folder list is built again for
 * each lookup from the environment and the program's own path, so nothing is kept between calls.
 */
#include "host/command/shared/module_lookup.h"

#include <cstdlib>
#include <filesystem>

#include "host/loader/module_library.h"

namespace plughost::command {

namespace {

namespace fs = std::filesystem;

// The error_code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool isFile(const std::string& path) {
    std::error_code code;
    return fs::is_regular_file(fs::path(nativePath(path)), code);
}

bool isFolder(const std::string& path) {
    std::error_code code;
    return fs::is_directory(fs::path(nativePath(path)), code);
}

// Both slashes count on every platform: "build/x/host/plughost" gives "build/x/host", and a bare
// "plughost" gives ".".
std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The installed modules this plughost loads itself, then those it hands on.
std::vector<std::string> installedTargets() {
#if defined(_WIN32)
    return {sizeof(void*) == 8 ? "win64" : "win32"};
#else
    if (sizeof(void*) == 4) return {"linux-x86", "win32"};
    return {"linux-x64", "win32"};
#endif
}

// "build/linux-x64-release/modules/int2guitext.sem": the preset and the
// deliverable of a path into a build tree's modules folder.
bool buildTreeModule(const std::string& path, std::string& preset, std::string& deliverable) {
    // Checked from the end of the path upward: extension, modules folder, preset, build folder. In
    // a path too short for that, the name compared with "build" is empty, so the test fails.
    const fs::path file(path);
    const fs::path modules = file.parent_path();
    if (file.extension() != ".sem" || modules.filename() != "modules" ||
        modules.parent_path().parent_path().filename() != "build")
        return false;
    preset = modules.parent_path().filename().string();
    deliverable = file.stem().string();
    return !preset.empty();
}

}  // namespace

std::vector<std::string> moduleFolders(const std::string& program) {
    std::vector<std::string> folders;
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    if (const char* search = std::getenv("PLUGHOST_MODULE_PATH")) {
        const std::string list = search;
        size_t start = 0;
        // Empty entries are skipped: with ':' as separator, "a::b" yields "a" and "b". The last
        // entry has no separator after it, so its end is the list's size and the next start lies
        // past it, which ends the loop.
        while (start <= list.size()) {
            size_t end = list.find(separator, start);
            if (end == std::string::npos) end = list.size();
            if (end > start) folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    folders.push_back(".");
    if (!program.empty()) {
        const std::string programFolder = directoryOf(program);
        // build/<preset>/host/plughost: the modules are in build/<preset>/modules.
        folders.push_back(directoryOf(programFolder) + "/modules");
        // PREFIX/bin/plughost: the installed ones in PREFIX/lib/dsp2gui/modules/<target>.
        for (const std::string& target : installedTargets())
            folders.push_back(directoryOf(programFolder) + "/lib/dsp2gui/modules/" + target);
    }
    std::vector<std::string> existing;
    for (const std::string& folder : folders)
        if (isFolder(folder)) existing.push_back(folder);
    return existing;
}

bool findModule(const std::string& argument, const std::string& program, std::string& path, std::string& error) {
    const bool hasFolder = argument.find_first_of("/\\") != std::string::npos;
    // Set before any test, so path holds the argument in native form even when the lookup fails.
    path = nativePath(argument);
    // A bare name would send the loader to its own search path.
    if (isFile(argument)) {
        if (!hasFolder) path = "./" + path;
        return true;
    }
    if (isFolder(argument)) return true;  // the loader names what it is
    if (hasFolder) {
        error = argument + ": no such file";
        std::string preset, deliverable;
        if (buildTreeModule(argument, preset, deliverable))
            error += ": build it (cmake --preset " + preset + " && cmake --build --preset " + preset +
                     " --target " + deliverable + ")";
        return false;
    }
    // The suffix is added unless it is there already: "int2guitext" and "int2guitext.sem" both
    // look for "int2guitext.sem".
    const std::string file =
        argument.size() > 4 && argument.compare(argument.size() - 4, 4, ".sem") == 0 ? argument : argument + ".sem";
    const std::vector<std::string> folders = moduleFolders(program);
    for (const std::string& folder : folders) {
        const std::string candidate = folder + "/" + file;
        if (isFile(candidate)) {
            path = nativePath(candidate);
            return true;
        }
    }
    error = argument + ": no such module in ";
    for (size_t i = 0; i < folders.size(); ++i) error += (i ? ", " : "") + folders[i];
    error += ": give the file's path, or name its folder in PLUGHOST_MODULE_PATH";
    return false;
}

}  // namespace plughost::command
