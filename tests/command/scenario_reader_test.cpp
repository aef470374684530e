// The scenario reader on its own, against a small pin table: what a line
// becomes, line by line, without a module behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/abi/pins.h"
#include "host/command/scenario/scenario.h"

namespace {

using plughost::PinInfo;
using plughost::command::Command;
using plughost::command::ScenarioError;
using plughost::command::ScenarioReader;

PinInfo pin(int32_t table, int32_t dsp, int32_t direction, int32_t datatype, int32_t flags, const char* name) {
    PinInfo info;
    info.tablePin = plughost::TablePin{table};
    info.dspNumber = plughost::DspPin{dsp};
    info.direction = direction;
    info.datatype = datatype;
    info.flags = flags;
    info.name = name;
    return info;
}

// A MIDI input and a list output whose list comes from its control.
const std::vector<PinInfo> kPins = {
    pin(0, 0, kPinOut, kPinInt, kPinFlagsLinkOut, "DSP 2 GUI - Out"),
    pin(1, -1, kPinIn, kPinInt, kPinFlagsLinkIn, "DSP 2 GUI - In"),
    pin(2, 1, kPinIn, kPinMidi, kPinFlagsDsp, "MIDI In"),
    pin(3, -1, kPinOut, kPinEnum, kPinFlagsGui, "Choice"),
};

TEST(ScenarioReader, MidiBytesAreOneOrTwoHexDigits) {
    struct Case {
        const char* line;
        int32_t packed;  // -1: an error
    };
    const Case cases[] = {
        {"midi 90 3C 64", 0x643C90}, {"midi 0x90 3c", 0x3C90},       {"midi F", 0x0F},
        {"midi 123", -1},            {"midi 123456789", -1},          {"midi 7FFFFFFFFFFFFFFFF", -1},
        {"midi 9G", -1},             {"midi 90 3C 64 7F 01", -1},     {"midi \"90\"", -1},
    };
    for (const Case& c : cases) {
        ScenarioReader reader(kPins);
        std::vector<ScenarioError> errors;
        Command command;
        const bool read = reader.readLine(c.line, 1, command, errors);
        EXPECT_EQ(read, c.packed >= 0) << c.line;
        if (read) {
            EXPECT_EQ(command.packedMidi, c.packed) << c.line;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.line;
            EXPECT_FALSE(errors[0].message.empty());
        }
    }
}

// A value named by its entry is looked up in the list as read once: a long
// list named on many lines reads in moments, not once per line.
TEST(ScenarioReader, ListEntriesAreFoundWithoutReadingTheListAgain) {
    constexpr int kEntries = 4000;
    std::string list;
    for (int i = 0; i < kEntries; ++i) list += (i ? ",Entry" : "Entry") + std::to_string(i);
    ScenarioReader reader(kPins);
    std::vector<ScenarioError> errors;
    Command command;
    ASSERT_TRUE(reader.readLine("list Choice \"" + list + "\"", 1, command, errors));
    const auto started = std::chrono::steady_clock::now();
    for (int line = 2; line < 2 + kEntries; ++line) {
        const int entry = kEntries - 1 - (line % 7);
        ASSERT_TRUE(reader.readLine("expect Choice Entry" + std::to_string(entry), line, command, errors))
            << (errors.empty() ? "" : errors[0].message);
        EXPECT_EQ(command.value.intValue, entry);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 2.0) << kEntries << " lines naming entries of a " << kEntries << "-entry list";
    // A later list replaces the earlier one.
    ASSERT_TRUE(reader.readLine("list Choice \"A=5,B\"", 9000, command, errors));
    ASSERT_TRUE(reader.readLine("expect Choice B", 9001, command, errors));
    EXPECT_EQ(command.value.intValue, 6);
    EXPECT_FALSE(reader.readLine("expect Choice Entry1", 9002, command, errors));
}

}  // namespace
