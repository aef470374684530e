// plughost run --series: the CSV of a run, sample by sample, as the plots of
// the reference read it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/command/commands.h"
#include "tests/command/plughost_call.h"

namespace {

using plughost::command::nativePath;
using plughost::command::runCommand;

using commandtest::Outcome;
using commandtest::plughost;
using commandtest::shipped;

// Each test passes a name of its own, as the files share one folder and a reused name would let
// one run overwrite another's CSV.
std::string seriesFile(const std::string& name) {
    return nativePath(std::string(DSP2GUI_TEST_MODULE_DIR) + "/" + name + ".csv");
}

// The CSV's rows, each split at the commas outside quotes, quotes undone.
std::vector<std::vector<std::string>> readCsv(const std::string& path) {
    // Binary mode keeps a carriage return, which would then show up in the last field of its row.
    // A file that cannot be opened gives no rows.
    std::ifstream file(path, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(file, line);) {
        // Starts with one empty field, so a row always has one field more than it has separating
        // commas, and empty cells are kept.
        std::vector<std::string> fields(1);
        bool quotedField = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // Must come before the plain quote case, which would take the pair for a close and a
            // reopen and lose the character. The cell """42""" opens at its first quote, turns
            // each inner pair into one quote and closes at the last, giving "42" with its quotes.
            if (c == '"' && quotedField && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quotedField = !quotedField;
            } else if (c == ',' && !quotedField) {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        rows.push_back(fields);
    }
    return rows;
}

// The "wrote ..." lines of a transcript, without the "  wrote " before them.
std::vector<std::string> transcriptWrites(const std::string& transcript) {
    std::vector<std::string> writes;
    std::istringstream in(transcript);
    // Matches only at the start of a line; the 8 cut off is the length of "  wrote ", blanks
    // included.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  wrote ", 0) == 0) writes.push_back(line.substr(8));
    return writes;
}

// The single writes in the gui_writes column, in row order, without the header. A cell holds
// several writes joined by "; ", so a written text containing that pair would be split in two.
std::vector<std::string> seriesWrites(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> writes;
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::string& cell = rows[i].at(3);
        // An empty cell adds nothing. For "a; b" the first pass takes "a" and moves to 3; the
        // second finds no separator, takes "b" up to the size of 4 and moves to 6, which ends the
        // loop.
        for (size_t from = 0; !cell.empty() && from <= cell.size();) {
            const size_t end = std::min(cell.find("; ", from), cell.size());
            writes.push_back(cell.substr(from, end - from));
            from = end + 2;
        }
    }
    return writes;
}

TEST(Series, OneRowPerSampleWithTheInputAndTheRelayedValueAtEachTick) {
    // A ramp 0..1 over 4410 samples, sampled at 40 Hz: ticks one block (1024
    // samples) after the start, then every 1102, each relaying 10 times the
    // last sample before it.
    const std::string csv = seriesFile("series_ramp");
    const Outcome result = plughost({"run", "--series", csv, shipped("volts2guitext")},
                                    "open\nedit \"Sample Rate (Hz)\" 40\nvolts Volts ramp 0 1 4410\nrun 4410\n");
    ASSERT_EQ(result.code, 0) << result.err;
    const auto rows = readCsv(csv);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"clock", "input", "relayed", "gui_writes"}));

    std::vector<std::vector<std::string>> samples;
    // Keeps only the rows of samples: those for `open`, `edit` and `volts` leave the input empty
    // and would shift the index, which has to equal the clock below.
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 4u) << i;
        if (!rows[i][1].empty()) samples.push_back(rows[i]);
    }
    ASSERT_EQ(samples.size(), 4410u);
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i][0], std::to_string(i));
    EXPECT_EQ(samples[0][1], "0");
    EXPECT_EQ(samples[2205][1], "0.5");

    // The first tick at 1024 relays sample 1023: 1023 / 4410 = 0.2319728, times 10 is 2.319728.
    // The next is at 1024 + 1102 = 2126 and relays sample 2125.
    const struct {
        size_t tick;
        const char* relayed;
    } ticks[] = {{1024, "2.319728"}, {2126, "4.818594"}, {3228, "7.31746"}, {4330, "9.816326"}};
    for (const auto& tick : ticks) {
        // The row before the tick must still differ, so a value relayed a sample early fails here
        // and one relayed late fails on the next line.
        EXPECT_NE(samples[tick.tick - 1][2], tick.relayed) << tick.tick;
        EXPECT_EQ(samples[tick.tick][2], tick.relayed) << tick.tick;
    }
}

TEST(Series, HoldsEveryGuiWriteOfTheTranscriptInOrder) {
    // Writes from lines that run no samples (open, edit, set) get rows of
    // their own; those of a run come at the end of the stretch they happened in.
    const struct {
        const char* module;
        const char* scenario;
    } cases[] = {
        {"volts2guiint", "open\nvolts Volts 0.25\nedit \"Rounding Mode\" 1\nedit \"Sample Rate (Hz)\" 100\n"
                         "volts Volts sine 0.5 20\nrun 3000\nvolts Volts -0.3\nrun 2000\n"},
        {"int2guitext", "open\nset Int 7\nrun 100\nset Int -3\nconnect Text\nchanged Text\n"},
    };
    // Transcript and CSV come from the same run and are compared with each other, so no written
    // values are spelled out here.
    for (const auto& each : cases) {
        const std::string csv = seriesFile(std::string("series_") + each.module);
        const Outcome result = plughost({"run", "--series", csv, shipped(each.module)}, each.scenario);
        ASSERT_EQ(result.code, 0) << result.err;
        const std::vector<std::string> expected = transcriptWrites(result.out);
        // Two empty lists would be equal too; this makes sure there were writes to compare.
        EXPECT_GT(expected.size(), 3u) << each.module;
        EXPECT_EQ(seriesWrites(readCsv(csv)), expected) << each.module;
    }
}

TEST(Series, WithoutAVoltsInputTheInputColumnStaysEmpty) {
    const std::string csv = seriesFile("series_text");
    const Outcome result = plughost({"run", "--series", csv, shipped("int2guitext")}, "open\nset Int 42\nrun 64\n");
    ASSERT_EQ(result.code, 0) << result.err;
    const auto rows = readCsv(csv);
    ASSERT_EQ(rows.size(), 1u + 2u + 64u);  // header, open, set, the samples
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][1], "") << i;
    // Row 2 is the one for `set`, after the header and `open`. The quotes belong to the relayed
    // text itself, and the last sample still shows it although nothing was set in between.
    EXPECT_EQ(rows[2][2], "\"42\"");
    EXPECT_EQ(rows.back()[2], "\"42\"");
}

TEST(Series, FileThatCannotBeWrittenIsAUsageError) {
    // The module comes first here, so that `--series` stands last with no path after it.
    const Outcome missing = plughost({"run", shipped("int2guitext"), "--series"}, "open\n");
    EXPECT_EQ(missing.code, 2);
    const Outcome unwritable =
        plughost({"run", "--series", nativePath("/nonexistent-folder/x.csv"), shipped("int2guitext")}, "open\n");
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

}  // namespace
