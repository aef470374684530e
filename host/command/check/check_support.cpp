/*
 * Holds the steps that checks share: loading a module, creating an instance of it, giving its
 * inputs values and gathering what went wrong. load has to succeed before makeInstance, which uses
 * the library without testing it. Problems end up as text in a Findings object, with collect
 * draining the instance between steps so that a finding is reported under the context in which it
 * arose.
 */
#include "host/command/check/check_support.h"

#include "host/report/interface_findings.h"

namespace plughost::command {

bool load(Module& module, const std::string& path) {
    module.path = path;
    module.library = ModuleLibrary::load(path, module.error);
    return module.library != nullptr;
}

// Returns null when creation fails, with the reason already added to findings, so callers must
// test the result but need not report it.
std::unique_ptr<Instance> makeInstance(const Module& module, Instance::Options options, Findings& findings) {
    auto instance = std::make_unique<Instance>(*module.library, options);
    if (!instance->create()) {
        findings.add(instance->createProblem());
        return nullptr;
    }
    return instance;
}

// Host findings and interface findings an instance collected since the last
// call, each prefixed with what the host was doing.
void collect(Instance& instance, Findings& findings, const std::string& context, size_t& findingsSeen) {
    // The trace is read from its start because each call clears it at the end; what is there
    // belongs to the current context.
    for (const std::string& finding :
         interfaceFindings(instance.trace(), 0, instance.pins(), instance.dspPinCount()))
        findings.add(context + ": " + finding);
    // The instance keeps its host findings, so the caller's counter marks those already reported.
    // With 3 seen and 5 held, entries 3 and 4 are added and the counter becomes 5. Use one counter
    // per instance, starting at 0.
    for (size_t i = findingsSeen; i < instance.findings().size(); ++i)
        findings.add(context + ": " + instance.findings()[i]);
    findingsSeen = instance.findings().size();
    instance.clearTrace();
    instance.clearGuiWrites();
}

// A plain value for a DSP input, by data type.
void setPlainInput(Instance& instance, const PinInfo& pin) {
    switch (pin.datatype) {
        case kPinBool:
            instance.setInputBool(pin.tablePin, 1);
            break;
        case kPinEnum:
            instance.setInputEnum(pin.tablePin, 1);
            break;
        case kPinFloat:
            instance.setInputFloat(pin.tablePin, 1.5f);
            break;
        case kPinText:
            instance.setInputText(pin.tablePin, "7");
            break;
        case kPinInt:
            instance.setInputInt(pin.tablePin, 5);
            break;
        case kPinVolts:
            // The function ignores its argument, so the input holds a constant 0.25.
            instance.setInputVolts(pin.tablePin, [](int64_t) { return 0.25f; }, kPinChanged);
            break;
        default:
            break;
    }
}

// Outputs are skipped, as are pins without a DSP pin and those whose number lies beyond the
// instance's current DSP pin count.
void setEveryInput(Instance& instance) {
    for (const PinInfo& pin : instance.pins())
        if (pin.hasDspPin() && indexOf(pin.dspNumber) < instance.dspPinCount() && pin.direction != kPinOut)
            setPlainInput(instance, pin);
}


}  // namespace plughost::command
