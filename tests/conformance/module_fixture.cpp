#include "tests/conformance/module_fixture.h"

#include <cstring>
#include <map>

namespace conformance {

const plughost::ModuleLibrary& library(const std::string& deliverable) {
    static std::map<std::string, std::unique_ptr<plughost::ModuleLibrary>> loaded;
    auto& slot = loaded[deliverable];
    if (!slot) {
        std::string error;
        slot = plughost::ModuleLibrary::load(plughost::modulePath(DSP2GUI_MODULE_DIR, deliverable), error);
        if (!slot) {
            ADD_FAILURE() << error;
            std::abort();
        }
    }
    return *slot;
}

std::unique_ptr<plughost::Instance> makeInstance(const std::string& deliverable,
                                                 plughost::Instance::Options options) {
    auto instance = std::make_unique<plughost::Instance>(library(deliverable), options);
    EXPECT_TRUE(instance->create()) << deliverable;
    return instance;
}

std::unique_ptr<plughost::Instance> openInstance(const std::string& deliverable,
                                                 plughost::Instance::Options options, int32_t guiIndex) {
    auto instance = makeInstance(deliverable, options);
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

}  // namespace conformance
