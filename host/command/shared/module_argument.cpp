#include "host/command/shared/module_argument.h"

#include <cstdlib>
#include <cstring>

#include "host/command/shared/files.h"
#include "host/loader/module_library.h"

namespace plughost::command {

std::string resolveModule(const std::string& argument, const Environment& environment) {
    const std::string given = nativePath(argument);
    const bool hasFolder = argument.find_first_of("/\\") != std::string::npos;
    // A bare name would send the loader to its own search path.
    if (isFile(given)) return hasFolder ? given : "./" + given;
    if (hasFolder) return given;
    std::vector<std::string> directories;
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    if (const char* search = std::getenv("PLUGHOST_MODULE_PATH")) {
        std::string list = search;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(separator, start);
            if (end == std::string::npos) end = list.size();
            if (end > start) directories.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    // The program is build/<preset>/host/plughost; the modules are in build/<preset>/modules.
    if (!environment.program.empty()) directories.push_back(directoryOf(directoryOf(environment.program)) + "/modules");
    const std::string file = argument.size() > 4 && argument.substr(argument.size() - 4) == ".sem" ? argument
                                                                                                    : argument + ".sem";
    for (const std::string& directory : directories) {
        const std::string candidate = nativePath(directory + "/" + file);
        if (isFile(candidate)) return candidate;
    }
    return given;
}

bool describe(const std::string& path, Description& description, std::string& error) {
    auto library = ModuleLibrary::load(path, error);
    if (!library) return false;
    description.file = baseName(path);
    noteAction("getModuleProperties");
    ModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    properties.flags = 0x5A5A5A5A;
    description.result = library->getModuleProperties(0, &properties);
    description.hasIdentifier = properties.identifier != nullptr;
    description.identifier = properties.identifier ? properties.identifier : "";
    description.name = properties.name ? properties.name : "";
    description.nameIsIdentifier = properties.name == properties.identifier;
    description.about = properties.about ? properties.about : "";
    description.flagsWritten = properties.flags != 0x5A5A5A5A;
    description.flags = properties.flags;
    description.interfaceVersion = properties.interfaceVersion;
    noteAction("makeModule and the pin table");
    Instance instance(*library);
    if (!instance.create()) {
        error = path + ": makeModule answered null";
        return false;
    }
    description.pins = instance.pins();
    noteAction("closing the instance");
    return true;
}

}  // namespace plughost::command
