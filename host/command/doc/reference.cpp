#include "host/command/doc/reference.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "framework/abi/pins.h"
#include "host/command/shared/files.h"
#include "host/report/pin_text.h"
#include "host/text/enum_list.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

const char kRelayDescription[] = "Internal link between the module's two halves; leave it alone.";
const char kNotesFormat[] = "its purpose on the first line, `pin N \"Name\": ...` for each pin, `- [tag] ...` for each behaviour";

struct PinNote {
    int line = 0;
    std::string name;
    std::string text;
};

struct BehaviourNote {
    int line = 0;
    std::string tag;
    std::string text;
};

struct Plot {
    std::string file;
    std::string caption;
};

struct Notes {
    std::string purpose;
    std::map<int32_t, PinNote> pins;
    std::vector<BehaviourNote> behaviour;
    std::vector<Plot> plots;
};

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// `pin 3 "Name": text`, the name quoted as plughost quotes it.
bool parsePinNote(const std::string& line, int32_t& pin, PinNote& note) {
    size_t at = 4;
    size_t end = line.find(' ', at);
    if (end == std::string::npos || !parseInt32(line.substr(at, end - at), pin)) return false;
    at = end + 1;
    if (at >= line.size() || line[at] != '"') return false;
    std::string name;
    for (++at; at < line.size() && line[at] != '"'; ++at) name += line[at];
    if (at + 2 >= line.size() || line[at + 1] != ':' || line[at + 2] != ' ') return false;
    note.name = name;
    note.text = trimmed(line.substr(at + 3));
    return !note.text.empty();
}

Notes parseNotes(const std::string& path, const std::string& text, std::vector<std::string>& problems) {
    Notes notes;
    int number = 0;
    for (const std::string& raw : lines(text)) {
        ++number;
        const std::string line = trimmed(raw);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.empty()) continue;
        if (number == 1) {
            notes.purpose = line;
        } else if (startsWith(line, "pin ")) {
            int32_t pin = 0;
            PinNote note;
            note.line = number;
            if (!parsePinNote(line, pin, note))
                problems.push_back(where + "a pin line reads: pin <number> \"<name>\": <what it does>");
            else if (!notes.pins.emplace(pin, note).second)
                problems.push_back(where + "pin " + std::to_string(pin) + " is described twice");
        } else if (startsWith(line, "- [")) {
            const size_t close = line.find(']');
            BehaviourNote note{number, line.substr(3, close == std::string::npos ? 0 : close - 3),
                               close == std::string::npos ? "" : trimmed(line.substr(close + 1))};
            if (note.tag.empty() || note.text.empty())
                problems.push_back(where + "a note reads: - [<tag>] <what the module does>");
            else
                notes.behaviour.push_back(note);
        } else if (startsWith(line, "plot ")) {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos)
                problems.push_back(where + "a plot line reads: plot <file>: <caption>");
            else
                notes.plots.push_back({line.substr(5, colon - 5), trimmed(line.substr(colon + 2))});
        } else {
            problems.push_back(where + "not a pin line, a note or a plot: " + plughost::quoted(line));
        }
    }
    if (notes.purpose.empty()) problems.push_back(path + ":1: the first line says what the module is for");
    return notes;
}

// The tags whose comment an `expect` line follows, in any of the examples.
std::set<std::string> backedTags(const std::vector<ReferenceExample>& examples) {
    std::set<std::string> backed;
    for (const ReferenceExample& example : examples) {
        std::vector<std::string> current;
        for (const std::string& raw : lines(example.scenario)) {
            const std::string line = trimmed(raw);
            if (startsWith(line, "#")) {
                std::vector<std::string> tags;
                for (size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
                    const size_t close = line.find(']', open);
                    if (close == std::string::npos) break;
                    tags.push_back(line.substr(open + 1, close - open - 1));
                }
                if (!tags.empty()) current = tags;
            } else if (startsWith(line, "expect ")) {
                backed.insert(current.begin(), current.end());
            }
        }
    }
    return backed;
}

// Markdown table cells: a bar would end the cell.
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string anchor(const std::string& heading) {
    std::string out;
    for (char c : heading) {
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') out += c;
        else if (c == ' ') out += '-';
    }
    return out;
}

bool isRelayPin(const PinInfo& pin) { return pin.tablePin == kLinkOutTablePin || pin.tablePin == kLinkInTablePin; }

std::string directionWords(const PinInfo& pin) {
    const bool gui = pin.flags & kPinFlagGuiSide;
    switch (pin.direction) {
        case kPinIn: return gui ? "input, GUI side" : "input, DSP side";
        case kPinOut: return gui ? "output, GUI side" : "output, DSP side";
        case kPinParameter: return "parameter";
        default: return directionName(pin.direction);
    }
}

std::string choiceNames(const PinInfo& pin) {
    std::vector<EnumEntry> entries;
    std::string error;
    if (!parseEnumList(pin.enumList, entries, error)) return plughost::quoted(pin.enumList);
    std::string names;
    for (const EnumEntry& entry : entries) names += (names.empty() ? "" : ", ") + entry.name;
    return names;
}

std::string typeWords(const PinInfo& pin) {
    switch (pin.datatype) {
        case kPinEnum: return pin.hasEnumList ? "choice: " + choiceNames(pin) : "list choice";
        case kPinText: return "text";
        case kPinMidi: return "MIDI";
        case kPinBool: return "on/off";
        case kPinVolts: return "audio voltage";
        case kPinFloat: return "float";
        case kPinInt: return "integer";
        default: return datatypeName(pin.datatype);
    }
}

std::string defaultWords(const PinInfo& pin) {
    if (!pin.hasDefault) return "-";
    if (pin.datatype == kPinEnum && pin.hasEnumList) {
        std::vector<EnumEntry> entries;
        std::string error;
        int32_t value = 0;
        if (parseEnumList(pin.enumList, entries, error) && parseInt32(pin.defaultValue, value))
            for (const EnumEntry& entry : entries)
                if (entry.value == value) return entry.name;
    }
    if (pin.datatype == kPinBool && (pin.defaultValue == "0" || pin.defaultValue == "1"))
        return pin.defaultValue == "1" ? "on" : "off";
    if (pin.datatype == kPinText) return pin.defaultValue.empty() ? "empty" : "`" + plughost::quoted(pin.defaultValue) + "`";
    return pin.defaultValue;
}

std::string fenced(const std::string& text) {
    return "```text\n" + text + (text.empty() || text.back() != '\n' ? "\n" : "") + "```\n";
}

void writeModule(std::ostringstream& doc, const ReferenceModule& module, std::vector<std::string>& problems) {
    Notes notes;
    const bool hasNotes = !module.notesPath.empty() && !module.notesMissing;
    if (module.notesPath.empty())
        problems.push_back(module.file + ": no notes: give --notes DIR, the folder holding " +
                           module.file.substr(0, module.file.rfind(".sem")) + "/reference.md");
    else if (module.notesMissing)
        problems.push_back(module.notesPath + ": missing: write the module's notes there (" + kNotesFormat + ")");
    if (hasNotes) notes = parseNotes(module.notesPath, module.notes, problems);
    const std::string notesWhere = module.notesPath.empty() ? module.file : module.notesPath;
    if (!module.missingExample.empty())
        problems.push_back(module.missingExample + ": missing: write the module's example there, a scenario "
                           "whose `# [tag]` comments show its notes");

    doc << "\n## " << module.identifier << "\n\n";
    if (!notes.purpose.empty()) doc << notes.purpose << "\n\n";
    doc << "File `" << module.file << "`. Its about text:\n\n" << fenced(module.about) << "\n";

    doc << "| Pin | Name | Direction | Type | Default | What it does |\n|---|---|---|---|---|---|\n";
    for (const PinInfo& pin : module.pins) {
        std::string description;
        const auto note = notes.pins.find(indexOf(pin.tablePin));
        if (isRelayPin(pin)) {
            description = kRelayDescription;
            if (note != notes.pins.end())
                problems.push_back(notesWhere + ":" + std::to_string(note->second.line) + ": pin " +
                                   std::to_string(indexOf(pin.tablePin)) +
                                   " is the relay pin; its description is fixed");
        } else if (note == notes.pins.end()) {
            if (hasNotes) problems.push_back(notesWhere + ": pin " + pinLabel(pin) + " has no description");
        } else if (note->second.name != pin.name) {
            problems.push_back(notesWhere + ":" + std::to_string(note->second.line) + ": pin " +
                               std::to_string(indexOf(pin.tablePin)) + " is " + plughost::quoted(pin.name) +
                               " in the built file, not " + plughost::quoted(note->second.name));
        } else {
            description = note->second.text;
        }
        doc << "| " << indexOf(pin.tablePin) << " | `" << cell(plughost::quoted(pin.name)) << "` | "
            << directionWords(pin) << " | " << cell(typeWords(pin)) << " | " << cell(defaultWords(pin)) << " | "
            << cell(description) << " |\n";
    }
    for (const auto& [number, note] : notes.pins)
        if (number < 0 || static_cast<size_t>(number) >= module.pins.size())
            problems.push_back(notesWhere + ":" + std::to_string(note.line) + ": the module has no pin " +
                               std::to_string(number));

    const std::set<std::string> backed = backedTags(module.examples);
    if (!notes.behaviour.empty()) {
        doc << "\nNotes:\n\n";
        for (const BehaviourNote& note : notes.behaviour) {
            doc << "- " << note.text << "\n";
            if (!backed.count(note.tag) && module.missingExample.empty())
                problems.push_back(notesWhere + ":" + std::to_string(note.line) + ": note [" + note.tag +
                                   "] is shown by no example: add `# [" + note.tag +
                                   "]` before the expect lines that show it");
        }
    }
    for (const Plot& plot : notes.plots)
        doc << "\n![" << plot.file.substr(0, plot.file.rfind('.')) << "](" << plot.file << ")\n\n" << plot.caption << "\n";

    for (const ReferenceExample& example : module.examples) {
        doc << "\nExample `" << example.path << "`:\n\n" << fenced(example.scenario) << "\nAs plughost plays it:\n\n"
            << fenced(example.transcript);
        if (!example.passed)
            problems.push_back((module.examplesFolder.empty()
                                    ? example.path
                                    : (std::filesystem::path(module.examplesFolder) /
                                       example.path.substr(example.path.rfind('/') + 1)).generic_string()) +
                               ": the example does not pass");
    }
}

// "examples/int2guitext.scenario" for any path of the examples folder.
std::string shownPath(const std::string& directory, const std::string& relative) {
    std::filesystem::path folder(directory);
    if (!folder.has_filename()) folder = folder.parent_path();
    return folder.filename().generic_string() + "/" + relative;
}

}  // namespace

bool readModuleWriting(ReferenceModule& module, const std::string& notesDir, const std::string& examplesDir,
                       const std::function<bool(const std::string& scenarioPath, std::string& transcript)>& play,
                       std::string& error) {
    namespace fs = std::filesystem;
    const std::string deliverable = module.file.substr(0, module.file.rfind(".sem"));
    std::error_code failure;
    if (!notesDir.empty()) {
        if (!fs::is_directory(notesDir, failure)) return error = "--notes " + notesDir + ": no such folder", false;
        const fs::path notes = fs::path(notesDir) / deliverable / "reference.md";
        module.notesPath = notes.generic_string();
        module.notesMissing = !fs::exists(notes, failure);
        if (std::string unused; !module.notesMissing && !readFile(notes.string(), module.notes, unused))
            return error = "cannot read " + module.notesPath, false;
    }
    if (examplesDir.empty()) return true;
    if (!fs::is_directory(examplesDir, failure)) return error = "--examples " + examplesDir + ": no such folder", false;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(examplesDir, failure)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".scenario" &&
            (name == deliverable + ".scenario" || startsWith(name, deliverable + "-")))
            names.push_back(name);
    }
    if (failure) return error = "cannot read the folder " + examplesDir, false;
    std::sort(names.begin(), names.end());
    module.examplesFolder = fs::path(examplesDir).generic_string();
    if (names.empty()) module.missingExample = (fs::path(examplesDir) / (deliverable + ".scenario")).generic_string();
    for (const std::string& name : names) {
        ReferenceExample example;
        const fs::path path = fs::path(examplesDir) / name;
        example.path = shownPath(examplesDir, name);
        if (std::string unused; !readFile(path.string(), example.scenario, unused))
            return error = "cannot read " + path.generic_string(), false;
        example.passed = play(path.string(), example.transcript);
        module.examples.push_back(example);
    }
    return true;
}

std::string generateReference(const std::vector<ReferenceModule>& modules, std::vector<std::string>& problems) {
    std::ostringstream doc;
    doc << "# Module reference\n\n"
           "<!-- Generated by `plughost doc` from the built module files, the notes beside each module "
           "(modules/<name>/reference.md) and its examples; do not edit. `make docs` writes it anew and "
           "`make test` fails while it is out of date. -->\n\n"
           "Each module carries one value from the host's audio engine (the module's DSP half) to the "
           "user interface (its GUI half). Pins on the DSP side are wired in the audio engine; pins on the GUI "
           "side connect to controls and other GUI modules; parameters are set in the module's properties. "
           "The two \"DSP 2 GUI\" pins of every module are the internal link between its two halves: leave "
           "them alone. Pin names are quoted exactly as the host shows them, trailing blanks included. "
           "Voltages: the audio line carries 0.1 for 1 volt.\n\n"
           "Each module ends with an example as plughost, our test host, plays it: `set` changes an input "
           "on the DSP side, `edit` is the user changing a GUI-side pin or parameter, `list` is the list a "
           "control attached to the pin reports, `volts` feeds an audio input, `run` lets samples pass, "
           "`connect` is a connection change and `expect` checks a value. Every line is shown after `>`, "
           "with every value the module writes (`wrote <pin> \"<name>\" = <value>`).\n\n"
           "| Module | File | What it does |\n|---|---|---|\n";
    for (const ReferenceModule& module : modules) {
        std::string purpose;
        if (!module.notes.empty()) purpose = trimmed(module.notes.substr(0, module.notes.find('\n')));
        doc << "| [" << cell(module.identifier) << "](#" << anchor(module.identifier) << ") | `" << cell(module.file)
            << "` | " << cell(purpose) << " |\n";
    }
    for (const ReferenceModule& module : modules) writeModule(doc, module, problems);
    return doc.str();
}

}  // namespace plughost::command
