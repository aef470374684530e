// The module reference of `plughost doc`: the built pin table in plain words
// joined with the notes written beside the module, and every fault of those
// notes reported, so that the reference cannot drift from the modules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/abi/pins.h"
#include "host/command/commands.h"
#include "host/command/doc/reference.h"

namespace {

using plughost::PinInfo;
using plughost::command::generateReference;
using plughost::command::ReferenceExample;
using plughost::command::ReferenceModule;

// A null `defaultValue` or `list` means the pin has none; the table number is wrapped in a
// `TablePin`. `direction`, `datatype` and `flags` are three plain int32_t in a row, so a swapped
// pair compiles and only shows in the generated table.
PinInfo pin(int32_t tablePin, const char* name, int32_t direction, int32_t datatype, int32_t flags,
            const char* defaultValue = nullptr, const char* list = nullptr) {
    PinInfo info;
    info.tablePin = plughost::TablePin{tablePin};
    info.name = name;
    info.direction = direction;
    info.datatype = datatype;
    info.flags = flags;
    // Kept apart from the text because an absent default and an empty one both leave
    // `defaultValue` as "". Pin 4 below passes "1" and gets true; pin 2 passes nothing and gets
    // false.
    info.hasDefault = defaultValue != nullptr;
    info.defaultValue = defaultValue ? defaultValue : "";
    info.hasEnumList = list != nullptr;
    info.enumList = list ? list : "";
    return info;
}

// A small module: relay pins, an input, an output, a choice and a switch.
ReferenceModule fixture() {
    ReferenceModule module;
    module.file = "float2guiint.sem";
    module.identifier = "VEK Float2GuiInt";
    module.about = "VEK Float To GuiInt - v1.0.2";
    // Pins 0 and 1 are the relay pins, which the notes leave out because their description is
    // fixed. In pin 4's list only the first entry carries a number and the others count on from
    // it: Truncate 0, Round Off 1, Round Up 2. So the default "1" must come out as Round Off.
    module.pins = {
        pin(0, "DSP 2 GUI - Out", kPinOut, kPinFloat, 0x30100),
        pin(1, "DSP 2 GUI - In", kPinIn, kPinFloat, 0x30500),
        pin(2, "Float", kPinIn, kPinFloat, 0x20000),
        pin(3, "Int", kPinOut, kPinInt, 0x20400),
        pin(4, "Rounding Mode", kPinParameter, kPinEnum, 0x20400, "1", "Truncate=0,Round Off,Round Up"),
        pin(5, "Check ", kPinParameter, kPinBool, 0x20400, "0"),
    };
    module.notesPath = "modules/float2guiint/reference.md";
    // The first line is the summary shown in the module index. Pins 2 to 5 each need a line whose
    // quoted name matches the table exactly, trailing blank included. The tag in the last line
    // ties that note to an example.
    module.notes =
        "Rounds a float.\n"
        "\n"
        "pin 2 \"Float\": The number to round.\n"
        "pin 3 \"Int\": The rounded number.\n"
        "pin 4 \"Rounding Mode\": How it rounds.\n"
        "pin 5 \"Check \": A switch.\n"
        "- [truncate] Truncate rounds toward minus infinity.\n";
    // Backs the [truncate] note: the tagged comment is followed by an `expect`, without which the
    // note would count as unshown. The closing `true` says the example passed.
    module.examples = {{"examples/float2guiint.scenario",
                        "open\n# [truncate] Down, also below zero.\nset Float -2.5\nexpect Int -3\n",
                        "> open\n", true}};
    return module;
}

// A plain substring search, so an expected text ending in "\n" also fixes where its line ends.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Ends each problem with a newline, so one search covers them all and a failure message lists them
// one below the other. No problems give an empty string.
std::string joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& problem : problems) all += problem + "\n";
    return all;
}

// Looks for whole table rows up to their newline, so an extra or missing column fails, while the
// order of the rows is not checked.
TEST(Reference, PinTableInPlainWordsWithTheNotes) {
    std::vector<std::string> problems;
    const std::string doc = generateReference({fixture()}, problems);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    for (const char* line : {
             "| [VEK Float2GuiInt](#vek-float2guiint) | `float2guiint.sem` | Rounds a float. |\n",
             "| 0 | `\"DSP 2 GUI - Out\"` | output, DSP side | float | - | Internal link between the module's two "
             "halves; leave it alone. |\n",
             "| 1 | `\"DSP 2 GUI - In\"` | input, GUI side | float | - | Internal link between the module's two "
             "halves; leave it alone. |\n",
             "| 2 | `\"Float\"` | input, DSP side | float | - | The number to round. |\n",
             "| 3 | `\"Int\"` | output, GUI side | integer | - | The rounded number. |\n",
             // The default as its choice's name; the trailing blank of a name shows.
             "| 4 | `\"Rounding Mode\"` | parameter | choice: Truncate, Round Off, Round Up | Round Off | How it "
             "rounds. |\n",
             "| 5 | `\"Check \"` | parameter | on/off | off | A switch. |\n",
             "- Truncate rounds toward minus infinity.\n",
             "Example `examples/float2guiint.scenario`:\n",
         })
        EXPECT_TRUE(contains(doc, line)) << line << "\n" << doc;
    // The loop above finds the note with its tag removed, but would not notice a second, tagged
    // copy elsewhere in the text.
    EXPECT_FALSE(contains(doc, "- [truncate]")) << "the tag is for the check, not the reader";
}

TEST(Reference, FaultsOfTheNotesAreReportedWithTheirLine) {
    const struct {
        const char* what;
        std::string notes;
        // Replaces the fixture's scenario. In the two [nan] cases it decides the result: the first
        // never mentions the tag, and in the second the comment [other] comes before the `expect`,
        // which therefore no longer counts for [nan].
        std::string scenario;
        bool passed;
        // Only a part of the expected report, since short notes bring further problems with them:
        // "Rounds." alone leaves pins 2 to 5 undescribed.
        const char* problem;
    } cases[] = {
        {"pin without description", "Rounds.\npin 2 \"Float\": x\npin 4 \"Rounding Mode\": x\npin 5 \"Check \": x\n",
         "", true, "modules/float2guiint/reference.md: pin 3 \"Int\" has no description"},
        {"name not in the built table (trailing blank missing)",
         "Rounds.\npin 2 \"Float\": x\npin 3 \"Int\": x\npin 4 \"Rounding Mode\": x\npin 5 \"Check\": x\n", "", true,
         "reference.md:5: pin 5 is \"Check \" in the built file, not \"Check\""},
        {"pin the module does not have", "Rounds.\npin 2 \"Float\": x\npin 3 \"Int\": x\npin 4 \"Rounding Mode\": x\n"
         "pin 5 \"Check \": x\npin 9 \"Nine\": x\n", "", true, "reference.md:6: the module has no pin 9"},
        {"relay pin described", "Rounds.\npin 0 \"DSP 2 GUI - Out\": x\n", "", true,
         "reference.md:2: pin 0 is the relay pin; its description is fixed"},
        {"note no example shows", "Rounds.\n- [nan] NaN gives the smallest integer.\n",
         "open\n# [truncate]\nexpect Int 0\n", true, "reference.md:2: note [nan] is shown by no example"},
        {"tagged comment without an expect after it", "Rounds.\n- [nan] NaN gives the smallest integer.\n",
         "open\n# [nan] NaN.\nset Float nan\n# [other]\nexpect Int 0\n", true,
         "reference.md:2: note [nan] is shown by no example"},
        {"line of no known kind", "Rounds.\nsome words\n", "", true,
         "reference.md:2: not a pin line, a note or a plot: \"some words\""},
        {"failing example", "Rounds.\n", "open\n", false, "examples/float2guiint.scenario: the example does not pass"},
    };
    for (const auto& each : cases) {
        // A fresh fixture for each case, so that no notes or scenario carry over from the one
        // before.
        ReferenceModule module = fixture();
        module.notes = each.notes;
        module.examples[0].scenario = each.scenario;
        module.examples[0].passed = each.passed;
        std::vector<std::string> problems;
        // The returned text is dropped; this test is about what lands in `problems`.
        generateReference({module}, problems);
        EXPECT_TRUE(contains(joined(problems), each.problem)) << each.what << "\n" << joined(problems);
    }
}

// The fixture's own example still backs [truncate], while the added one has to back [mode] and
// [up] with a single `expect`. Reading only the first tag of a comment would leave [up] reported.
TEST(Reference, NoteBackedInASecondExampleAndSeveralTagsInOneComment) {
    ReferenceModule module = fixture();
    // Appending works because the fixture's notes end in a newline; without it "- [mode]" would
    // run on from the [truncate] note.
    module.notes += "- [mode] A mode change rounds again.\n- [up] Round Up goes up.\n";
    module.examples.push_back({"examples/float2guiint-modes.scenario",
                               "open\n# [mode] [up] Both at once.\nedit \"Rounding Mode\" 2\nexpect Int 0\n", "", true});
    std::vector<std::string> problems;
    generateReference({module}, problems);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The committed reference is what the built modules, their notes and their
// examples give now; a note that loses its example fails the check.
TEST(Reference, DocJoinsTheNotesAndExamplesOfTheRepository) {
    // Goes through `runCommand` with the real module, notes and examples, where the tests above
    // call `generateReference` on made-up ones. The input stream is empty, as everything the
    // command needs is in its arguments.
    std::ostringstream out, err;
    std::istringstream in;
    plughost::command::Environment environment;
    environment.program = plughost::command::nativePath(PLUGHOST_PROGRAM);
    environment.input = &in;
    const std::string source = DSP2GUI_SOURCE_DIR;
    const std::string module = plughost::command::nativePath(std::string(DSP2GUI_MODULE_DIR) + "/int2guitext.sem");
    const int code = plughost::command::runCommand(
        {"doc", "--notes", source + "/modules", "--examples", source + "/examples", module}, out, err, environment);
    // Stops here on a failure, since the text below would be missing for a reason that only the
    // error output tells.
    ASSERT_EQ(code, 0) << err.str();
    // The row of pin 3 is matched only as far as "decimal", so the rest of its description may
    // change freely. The last part spans two lines, which requires the write to follow directly on
    // the `set` that caused it.
    for (const char* part : {"Shows an integer from the audio engine as decimal text.\n",
                             "| 3 | `\"Text\"` | output, GUI side | text | - | The number in decimal",
                             "Example `examples/int2guitext.scenario`:\n", "\nAs plughost plays it:\n",
                             "> set Int 7\n  wrote 3 \"Text\" = \"7\"\n"})
        EXPECT_TRUE(contains(out.str(), part)) << part << "\n" << out.str();
}

}  // namespace
