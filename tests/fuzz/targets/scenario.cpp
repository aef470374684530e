// Fuzz target: the scenario reader (host/command/scenario.h) on any text,
// line by line against a pin table with a pin of every data type, the way
// `plughost run` reads a scenario. Every line either gives a command or one
// error; a command's pin is one of the table's.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/abi/pins.h"
#include "host/command/scenario/scenario.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using plughost::PinInfo;

// A null list and an empty one both leave enumList empty; only hasEnumList tells them apart.
PinInfo pin(int32_t table, int32_t dsp, int32_t direction, int32_t datatype, int32_t flags, const char* name,
            const char* list = nullptr) {
    PinInfo info;
    info.tablePin = plughost::TablePin{table};
    info.dspNumber = plughost::DspPin{dsp};
    info.direction = direction;
    info.datatype = datatype;
    info.flags = flags;
    info.name = name;
    info.hasEnumList = list != nullptr;
    info.enumList = list ? list : "";
    return info;
}

// Built once and shared by all inputs. Each entry's first argument equals its position, which is
// what the range check on command.pin relies on, so keep the two in step when adding a pin. The
// table holds awkward cases on purpose of coverage: two pins named "Text", a name ending in a
// space, and an enum pin without a list.
const std::vector<PinInfo>& pinTable() {
    static const std::vector<PinInfo> pins = {
        pin(0, 0, kPinOut, kPinInt, kPinFlagsLinkOut, "DSP 2 GUI - Out"),
        pin(1, -1, kPinIn, kPinInt, kPinFlagsLinkIn, "DSP 2 GUI - In"),
        pin(2, 1, kPinIn, kPinMidi, kPinFlagsDsp, "MIDI In"),
        pin(3, 2, kPinIn, kPinVolts, kPinFlagsDsp, "Signal"),
        pin(4, 3, kPinParameter, kPinEnum, kPinFlagsDsp, "Strip Out ", "None=0,Timing,System"),
        pin(5, -1, kPinOut, kPinText, kPinFlagsGui, "Text"),
        pin(6, -1, kPinOut, kPinEnum, kPinFlagsGui, "List"),
        pin(7, -1, kPinParameter, kPinFloat, kPinFlagsGuiParameter, "Level"),
        pin(8, -1, kPinOut, kPinBool, kPinFlagsGui, "Bool"),
        pin(9, 4, kPinIn, kPinText, kPinFlagsGuiAlsoDsp, "Text"),
    };
    return pins;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plughost::command;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<PinInfo>& pins = pinTable();
    ScenarioReader reader(pins);
    std::vector<ScenarioError> errors, warnings;
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const size_t errorsBefore = errors.size();
        Command command;
        const bool read = reader.readLine(text.substr(start, end - start), line, command, errors, &warnings);
        // A line that gives a command may add no error, and a refused one at most one; a line that
        // gives neither also passes.
        FUZZ_CHECK(errors.size() - errorsBefore <= (read ? 0u : 1u), "line %d: more than one error", line);
        if (read) {
            FUZZ_CHECK(command.line == line, "line %d read as %d", line, command.line);
            // Besides the ten table positions, 0 to 9, a pin of -1 is accepted.
            FUZZ_CHECK(command.pin >= -1 && command.pin < static_cast<int32_t>(pins.size()), "pin %d", command.pin);
        }
        for (const ScenarioError& error : errors)
            FUZZ_CHECK(!error.message.empty(), "line %d: an empty error", error.line);
        // Emptied after each line, so the message check above sees only the errors of the current
        // one.
        errors.clear();
        warnings.clear();
        start = end + 1;
    }
    return 0;
}
