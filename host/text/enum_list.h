// Enumeration lists as a pin table gives them: "name=value,name,...", where a
// name without a value takes the value after the previous entry's (the
// first 0). The host reads defaults by them, the command prints and checks
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

// One enumeration list entry: "name" or "name=value".
struct EnumEntry {
    std::string name;
    int32_t value = 0;
};
// Reads a list. False, with `error` saying which entry, when an entry is
// empty or its value is no 32-bit integer.
bool parseEnumList(const std::string& list, std::vector<EnumEntry>& entries, std::string& error);
// The value of the entry named `name`; false when the list has none or
// does not read.
bool findEnumValue(const std::string& list, const std::string& name, int32_t& value);

}  // namespace plughost
