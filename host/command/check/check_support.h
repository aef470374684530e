// What the checks share: the module under check, the findings of one check
// and the host actions every check uses (an instance, plain input values,
// collecting what the host saw).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/command/check/check_result.h"
#include "host/protocol/instance.h"
#include "host/loader/module_library.h"

namespace plughost::command {

// The module a check looks at.
struct Module {
    std::string path;
    std::unique_ptr<ModuleLibrary> library;
    std::string error;
};

// What a check is given: the module file, the module loaded (null for the
// checks that run before loading), the options and the journal to note its
// host actions in.
struct CheckInput {
    const std::string& path;
    const Module* module;
    const CheckOptions& options;
    Journal& journal;
};

// What one check found; the first few findings make its message.
class Findings {
public:
    void add(std::string finding) { list_.push_back(std::move(finding)); }
    // "what: expected X, actual Y" when the two differ.
    template <typename T>
    void same(const std::string& what, const T& expected, const T& actual, const std::string& shownExpected,
              const std::string& shownActual) {
        if (!(expected == actual)) add(what + ": expected " + shownExpected + ", actual " + shownActual);
    }
    void sameInt(const std::string& what, long long expected, long long actual) {
        same(what, expected, actual, std::to_string(expected), std::to_string(actual));
    }
    bool empty() const { return list_.empty(); }
    CheckResult result(const std::string& check, const std::string& passedMessage) const {
        if (list_.empty()) return {check, CheckStatus::Passed, passedMessage};
        std::string message = list_.front();
        const size_t shown = std::min<size_t>(list_.size(), 8);
        for (size_t i = 1; i < shown; ++i) message += "\n" + list_[i];
        if (list_.size() > shown) message += "\n(" + std::to_string(list_.size() - shown) + " more)";
        return {check, CheckStatus::Failed, message};
    }

private:
    std::vector<std::string> list_;
};

bool load(Module& module, const std::string& path);

// A created instance, or a failure naming the part that was not created.
std::unique_ptr<Instance> makeInstance(const Module& module, Instance::Options options, Findings& findings);

// Host findings and interface findings an instance collected since the last
// call, each prefixed with what the host was doing.
void collect(Instance& instance, Findings& findings, const std::string& context, size_t& findingsSeen);

// A plain value for a DSP input, by data type.
void setPlainInput(Instance& instance, const PinInfo& pin);
// A plain value for every DSP input the host holds a pin for.
void setEveryInput(Instance& instance);


// The checks, each in the file of its kind.
CheckResult checkLoad(const CheckInput& input);
CheckResult checkExports(const CheckInput& input);
CheckResult checkProperties(const CheckInput& input);
CheckResult checkPlugs(const CheckInput& input);
CheckResult checkRequests(const CheckInput& input);
CheckResult checkPinTable(const CheckInput& input);
CheckResult checkPinCount(const CheckInput& input);
CheckResult checkLifecycle(const CheckInput& input);
CheckResult checkConnections(const CheckInput& input);
CheckResult checkRandom(const CheckInput& input);
CheckResult checkIndependence(const CheckInput& input);
CheckResult checkThreads(const CheckInput& input);

}  // namespace plughost::command
