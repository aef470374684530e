// The module reference that `plughost doc` writes: for each module what its
// built file says (about text, pin table, defaults, lists) joined with what
// its author wrote beside it (the reference notes) and its examples as
// plughost plays them.
//
// Reference notes, modules/<deliverable>/reference.md, one statement a line:
//
//   Shows an integer from the audio engine as decimal text.   the purpose (first line)
//   pin 2 "Int": The number to show.                         each pin but the relay pins
//   - [reset] After a connection change ... back to "0".      a behaviour note
//   plot volts2guiint-sampling.svg: The four methods ...      a picture beside the reference
//
// Every note carries a tag that one of the module's examples repeats in a
// comment (`# [reset] ...`) right before the `expect` lines that show it, so
// a note cannot outlive the behaviour it describes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/protocol/instance.h"

namespace plughost::command {

struct ReferenceExample {
    std::string path;        // as shown, e.g. "examples/int2guitext.scenario"
    std::string scenario;    // the file's text
    std::string transcript;  // what `plughost run` printed for it
    bool passed = false;     // every expectation met, no finding
};

struct ReferenceModule {
    // From the built file.
    std::string file;  // "int2guitext.sem"
    std::string identifier;
    std::string about;
    int32_t interfaceVersion = 0;
    std::vector<PinInfo> pins;
    // Written beside it; empty when the module has none.
    std::string notesPath;
    std::string notes;
    std::vector<ReferenceExample> examples;
};

// Fills in a module's notes and examples: <notesDir>/<deliverable>/reference.md
// and <examplesDir>/<deliverable>.scenario or <deliverable>-<topic>.scenario,
// each played by `play` (false: the example does not pass). Either directory
// may be empty for none. Paths are shown as "<last folder>/<file>", the same
// on every machine. False, with `error`, when a file cannot be read.
bool readModuleWriting(ReferenceModule& module, const std::string& notesDir, const std::string& examplesDir,
                       const std::function<bool(const std::string& scenarioPath, std::string& transcript)>& play,
                       std::string& error);

// The reference in Markdown. Each fault of the notes or examples (a pin
// without a description, a name that differs from the built table, a note
// no example backs, a failing example) is added to `problems` as
// "<file>:<line>: <what>"; the text is produced all the same.
std::string generateReference(const std::vector<ReferenceModule>& modules, std::vector<std::string>& problems);

}  // namespace plughost::command
