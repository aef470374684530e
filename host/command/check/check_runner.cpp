// Running checks in child processes and reading back what they found, what
// they were doing when they crashed, or that they hung: the parts every
// platform shares (child_process.h).
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include "host/command/check/check.h"
#include "host/command/check/child_process.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// Messages and lines with backslash and line feed escaped.
std::string escaped(const std::string& text) {
    // The backslash is escaped as well so that the text can be restored exactly: a backslash
    // followed by the letter n becomes two backslashes and n, which cannot be mistaken for a line
    // feed.
    std::string line;
    for (char c : text) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

// Reads pairs from left to right, stepping over both characters of each. A single backslash at the
// very end has no partner and is kept as it is.
std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[i + 1] == 'n' ? '\n' : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Gives check numbers in table order, whatever the order in options.only; a name given twice
// selects its check once.
std::vector<size_t> selectedChecks(const CheckOptions& options) {
    std::vector<size_t> selected;
    const auto& names = checkNames();
    for (size_t i = 0; i < names.size(); ++i) {
        bool wanted = options.only.empty();
        for (const std::string& name : options.only) wanted = wanted || name == names[i];
        if (wanted) selected.push_back(i);
    }
    return selected;
}

}  // namespace

// The replay lines come first because decodeLine gathers them until the result line closes the
// group. A failed check 2 with the message "x" ends in "result 2 failed x".
std::string encodeResult(size_t index, const CheckResult& result) {
    std::string lines;
    for (const std::string& line : result.replay) lines += "replay " + escaped(line) + "\n";
    return lines + "result " + std::to_string(index) + " " + statusName(result.status) + " " +
           escaped(result.message) + "\n";
}

bool decodeLine(const std::string& line, std::vector<std::string>& pending, size_t& index, CheckResult& result) {
    if (startsWith(line, "replay ")) {
        pending.push_back(unescaped(line.substr(7)));
        return false;
    }
    if (!startsWith(line, "result ")) return false;
    // The message is whatever follows the second space found here, so it may contain spaces or be
    // empty. In "result 2 passed " the spaces are at 8 and 15, and the message is the empty rest.
    const size_t space1 = line.find(' ', 7);
    if (space1 == std::string::npos) return false;
    const size_t space2 = line.find(' ', space1 + 1);
    if (space2 == std::string::npos) return false;
    int64_t number;
    if (!parseInt64(line.substr(7, space1 - 7), number) || number < 0) return false;
    index = static_cast<size_t>(number);
    const std::string status = line.substr(space1 + 1, space2 - space1 - 1);
    bool known = false;
    for (const CheckStatus candidate :
         {CheckStatus::Passed, CheckStatus::Failed, CheckStatus::Crashed, CheckStatus::Hung, CheckStatus::Skipped})
        if (status == statusName(candidate)) {
            result.status = candidate;
            known = true;
        }
    if (!known) return false;
    result.message = unescaped(line.substr(space2 + 1));
    result.replay = std::move(pending);
    pending.clear();
    return true;
}

// Turns a C++ exception into a failed result that carries the journal's lines as its replay.
// runCheckChild recognizes this case by the words "exception escaped" in the message, so the two
// texts must change together.
CheckResult guardedCheck(const std::string& check, const std::string& path, const CheckOptions& options,
                         Journal& journal) {
    std::string message = "an exception escaped from the module";
    try {
        return runCheck(check, path, options, journal);
    } catch (const std::exception& error) {
        message += std::string(": ") + error.what();
    } catch (...) {
    }
    CheckResult result{check, CheckStatus::Failed, message, journal.recent()};
    if (!result.replay.empty()) result.message += "; host actions up to it:";
    return result;
}

// Builds the result for a check that could not report one itself, from the output it left and its
// journal. The message quotes one line of the output: the first with a known error word, else the
// first that is not blank.
CheckResult lostCheck(const std::string& check, CheckStatus status, const std::string& how,
                      const std::string& output, const Journal& journal) {
    std::string message = how;
    // The first line a sanitizer or the runtime printed says most.
    std::string key;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        // Lines made up only of blanks and equals signs are separators and would say nothing as
        // the quoted line.
        if (line.find_first_not_of(" \t\r=") == std::string::npos) continue;
        if (key.empty()) key = line;
        if (line.find("ERROR") != std::string::npos || line.find("runtime error") != std::string::npos ||
            line.find("terminate") != std::string::npos) {
            key = line;
            break;
        }
    }
    if (!key.empty()) message += ": " + (key.size() > 300 ? key.substr(0, 300) + "..." : key);
    CheckResult result{check, status, message, journal.recent()};
    if (!result.replay.empty()) result.message += "; host actions up to it:";
    return result;
}

// Here from is a position in selected, not a check number: with selected {0, 4, 9} and from 1,
// "requests" and "random" are reported as skipped.
void skipChecks(std::vector<CheckResult>& results, const std::vector<size_t>& selected, size_t from,
                const std::string& why) {
    for (size_t k = from; k < selected.size(); ++k)
        results.push_back({checkNames()[selected[k]], CheckStatus::Skipped, why});
}

// The format drops trailing zeros: 12.0 gives "12" and 2.5 gives "2.5".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::vector<CheckResult> checkModule(const std::string& path, const CheckOptions& options,
                                     const std::string& childProgram) {
    return runChecksInChildren(path, options, selectedChecks(options), childProgram);
}

// Here first is a check number, not a position among the selected: with checks 0, 4 and 9 selected
// and first 4, the loop runs 4 and 9. The outcome travels only in the printed lines.
int runCheckChild(const std::string& path, const CheckOptions& options, size_t first, const std::string& journalName) {
    Journal local;
    local.clear();
    Journal* journal = enterCheckChild(journalName, local);
    const std::vector<size_t> selected = selectedChecks(options);
    for (size_t index : selected) {
        if (index < first) continue;
        journal->clear();
        // Noted before the check starts, so that the journal names the running check if the
        // process dies. The clear inside runCheck resets only the line count and leaves this field
        // alone.
        journal->check = static_cast<int32_t>(index);
        const CheckResult result = guardedCheck(checkNames()[index], path, options, *journal);
        // Flushed after each result, so that a crash in the next check cannot take this one with
        // it.
        std::cout << encodeResult(index, result) << std::flush;
        // If the module cannot be loaded, the later checks have nothing to work on.
        if (result.check == "load" && result.status != CheckStatus::Passed) break;
        // After an exception the module's state is unknown: let the parent
        // start a fresh process for the next check.
        if (result.status != CheckStatus::Passed && result.message.find("exception escaped") != std::string::npos)
            break;
    }
    std::cout.flush();
    return 0;
}

}  // namespace plughost::command
