/*
 * Sets the record and copies the module path and action text into it; while the record is null,
 * both notes are dropped.
 */
#include "host/activity/activity.h"

#include <cstring>

namespace plughost {

namespace {

// size must be at least 1; a longer text is cut to size - 1 bytes.
void copyText(char* to, size_t size, const std::string& text) {
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

}  // namespace

void setActivity(Activity* record) { activityRecord = record; }

void noteModule(const std::string& path) {
    if (activityRecord) copyText(activityRecord->module, sizeof activityRecord->module, path);
}

void noteAction(const std::string& action) {
    if (activityRecord) copyText(activityRecord->action, sizeof activityRecord->action, action);
}

}  // namespace plughost
