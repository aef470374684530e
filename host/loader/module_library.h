// Loading a module library and reaching its two exports.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "framework/abi/module_properties.h"
#include "framework/abi/plugs.h"
#include "host/activity/activity.h"

// The i386 Linux plughost also loads 32-bit Windows modules, the shipped
// kind (host/loader/pe/pe_image.h).
#if defined(__linux__) && defined(__i386__)
#define PLUGHOST_LOADS_WINDOWS_MODULES 1
#include "host/loader/pe/pe_image.h"
#include "host/loader/pe/pe_thread.h"
#endif

namespace plughost {

class ModuleLibrary {
public:
    // Loads the library at `path`, chosen by the file's header: the
    // platform's own kind, or a 32-bit Windows module where this plughost
    // loads those. Null with `error` filled when it cannot be loaded or lacks
    // one of the two exports.
    static std::unique_ptr<ModuleLibrary> load(const std::string& path, std::string& error);
    ~ModuleLibrary();

    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const std::string& path() const { return path_; }
    int32_t getModuleProperties(int32_t index, ModuleProperties* properties) const;
    void* makeModule(int32_t index, int32_t type, HostCallback callback, void* hostData) const;

    // Calls a function the module handed over (a plug's dispatch function,
    // process routine or event function) the way a host of the module's own
    // platform calls it: a Windows module from a stack aligned to 4 bytes.
    template <class Result, class... Parameters, class... Arguments>
    Result call(Result (*function)(Parameters...), Arguments... arguments) const {
        const ModuleCodeMark running;
#ifdef PLUGHOST_LOADS_WINDOWS_MODULES
        if (image_) {
            const uint32_t words[] = {word(static_cast<Parameters>(arguments))..., 0};
            const uint32_t answer =
                pe::callWindowsCode(reinterpret_cast<const void*>(function), words, sizeof...(Parameters));
            if constexpr (std::is_pointer_v<Result>)
                return reinterpret_cast<Result>(uintptr_t{answer});
            else if constexpr (!std::is_void_v<Result>)
                return static_cast<Result>(answer);
            else
                return;
        }
#endif
        return function(static_cast<Parameters>(arguments)...);
    }

#ifdef PLUGHOST_LOADS_WINDOWS_MODULES
    // The Windows image behind this library; null for a native one.
    const pe::Image* windowsImage() const { return image_.get(); }
#endif

private:
    ModuleLibrary() = default;

#ifdef PLUGHOST_LOADS_WINDOWS_MODULES
    template <class T>
    static uint32_t word(T value) {
        if constexpr (std::is_pointer_v<T>)
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
        else if constexpr (std::is_floating_point_v<T>) {
            static_assert(sizeof(T) == 4, "only 32-bit arguments cross");
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            return bits;
        } else
            return static_cast<uint32_t>(value);
    }
    std::unique_ptr<pe::Image> image_;
#endif

    std::string path_;
    void* handle_ = nullptr;
    GetModulePropertiesFunction getProperties_ = nullptr;
    MakeModuleFunction make_ = nullptr;
};

// A path as the platform's file functions take it: on Windows a path from
// the Unix side ("/work/x.sem", as under wine) becomes "Z:\work\x.sem".
std::string nativePath(const std::string& path);

// Where the i386 plughost, which loads the 32-bit modules a 64-bit Linux
// plughost cannot, comes from: for messages.
std::string whereToGetI386Plughost();

// The platform's name for a module file in `directory`.
std::string modulePath(const std::string& directory, const std::string& deliverable);

}  // namespace plughost
