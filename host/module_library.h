// Loading a module library and reaching its two exports.
#pragma once

#include <memory>
#include <string>

#include "framework/abi/module_properties.h"
#include "framework/abi/plugs.h"

namespace plughost {

class ModuleLibrary {
public:
    // Loads the library at `path`; null with `error` filled when it cannot be
    // loaded or lacks one of the two exports.
    static std::unique_ptr<ModuleLibrary> load(const std::string& path, std::string& error);
    ~ModuleLibrary();

    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const std::string& path() const { return path_; }
    int32_t getModuleProperties(int32_t index, ModuleProperties* properties) const;
    void* makeModule(int32_t index, int32_t type, HostCallback callback, void* hostData) const;

private:
    ModuleLibrary() = default;

    std::string path_;
    void* handle_ = nullptr;
    GetModulePropertiesFunction getProperties_ = nullptr;
    MakeModuleFunction make_ = nullptr;
};

// A path as the platform's file functions take it: on Windows a path from
// the Unix side ("/work/x.sem", as under wine) becomes "Z:\work\x.sem".
std::string nativePath(const std::string& path);

// The platform's name for a module file in `directory`.
std::string modulePath(const std::string& directory, const std::string& deliverable);

}  // namespace plughost
