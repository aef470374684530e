#include "host/module_library.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plughost {

namespace {

#ifdef _WIN32
void* openLibrary(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
void* findSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
std::string lastError() { return "LoadLibrary failed with error " + std::to_string(GetLastError()); }
#else
void* openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
std::string lastError() {
    const char* message = dlerror();
    return message ? message : "unknown dlopen error";
}
#endif

}  // namespace

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& error) {
    void* handle = openLibrary(path);
    if (!handle) {
        error = path + ": " + lastError();
        return nullptr;
    }
    std::unique_ptr<ModuleLibrary> library(new ModuleLibrary);
    library->path_ = path;
    library->handle_ = handle;
    library->getProperties_ = reinterpret_cast<GetModulePropertiesFunction>(findSymbol(handle, "getModuleProperties"));
    library->make_ = reinterpret_cast<MakeModuleFunction>(findSymbol(handle, "makeModule"));
    if (!library->getProperties_ || !library->make_) {
        error = path + ": missing export getModuleProperties or makeModule";
        return nullptr;
    }
    return library;
}

ModuleLibrary::~ModuleLibrary() {
    if (handle_) closeLibrary(handle_);
}

int32_t ModuleLibrary::getModuleProperties(int32_t index, ModuleProperties* properties) const {
    return getProperties_(index, properties);
}

void* ModuleLibrary::makeModule(int32_t index, int32_t type, HostCallback callback, void* hostData) const {
    return make_(index, type, callback, hostData);
}

std::string modulePath(const std::string& directory, const std::string& deliverable) {
    std::string path = directory + "/" + deliverable + ".sem";
#ifdef _WIN32
    // Under wine, a Unix path is reached through drive Z:.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

}  // namespace plughost
