// plughost doc: the module reference in Markdown, written, printed or
// compared with the committed file.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "host/command/commands.h"
#include "host/command/doc/reference.h"
#include "host/command/shared/arguments.h"
#include "host/command/shared/containment.h"
#include "host/command/shared/files.h"
#include "host/command/shared/help.h"
#include "host/command/shared/i386_plughost.h"
#include "host/command/shared/module_argument.h"
#include "host/command/subcommands.h"
#include "host/loader/module_library.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// Declared ahead because commandDoc() calls it before its definition below.
int writeReference(const Arguments& parsed, const std::vector<std::string>& paths, std::ostream& out,
                   std::ostream& err, const Environment& environment);

}  // namespace

// Everything that can be refused early is checked first: the options, then the place of every
// module, then which plughost must load them. Only then does the work start, through
// runContained().
int commandDoc(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const Environment& environment) {
    Arguments parsed;
    if (!readArguments("doc", arguments,
                       {{"-o", true, "--output"},
                        {"--check", true},
                        {"--notes", true},
                        {"--examples", true},
                        {"--timeout", true},
                        {"--in-process", false}},
                       parsed, err))
        return kExitUsage;
    if (parsed.help) return out << helpText("doc"), kExitOk;
    Containment containment;
    if (!readContainment("doc", arguments, parsed, containment, err)) return kExitUsage;
    if (parsed.has("-o") && parsed.has("--check")) return usageError(err, "doc", "give -o or --check, not both");
    const std::vector<std::string>& modules = parsed.positional;
    if (modules.empty()) return usageError(err, "doc", "name at least one module");
    std::vector<std::string> paths(modules.size());
    size_t handed = 0;
    for (size_t m = 0; m < modules.size(); ++m) {
        // The first module that is not found ends the command, before any module is described.
        if (!locateModule("doc", modules[m], environment, paths[m], err)) return kExitModule;
        // Adds 1 for each module that the i386 plughost has to load.
        handed += loadedByI386Plughost(paths[m]);
    }
    // One process writes the whole reference, so it is all or none: with three modules, 0 or 3
    // handed on is fine, 1 or 2 is refused.
    if (handed && handed < modules.size())
        return usageError(err, "doc", "give the 32-bit modules, which the i386 plughost documents, in a doc of their own");
    // The call is made only when there are modules to hand on, and it fills in the exit code. If
    // it returns false, the work goes on in this process.
    if (int code = 0; handed && handOverToI386Plughost("doc", arguments, modules, paths, environment.program, out,
                                                       err, code))
        return code;
    // The module files are found, and 32-bit ones handed on, before the child
    // process: the i386 plughost contains its own work.
    return runContained(
        containment,
        [&](std::ostream& out, std::ostream& err) { return writeReference(parsed, paths, out, err, environment); },
        out, err);
}

namespace {

// The reference of the modules `parsed` names: printed, written or compared.
int writeReference(const Arguments& parsed, const std::vector<std::string>& paths, std::ostream& out,
                   std::ostream& err, const Environment& environment) {
    const std::vector<std::string>& modules = parsed.positional;
    const std::string outputPath = parsed.value("-o"), checkPath = parsed.value("--check");
    const std::string notesDir = parsed.value("--notes"), examplesDir = parsed.value("--examples");
    std::vector<ReferenceModule> descriptions;
    for (const std::string& path : paths) {
        Description d;
        std::string error;
        if (!describe(path, d, error)) return err << "plughost doc: " << error << "\n", kExitModule;
        ReferenceModule entry;
        entry.file = d.file;
        entry.identifier = d.identifier;
        entry.about = d.about;
        entry.interfaceVersion = d.interfaceVersion;
        entry.pins = d.pins;
        // Plays one example as the run command would. The transcript is filled in even when the
        // run fails, and the false result then makes generateReference() report the example. What
        // the run writes to its error stream is dropped.
        const auto play = [&](const std::string& scenario, std::string& transcript) {
            std::ostringstream played, problems;
            // In the child process the whole doc command runs in.
            const int code = runCommand({"run", "--in-process", path, scenario}, played, problems, environment);
            transcript = played.str();
            return code == kExitOk;
        };
        // An empty folder name means the option was not given, and readModuleWriting() relies on
        // that, so it is passed on as it is.
        if (!readModuleWriting(entry, notesDir.empty() ? "" : nativePath(notesDir),
                               examplesDir.empty() ? "" : nativePath(examplesDir), play, error))
            return err << "plughost doc: " << error << "\n", kExitUsage;
        descriptions.push_back(entry);
    }
    // Sorted by file name so that the order of the arguments does not change the text; otherwise
    // --check could fail on the same modules named in another order.
    std::sort(descriptions.begin(), descriptions.end(),
              [](const ReferenceModule& a, const ReferenceModule& b) { return a.file < b.file; });
    std::vector<std::string> problems;
    const std::string doc = generateReference(descriptions, problems);
    for (const std::string& problem : problems) err << problem << "\n";
    // Leaves before anything is compared, written or printed, so a reference with problems never
    // replaces a good one.
    if (!problems.empty()) return kExitFindings;
    const std::string count =
        std::to_string(descriptions.size()) + (descriptions.size() == 1 ? " module" : " modules");
    if (parsed.has("--check")) {
        std::string committed, error;
        const bool present = readFile(checkPath, committed, error);
        std::error_code code;
        // A file that exists but cannot be read is an error of its own; only a missing one counts
        // as out of date. The error code keeps exists() from throwing.
        if (!present && std::filesystem::exists(std::filesystem::path(nativePath(checkPath)), code))
            return err << "plughost doc: " << error << "\n", kExitUsage;
        if (present && committed == doc) {
            out << checkPath << " is up to date (" << count << ")\n";
            return kExitOk;
        }
        if (present) {
            size_t line = 1, at = 0;
            while (at < doc.size() && at < committed.size() && doc[at] == committed[at]) line += doc[at++] == '\n';
            // Searches from the character before the difference, because the difference may itself
            // be a newline, which would give the wrong line.
            const size_t lineStart = doc.rfind('\n', at ? at - 1 : 0);
            const size_t from = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
            // When the committed file only has extra text after the last newline, from equals the
            // length of doc and the line shown is empty.
            err << checkPath << " differs from the reference of " << count << " generated now, first at line " << line
                << ": " << doc.substr(from, doc.find('\n', from) - from) << "\n";
        } else {
            err << checkPath << " is missing (" << error << ")\n";
        }
        // Repeats the options and modules as the user gave them, quoted for the shell, with the
        // checked path now behind -o.
        err << "write it anew with: plughost doc";
        if (!notesDir.empty()) err << " --notes " << shellWord(notesDir);
        if (!examplesDir.empty()) err << " --examples " << shellWord(examplesDir);
        err << " -o " << shellWord(checkPath);
        for (const std::string& module : modules) err << " " << shellWord(module);
        err << "\n";
        return kExitFindings;
    }
    if (parsed.has("-o")) {
        std::string error;
        // Success is silent here, whereas --check reports it.
        if (!writeFile(outputPath, doc, error)) return err << "plughost doc: " << error << "\n", kExitUsage;
        return kExitOk;
    }
    out << doc;
    return kExitOk;
}

}  // namespace

}  // namespace plughost::command
