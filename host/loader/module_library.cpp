/*
 * Picks a way to load a module from its format, finds its two exports and passes calls on to them.
 * foreignModule comes first, so a kind this build does not take is refused with an explanation
 * before any loader sees it. After that a library is held either as a mapped Windows image or as a
 * handle of the system loader. load hands out an object only when both export pointers are set,
 * which is why getModuleProperties and makeModule use them unchecked.
 */
#include "host/loader/module_library.h"

#include <algorithm>
#include <filesystem>

#include "host/loader/module_format.h"
#ifdef PLUGHOST_LOADS_WINDOWS_MODULES
#include "host/loader/pe/pe_stand_ins.h"
#endif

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
// RTLD_NOW makes an unresolved function fail the load here, where it can be reported, instead of
// at its first call. RTLD_LOCAL keeps a module's symbols out of the lookups of libraries loaded
// later, which matters as modules share export names.
void* openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
std::string lastError() {
    // dlerror gives null when no error is pending, and asking clears the message, so it is asked
    // once and kept.
    const char* message = dlerror();
    return message ? message : "unknown dlopen error";
}
#endif

// The sanitizer this program is built with, as sanitizerRuntimeNeeded names
// it; our sanitizer builds put UndefinedBehaviorSanitizer beside AddressSanitizer.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLUGHOST_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define PLUGHOST_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces its sanitizers by these macros, while Clang answers __has_feature. Should both
// apply, repeating an identical definition is allowed.
#define PLUGHOST_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define PLUGHOST_THREAD_SANITIZER 1
#endif

#if !defined(_WIN32)
bool sanitizerBuiltIn(const std::string& sanitizer) {
#if defined(PLUGHOST_ADDRESS_SANITIZER)
    if (sanitizer == "AddressSanitizer" || sanitizer == "UndefinedBehaviorSanitizer") return true;
#endif
#if defined(PLUGHOST_THREAD_SANITIZER)
    if (sanitizer == "ThreadSanitizer") return true;
#endif
    (void)sanitizer;
    // Reached for a sanitizer this build lacks; a build without sanitizers comes here for each
    // name.
    return false;
}
#endif

// A module of a kind this plughost cannot load: what it is, and what to run
// instead; empty when the platform's own loader should try.
std::string foreignModule(const std::string& path) {
    const ModuleFormat format = moduleFormat(path);
    if (format == ModuleFormat::Folder) return "a folder, not a module file: name a module file in it";
#if defined(PLUGHOST_LOADS_WINDOWS_MODULES)
    // PeDamaged is not refused here: load gives it to the image loader together with Pe32.
    if (format == ModuleFormat::Elf64 || format == ModuleFormat::Pe32Plus || format == ModuleFormat::PeOther)
        return std::string(moduleFormatDescription(format)) + ", which this 32-bit plughost cannot load";
#elif defined(_WIN32)
    if (format == ModuleFormat::PeDamaged) return moduleFormatDescription(format);
    // The pointer size is that of this program, so a 32-bit Windows plughost lets a Pe32 module
    // through to LoadLibrary.
    if (format == ModuleFormat::Pe32 && sizeof(void*) == 8)
        return std::string(moduleFormatDescription(format)) +
               ", which this 64-bit plughost cannot load; the i386 Linux plughost loads it "
               "(qemu-i386 -L / build/linux-x86/host/plughost)";
#else
    // Pe32 is refused at either pointer size, Elf32 only by a 64-bit program. Unknown and
    // Unreadable pass through this function and are dealt with in load.
    if (format == ModuleFormat::Pe32 || (format == ModuleFormat::Elf32 && sizeof(void*) == 8))
        return std::string(moduleFormatDescription(format)) + ", which the i386 plughost loads, and there is none: " +
               whereToGetI386Plughost();
    if (format == ModuleFormat::Pe32Plus || format == ModuleFormat::PeOther || format == ModuleFormat::PeDamaged)
        return std::string(moduleFormatDescription(format)) + ", which a Linux plughost cannot load";
#endif
#if !defined(_WIN32)
    // This must come before dlopen: a sanitizer runtime expects to be present from program start,
    // and one brought in later can end the whole process instead of returning an error.
    if (format == ModuleFormat::Elf32 || format == ModuleFormat::Elf64) {
        const std::string sanitizer = sanitizerRuntimeNeeded(path);
        if (!sanitizer.empty() && !sanitizerBuiltIn(sanitizer))
            return "a module built with " + sanitizer +
                   ", which only a plughost built with it loads: run the plughost of the module's own build "
                   "(build/<preset>/host/plughost), or give the module built without sanitizers "
                   "(build/linux-x64-release/modules/, dist/linux-x64/)";
    }
#endif
    return {};
}

}  // namespace

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& error) {
    if (const std::string foreign = foreignModule(path); !foreign.empty()) {
        error = path + ": does not load here: it is " + foreign;
        return nullptr;
    }
    // A pipe or a device would block the loader or hand it a stream.
    std::error_code code;
    const auto status = std::filesystem::status(std::filesystem::path(path), code);
    // A path that does not exist passes, to be reported further down as no such file.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = path + ": does not load: it is not a regular file";
        return nullptr;
    }
    noteModule(path);
    noteAction("loading the module");
    // The constructor is private, so make_unique cannot reach it. From here on an early return
    // destroys the object, and with it whatever it already holds.
    std::unique_ptr<ModuleLibrary> library(new ModuleLibrary);
    library->path_ = path;
#ifdef PLUGHOST_LOADS_WINDOWS_MODULES
    if (const ModuleFormat format = moduleFormat(path); format == ModuleFormat::Pe32 || format == ModuleFormat::PeDamaged) {
        const pe::ImportProvider standIns{pe::findStandIn, pe::standInSummary};
        library->image_ = pe::Image::load(path, standIns, error, {"getModuleProperties", "makeModule"});
        if (!library->image_) return nullptr;
        library->getProperties_ =
            reinterpret_cast<GetModulePropertiesFunction>(library->image_->exportByName("getModuleProperties"));
        library->make_ = reinterpret_cast<MakeModuleFunction>(library->image_->exportByName("makeModule"));
        if (!library->getProperties_ || !library->make_) {
            error = path + ": missing export getModuleProperties or makeModule";
            return nullptr;
        }
        // handle_ stays null on this path, so the destructor closes nothing and image_ releases
        // the image.
        return library;
    }
#endif
    // Caught ahead of the system loader to tell a missing file from one that is there but cannot
    // be opened.
    if (moduleFormat(path) == ModuleFormat::Unreadable) {
        std::error_code code;
        error = path + (std::filesystem::exists(std::filesystem::path(path), code) ? ": cannot be read" : ": no such file");
        return nullptr;
    }
    void* handle = nullptr;
    {
        // Its initialisers run in here.
        const ModuleCodeMark running;
        // The block ends the mark as soon as the loader returns, so the error handling below lies
        // outside it.
        handle = openLibrary(path);
    }
    if (!handle) {
        // The system loader's message may start with the path itself.
        std::string reason = lastError();
        // For /m/a.sem the message "/m/a.sem: invalid ELF header" loses 8 + 2 characters, so the
        // path appears once in the final error.
        if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
        error = path + ": " + reason;
        return nullptr;
    }
    // Stored before the exports are looked up, so that the return for a missing export still
    // closes the library through the destructor.
    library->handle_ = handle;
    library->getProperties_ = reinterpret_cast<GetModulePropertiesFunction>(findSymbol(handle, "getModuleProperties"));
    library->make_ = reinterpret_cast<MakeModuleFunction>(findSymbol(handle, "makeModule"));
    if (!library->getProperties_ || !library->make_) {
        error = path + ": missing export getModuleProperties or makeModule";
        return nullptr;
    }
    return library;
}

// The export pointers, and the code of objects the module made, lie inside the library, so those
// objects must be finished with before this runs.
ModuleLibrary::~ModuleLibrary() {
    if (handle_) closeLibrary(handle_);
}

int32_t ModuleLibrary::getModuleProperties(int32_t index, ModuleProperties* properties) const {
    return call(getProperties_, index, properties);
}

// Returns what the module's own export returns, with hostData passed on unchanged. A null callback
// is not wrapped for Windows code but goes through as null.
void* ModuleLibrary::makeModule(int32_t index, int32_t type, HostCallback callback, void* hostData) const {
#ifdef PLUGHOST_LOADS_WINDOWS_MODULES
    // The module calls back on its own 4-byte aligned stack.
    if (image_ && callback) callback = pe::hostCallbackForWindowsCode(callback);
#endif
    return call(make_, index, type, callback, hostData);
}

std::string whereToGetI386Plughost() {
    return "`make install` puts it in PREFIX/libexec/dsp2gui/plughost-i386, beside PREFIX/bin/plughost; in the "
           "build tree build it (cmake --preset linux-x86 && cmake --build --preset linux-x86 --target "
           "plughost_tool); or name it in PLUGHOST_I386";
}

std::string nativePath(const std::string& path) {
#ifdef _WIN32
    // Only a path with a leading slash is rewritten. A relative path or one such as C:/m/x.sem
    // keeps its forward slashes.
    if (!path.empty() && path[0] == '/') {
        std::string windows = "Z:" + path;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        return windows;
    }
#endif
    return path;
}

// "mods" and "Gain" give mods/Gain.sem, and on Windows "/work" and "Gain" give Z:\work\Gain.sem.
// The file is not looked for, and an empty directory yields a path from the root.
std::string modulePath(const std::string& directory, const std::string& deliverable) {
    return nativePath(directory + "/" + deliverable + ".sem");
}

}  // namespace plughost
