/*
 * Notes into one shared record which module and action are under way and how deep the calls into
 * the module go; without a record each note does nothing. The record must not be exchanged while a
 * mark lives, since its constructor and destructor each look it up anew.
 */
#include "host/activity.h"

#include <cstring>

namespace plughost {

namespace {

Activity* activity = nullptr;

void copyText(char* to, size_t size, const std::string& text) {
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

}  // namespace

void setActivity(Activity* record) { activity = record; }
Activity* currentActivity() { return activity; }

void noteModule(const std::string& path) {
    if (activity) copyText(activity->module, sizeof activity->module, path);
}

void noteAction(const std::string& action) {
    if (activity) copyText(activity->action, sizeof activity->action, action);
}

ModuleCodeMark::ModuleCodeMark() {
    if (!activity) return;
    __atomic_add_fetch(&activity->calls, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&activity->inModule, 1, __ATOMIC_RELAXED);
}

ModuleCodeMark::~ModuleCodeMark() {
    if (activity) __atomic_sub_fetch(&activity->inModule, 1, __ATOMIC_RELAXED);
}

HostCodeMark::HostCodeMark() {
    if (activity) __atomic_sub_fetch(&activity->inModule, 1, __ATOMIC_RELAXED);
}

// Going back into the module counts as a call too: one call with two callbacks gives calls 3.
HostCodeMark::~HostCodeMark() {
    if (!activity) return;
    __atomic_add_fetch(&activity->calls, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&activity->inModule, 1, __ATOMIC_RELAXED);
}

}  // namespace plughost
