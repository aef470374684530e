/*
 * Reads a comma-separated enumeration list into names and values, numbering entries that give no
 * value. One pass cuts the list at its commas and carries the next free value along; the lookup by
 * name runs the same pass, so both agree on numbering and on which lists are valid.
 */
#include "host/text/enum_list.h"

#include <cstdint>

#include "host/text/text.h"

namespace plughost {

// "A,B=5,C" gives 0, 5 and 6. On failure `entries` keeps those read before the bad one.
bool parseEnumList(const std::string& list, std::vector<EnumEntry>& entries, std::string& error) {
    entries.clear();
    // 64 bits wide, so that counting on from 2147483647 gives 2147483648 instead of overflowing.
    int64_t next = 0;
    size_t start = 0;
    // `<=` makes a trailing comma yield a last, empty entry, which is refused; an empty list fails
    // likewise as entry 1.
    for (int position = 1; start <= list.size(); ++position) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string entry = list.substr(start, comma - start);
        EnumEntry parsed;
        const size_t equals = entry.find('=');
        parsed.name = entry.substr(0, equals);
        int64_t value = next;
        if (equals != std::string::npos) {
            int32_t given;
            if (!parseInt32(entry.substr(equals + 1), given)) {
                error = "entry " + std::to_string(position) + " " + quoted(entry) + ": the value is no integer";
                return false;
            }
            value = given;
        }
        if (parsed.name.empty()) {
            error = "entry " + std::to_string(position) + " " + quoted(entry) + " has no name";
            return false;
        }
        // Only a counted value can get here, as in "A=2147483647,B", because parseInt32 limits the
        // written ones.
        if (value > INT32_MAX) {
            error = "entry " + std::to_string(position) + " " + quoted(entry) + ": the value passes 2147483647";
            return false;
        }
        parsed.value = static_cast<int32_t>(value);
        entries.push_back(parsed);
        next = value + 1;
        start = comma + 1;
    }
    return true;
}

// A list with any bad entry finds nothing, even if the name stands before it. Of duplicate names
// the first wins, and `value` is untouched on false.
bool findEnumValue(const std::string& list, const std::string& name, int32_t& value) {
    std::vector<EnumEntry> entries;
    std::string error;
    if (!parseEnumList(list, entries, error)) return false;
    for (const EnumEntry& entry : entries)
        if (entry.name == name) {
            value = entry.value;
            return true;
        }
    return false;
}

}  // namespace plughost
