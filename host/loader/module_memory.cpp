#include "host/loader/module_memory.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace plughost {

namespace {

// Texts are read a page at a time: one byte of each page is first read the
// careful way, which tells that the whole page may be read; the terminator is
// then looked for in place. Nothing past the terminator is read, so a text
// ending just before an unreadable page is read whole, and the bytes that
// happen to lie behind a text (unset bytes of a buffer) are never touched.
constexpr uintptr_t kPage = 4096;

}  // namespace

std::string pointerWords(const void* pointer) {
    char digits[2 * sizeof(uintptr_t)];
    const auto end = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(pointer), 16).ptr;
    return "0x" + std::string(digits, end);
}

std::string readModuleText(const char* text, std::string& into) {
    into.clear();
    if (!text) return {};
    const char* at = text;
    while (into.size() < kModuleTextLimit) {
        const size_t length = std::min<size_t>(kPage - reinterpret_cast<uintptr_t>(at) % kPage,
                                               kModuleTextLimit - into.size());
        char first;
        if (!copyModuleMemory(&first, at, 1)) {
            const size_t readable = into.size();
            into.clear();
            if (readable == 0) return pointerWords(text) + " is no readable memory";
            return "it runs into unreadable memory after " + std::to_string(readable) + " bytes, with no terminator";
        }
        if (const void* end = std::memchr(at, 0, length)) {
            into.append(at, static_cast<size_t>(static_cast<const char*>(end) - at));
            return {};
        }
        into.append(at, length);
        at += length;
    }
    into.clear();
    return "no terminator within its first " + std::to_string(kModuleTextLimit) + " bytes";
}

std::string readPropertyTexts(const ModuleProperties& properties, PropertyTexts& texts) {
    const struct {
        const char* text;
        const char* field;
        std::string& into;
    } fields[] = {{properties.identifier, "identifier", texts.identifier},
                  {properties.name, "name", texts.name},
                  {properties.about, "about text", texts.about}};
    for (const auto& field : fields)
        if (const std::string problem = readModuleText(field.text, field.into); !problem.empty())
            return std::string("getModuleProperties' ") + field.field + " cannot be read: " + problem;
    return {};
}

}  // namespace plughost
