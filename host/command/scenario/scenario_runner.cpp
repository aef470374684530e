/*
 * Carries out parsed commands one at a time on a single Instance and reports what the module did
 * in response. Host commands only change options_; the first other command creates the instance
 * from them, so they have to come before it. Each command is dispatched to an Instance call, and
 * takeRecords then turns the recorded trace, notices, writes and findings into output, journal
 * lines and counts. Print and expect read the held values after that. current_ ties the records to
 * the command being executed.
 */
#include "host/command/scenario/scenario_runner.h"

#include <cstring>
#include <ostream>

#include "host/command/scenario/sample_sources.h"
#include "host/activity/activity.h"
#include "host/report/interface_findings.h"
#include "host/report/pin_text.h"
#include "host/text/text.h"

namespace plughost::command {

ScenarioRunner::ScenarioRunner(const ModuleLibrary& library, std::ostream& out, Settings settings)
    : library_(library), out_(out), settings_(settings) {}

// current_ points at a Command the caller owns, and the observer may be gone by now, so no
// callback may reach takeRecords from here on.
ScenarioRunner::~ScenarioRunner() {
    // Closing the parts is the instance's last action; its records go with it.
    if (instance_) instance_->onActionDone = nullptr;
}

bool ScenarioRunner::ensureInstance() {
    if (instance_) return true;
    if (!creationError_.empty()) return false;
    instance_ = std::make_unique<Instance>(library_, options_);
    // Set before create() so that the records of an action done during creation are taken too,
    // under the command that caused it.
    instance_->onActionDone = [this] { takeRecords(); };
    if (!instance_->create()) {
        creationError_ = instance_->createProblem();
        return false;
    }
    if (observer_) observer_->instanceCreated(*instance_);
    return true;
}

// Returns false only when the instance cannot be created; an unmet expectation is counted and
// still returns true. A host command returns before ensureInstance and so does not create one.
bool ScenarioRunner::execute(const Command& command) {
    using Kind = Command::Kind;
    noteAction("line " + std::to_string(command.line) + ": " + command.source);
    if (settings_.echoCommands) out_ << "> " << command.source << "\n";
    if (settings_.journal) *settings_.journal << command.source << "\n";
    // Set before ensureInstance because takeRecords does nothing without it and labels findings
    // with its line.
    current_ = &command;
    if (command.kind == Kind::Host) {
        if (command.setting == "echo") options_.echo = command.echo;
        if (command.setting == "blocksize") options_.blockSize = static_cast<int32_t>(command.number);
        if (command.setting == "samplerate") options_.sampleRate = static_cast<float>(command.number);
        if (command.setting == "pins") options_.pinCount = static_cast<int32_t>(command.number);
        if (command.setting == "startup") options_.reportAtStartup = command.number != 0;
        return true;
    }
    if (!ensureInstance()) return false;
    Instance& instance = *instance_;
    const int32_t pin = command.pin;
    const Value& value = command.value;
    const int32_t status = command.streaming ? kPinStreaming : kPinChanged;
    switch (command.kind) {
        case Kind::Host:
            break;
        // Each test excludes the other part, so a command naming neither opens both, DSP first.
        // Close takes them in reverse order.
        case Kind::Open:
            if (command.part != Command::Part::Gui) instance.openDsp();
            if (command.part != Command::Part::Dsp) instance.openGui(command.guiIndex);
            break;
        case Kind::Close:
            if (command.part != Command::Part::Dsp) instance.closeGui();
            if (command.part != Command::Part::Gui) instance.closeDsp();
            break;
        case Kind::Preset:
            if (command.datatype == kPinText)
                instance.presetText(pin, value.text);
            else if (command.datatype == kPinFloat)
                instance.presetFloat(pin, value.floatValue);
            else
                instance.presetInt(pin, value.intValue);
            break;
        case Kind::Set:
            switch (command.datatype) {
                case kPinBool:
                    instance.setInputBool(pin, static_cast<uint8_t>(value.intValue), status);
                    break;
                case kPinEnum:
                    instance.setInputEnum(pin, static_cast<int16_t>(value.intValue), status);
                    break;
                case kPinFloat:
                    instance.setInputFloat(pin, value.floatValue, status);
                    break;
                case kPinText:
                    // A null pointer and an empty string are different inputs for a module, so
                    // nullText is passed on as nullptr.
                    instance.setInputText(pin, value.nullText ? nullptr : value.text.c_str(), status);
                    break;
                default:
                    instance.setInputInt(pin, value.intValue, status);
                    break;
            }
            break;
        case Kind::Edit:
            if (command.datatype == kPinText)
                instance.editText(pin, value.text);
            else if (command.datatype == kPinFloat)
                instance.editFloat(pin, value.floatValue);
            else
                instance.editInt(pin, value.intValue);
            break;
        case Kind::Changed:
            instance.pinChanged(pin);
            break;
        case Kind::List:
            instance.setExtraText(pin, command.list);
            break;
        case Kind::Midi:
            instance.sendMidi(command.packedMidi, command.midiValue);
            break;
        // A constant does not vary once set, so it is announced as kPinChanged and the other
        // shapes as kPinStreaming. The source is given the instance's current clock and the host's
        // sample rate.
        case Kind::Volts: {
            const bool constant = command.volts.shape == VoltsSource::Shape::Constant;
            instance.setInputVolts(pin, makeSampleSource(command.volts, instance.clock(), options_.sampleRate),
                                   constant ? kPinChanged : kPinStreaming);
            break;
        }
        case Kind::Run:
            instance.run(command.samples);
            break;
        case Kind::Connect:
            instance.connect(pin);
            break;
        case Kind::Disconnect:
            instance.disconnect(pin);
            break;
        case Kind::Print:
        case Kind::Expect:
            break;
    }
    // Picks up whatever the callback has not taken yet; takeRecords empties the lists, so nothing
    // is reported twice. Print and expect wait until after it, so their lines follow the writes
    // this command caused.
    takeRecords();
    if (observer_) observer_->commandDone(command, instance);
    if (command.kind == Kind::Print) {
        // A negative pin means none was named: then every GUI-side output pin that holds a value
        // is printed.
        if (pin >= 0) {
            printValue(instance.pin(pin));
        } else {
            for (const PinInfo& info : instance.pins())
                if ((info.flags & kPinFlagGuiSide) && info.direction == kPinOut && holdsValue(info.datatype))
                    printValue(info);
        }
    }
    if (command.kind == Kind::Expect) expect(command);
    return true;
}

// Runs from the onActionDone callback and again at the end of execute. The observer is called
// first because the lists it may read are cleared further down.
void ScenarioRunner::takeRecords() {
    if (!instance_ || !current_) return;
    Instance& instance = *instance_;
    if (observer_) observer_->recordsReady(instance);
    const auto& trace = instance.trace();
    if (settings_.trace)
        for (const TraceEntry& entry : trace) out_ << "  | " << formatTraceEntry(entry, instance.pins()) << "\n";
    if (settings_.journal) {
        for (const Instance::Notice& notice : instance.dspNotices()) {
            // Stays null for a number that no pin in the table carries; the notice's text is then
            // written by itself.
            const PinInfo* info = nullptr;
            for (const PinInfo& pin : instance.pins())
                if (pin.dspNumber == notice.dspPin) info = &pin;
            *settings_.journal << "#= notice " << notice.dspPin << " @" << notice.clock << " "
                               << (info ? formatPinValue(*info, notice.intValue, notice.floatValue, notice.text)
                                        : quoted(notice.text))
                               << "\n";
        }
    }
    // Cleared without a journal too, or the notices would pile up over a long scenario.
    instance.clearDspNotices();
    for (const Instance::Write& write : instance.guiWrites()) {
        // The pin() call below needs a valid index, so a write that names a pin outside the table
        // is not listed.
        if (write.tablePin < 0 || static_cast<size_t>(write.tablePin) >= instance.pins().size()) continue;
        const PinInfo& info = instance.pin(write.tablePin);
        const std::string line = pinLabel(info) + " = " +
                                 (write.isText ? quoted(write.text)
                                               : formatPinValue(info, write.intValue, write.floatValue, write.text));
        out_ << "  wrote " << line << "\n";
        if (settings_.journal) *settings_.journal << "#= wrote " << line << "\n";
        if (settings_.keepWriteLog) writeLog_.push_back(line);
    }
    instance.clearGuiWrites();
    // Works from the same trace printed above, which is why clearTrace comes later. The instance's
    // own findings are copied in behind these before they are cleared.
    std::vector<std::string> found = interfaceFindings(trace, 0, instance.pins(), instance.dspPinCount());
    found.insert(found.end(), instance.findings().begin(), instance.findings().end());
    instance.clearFindings();
    instance.clearTrace();
    for (const std::string& finding : found) {
        out_ << "  finding: " << finding << "\n";
        if (settings_.journal) *settings_.journal << "#= finding " << finding << "\n";
        // Every finding is counted but only the first kKeptFindings are stored, which bounds the
        // memory; playScenario prints the difference as "more findings".
        if (++findingCount_ <= kKeptFindings)
            findings_.push_back("line " + std::to_string(current_->line) + " (" + current_->source + "): " + finding);
    }
}

void ScenarioRunner::printValue(const PinInfo& pin) {
    out_ << "  " << pinLabel(pin) << " = " << formatHeldValue(*instance_, pin) << "\n";
}

void ScenarioRunner::expect(const Command& command) {
    const Instance& instance = *instance_;
    const PinInfo& pin = instance.pin(command.pin);
    const Value& wanted = command.value;
    bool same = false;
    switch (pin.datatype) {
        case kPinText:
            same = instance.textValue(pin.tablePin) == wanted.text;
            break;
        case kPinFloat: {
            const float actual = instance.floatValue(pin.tablePin);
            // Here any NaN will do, and NaN is the one float value unequal to itself.
            if (wanted.anyNan) {
                same = actual != actual;
            } else {
                // Bits are compared, not values: 0.0 and -0.0 are equal under == but differ here
                // (00000000 and 80000000 in hex), while a NaN matches one with the same bits.
                uint32_t a, b;
                std::memcpy(&a, &actual, 4);
                std::memcpy(&b, &wanted.floatValue, 4);
                same = a == b;
            }
            break;
        }
        default:
            same = instance.intValue(pin.tablePin) == wanted.intValue;
            break;
    }
    if (same) {
        out_ << "  ok\n";
        return;
    }
    const std::string expected =
        wanted.anyNan ? "nan" : formatPinValue(pin, wanted.intValue, wanted.floatValue, wanted.text);
    const std::string message = "expect pin " + pinLabel(pin) + ": expected " + expected + ", actual " +
                                formatHeldValue(instance, pin);
    out_ << "  FAILED: expected " << expected << ", actual " << formatHeldValue(instance, pin) << "\n";
    ++expectFailures_;
    // playScenario drops the first 5 characters of this text and splits at the next colon, so the
    // "line N: " form must stay. Past the limit a failure is counted but its message is not kept.
    if (failureMessages_.size() < kKeptFindings)
        failureMessages_.push_back("line " + std::to_string(command.line) + ": " + message);
}

}  // namespace plughost::command
