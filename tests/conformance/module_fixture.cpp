/*
 * Gives conformance tests their module instances and a way to address pins by name. A library is
 * loaded on first use and shared by every later instance of the same deliverable. Instances are
 * created first, then shown to the registered watches, and only then opened if the test asked for
 * that. Edits go through the name lookup, so tests need no pin numbers.
 */
#include "tests/conformance/module_fixture.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace conformance {

const plughost::ModuleLibrary& library(const std::string& deliverable) {
    static std::map<std::string, std::unique_ptr<plughost::ModuleLibrary>> loaded;
    // Indexing inserts an empty slot for a new name, so a null slot means not loaded yet.
    auto& slot = loaded[deliverable];
    if (!slot) {
        std::string error;
        // DSP2GUI_MODULE_DIR and DSP2GUI_TEST_MODULE_DIR in the environment
        // run the tests on other builds of the same modules (the i386
        // program on the 32-bit Windows files).
        const bool ours = deliverable == "framework_probe";
        const char* chosen = std::getenv(ours ? "DSP2GUI_TEST_MODULE_DIR" : "DSP2GUI_MODULE_DIR");
        // A variable that is set but empty counts as unset and falls back to the built-in
        // directory.
        const char* directory = chosen && *chosen ? chosen : ours ? DSP2GUI_TEST_MODULE_DIR : DSP2GUI_MODULE_DIR;
        slot = plughost::ModuleLibrary::load(plughost::modulePath(directory, deliverable), error);
        if (!slot) {
            ADD_FAILURE() << error;
            // A recorded failure does not stop the test, and there would be no library to return a
            // reference to.
            std::abort();
        }
    }
    return *slot;
}

std::vector<InstanceWatch>& instanceWatches() {
    static std::vector<InstanceWatch> watches;
    return watches;
}

std::unique_ptr<plughost::Instance> makeInstance(const std::string& deliverable, plughost::Instance::Options options) {
    auto instance = std::make_unique<plughost::Instance>(library(deliverable), options);
    EXPECT_TRUE(instance->create()) << deliverable;
    for (InstanceWatch watch : instanceWatches()) watch(*instance, deliverable);
    return instance;
}

std::unique_ptr<plughost::Instance> openInstance(const std::string& deliverable, plughost::Instance::Options options,
                                                 int32_t guiIndex) {
    auto instance = makeInstance(deliverable, options);
    // The watches have already run inside makeInstance, so they are in place before Open.
    instance->open(guiIndex);
    return instance;
}

std::string echoName(plughost::EchoMode echo) {
    switch (echo) {
        case plughost::EchoMode::DuringWrite:
            return "EchoDuringWrite";
        case plughost::EchoMode::AfterWrite:
            return "EchoAfterWrite";
        case plughost::EchoMode::Never:
            return "NoEcho";
    }
    return "?";
}

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

plughost::TablePin pinNamed(const plughost::Instance& instance, std::string_view name) {
    int32_t found = -1;
    int bestScore = -1;
    for (const plughost::PinInfo& pin : instance.pins()) {
        std::string_view pinName = pin.name;
        if (pinName != name &&
            !(pinName.size() == name.size() + 1 && pinName.back() == ' ' && pinName.substr(0, name.size()) == name))
            continue;
        // Of two pins with one name, a GUI-side one, and of those an input
        // or parameter rather than an output.
        const int score = ((pin.flags & kPinFlagGuiSide) ? 2 : 0) + (pin.direction != kPinOut ? 1 : 0);
        // Strictly greater, so the first pin in table order wins a tie; starting at -1 lets a
        // score of 0 be taken.
        if (score > bestScore) {
            found = plughost::indexOf(pin.tablePin);
            bestScore = score;
        }
    }
    EXPECT_GE(found, 0) << "no pin named \"" << name << "\"";
    return plughost::TablePin{found};
}

// The value's type picks the overload: 1 calls editInt, 1.0f editFloat, while a double is
// ambiguous and does not compile.
void edit(plughost::Instance& instance, std::string_view pin, int32_t value) {
    instance.editInt(pinNamed(instance, pin), value);
}
void edit(plughost::Instance& instance, std::string_view pin, float value) {
    instance.editFloat(pinNamed(instance, pin), value);
}
void edit(plughost::Instance& instance, std::string_view pin, const std::string& text) {
    instance.editText(pinNamed(instance, pin), text);
}

}  // namespace conformance

namespace conformance {

std::vector<std::string> allDeliverables() {
    std::vector<std::string> names;
    std::string list = DSP2GUI_ALL_MODULES;
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(',', start);
        // The last name has no comma after it and runs to the end: "a,b" gives "a" from 0 to 1,
        // then "b" from 2 to 3.
        if (comma == std::string::npos) comma = list.size();
        names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

}  // namespace conformance
