/*
 * Opens a module through the platform's own loader, LoadLibrary on Windows and dlopen elsewhere,
 * and passes calls on to its two exports. The small functions at the top hide the platform, so
 * load and the destructor are written once for both. load gives out a ModuleLibrary only after
 * both exports were found, which is why the forwarding methods call them unchecked.
 */
#include "host/module_library.h"

#include <algorithm>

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
// RTLD_NOW makes an unresolved symbol fail here, with a message, and not at a later call;
// RTLD_LOCAL keeps one module's symbols from resolving another's.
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
    // The library owns the handle from here on, so the return for a missing export closes it again
    // through the destructor.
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

// Closing may unmap the module's code: nothing obtained from makeModule may be used afterwards.
ModuleLibrary::~ModuleLibrary() {
    if (handle_) closeLibrary(handle_);
}

int32_t ModuleLibrary::getModuleProperties(int32_t index, ModuleProperties* properties) const {
    return getProperties_(index, properties);
}

void* ModuleLibrary::makeModule(int32_t index, int32_t type, HostCallback callback, void* hostData) const {
    return make_(index, type, callback, hostData);
}

std::string nativePath(const std::string& path) {
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') {
        std::string windows = "Z:" + path;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        return windows;
    }
#endif
    return path;
}

std::string modulePath(const std::string& directory, const std::string& deliverable) {
    return nativePath(directory + "/" + deliverable + ".sem");
}

}  // namespace plughost
