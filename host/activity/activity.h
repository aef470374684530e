// What plughost is doing with a module, kept where a parent process can read
// it after a contained child crashed or while it hangs: the module file, the
// action under way (loading, a scenario line), whether the module's own code
// is running, and a count that grows with every call into the module.
//
// Nothing is noted until a record is set; the command sets one in the child
// it runs a module in (host/command/containment.h).
#pragma once

#include <cstdint>
#include <string>

namespace plughost {

struct Activity {
    volatile uint32_t calls;        // calls into the module so far
    volatile int32_t inModule;      // calls into the module under way, less the host callbacks they made
    char module[512];               // the module file
    char action[256];               // the action under way
};

// The record noted into; null (the default) notes nothing.
inline Activity* activityRecord = nullptr;
void setActivity(Activity* activity);

void noteModule(const std::string& path);
void noteAction(const std::string& action);

// Marks a call into the module for its length (ModuleLibrary::call), and
// the host's own code answering the module inside such a call. Inline: they
// wrap every call on the audio path.
class ModuleCodeMark {
public:
    ModuleCodeMark() {
        if (!activityRecord) return;
        __atomic_add_fetch(&activityRecord->calls, 1, __ATOMIC_RELAXED);
        __atomic_add_fetch(&activityRecord->inModule, 1, __ATOMIC_RELAXED);
    }
    ~ModuleCodeMark() {
        if (activityRecord) __atomic_sub_fetch(&activityRecord->inModule, 1, __ATOMIC_RELAXED);
    }
    ModuleCodeMark(const ModuleCodeMark&) = delete;
    ModuleCodeMark& operator=(const ModuleCodeMark&) = delete;
};
class HostCodeMark {
public:
    HostCodeMark() {
        if (activityRecord) __atomic_sub_fetch(&activityRecord->inModule, 1, __ATOMIC_RELAXED);
    }
    ~HostCodeMark() {
        if (!activityRecord) return;
        __atomic_add_fetch(&activityRecord->calls, 1, __ATOMIC_RELAXED);
        __atomic_add_fetch(&activityRecord->inModule, 1, __ATOMIC_RELAXED);
    }
    HostCodeMark(const HostCodeMark&) = delete;
    HostCodeMark& operator=(const HostCodeMark&) = delete;
};

}  // namespace plughost
