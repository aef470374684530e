/*
 * Turns a module argument into a file path for a command, then loads that file and collects what
 * the module reports about itself. locateModule prints a failed lookup under the command's name,
 * while describe prints nothing and hands its reason back in error. describe reads the library's
 * properties before it creates an instance, so a description can be partly filled when it returns
 * false.
 */
#include "host/command/shared/module_argument.h"

#include <cstdlib>
#include <cstring>
#include <ostream>

#include "host/command/shared/files.h"
#include "host/command/shared/module_lookup.h"
#include "host/loader/module_library.h"
#include "host/loader/module_memory.h"

namespace plughost::command {

bool locateModule(const std::string& command, const std::string& argument, const Environment& environment,
                  std::string& path, std::ostream& err) {
    std::string error;
    if (findModule(argument, environment.program, path, error)) return true;
    err << "plughost " << command << ": " << error << "\n";
    return false;
}

bool describe(const std::string& path, Description& description, std::string& error) {
    auto library = ModuleLibrary::load(path, error);
    if (!library) return false;
    description.file = baseName(path);
    noteAction("getModuleProperties");
    ModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    // A marker for the module to overwrite: if it is still there after the call, flagsWritten is
    // false, which tells flags left alone from flags set to 0.
    properties.flags = 0x5A5A5A5A;
    description.result = library->getModuleProperties(0, &properties);
    PropertyTexts texts;
    if (const std::string problem = readPropertyTexts(properties, texts); !problem.empty()) {
        error = path + ": " + problem;
        return false;
    }
    description.hasIdentifier = properties.identifier != nullptr;
    description.identifier = texts.identifier;
    description.name = texts.name;
    // Compares the pointers, not the texts: equal strings stored apart do not count.
    description.nameIsIdentifier = properties.name == properties.identifier;
    description.about = texts.about;
    description.flagsWritten = properties.flags != 0x5A5A5A5A;
    description.flags = properties.flags;
    description.interfaceVersion = properties.interfaceVersion;
    noteAction("makeModule and the pin table");
    Instance instance(*library);
    if (!instance.create()) {
        error = path + ": " + instance.createProblem();
        return false;
    }
    description.pins = instance.pins();
    noteAction("closing the instance");
    return true;
}

}  // namespace plughost::command
