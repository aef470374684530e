// A small JSON reader for the tests: enough to prove that plughost's --json
// output parses and to look into it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace commandtest {

struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    const Json& operator[](const std::string& key) const {
        static const Json missing;
        auto it = object.find(key);
        return it == object.end() ? missing : it->second;
    }
    const Json& operator[](size_t index) const {
        static const Json missing;
        return index < array.size() ? array[index] : missing;
    }
};

// Parses a whole text; false (with the offset in `error`) on anything that is
// not exactly one JSON value with optional white space around it.
bool parseJson(const std::string& text, Json& value, std::string& error);

}  // namespace commandtest
