// The two functions every module library exports, by these plain names and
// the platform's default calling convention (DSP2GUI_CALL), and the Windows
// load entry.
// Built into each module library; the module itself is `thisModule`.
#include <cstdint>

#include "framework/abi/module_properties.h"
#include "framework/abi/plugs.h"
#include "framework/guard.h"
#include "framework/registration.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define DSP2GUI_EXPORT extern "C" __declspec(dllexport)
#else
#define DSP2GUI_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace dsp2gui;

DSP2GUI_EXPORT std::int32_t DSP2GUI_CALL getModuleProperties(std::int32_t index, ModuleProperties* properties) noexcept {
    if (!properties) return 0;
    const ModuleRegistration& module = thisModule;
    if (module.rule == PropertiesRule::Plain) properties->interfaceVersion = kInterfaceVersion;
    if (index != 0) return 0;
    properties->identifier = module.identifier;
    properties->name = module.identifier;
    properties->about = module.about;
    properties->interfaceVersion = kInterfaceVersion;
    if (module.rule == PropertiesRule::Voltage) properties->flags = kModulePropertiesVoltageFlags;
    return 1;
}

DSP2GUI_EXPORT void* DSP2GUI_CALL makeModule(std::int32_t index, std::int32_t type, HostCallback callback,
                                             void* hostData) noexcept {
    if (index != 0) return nullptr;
    return guarded<void*>(nullptr, [&]() -> void* {
        if (type == kMakeDspPart) {
            DspModule* part = thisModule.makeDsp(callback, hostData);
            return part ? part->plug() : nullptr;
        }
        if (type == kMakeGuiPart) {
            GuiModule* part = thisModule.makeGui(callback, hostData);
            return part ? part->plug() : nullptr;
        }
        return nullptr;
    });
}

#if defined(_WIN32)
namespace {
// Recorded on every load and thread notification; nothing reads it.
HINSTANCE libraryInstance;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    libraryInstance = instance;
    (void)libraryInstance;
    return TRUE;
}
#endif
