// The plughost command as a user meets it: each subcommand on real module
// files, the exit codes, the messages for scenario errors and unmet
// expectations, the --json reports, and check's findings on modules built
// with one fault each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/command/check/check.h"
#include "host/command/commands.h"
#include "tests/command/plughost_call.h"
#include "host/command/check/export_table.h"
#include "host/protocol/host_protocol.h"
#include "host/report/pin_text.h"
#include "host/text/enum_list.h"
#include "host/text/text.h"
#include "tests/command/json.h"

namespace {

using plughost::command::nativePath;
using plughost::command::runCommand;
using plughost::startsWith;

using commandtest::Outcome;
using commandtest::plughost;
using commandtest::ScopedVariable;
using commandtest::shipped;
using commandtest::testModule;

// Uses EXPECT rather than ASSERT because GoogleTest's ASSERT macros return without a value and so
// cannot stand in a function that returns something. After a parse error the caller goes on with
// whatever json then holds, so when a test shows several failures, the parse error is the one to
// read first.
commandtest::Json parsed(const std::string& text) {
    commandtest::Json json;
    std::string error;
    EXPECT_TRUE(commandtest::parseJson(text, json, error)) << error << "\n" << text;
    return json;
}

// A case-sensitive search for a substring. An empty part is found at position 0 of any text, so a
// table row whose message is "" demands nothing of the output; the raw_throwing row of the Check
// tests relies on that.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ------------------------------------------------------------------ info

TEST(Info, ShowsPropertiesAndThePinTable) {
    // The exit code is an ASSERT with stderr attached: had the command failed, the comparisons
    // below would only add noise. The expected lines end in their newline, which pins the end of
    // the line as well, but each is searched for on its own, so their order is not tested.
    const Outcome result = plughost({"info", shipped("int2guitext")});
    ASSERT_EQ(result.code, 0) << result.err;
    for (const char* line : {"identifier  \"VEK Int2GuiText\"\n", "name        same as the identifier\n",
                             "flags       none\n", "interface   2230\n",
                             "about       VEK Int To GuiText - v1.0.2\n",
                             "            Converts incoming integers to a text string.\n",
                             "pins        4 in the table, 2 on the DSP side\n"})
        EXPECT_TRUE(contains(result.out, line)) << line << "\n" << result.out;
    // Quoted names, DSP numbers, decoded flags.
    EXPECT_TRUE(contains(result.out, "0    0    \"DSP 2 GUI - Out\"  out        Text  -        -     0x30100\n"))
        << result.out;
    // The link in pin has no number on the DSP side and shows "-" there. A flag bit with a known
    // name is printed by that name and the remaining bits stay as one hexadecimal number, so this
    // row differs from the link out row by "GuiSide|".
    EXPECT_TRUE(contains(result.out, "1    -    \"DSP 2 GUI - In\"   in         Text  -        -     GuiSide|0x30100\n"))
        << result.out;
}

TEST(Info, JsonGivesEveryPinField) {
    const Outcome result = plughost({"info", "--json", testModule("framework_probe")});
    ASSERT_EQ(result.code, 0) << result.err;
    const auto json = parsed(result.out);
    EXPECT_EQ(json["identifier"].string, "TEST FrameworkProbe");
    EXPECT_TRUE(json["nameIsIdentifier"].boolean);
    // A field the module does not write comes out as JSON null, not as a number, so that a reader
    // of the report can tell it from a value the module gave.
    EXPECT_EQ(json["flags"].type, commandtest::Json::Type::Null) << "not written by the module";
    EXPECT_EQ(json["interfaceVersion"].number, 2230);
    const auto& pins = json["pins"];
    // Must be an ASSERT: the lines below index up to pins[9], and a shorter table has to stop the
    // test here.
    ASSERT_EQ(pins.array.size(), 10u);
    EXPECT_EQ(pins[3]["dsp"].type, commandtest::Json::Type::Null) << "a GUI-only pin";
    // DSP numbers count just the pins the DSP part sees. Pin 4 has number 2, so two of the four
    // pins before it are on that side; pin 3, null above, is not one of them.
    EXPECT_EQ(pins[4]["dsp"].number, 2);
    EXPECT_EQ(pins[4]["flagNames"].string, "GuiSide|AlsoDsp|0x20000");
    EXPECT_EQ(pins[5]["list"].string, "A,B,C");
    EXPECT_EQ(pins[5]["default"].string, "0");
    EXPECT_EQ(pins[5]["datatype"].string, "Enum");
    EXPECT_EQ(pins[5]["direction"].string, "parameter");
    EXPECT_EQ(pins[9]["flagNames"].string, "RepeatLast|0x20000");
    // No default text is null, while pin 5's default is the text "0". The two must stay apart in
    // the report.
    EXPECT_EQ(pins[9]["default"].type, commandtest::Json::Type::Null);
}

TEST(Info, ModuleThatDoesNotLoad) {
    const Outcome result = plughost({"info", testModule("no_such_module")});
    // The exit codes used throughout these tests: 0 for success, 1 for an unmet expectation, a
    // finding or a stale or incomplete document, 2 for wrong usage, a scenario error or a file
    // that cannot be used, and 3 for a module that does not load or cannot be worked with. check
    // differs in one point: a module that crashes or hangs under it is a result, and gives 1.
    EXPECT_EQ(result.code, 3);
    EXPECT_TRUE(contains(result.err, "no_such_module")) << result.err;
}

TEST(Info, ModuleOfAnotherKindSaysWhatItIs) {
    // The header alone tells the kind: a PE32 image for i386, cut short.
    std::string header(0x40, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    // The four bytes at 0x3C hold the offset of the PE signature, low byte first. The other three
    // are zero already, so this one byte makes the offset 0x40, which is where the next line
    // appends the signature.
    header[0x3C] = 0x40;
    // The length 6 is given because the literal holds zero bytes, at which a plain conversion
    // would stop. The parts are the signature, machine 0x014c (i386) low byte first, 18 zero bytes
    // that complete the 20-byte file header, and the optional header's magic 0x010b, which marks
    // PE32. Nothing follows, so the headers are cut short.
    header += std::string("PE\0\0\x4c\x01", 6) + std::string(18, '\0') + "\x0b\x01";
    const std::string path = testing::TempDir() + "pe32_header_only.sem";
    // The stream is a temporary, destroyed at the end of this statement. The file is therefore
    // flushed and closed before plughost opens it.
    std::ofstream(path, std::ios::binary) << header;
    // Run as a plughost with no i386 plughost near it (lookup_test.cpp hands such files on).
    const Outcome result = commandtest::plughostAs(nativePath(testing::TempDir() + "nowhere/bin/plughost"), {"info", path});
    EXPECT_EQ(result.code, 3);
#if defined(PLUGHOST_LOADS_WINDOWS_MODULES)
    // A plughost that can load Windows modules recognises the kind as its own and goes on to the
    // headers, so it complains about their length.
    EXPECT_TRUE(contains(result.err, "does not load: its headers are cut short")) << result.err;
#else
    // A plughost without that loader stops at the kind of the file: it says what the module is and
    // names the linux-x86 build as well.
    EXPECT_TRUE(contains(result.err, "it is a 32-bit Windows module (PE32)")) << result.err;
    EXPECT_TRUE(contains(result.err, "linux-x86")) << result.err;
#endif
}

// A file that is a Windows module but whose DOS or PE header is damaged or
// missing is reported as such, never with the system loader's complaint
// about an ELF header.
TEST(Info, DamagedWindowsModuleIsNotReadAsAnotherKind) {
    // "MZ" and 0x3A zero bytes make 0x3C bytes, so the four bytes a case appends land exactly on
    // the field holding the offset of the PE signature.
    const std::string dos = "MZ" + std::string(0x3A, '\0');
    // The offsets are written low byte first: f0 ff ff 7f reads as 0x7ffffff0, far past the end of
    // the file, and 40 00 00 00 as 0x40, the byte right after the DOS header. "PX\0\0" appended as
    // a C string contributes its two letters alone; the zeros after them come from the 64 zero
    // bytes that follow. The last case has a good offset and signature and just the first two
    // bytes wrong.
    const struct {
        const char* name;
        std::string bytes;
        const char* windowsLoaderSays;
    } cases[] = {
        {"dos_stub_only", "MZ", "its DOS header is cut short"},
        {"pe_offset_past_the_end", dos + std::string("\xf0\xff\xff\x7f", 4),
         "no PE signature at the offset its DOS header names (e_lfanew 0x7ffffff0)"},
        {"wrong_signature", dos + std::string("\x40\0\0\0", 4) + "PX\0\0" + std::string(64, '\0'),
         "no PE signature at the offset its DOS header names (e_lfanew 0x00000040)"},
        {"dos_signature_damaged", "MX" + dos.substr(2) + std::string("\x40\0\0\0", 4) + "PE\0\0" + std::string(64, '\0'),
         "its DOS header does not start with \"MZ\""},
    };
    for (const auto& c : cases) {
        const std::string path = testing::TempDir() + c.name + ".sem";
        std::ofstream(path, std::ios::binary) << c.bytes;
        const Outcome result = plughost({"info", path});
        EXPECT_EQ(result.code, 3) << c.name;
        // Checked in both kinds of build: whichever loader is present, the message must not come
        // from reading the file as an ELF one.
        EXPECT_FALSE(contains(result.err, "ELF")) << c.name << ": " << result.err;
#if defined(PLUGHOST_LOADS_WINDOWS_MODULES)
        EXPECT_TRUE(contains(result.err, c.windowsLoaderSays)) << c.name << ": " << result.err;
#else
        // Without the Windows loader the four kinds of damage share one wording, so
        // windowsLoaderSays is not used in this build.
        EXPECT_TRUE(contains(result.err, "a damaged Windows module")) << c.name << ": " << result.err;
#endif
    }
}

// A module hands over texts and parts by pointer; a damaged one points into no
// memory, into pages it may not read, or at texts that never end. Each is a
// module problem naming the field, never a crash of plughost.
TEST(Info, TextsAndPartsThatCannotBeReadAreNamed) {
    // Each problem starts with ": " because it is appended to the module's path to form the whole
    // message. The numbers come from raw_module.cpp: "about" has its three bytes "abc" right
    // before a page without access, hence "after 3 bytes", and the endless text is 1048576 + 64
    // bytes long, so the limit of 1048576 is reached before its terminator.
    const struct {
        const char* pointer;  // what raw_wild_pointers damages
        const char* problem;
    } cases[] = {
        {"identifier", ": getModuleProperties' identifier cannot be read: 0x1000 is no readable memory\n"},
        {"about", ": getModuleProperties' about text cannot be read: it runs into unreadable memory after 3 bytes, "
                  "with no terminator\n"},
        {"pin-name", ": pin 2's name cannot be read: 0x1000 is no readable memory\n"},
        {"default", ": pin 3's default value cannot be read: no terminator within its first 1048576 bytes\n"},
        {"gui-part", ": makeModule's GUI part cannot be read: 0x1000 is no readable memory\n"},
    };
    const std::string module = testModule("raw_wild_pointers");
    for (const auto& c : cases) {
        // The module looks at RAW_WILD_POINTER while it runs, so the variable must be set before
        // the command starts and stay set until it ends. One module file serves the whole table
        // that way.
        const ScopedVariable damage("RAW_WILD_POINTER", c.pointer);
        // With --in-process no child process stands between the module and plughost. A bad pointer
        // that was followed would end the command itself, instead of being reported as the crash
        // of a child.
        const Outcome info = plughost({"info", "--in-process", module});
        EXPECT_EQ(info.code, 3) << c.pointer << ": " << info.err;
        // Compares the whole of stderr, not a part of it: one damaged field gives one message and
        // nothing besides.
        EXPECT_EQ(info.err, "plughost info: " + module + c.problem) << c.pointer;
    }
    {
        const ScopedVariable damage("RAW_WILD_POINTER", "pin-name");
        // run needs the pin table before it can play anything, so the same damage stops it with
        // exit code 3 and the same text, under its own name.
        const Outcome run = plughost({"run", "--in-process", module}, "open\n");
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.err, "plughost run: " + module + ": pin 2's name cannot be read: 0x1000 is no readable memory\n");
    }
    {
        // A text handed over while the module runs is a finding; the run goes on.
        const ScopedVariable damage("RAW_WILD_POINTER", "set-text");
        // Opening the GUI part hands over the unreadable text. Then "set 2 5" takes the ordinary
        // path: the DSP part copies the input to its link out pin, the GUI part is told of pin 1,
        // reads 5 and writes it to pin 3. The met expectation shows that the finding left the
        // module working.
        const Outcome run = plughost({"run", "--in-process", module}, "open\nset 2 5\nexpect 3 5\n");
        EXPECT_TRUE(contains(run.out, "  finding: SetPinText on pin 3: the text cannot be read: 0x1000 is no readable "
                                      "memory\n"))
            << run.out << run.err;
        EXPECT_TRUE(contains(run.out, "1 of 1 expectations")) << run.out;
    }
    // Undamaged, the same module loads.
    const ScopedVariable sound("RAW_WILD_POINTER", "none");
    // "none" matches no field name that the module compares the variable with, so it hands over
    // its proper pointers.
    EXPECT_EQ(plughost({"info", "--in-process", module}).code, 0);
}

// JSON keeps a UTF-8 path as UTF-8.
TEST(Info, JsonKeepsAUtf8PathAsItIs) {
    // The bytes are "été" in UTF-8. A hexadecimal escape in C++ takes as many hex digits as follow
    // it; here "t" and "." are none, so the escapes end where they should.
    const std::string path = testing::TempDir() + "\xc3\xa9t\xc3\xa9.sem";
    {
        // The braces matter: both streams are closed when the block ends, so the copy is complete
        // before plughost loads it.
        std::ifstream from(testModule("framework_probe"), std::ios::binary);
        std::ofstream(path, std::ios::binary) << from.rdbuf();
    }
    const Outcome result = plughost({"info", "--json", path});
    ASSERT_EQ(result.code, 0) << result.err;
    // Looks at the raw output, since the parser below would turn an escaped form back into the
    // same path and hide the difference. The two checks together say that the bytes are unescaped
    // and that they read back as the path.
    EXPECT_TRUE(contains(result.out, "\xc3\xa9t\xc3\xa9.sem\"")) << result.out;
    EXPECT_EQ(parsed(result.out)["file"].string, path);
}

// ------------------------------------------------------------------- run

const char kIntToText[] =
    "# a comment\n"
    "open\n"
    "set Int 7\n"
    "expect Text \"7\"\n"
    "\n"
    "set 2 -2147483648   # by number\n"
    "expect 3 \"-2147483648\"\n";

TEST(Run, PlaysAScenarioAndMeetsItsExpectations) {
    // "-" names standard input as the scenario; other tests leave the name out and get the same.
    // The scenario also covers a comment line, an empty line, a comment after a command, pins by
    // name and by number, and the smallest 32-bit integer, which has no positive counterpart.
    const Outcome result = plughost({"run", shipped("int2guitext"), "-"}, kIntToText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The expected text spans several lines on purpose: it fixes their order and that nothing is
    // printed between them. The header names the module and the start-up setting before the first
    // command is echoed.
    EXPECT_TRUE(contains(result.out, "# VEK Int2GuiText\n# host startup quiet\n> open\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "> set Int 7\n  wrote 3 \"Text\" = \"7\"\n> expect Text \"7\"\n  ok\n"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "# 2 of 2 expectations met\n")) << result.out;
}

TEST(Run, UnmetExpectationNamesLinePinExpectedAndActual) {
    const Outcome result =
        plughost({"run", shipped("int2guitext")}, "open\nset Int 7\nexpect Text \"8\"\nexpect Text \"7\"\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(contains(result.err, "<stdin>:3: expect pin 3 \"Text\": expected \"8\", actual \"7\"")) << result.err;
    EXPECT_TRUE(contains(result.out, "  FAILED: expected \"8\", actual \"7\"\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "# 1 of 2 expectations met\n")) << result.out;
}

TEST(Run, ScenarioErrorsNameTheLineAndWhatIsWrong) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The module has pins 0 to 3, so 9 is the unknown number, and 2147483648 is one more than the
    // largest 32-bit integer. The last three rows hold two lines: the first closes a part and is
    // correct, the second is the one in error and its message refers back to the first.
    const Case cases[] = {
        {"set Nope 1", "no pin named \"Nope\""},
        {"set 9 1", "no pin 9 (the table has pins 0 to 3)"},
        {"set Int twelve", "bad value \"twelve\": pin 2 \"Int\" is Int, which takes a 32-bit integer"},
        {"set Int 2147483648", "bad value \"2147483648\""},
        {"midi 90 3C 64", "the module has no MIDI input; midi lines are for modules with one"},
        {"frobnicate 3", "unknown command \"frobnicate\""},
        {"set Int \"unterminated", "a text is missing its closing quote"},
        {"edit Int 3", "pin 2 \"Int\" belongs to the DSP part; use set"},
        {"set Text \"x\"", "pin 3 \"Text\" belongs to the GUI part; use edit"},
        {"run -5", "bad sample count \"-5\""},
        {"expect Text", "usage: expect <pin> <value>"},
        {"host echo sometimes", "bad echo mode \"sometimes\""},
        {"volts Int 1", "pin 2 \"Int\" is no Volts input of the DSP part"},
        {"open maybe", "bad open index \"maybe\""},
        {"close\nopen", "open after close on line 2: a closed part is gone and does not open again"},
        {"close dsp\nset Int 1", "set after close on line 2"},
        {"close gui\nconnect Text", "connect after close on line 2"},
    };
    for (const Case& c : cases) {
        const Outcome result = plughost({"run", shipped("int2guitext")}, std::string("open\n") + c.line + "\n");
        EXPECT_EQ(result.code, 2) << c.line;
        // An error after a close is on the line after it.
        const std::string errorLine = std::string(c.line).find('\n') == std::string::npos ? "2" : "3";
        EXPECT_TRUE(contains(result.err, "<stdin>:" + errorLine + ": error: " + c.message)) << c.line << "\n" << result.err;
        // The scenario is read to its end before anything is played. An error therefore leaves
        // stdout empty, without even the header that names the module.
        EXPECT_EQ(result.out, "") << "nothing runs when the scenario has an error: " << c.line;
    }
    for (const Case& c : {Case{"midi 9G 3C", "bad hex byte \"9G\" (a byte is one or two hexadecimal digits)"},
                          Case{"midi 123", "bad hex byte \"123\""},
                          Case{"host startup loud", "bad startup \"loud\" (report or quiet)"}}) {
        const Outcome result = plughost({"run", shipped("midi2guitext")}, std::string(c.line) + "\n");
        EXPECT_EQ(result.code, 2) << c.line;
        EXPECT_TRUE(contains(result.err, std::string("<stdin>:1: error: ") + c.message)) << c.line << "\n" << result.err;
    }
    // Every error is reported, not only the first; host lines come first.
    const Outcome several = plughost({"run", shipped("int2guitext")}, "open\nset Int x\nhost echo never\nbogus\n");
    EXPECT_EQ(several.code, 2);
    EXPECT_TRUE(contains(several.err, "<stdin>:2: error:")) << several.err;
    EXPECT_TRUE(contains(several.err, "<stdin>:3: error: host settings come before every other line")) << several.err;
    EXPECT_TRUE(contains(several.err, "<stdin>:4: error: unknown command")) << several.err;
}

TEST(Run, ModuleAndFileProblemsHaveTheirOwnExitCodes) {
    EXPECT_EQ(plughost({"run", testModule("no_such_module")}, "open\n").code, 3);
    const std::string nowhere = nativePath("/no/such/scenario");
    const Outcome missing = plughost({"run", shipped("int2guitext"), nowhere});
    // A scenario file that cannot be read is the user's input at fault and gives 2, whereas the
    // module that cannot be loaded above gives 3.
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(contains(missing.err, "cannot read " + nowhere + ": no such file")) << missing.err;
    EXPECT_EQ(plughost({"run"}).code, 2);
    EXPECT_EQ(plughost({"run", "--bogus", shipped("int2guitext")}).code, 2);
}

// A module that asks for the sample buffer and buffer clock of a pin it
// does not have gets nothing, and the run reports both requests.
TEST(Run, BuffersOfUnknownDspPinsAreFindings) {
    const Outcome result = plughost({"run", testModule("raw_unknown_buffer")}, "open\n");
    // The code is 1 although the scenario expects nothing: findings alone make a run fail. The
    // module makes both requests while its DSP part opens, so "open" is all it takes.
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_TRUE(contains(result.out, "# 0 of 0 expectations met, 2 findings")) << result.out;
    for (const char* finding : {"GetPinBuffer for unknown DSP pin 40", "GetBufferStartClock for unknown DSP pin 40"})
        EXPECT_TRUE(contains(result.err, finding)) << finding << "\n" << result.err;
}

// info, run and doc work on the module in a child process: a module that
// crashes or hangs is reported with what plughost was doing and how to run
// it again under a debugger, and the output so far is kept.
TEST(Run, AModuleThatCrashesOrHangsIsReportedWithTheLineItWasPlaying) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the module runs in plughost's own process";
#endif
    struct Case {
        const char* module;
        std::vector<std::string> options;
        const char* report;
    };
    // An empty options list also marks the crash case: the loop picks the expected verb, "crashed"
    // or "gave", by it. A further crash row that needs an option would have to change that test
    // too.
    const Case cases[] = {
        // SIGSEGV, or the exit status a sanitizer ends the process with.
        {"raw_crash", {}, " in the module's code, during: line 3: set 2 -1\n"},
        {"raw_hang", {"--timeout", "1"}, "no answer in 1 s in the module's code, during: line 3: connect 3\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"run"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(testModule(c.module));
        const Outcome result = plughost(arguments, "open\nset 2 5\n" + std::string(c.module == std::string("raw_crash")
                                                                                  ? "set 2 -1\n"
                                                                                  : "connect 3\n"));
        EXPECT_EQ(result.code, 3) << c.module << "\n" << result.err;
        EXPECT_TRUE(contains(result.err, std::string(c.module) + (c.options.empty() ? ".sem crashed" : ".sem gave")))
            << result.err;
        EXPECT_TRUE(contains(result.err, c.report)) << result.err;
        EXPECT_TRUE(contains(result.err, "under a debugger: plughost run --in-process ")) << result.err;
        // Output printed before the fault must reach the user even though the process that ran the
        // module is gone or was given up.
        EXPECT_TRUE(contains(result.out, "> set 2 5\n  wrote 3 \"Int\" = 5\n")) << "the output before it:\n"
                                                                              << result.out;
    }
    // Without a fault the child's exit code is the command's.
    EXPECT_EQ(plughost({"run", testModule("raw_crash")}, "open\nset 2 5\nexpect 3 5\n").code, 0);
    // A timeout that is no number is wrong usage and gives 2, not the 3 of a faulty module.
    EXPECT_EQ(plughost({"info", "--timeout", "x", testModule("raw_crash")}).code, 2);
}

TEST(Run, TranscriptFileHoldsExactlyWhatWasPrinted) {
    const std::string path = testing::TempDir() + "plughost_transcript.txt";
    const Outcome result = plughost({"run", "--trace", "--transcript", path, shipped("int2guitext")}, kIntToText);
    ASSERT_EQ(result.code, 0) << result.err;
    // Binary mode, so that no newline is translated on the way and the comparison is byte for
    // byte.
    std::ifstream file(path, std::ios::binary);
    // The empty braces stand for the end-of-stream iterator. They also keep the compiler from
    // taking this line for the declaration of a function.
    const std::string transcript(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(transcript, result.out);
    std::remove(path.c_str());
}

TEST(Run, TraceShowsEveryRequestBothWaysWithoutAddresses) {
    const Outcome result = plughost({"run", "--trace", shipped("int2guitext")}, kIntToText);
    ASSERT_EQ(result.code, 0) << result.err;
    // The host asks for pins until the part answers 0: pin 3 is the last of four, and pin 4 gives
    // 0. The other lines follow "set Int 7" through the module: a pin event on the DSP side, the
    // text sent on link out pin 0, the notice of link in pin 1 to the GUI part, its read of "7",
    // and its write to pin 3.
    for (const char* line : {"  | host>dsp GetPinProperties pin 3 -> 1\n", "  | host>dsp GetPinProperties pin 4 -> 0\n",
                             "  | host>dsp Open -> 0\n", "  | dsp>host GetPinCount -> 2\n",
                             "  | event PinStatusChange dsp pin 1 \"Int\" Changed\n",
                             "  | dsp>host SendText dsp pin 0 \"DSP 2 GUI - Out\" \"7\"\n",
                             "  | host>gui PinChanged pin 1 \"DSP 2 GUI - In\" -> 0\n",
                             "  | gui>host GetPinText pin 1 \"DSP 2 GUI - In\" -> \"7\"\n",
                             "  | gui>host SetPinText pin 3 \"Text\" \"7\"\n"})
        EXPECT_TRUE(contains(result.out, line)) << line << "\n" << result.out;
    // A DSP request comes before what the part asks during it.
    EXPECT_LT(result.out.find("host>dsp Open -> 0"), result.out.find("dsp>host GetPinCount"));
    // Addresses change from one run to the next, so one in the output would make two transcripts
    // of the same scenario differ. The search is for any "0x", which is stricter than needed but
    // enough for this module.
    EXPECT_FALSE(contains(result.out, "0x")) << "no addresses in a transcript";
}

TEST(Run, EveryKindOfHostAction) {
    // The framework probe shows what reaches it: MIDI values and the relay
    // on "Int Out", connection changes as 1000/2000 + pin, the list text of
    // pin 5 on "Text Out", the sampled voltage on "Volts Out".
    const char scenario[] =
        "host echo during\n"
        "host blocksize 100\n"
        "preset Routine 0\n"
        "open keep\n"
        "expect \"Int Out\" 1\n"
        "list List \"Alpha,\\u00c9t\\u00e9\"\n"
        "changed List\n"
        "expect \"Text Out\" \"Alpha,\\xc9t\\xe9\"\n"
        "connect 2\n"
        "expect \"Int Out\" 1002\n"
        "disconnect \"Text Out\"\n"
        "expect \"Int Out\" 2008\n"
        "volts Volts 0.25\n"
        "expect \"Volts Out\" 0.25\n"
        "edit Routine 1\n"
        "volts Volts ramp 0 1 100\n"
        "run 50\n"
        "run 10\n"
        "expect \"Volts Out\" 0.5\n"
        "volts Volts sine 2 11025 0.5\n"
        "run 1\n"
        "run 1\n"
        "expect \"Volts Out\" 2.5\n"
        "set \"Int In\" 3 streaming\n"
        "print\n"
        "close\n";
    const Outcome result = plughost({"run", testModule("framework_probe")}, scenario);
    EXPECT_EQ(result.code, 0) << result.err << result.out;
    EXPECT_TRUE(contains(result.out, "> print\n  3 \"Int Out\" = 122\n  8 \"Text Out\" = \"Alpha,\\xc9t\\xe9\"\n"))
        << result.out;
}

// ----------------------------------------------------------------- check

struct CheckEntry {
    // One of "passed", "failed", "crashed", "hung" or "skipped", the same words the summary line
    // counts.
    std::string status;
    std::string message;
    // The host actions as scenario lines in the order they were made, so for a crash the last one
    // is the action that set it off.
    std::vector<std::string> replay;
};

// Reads the first module of the report alone, so it suits calls that name one module. The map is
// keyed by the check's name: two entries of one name would become one, and a count taken from the
// map would show it.
std::map<std::string, CheckEntry> checksOf(const commandtest::Json& json) {
    std::map<std::string, CheckEntry> checks;
    for (const auto& check : json["modules"][0]["checks"].array) {
        std::vector<std::string> replay;
        for (const auto& line : check["replay"].array) replay.push_back(line.string);
        checks[check["check"].string] = {check["status"].string, check["message"].string, replay};
    }
    return checks;
}

TEST(Check, PassesOnAShippedModuleAndOnOneWrittenWithoutTheFramework) {
    // The second module uses the binary interface directly. It passing shows that the checks ask
    // for what the interface demands and not for habits of the framework.
    for (const std::string& module : {shipped("text2guitext"), testModule("raw_relay")}) {
        const Outcome result = plughost({"check", "--json", "--time", "0.3", module});
        EXPECT_EQ(result.code, 0) << result.out;
        const auto json = parsed(result.out);
        EXPECT_EQ(json["modules"][0]["module"].string, module);
        const auto checks = checksOf(json);
        // The number of checks there are. Adding one changes this count, the "passed" count below,
        // and the 11 skipped in ModuleThatDoesNotLoadSkipsTheRest, which is all of them less
        // "load".
        EXPECT_EQ(checks.size(), 12u);
        for (const auto& [name, entry] : checks) EXPECT_EQ(entry.status, "passed") << name << ": " << entry.message;
        EXPECT_EQ(json["passed"].number, 12);
    }
}

TEST(Check, HumanReportHasOneLinePerCheckAndASummary) {
    const Outcome result = plughost({"check", "--checks", "exports,pin-table", shipped("int2guiint")});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_TRUE(contains(result.out, "  passed   exports       ")) << result.out;
    EXPECT_TRUE(contains(result.out, "  passed   pin-table     4 pins, 2 on the DSP side, relay type Int\n"))
        << result.out;
    // Two checks were asked for and two are counted. Those left out by --checks do not appear as
    // skipped; that word is for checks that were wanted but could not run.
    EXPECT_TRUE(contains(result.out, "check: 1 module, 2 passed, 0 failed, 0 crashed, 0 hung, 0 skipped\n")) << result.out;
}

TEST(Check, ReportsEachFaultOfTheBrokenModules) {
    struct Case {
        const char* module;
        const char* check;
        // A list, because one fault may end in more than one way: an exception leaving the module
        // is caught in some builds and kills the process in others. Any status listed is accepted.
        std::vector<std::string> statuses;
        const char* message;
        // Further options for the call. The hanging module gets a timeout of one second, so that
        // the test does not wait for the usual limit.
        std::vector<std::string> extra;
    };
    // The magic is four characters read as a number with the low byte first: "LPES" is 4c 50 45
    // 53, so 0x5345504c, and with "Z" (5a) at the end it is 0x5a45504c. raw_crash appears twice
    // because two different checks feed it values and both must survive its end.
    const Case cases[] = {
        {"raw_bad_magic", "plugs", {"failed"}, "DspPlug magic: expected \"LPES\" (0x5345504c), actual \"LPEZ\" (0x5a45504c)", {}},
        {"raw_third_export", "exports", {"failed"}, "getModuleProperties, makeModule, moduleExtra; expected exactly", {}},
        {"raw_bad_relay_pin", "pin-table", {"failed"}, "relay pin 1 data type: expected Int as pin 0, actual Float", {}},
        // Caught where exceptions cross into the host; where they cannot be,
        // the process dies and that is reported instead.
        {"raw_throwing", "connections", {"failed", "crashed"}, "", {}},
        {"raw_crash", "random", {"crashed"}, "host actions up to it:", {}},
        {"raw_crash", "threads", {"crashed"}, "host actions up to it:", {}},
        {"raw_hang", "connections", {"hung"}, "no answer in 1 s; host actions up to it:", {"--timeout", "1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"check", "--json", "--time", "2", "--checks", c.check};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        arguments.push_back(testModule(c.module));
        const Outcome result = plughost(arguments);
        // A crash or a hang gives 1 here, as any failed check does, where run gives 3 for the same
        // modules: to check they are results.
        EXPECT_EQ(result.code, 1) << c.module << "\n" << result.out;
        const auto checks = checksOf(parsed(result.out));
        // Must be an ASSERT: checks.at below throws when the entry is absent.
        ASSERT_EQ(checks.count(c.check), 1u) << c.module << "\n" << result.out;
        const CheckEntry& entry = checks.at(c.check);
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), entry.status), c.statuses.end())
            << c.module << ": " << entry.status << ": " << entry.message;
        EXPECT_TRUE(contains(entry.message, c.message)) << c.module << ": " << entry.message;
        // The row for raw_throwing has an empty message, since the text depends on how the fault
        // ended. When the exception was caught, its own words must appear in the report, and that
        // is tested here.
        if (std::string(c.module) == "raw_throwing" && entry.status == "failed") {
            EXPECT_TRUE(contains(entry.message, "an exception escaped from the module: thrown by the GUI dispatch"))
                << entry.message;
        }
        if (std::string(c.module) == "raw_crash" && std::string(c.check) == "random") {
            // The journal ends with the action that crashed the module: a
            // negative value reaching the GUI part.
            ASSERT_FALSE(entry.replay.empty()) << entry.message;
            // A value follows a blank, so " -" finds a negative number in the last line. The
            // module fails for negative values alone; a last line without one would mean that the
            // journal stops too early or too late.
            EXPECT_TRUE(contains(entry.replay.back(), " -")) << entry.replay.back();
        }
    }
}

// check reads a module's texts and parts as the other commands do.
TEST(Check, TextsAndPartsThatCannotBeReadAreFindings) {
    const struct {
        const char* pointer;  // what raw_wild_pointers damages
        const char* check;
        const char* message;
    } cases[] = {
        {"identifier", "properties", "getModuleProperties(0): the identifier cannot be read: 0x1000 is no readable memory"},
        {"about", "properties", "getModuleProperties(0): the about text cannot be read: it runs into unreadable memory"},
        {"gui-part", "plugs", "makeModule(0, 2): the GuiPlug cannot be read: 0x1000 is no readable memory"},
    };
    // The damage is the one info reports with exit code 3 and the command's name in front. Here it
    // is a failed check, exit code 1, and the message names the call with its arguments, such as
    // makeModule(0, 2) for module index 0 and the GUI part.
    for (const auto& c : cases) {
        const ScopedVariable damage("RAW_WILD_POINTER", c.pointer);
        const Outcome result = plughost({"check", "--json", "--checks", c.check, testModule("raw_wild_pointers")});
        EXPECT_EQ(result.code, 1) << c.pointer << "\n" << result.out << result.err;
        const auto checks = checksOf(parsed(result.out));
        ASSERT_EQ(checks.count(c.check), 1u) << c.pointer << "\n" << result.out;
        EXPECT_EQ(checks.at(c.check).status, "failed") << c.pointer;
        EXPECT_TRUE(contains(checks.at(c.check).message, c.message)) << c.pointer << ": " << checks.at(c.check).message;
    }
}

TEST(Check, OtherChecksStillRunAfterACrash) {
    const Outcome result =
        plughost({"check", "--json", "--time", "2", "--checks", "random,independence", testModule("raw_crash")});
    EXPECT_EQ(result.code, 1);
    const auto checks = checksOf(parsed(result.out));
    EXPECT_EQ(checks.at("random").status, "crashed");
    // Asks just that the check was run. Its own result on this module is left open, because the
    // module may fail there as well.
    EXPECT_NE(checks.at("independence").status, "skipped");
}

TEST(Check, ModuleThatDoesNotLoadSkipsTheRest) {
    const Outcome result = plughost({"check", "--json", testModule("no_such_module")});
    // Unlike a failed check, which gives 1. The report is still complete JSON, so a script can
    // read the reason from it.
    EXPECT_EQ(result.code, 3) << "as info and run";
    const auto json = parsed(result.out);
    const auto checks = checksOf(json);
    EXPECT_EQ(checks.at("load").status, "failed");
    EXPECT_EQ(checks.at("random").status, "skipped");
    // The 12 checks less "load", which is the one that failed.
    EXPECT_EQ(json["skipped"].number, 11);
}

TEST(Check, UsageErrors) {
    EXPECT_EQ(plughost({"check"}).code, 2);
    const Outcome unknown = plughost({"check", "--checks", "speed", shipped("int2guiint")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(contains(unknown.err, "no check \"speed\"")) << unknown.err;
    EXPECT_EQ(plughost({"check", "--time", "soon", shipped("int2guiint")}).code, 2);
    const Outcome both = plughost({"check", "--time", "1", "--sequences", "3", shipped("int2guiint")});
    EXPECT_EQ(both.code, 2);
    EXPECT_TRUE(contains(both.err, "give --time or --sequences, not both")) << both.err;
}

// ------------------------------------------------------------------- doc

// The notes and examples of the repository's modules.
std::vector<std::string> docSources() {
    // The path is compiled into the test. plughost looks for <module>/reference.md below the notes
    // folder and for <module>.scenario in the examples folder.
    const std::string source = DSP2GUI_SOURCE_DIR;
    return {"--notes", nativePath(source + "/modules"), "--examples", nativePath(source + "/examples")};
}

// Takes the first list by value, so it can be extended without touching the caller's, and returns
// it, so calls can be nested to put together a command line of several pieces.
std::vector<std::string> joinedWords(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(Doc, GeneratesTheReferenceAndChecksACommittedCopy) {
    // The modules are named in the opposite order of their file names. The comparison of the two
    // headings below depends on this: it fails if the document follows the command line.
    const Outcome result = plughost(joinedWords(joinedWords({"doc"}, docSources()), {shipped("int2guitext"), shipped("bool2guibool")}));
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string& doc = result.out;
    EXPECT_TRUE(contains(doc, "| [VEK Bool2GuiBool](#vek-bool2guibool) | `bool2guibool.sem` | ")) << doc;
    EXPECT_LT(doc.find("## VEK Bool2GuiBool"), doc.find("## VEK Int2GuiText")) << "sorted by file";
    EXPECT_TRUE(contains(doc, "```text\nVEK Int To GuiText - v1.0.2\n")) << doc;
    EXPECT_TRUE(contains(doc, "| 0 | `\"DSP 2 GUI - Out\"` | output, DSP side | text | - | Internal link between the "
                              "module's two halves; leave it alone. |\n")) << doc;

    const std::string path = testing::TempDir() + "plughost_modules.md";
    const std::vector<std::string> both = {shipped("int2guitext"), shipped("bool2guibool")};
    // Ends before the modules, which are appended at each call. The test goes through write,
    // check, edit, check, repair and check, and expects 0, 0, 1, 0, 0 from the commands in turn.
    const std::vector<std::string> check = joinedWords(joinedWords({"doc"}, docSources()), {"--check", path});
    EXPECT_EQ(plughost(joinedWords(joinedWords({"doc", "-o", path}, docSources()), both)).code, 0);
    const Outcome same = plughost(joinedWords(check, both));
    EXPECT_EQ(same.code, 0) << same.err;
    {
        // The braces close the file before the next command reads it. Everything up to the second
        // module's heading stays as generated, so the first difference lies at that heading and
        // not at the top.
        std::ofstream changed(path, std::ios::binary | std::ios::trunc);
        changed << doc.substr(0, doc.find("## VEK Int2GuiText")) << "## VEK Int2GuiText (edited)\n";
    }
    const Outcome stale = plughost(joinedWords(check, both));
    EXPECT_EQ(stale.code, 1);
    EXPECT_TRUE(contains(stale.err, "differs from the reference of 2 modules generated now, first at line"))
        << stale.err;
    // The repair line, pasted, writes a file the check then accepts.
    const std::string lead = "write it anew with: plughost ";
    // The command to paste is the rest of the line after the lead. Its length is the position of
    // the newline less the start of the lead and the lead's own length.
    const size_t at = stale.err.find(lead);
    ASSERT_NE(at, std::string::npos) << stale.err;
    std::vector<std::string> repair;
    std::istringstream words(stale.err.substr(at + lead.size(), stale.err.find('\n', at) - at - lead.size()));
    // As a shell reads it: a word in single quotes stands without them.
    for (std::string word; words >> word;)
        repair.push_back(word.size() >= 2 && word.front() == '\'' && word.back() == '\'' ? word.substr(1, word.size() - 2)
                                                                                       : word);
    // The words start with the subcommand, because the lead already ends in "plughost ", so they
    // can be passed on as they are. The file is then checked again below, which shows that the
    // command suggested does what it says.
    EXPECT_EQ(plughost(repair).code, 0) << stale.err;
    EXPECT_EQ(plughost(joinedWords(check, both)).code, 0) << "after the repair";

    const Outcome one = plughost(joinedWords(joinedWords({"doc"}, docSources()), {"--check", path + ".none", shipped("int2guitext")}));
    // A reference that does not exist yet counts as out of date, 1, not as wrong usage, 2: the
    // command was right and there is work to do.
    EXPECT_EQ(one.code, 1);
    EXPECT_TRUE(contains(one.err, "is missing")) << one.err;
    std::remove(path.c_str());
}

TEST(Doc, MissingNotesAndExamplesAreNamedWhereTheyBelong) {
    const std::string empty = nativePath(testing::TempDir() + "plughost_doc_empty");
    // Succeeds as well when the folder is left from an earlier run. Nothing may be put into it,
    // since the cases below depend on notes and examples being absent there.
    std::filesystem::create_directories(empty);
    const std::string source = DSP2GUI_SOURCE_DIR;
    const std::string notes = nativePath(source + "/modules"), examples = nativePath(source + "/examples");
    struct Case {
        std::vector<std::string> options;
        int code;
        std::string message;
    };
    // The codes separate two situations. A folder that exists but lacks the module's file gives 1:
    // documentation is still to be written. A folder that does not exist gives 2: the option is
    // wrong. The expected paths go through generic_string because the messages use forward slashes
    // on any platform.
    const Case cases[] = {
        {{}, 1, "int2guitext.sem: no notes: give --notes DIR, the folder holding int2guitext/reference.md"},
        {{"--notes", empty}, 1, std::filesystem::path(empty + "/int2guitext/reference.md").generic_string() + ": missing: write the module's notes there"},
        {{"--notes", notes, "--examples", empty}, 1, std::filesystem::path(empty + "/int2guitext.scenario").generic_string() + ": missing: write the module's example there"},
        {{"--notes", empty + "/nosuchdir"}, 2, "--notes " + empty + "/nosuchdir: no such folder"},
        {{"--notes", notes, "--examples", empty + "/nosuchdir"}, 2, "--examples " + empty + "/nosuchdir: no such folder"},
    };
    for (const Case& c : cases) {
        const Outcome result = plughost(joinedWords(joinedWords({"doc"}, c.options), {shipped("int2guitext")}));
        EXPECT_EQ(result.code, c.code) << c.message << "\n" << result.err;
        EXPECT_TRUE(contains(result.err, c.message)) << result.err;
        // A partly generated document must not be printed, or a caller that redirects stdout would
        // keep it.
        EXPECT_EQ(result.out, "") << "nothing written: " << c.message;
    }
    // Without the example, its notes' tags are not each reported besides.
    const Outcome noExample = plughost({"doc", "--notes", notes, "--examples", empty, shipped("int2guitext")});
    // The missing example is the cause and is reported once. Complaints that tags in the notes are
    // shown by no example would merely follow from it.
    EXPECT_FALSE(contains(noExample.err, "is shown by no example")) << noExample.err;
}

TEST(Command, UsageAndUnknownCommands) {
    // Calling plughost without arguments is an error, 2, whereas asking for help below succeeds
    // with 0 and prints to stdout.
    EXPECT_EQ(plughost({}).code, 2);
    const Outcome unknown = plughost({"play", shipped("int2guiint")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(contains(unknown.err, "unknown command \"play\"")) << unknown.err;
    const Outcome help = plughost({"help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(contains(help.out, "plughost check")) << help.out;
    EXPECT_EQ(plughost({"info"}).code, 2);
    EXPECT_EQ(plughost({"doc"}).code, 2);
}

// ------------------------------------------------- command-line conventions

TEST(Command, EveryCommandHasItsHelpAndTheVersion) {
    for (const char* command : {"info", "run", "check", "doc"}) {
        for (const char* flag : {"--help", "-h"}) {
            const Outcome result = plughost({command, flag});
            EXPECT_EQ(result.code, 0) << command << " " << flag;
            EXPECT_TRUE(contains(result.out, std::string("usage: plughost ") + command)) << result.out;
            // Help that was asked for is the result of the command, so it belongs on stdout and
            // stderr stays empty.
            EXPECT_EQ(result.err, "");
        }
        const Outcome help = plughost({"help", command});
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(contains(help.out, std::string("usage: plughost ") + command)) << help.out;
    }
    const Outcome scenario = plughost({"help", "scenario"});
    EXPECT_EQ(scenario.code, 0);
    for (const char* part : {"host startup report|quiet", "open [keep|N]", "preset <pin> <value>", "[streaming]",
                             "host pins N", "[value N]", "0.1 is 1 V", "3.7V is 0.37", "Warnings"})
        EXPECT_TRUE(contains(scenario.out, part)) << part;
    // Each check is named at the start of a line that says what it does.
    const Outcome check = plughost({"help", "check"});
    // The names come from the program itself, so a check that is added without a line in the help
    // makes this test fail.
    for (const std::string& name : plughost::command::checkNames()) {
        // The blank after the name keeps a longer name with the same beginning from matching, and
        // the newline with four blanks in front finds the name at the start of its line and not
        // inside a sentence.
        const size_t at = check.out.find("\n    " + name + " ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << check.out;
        const std::string line = check.out.substr(at + 1, check.out.find('\n', at + 1) - at - 1);
        // Four blanks, the name, and more than 20 further characters: for "exports" the line must
        // be longer than 4 + 7 + 20 = 31.
        EXPECT_GT(line.size(), 4 + name.size() + 20) << "a description follows: " << line;
    }
    // The series' two value columns are in different units: said so.
    EXPECT_TRUE(contains(plughost({"help", "run"}).out, "input is what the audio line carries (0.1 is 1 V"));
    EXPECT_EQ(plughost({"help", "speed"}).code, 2);
    const Outcome version = plughost({"--version"});
    EXPECT_EQ(version.code, 0);
    // A build in which no version was set still prints a complete line that says so, and exits
    // with 0.
    EXPECT_EQ(version.out, std::string("plughost ") + (std::string(DSP2GUI_VERSION).empty()
                                                           ? "(no version set in this build)"
                                                           : DSP2GUI_VERSION) + "\n");
}

TEST(Command, OptionsTakeTheirValueEitherWayAndErrorsTakeOneLine) {
    const Outcome joined = plughost({"check", "--checks=exports", "--time=0.1", shipped("int2guiint")});
    EXPECT_EQ(joined.code, 0) << joined.out << joined.err;
    EXPECT_TRUE(contains(joined.out, "1 passed")) << joined.out;
    // A switch may be written with "=1", while another word after the equals sign, as in
    // "--json=maybe" below, is refused instead of being taken for on or off.
    const Outcome traced = plughost({"run", "--trace=1", shipped("int2guitext")}, "open\n");
    EXPECT_EQ(traced.code, 0) << traced.err;
    EXPECT_TRUE(contains(traced.out, "  | host>dsp Open -> 0\n")) << traced.out;
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"run", "--bogus", shipped("int2guitext")}, "plughost run: unknown option --bogus (plughost run --help"},
        {{"info", "--json=maybe", shipped("int2guitext")}, "plughost info: --json is a switch"},
        {{"check", "--time"}, "plughost check: --time needs a value"},
        {{"doc"}, "plughost doc: name at least one module"},
    };
    for (const Case& c : cases) {
        const Outcome result = plughost(c.arguments);
        EXPECT_EQ(result.code, 2) << c.message;
        // The message has to be at the very start of stderr: the command's name comes first, so a
        // user of a script with several calls sees which one complained.
        EXPECT_TRUE(startsWith(result.err, c.message)) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "one line: " << result.err;
    }
}

TEST(Command, FoldersAndUnwritableFilesAreMessagesNotAborts) {
    const std::string folder = nativePath(testing::TempDir());
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message;
    };
    // The same folder is given as a scenario, as a reference to compare with, as an output and as
    // a transcript. Opening a folder fails at different points for reading and writing, hence the
    // two messages, but the code is 2 throughout.
    const Case cases[] = {
        {{"run", shipped("int2guitext"), folder}, 2, "is a folder, not a file"},
        {joinedWords(joinedWords({"doc", "--check", folder}, docSources()), {shipped("int2guitext")}), 2,
         "is a folder, not a file"},
        {joinedWords(joinedWords({"doc", "-o", folder}, docSources()), {shipped("int2guitext")}), 2, "cannot write"},
        {{"run", "--transcript", folder, shipped("int2guitext")}, 2, "cannot write"},
    };
    for (const Case& c : cases) {
        const Outcome result = plughost(c.arguments, "open\n");
        EXPECT_EQ(result.code, c.code) << c.arguments[0] << " " << c.arguments[1] << "\n" << result.err;
        EXPECT_TRUE(contains(result.err, c.message)) << result.err;
    }
}

TEST(Command, ABareFileNameIsAPathAndAModuleThatDoesNotLoadIsExit3) {
    // A copy of a module in the current folder, named without a folder.
    const std::string name = "plughost_bare_name_test.sem";
    {
        // Source and target are opened in binary mode, since a translated newline would damage the
        // module, and both are closed by the end of the block, before plughost loads the copy.
        std::ifstream from(shipped("int2guitext"), std::ios::binary);
        std::ofstream to(name, std::ios::binary | std::ios::trunc);
        to << from.rdbuf();
    }
    const Outcome info = plughost({"info", name});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_TRUE(contains(info.out, "identifier  \"VEK Int2GuiText\"")) << info.out;
    // This copy lies in the current folder and not in the temporary one, so it has to be removed
    // here.
    std::remove(name.c_str());
    for (const char* command : {"info", "run", "check", "doc"}) {
        // The scenario text is offered to the four commands alike, though it matters to run alone,
        // so that the loop needs no special case.
        const Outcome result = plughost({command, testModule("no_such_module")}, "open\n");
        EXPECT_EQ(result.code, 3) << command << "\n" << result.err << result.out;
    }
    // Deliverable names are still looked up beside the program.
    EXPECT_EQ(plughost({"info", "int2guitext"}).code, 0);
    // The lookup beside the program may go up and down again through folders; the path shown to
    // the user must have such steps resolved.
    EXPECT_FALSE(contains(plughost({"check", "--checks", "load", "int2guitext"}).out, "/../")) << "paths are normal";
}

// ------------------------------------------------------- scenario language

TEST(Run, WarningsPointAtTrapsWithoutFailing) {
    struct Case {
        const char* module;
        const char* scenario;
        const char* warning;  // null: none
    };
    // Cases two and four are the correct counterparts of the traps: reading after open, and giving
    // the list before it. They keep the warnings from appearing where nothing is amiss. The last
    // one is a line without effect rather than a matter of order.
    const Case cases[] = {
        {"int2guitext", "print Text\nopen\n", "<stdin>:1: warning: a value read before any open"},
        {"int2guitext", "open\nexpect Text \"0\"\n", nullptr},
        {"int2guilist", "open\nlist List \"A=1,B=2\"\n", "<stdin>:2: warning: a list given after the GUI part opened"},
        {"int2guilist", "list List \"A=1,B=2\"\nopen\n", nullptr},
        {"int2guitext", "open\nlist Text \"A,B\"\n", "<stdin>:2: warning: pin 3 \"Text\" is Text, not a list"},
    };
    for (const Case& c : cases) {
        const Outcome result = plughost({"run", shipped(c.module)}, c.scenario);
        // Exit code 0 in each case: a warning goes to stderr and leaves the result of the run as
        // it is.
        EXPECT_EQ(result.code, 0) << c.scenario << result.err;
        if (c.warning)
            EXPECT_TRUE(contains(result.err, c.warning)) << c.scenario << "\n" << result.err;
        else
            EXPECT_EQ(result.err, "") << c.scenario;
    }
}

TEST(Run, ExpectTakesAChoiceNameAndVoltsTakeVolts) {
    const Outcome list = plughost({"run", shipped("int2guilist")},
                                  "list List \"Sine=1,Saw=5\"\nopen\nset Int 5\nexpect List Saw\nexpect List 5\n");
    EXPECT_EQ(list.code, 0) << list.err << list.out;
    EXPECT_TRUE(contains(list.out, "# 2 of 2 expectations met")) << list.out;
    // The name is looked up in the list given earlier in the scenario while the scenario is being
    // read. An unknown choice is therefore a scenario error, 2, and not an unmet expectation, 1.
    const Outcome unknown = plughost({"run", shipped("int2guilist")}, "list List \"Sine=1\"\nexpect List Saw\n");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(contains(unknown.err, "or an entry of \"Sine=1\"")) << unknown.err;
    // 2.5 V is 0.25 on the audio line.
    const Outcome volts = plughost({"run", shipped("volts2guitext")},
                                   "open\nvolts Volts 2.5V\nexpect Text \"2.5\"\nvolts Volts 0.25\nexpect Text \"2.5\"\n");
    // Both volts lines mean the same voltage, 2.5 with the suffix V and 0.25 as the audio line
    // carries it, so the text must read 2.5 after each of them.
    EXPECT_EQ(volts.code, 0) << volts.err << volts.out;
}

// The host's start-up report is a setting every transcript names: quiet, the
// voltage modules sample once a second until the rate parameter changes;
// reporting, at the rate's default of 40 Hz from the start.
TEST(Run, StartupReportIsAHostSettingShownInTheHeader) {
    // The voltage has to keep changing, because a constant one is relayed once and the number of
    // writes would then say nothing about the sample rate. The ramp takes 44100 samples, so it is
    // still rising at the end of the 4410 that are run.
    const char ramp[] = "open\nvolts Volts ramp 0 1 44100\nrun 4410\n";
    const Outcome quiet = plughost({"run", shipped("volts2guitext")}, ramp);
    const Outcome report = plughost({"run", shipped("volts2guitext")}, std::string("host startup report\n") + ramp);
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    ASSERT_EQ(report.code, 0) << report.err;
    EXPECT_TRUE(contains(quiet.out, "# VEK Volts2GuiText\n# host startup quiet\n")) << quiet.out;
    EXPECT_TRUE(contains(report.out, "# VEK Volts2GuiText\n# host startup report\n")) << report.out;
    auto writesAfterRun = [](const std::string& out) {
        // Starts at the echoed run line, so that writes made by open or by setting up the ramp are
        // not counted.
        const std::string after = out.substr(out.find("> run 4410"));
        size_t writes = 0;
        for (size_t at = after.find("wrote 3"); at != std::string::npos; at = after.find("wrote 3", at + 1)) ++writes;
        return writes;
    };
    // At one sample a second the next tick is 44100 samples later, well beyond the 4410 that are
    // run.
    EXPECT_EQ(writesAfterRun(quiet.out), 1u) << quiet.out;   // a tick at 1024, the next a second later
    // At 40 Hz the distance is 44100 / 40 = 1102.5 samples, of which the whole part 1102 is used:
    // 1024, 2126, 3228, 4330. The next would be 5432, after the end of the run.
    EXPECT_EQ(writesAfterRun(report.out), 4u) << report.out;  // 1024, 2126, 3228, 4330
}

TEST(Check, ReplayLinesAreScenarioLinesAndJsonKeepsThemApart) {
    const Outcome result =
        plughost({"check", "--json", "--time", "2", "--checks", "random", testModule("raw_crash")});
    const auto checks = checksOf(parsed(result.out));
    const CheckEntry& random = checks.at("random");
    ASSERT_FALSE(random.replay.empty());
    // The message is meant to be one line in JSON. The scenario lines have their own array, so a
    // script need not cut them out of the text.
    EXPECT_FALSE(contains(random.message, "\n")) << "the lines are in the replay array: " << random.message;
    // The lines read back as a scenario, comments and all: played on the
    // working module of the same pin table, nothing in them is an error.
    std::string scenario;
    for (const std::string& line : random.replay) scenario += line + "\n";
    const std::string path = testing::TempDir() + "plughost_replay.scenario";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << scenario;
    }
    const Outcome replayed = plughost({"run", testModule("raw_relay"), path});
    // Excludes just code 2, the sign of a line that does not read. raw_relay is built from the
    // same source with the same pins, so names, numbers and value types in the lines fit it, and
    // it lacks the fault that ended the other module.
    EXPECT_NE(replayed.code, 2) << scenario << replayed.err;
    EXPECT_FALSE(contains(replayed.err, "error")) << replayed.err;
    std::remove(path.c_str());
}

// ------------------------------------------------------- text forms

TEST(TextForms, FloatsPrintShortestAndReadBackExactly) {
    struct Case {
        // The values are given as bits because comparing floats would not do: 0 equals -0, and a
        // NaN is not equal to itself.
        uint32_t bits;
        const char* text;
    };
    // Among the rows are the smallest positive float (1e-45), 2 to the 24th (16777216) and the
    // largest finite float. The plain NaN patterns of either sign have short names; one with other
    // bits set is written with its whole pattern, as it could not be read back exactly otherwise.
    for (const Case& c : {Case{0x00000000u, "0"}, Case{0x80000000u, "-0"}, Case{0x3DCCCCCDu, "0.1"},
                          Case{0x00000001u, "1e-45"}, Case{0x4B800000u, "16777216"}, Case{0x7F800000u, "inf"},
                          Case{0xFF800000u, "-inf"}, Case{0x7FC00000u, "nan"}, Case{0xFFC00000u, "-nan"},
                          Case{0x7FC00001u, "nan(0x7fc00001)"}, Case{0x7F7FFFFFu, "3.4028235e+38"}}) {
        float value;
        // Copying the bytes is the defined way to see a bit pattern as a float; a cast between
        // pointer types would break the aliasing rules.
        std::memcpy(&value, &c.bits, 4);
        EXPECT_EQ(plughost::formatFloat(value), c.text);
        float back = 0;
        ASSERT_TRUE(plughost::parseFloat(c.text, back)) << c.text;
        uint32_t bits;
        std::memcpy(&bits, &back, 4);
        EXPECT_EQ(bits, c.bits) << c.text;
    }
    float value;
    // 1e39 lies above the largest float, about 3.4e38. It is accepted and becomes infinity instead
    // of being refused.
    EXPECT_TRUE(plughost::parseFloat("1e39", value));
    EXPECT_EQ(value, std::numeric_limits<float>::infinity());
    // A hexadecimal float: 1 times 2 to the power of -3, which is 0.125.
    EXPECT_TRUE(plughost::parseFloat("0x1p-3", value));
    EXPECT_EQ(value, 0.125f);
    // The last entry has the form of a NaN with its pattern, but 0x3f800000 is the pattern of 1.0
    // and so is rejected. The others are empty, incomplete, carry a second sign or have text left
    // over after the number.
    for (const char* bad : {"", "1.5x", "--1", "+-1", "abc", "1e", "nan(0x3f800000)"})
        EXPECT_FALSE(plughost::parseFloat(bad, value)) << bad;
}

TEST(TextForms, IntegersAndQuotedTexts) {
    int32_t value;
    EXPECT_TRUE(plughost::parseInt32("-2147483648", value));
    EXPECT_EQ(value, INT32_MIN);
    EXPECT_TRUE(plughost::parseInt32("0x10", value));
    EXPECT_EQ(value, 16);
    // The first two are one past either end of the 32-bit range: they must be refused, not wrapped
    // round or cut to the limit. The others lack digits, as "0x" does, or have characters that are
    // no part of a number.
    for (const char* bad : {"2147483648", "-2147483649", "", "-", "12a", "--1", "0x"})
        EXPECT_FALSE(plughost::parseInt32(bad, value)) << bad;
    // The quotes make the blank at the end visible, which a pin name may well have.
    EXPECT_EQ(plughost::quoted("Strip Out "), "\"Strip Out \"");
    EXPECT_EQ(plughost::quoted("a\"b\\c\n\x01\xe9"), "\"a\\\"b\\\\c\\n\\x01\\xe9\"");
}

// JSON is UTF-8: UTF-8 passes unchanged, and a byte that is no UTF-8 (a
// Windows-1252 module text) is a surrogate escape that reads back as itself.
TEST(TextForms, JsonStringsAreUtf8AndOtherBytesRoundTrip) {
    struct Case {
        const char* text;
        const char* json;
    };
    // A byte that is not part of valid UTF-8 becomes the code 0xDC00 plus its value, so e9 turns
    // into dce9 and 80 into dc80. Such a code is half of a surrogate pair and cannot come from
    // valid text, so the way back is unambiguous. Overlong, surrogate and cut-off sequences are
    // treated byte by byte in the same way.
    const Case cases[] = {
        {"\xc3\xa9t\xc3\xa9.sem", "\"\xc3\xa9t\xc3\xa9.sem\""},      // UTF-8 "été.sem"
        {"\xe2\x82\xac \xf0\x9f\x8e\xb9", "\"\xe2\x82\xac \xf0\x9f\x8e\xb9\""},  // three and four bytes
        {"\xe9t\xe9", "\"\\udce9t\\udce9\""},                          // Windows-1252 "été"
        {"\x80", "\"\\udc80\""},                                        // the Euro sign in 1252
        {"\xc0\xaf", "\"\\udcc0\\udcaf\""},                            // overlong
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},                // a surrogate in UTF-8
        {"\xe2\x82", "\"\\udce2\\udc82\""},                            // cut short
        {"a\"\\\n\x01\x7f", "\"a\\\"\\\\\\n\\u0001\\u007f\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plughost::jsonString(c.text), c.json) << c.text;
        commandtest::Json back;
        std::string error;
        ASSERT_TRUE(commandtest::parseJson(plughost::jsonString(c.text), back, error)) << error;
        // The escapes are useful only if they can be undone: the text read back must have the
        // bytes that went in, valid or not.
        EXPECT_EQ(back.string, c.text);
    }
}

TEST(TextForms, EnumerationLists) {
    std::vector<plughost::EnumEntry> entries;
    std::string error;
    // An entry without a number takes the one before it plus one: None is 0, so Timing is 1 and
    // System 2.
    ASSERT_TRUE(plughost::parseEnumList("None=0,Timing,System", entries, error));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, "System");
    EXPECT_EQ(entries[2].value, 2);
    // Names may look like numbers: "1=1" is the name 1 with the value 1, and the entry "2" after
    // it is a name that gets the value 2 by counting on. Values may be negative and may go down
    // again, as None=0 does.
    ASSERT_TRUE(plughost::parseEnumList("Any=-1,1=1,2,None=0", entries, error));
    EXPECT_EQ(entries[2].value, 2);
    EXPECT_EQ(entries[3].value, 0);
    // Two commas in a row make an entry without a name. The message counts entries from 1, so the
    // empty one is entry 2.
    EXPECT_FALSE(plughost::parseEnumList("a,,b", entries, error));
    EXPECT_EQ(error, "entry 2 \"\" has no name");
    EXPECT_FALSE(plughost::parseEnumList("a=x", entries, error));
    // b would count on from 2147483647 and leave the 32-bit range, so the whole list is refused.
    EXPECT_FALSE(plughost::parseEnumList("a=2147483647,b", entries, error));
}

// The value a pin holds before anybody sets it, as both plughost and the
// bench's lean host take it from the default text.
TEST(HostProtocol, DefaultValuesFromTheTable) {
    struct Case {
        int32_t datatype;
        const char* text;
        const char* list;
        int32_t intValue;
        float floatValue;
    };
    // A Bool is 1 for "true" in either case and for a number other than 0. An Enum default may be
    // a name from the list or a number: Timing follows None=0 and is 1, Off follows On=5 and is 6.
    // The field that does not belong to the type stays 0, and a missing text gives 0.
    const Case cases[] = {
        {kPinInt, "42", nullptr, 42, 0.0f},
        {kPinInt, "0x10", nullptr, 16, 0.0f},
        {kPinInt, nullptr, nullptr, 0, 0.0f},
        {kPinFloat, "2.5", nullptr, 0, 2.5f},
        {kPinBool, "true", nullptr, 1, 0.0f},
        {kPinBool, "TRUE", nullptr, 1, 0.0f},
        {kPinBool, "2", nullptr, 1, 0.0f},
        {kPinBool, "false", nullptr, 0, 0.0f},
        {kPinEnum, "Timing", "None=0,Timing,System", 1, 0.0f},
        {kPinEnum, "2", "None=0,Timing,System", 2, 0.0f},
        {kPinEnum, "Off", "On=5,Off", 6, 0.0f},
        {kPinEnum, "3", nullptr, 3, 0.0f},
        // A list that does not read names nothing: the default is a number.
        {kPinEnum, "b", "a=x,b", 0, 0.0f},
    };
    for (const Case& c : cases) {
        const plughost::HeldNumber held = plughost::defaultNumber(c.datatype, c.text, c.list);
        EXPECT_EQ(held.intValue, c.intValue) << (c.text ? c.text : "null");
        EXPECT_EQ(held.floatValue, c.floatValue) << (c.text ? c.text : "null");
    }
}

TEST(HostProtocol, StorageCellsAndListTexts) {
    // The three cells have the sizes the storage of a module uses: one byte for a Bool, two for an
    // Enum, four for an Int or a Float. The flag starts at 0x5A so that the 1 expected later can
    // only come from the store.
    struct {
        uint8_t flag = 0x5A;
        int16_t choice = 0;
        int32_t number = 0;
    } storage;
    // A Bool is stored as 0 or 1 whatever number is given, so 7 becomes 1.
    plughost::storeNumber(&storage.flag, kPinBool, {7, 0.0f});
    // A negative choice has to come back from its 16 bits with its sign, as -3 and not as 65533.
    plughost::storeNumber(&storage.choice, kPinEnum, {-3, 0.0f});
    EXPECT_EQ(storage.flag, 1);
    EXPECT_EQ(plughost::loadNumber(&storage.choice, kPinEnum).intValue, -3);
    // An Int and a Float cell are both four bytes, so the same cell serves here; what counts is
    // that the data type is the same for storing and loading.
    plughost::storeNumber(&storage.number, kPinFloat, {0, 1.5f});
    EXPECT_EQ(plughost::loadNumber(&storage.number, kPinFloat).floatValue, 1.5f);

    // GetPinExtraText cuts the list to the capacity, terminator included.
    const std::u16string list = u"A,B,C";
    // Filled with "#" so that the result shows what was written. A capacity of 4 leaves room for
    // three characters and the terminator, "A,B" of the five in the list.
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    plughost::copyExtraText(list.data(), list.size(), buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"A,B");
    // With a capacity of 0 there is no room even for the terminator, so nothing may be written:
    // the "A" from the call before is still there.
    plughost::copyExtraText(list.data(), list.size(), buffer, 0);
    EXPECT_EQ(buffer[0], u'A');

    // The 32-bit sample clock wraps; a time stamp past the wrap lies ahead.
    EXPECT_EQ(plughost::samplesAhead(5, 0xFFFFFFFEll), 7);
    // The first argument is the 32-bit time stamp, the second the running clock. A stamp of 5 seen
    // at 0xFFFFFFFE lies past the wrap: 2 steps to zero and 5 more make 7. The stamp -2 at clock 3
    // lies 5 samples back, which is why the result has a sign.
    EXPECT_EQ(plughost::samplesAhead(-2, 3), -5);
}

TEST(ExportTable, ReadsTheNamesAModuleFileExports) {
    plughost::command::ExportTable table;
    std::string error;
    ASSERT_TRUE(plughost::command::readExportTable(shipped("int2guiint"), table, error)) << error;
    // Compares the whole list, so an additional export or another order fails as well. The same
    // table is then read into again below, where the old names must be replaced and not added to.
    EXPECT_EQ(table.names, (std::vector<std::string>{"getModuleProperties", "makeModule"}));
    ASSERT_TRUE(plughost::command::readExportTable(testModule("raw_third_export"), table, error)) << error;
    EXPECT_EQ(table.names, (std::vector<std::string>{"getModuleProperties", "makeModule", "moduleExtra"}));
    // A file that is not there is reported by the return value and the error text, as a damaged
    // one would have to be; the caller need not catch anything.
    EXPECT_FALSE(plughost::command::readExportTable(testModule("no_such_module"), table, error));
}

}  // namespace
