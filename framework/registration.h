// What a module library registers: its texts and its two halves.
//
// Each module directory defines `thisModule` once; the entry points that the
// host calls (getModuleProperties, makeModule) are written once for all
// modules and read it.
#pragma once

#include <new>
#include <type_traits>

#include "framework/abi/plugs.h"
#include "framework/dsp_module.h"
#include "framework/gui_module.h"

namespace dsp2gui {

// How getModuleProperties fills the host's record.
enum class PropertiesRule {
    // Version first, whatever the index; flags untouched.
    Plain,
    // Nothing written for an index other than 0; flags 0x40 for index 0.
    // The modules that sample audio-rate voltages report themselves this way.
    Voltage,
};

struct ModuleRegistration {
    const char* identifier;  // "VEK " + module name; also the display name
    const char* about;       // title line, credit line, empty line, description
    PropertiesRule rule;
    DspModule* (*makeDsp)(HostCallback callback, void* hostData) noexcept;
    GuiModule* (*makeGui)(HostCallback callback, void* hostData) noexcept;
};

// A module's configuration record as a type: a part that takes it chooses
// code by the record's values when the module is built.
template <const auto& config>
struct ConfigConstant {};

// Creation with malloc through the halves' nothrow allocation: null when
// memory runs out. A family's part takes the module's configuration record
// (a constant of the module, named here), as a ConfigConstant where the part
// has a constructor for it; a part written for one module takes none.
template <class Part, const auto&... config>
Part* makePart(HostCallback callback, void* hostData) noexcept {
    if constexpr (std::is_constructible_v<Part, HostCallback, void*, ConfigConstant<config>...>)
        return new (std::nothrow) Part(callback, hostData, ConfigConstant<config>{}...);
    else
        return new (std::nothrow) Part(callback, hostData, config...);
}
template <class Part, const auto&... config>
DspModule* makeDspPart(HostCallback callback, void* hostData) noexcept {
    return makePart<Part, config...>(callback, hostData);
}
template <class Part, const auto&... config>
GuiModule* makeGuiPart(HostCallback callback, void* hostData) noexcept {
    return makePart<Part, config...>(callback, hostData);
}

// The credit line every about text carries after its title line.
#define DSP2GUI_CREDIT_LINE "dsp2gui: DSP values to GUI controls"

// The one module of this library, defined in its module directory.
extern const ModuleRegistration thisModule;

}  // namespace dsp2gui
