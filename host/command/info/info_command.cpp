// plughost info: what a module file says of itself, as a table or as JSON.
#include <sstream>

#include "host/command/shared/arguments.h"
#include "host/command/shared/containment.h"
#include "host/command/shared/help.h"
#include "host/command/shared/module_argument.h"
#include "host/command/shared/i386_plughost.h"
#include "host/command/subcommands.h"
#include "host/report/pin_text.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// An absent value shows as a bare "-", while a present one goes through quoted, so an empty
// default and no default stay apart in the table.
std::string optionalText(bool present, const std::string& text) { return present ? plughost::quoted(text) : "-"; }

// The JSON counterpart of optionalText: null stands for an absent value, and a present one is a
// string even when it is empty.
std::string jsonOptional(bool present, const std::string& text) { return present ? jsonString(text) : "null"; }

// Columns padded to their widest cell.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
    // The widths are gathered over all rows first, since a later row may hold the widest cell.
    // Rows may differ in length.
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            // Cells are visited from left to right, so one new entry is enough whenever a row
            // reaches a column for the first time.
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Two blanks part the columns: a 3-character cell in a column of width 4 gets 4 - 3 +
            // 2 = 3. The last cell gets none, so padding adds no blanks at the line's end.
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        out << line << "\n";
    }
}

// Declared ahead because commandInfo calls it from its lambda; the second unnamed namespace below
// is the same one, so this is the function defined there.
int showInfo(const std::string& path, bool json, std::ostream& out, std::ostream& err);

}  // namespace

// Checks the arguments first, then finds the module, then chooses who reads it: the i386 plughost
// when the file's format calls for it, otherwise showInfo under runContained. Usage faults return
// kExitUsage before any module is looked for.
int commandInfo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const Environment& environment) {
    Arguments parsed;
    if (!readArguments("info", arguments, {{"--json", false}, {"--timeout", true}, {"--in-process", false}}, parsed,
                       err))
        return kExitUsage;
    if (parsed.help) return out << helpText("info"), kExitOk;
    Containment containment;
    if (!readContainment("info", arguments, parsed, containment, err)) return kExitUsage;
    if (parsed.positional.size() != 1) return usageError(err, "info", "name one module");
    std::string path;
    if (!locateModule("info", parsed.positional[0], environment, path, err)) return kExitModule;
    // When the hand-over answers false, `code` is not used and the command goes on here, so
    // showInfo still gets to report on the file.
    if (int code = 0; loadedByI386Plughost(path) &&
                      handOverToI386Plughost("info", arguments, parsed.positional, {path}, environment.program, out,
                                             err, code))
        return code;
    const bool json = parsed.has("--json");
    // The lambda's own `out` and `err` hide the outer ones, so showInfo writes to the streams that
    // runContained passes in.
    return runContained(
        containment, [&](std::ostream& out, std::ostream& err) { return showInfo(path, json, out, err); }, out, err);
}

namespace {

// What the module says of itself, on `out`.
int showInfo(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    Description d;
    std::string error;
    // Nothing has been written to `out` yet, so a module that cannot be described leaves no
    // half-finished table or JSON.
    if (!describe(path, d, error)) return err << "plughost info: " << error << "\n", kExitModule;

    if (json) {
        out << "{\n  \"file\": " << jsonString(path) << ",\n  \"result\": " << d.result
            << ",\n  \"identifier\": " << jsonOptional(d.hasIdentifier, d.identifier)
            << ",\n  \"name\": " << jsonString(d.name) << ",\n  \"nameIsIdentifier\": "
            << (d.nameIsIdentifier ? "true" : "false") << ",\n  \"about\": " << jsonString(d.about)
            << ",\n  \"flags\": " << (d.flagsWritten ? std::to_string(d.flags) : "null")
            << ",\n  \"interfaceVersion\": " << d.interfaceVersion << ",\n  \"pins\": [";
        // The comma goes before each entry but the first, which keeps the array valid for zero,
        // one or more pins.
        for (size_t i = 0; i < d.pins.size(); ++i) {
            const PinInfo& pin = d.pins[i];
            out << (i ? "," : "") << "\n    {\"pin\": " << indexOf(pin.tablePin)
                << ", \"dsp\": " << (pin.hasDspPin() ? std::to_string(indexOf(pin.dspNumber)) : "null")
                << ", \"name\": " << jsonString(pin.name)
                << ", \"direction\": " << jsonString(directionName(pin.direction))
                << ", \"datatype\": " << jsonString(datatypeName(pin.datatype))
                << ", \"default\": " << jsonOptional(pin.hasDefault, pin.defaultValue)
                << ", \"list\": " << jsonOptional(pin.hasEnumList, pin.enumList) << ", \"flags\": " << pin.flags
                << ", \"flagNames\": " << jsonString(flagsText(pin.flags)) << "}";
        }
        out << "\n  ]\n}\n";
        return kExitOk;
    }

    out << "file        " << path << "\n";
    out << "identifier  " << optionalText(d.hasIdentifier, d.identifier) << "\n";
    out << "name        " << (d.nameIsIdentifier ? "same as the identifier" : plughost::quoted(d.name)) << "\n";
    out << "flags       " << (d.flagsWritten ? hex32(static_cast<uint32_t>(d.flags)) : "none") << "\n";
    out << "interface   " << d.interfaceVersion << "\n";
    std::istringstream about(d.about);
    std::string line;
    bool first = true;
    // An empty about text yields no line at all, so the "about" row is then missing. Later lines
    // are indented by 12 blanks to stand under the first.
    while (std::getline(about, line)) {
        // A blank line inside the text is written without the indent; a blank first line still
        // gets its label.
        if (line.empty() && !first)
            out << "\n";
        else
            out << (first ? "about       " : "            ") << line << "\n";
        first = false;
    }
    size_t dspPins = 0;
    // hasDspPin counts as 0 or 1 here, so the sum is the number of pins with a DSP side.
    for (const PinInfo& pin : d.pins) dspPins += pin.hasDspPin();
    out << "pins        " << d.pins.size() << " in the table, " << dspPins << " on the DSP side\n";
    // The headings are an ordinary first row, so they take part in the column widths.
    std::vector<std::vector<std::string>> rows = {
        {"pin", "dsp", "name", "direction", "type", "default", "list", "flags"}};
    for (const PinInfo& pin : d.pins)
        rows.push_back({std::to_string(indexOf(pin.tablePin)),
                        pin.hasDspPin() ? std::to_string(indexOf(pin.dspNumber)) : "-", plughost::quoted(pin.name),
                        directionName(pin.direction), datatypeName(pin.datatype),
                        optionalText(pin.hasDefault, pin.defaultValue), optionalText(pin.hasEnumList, pin.enumList),
                        flagsText(pin.flags)});
    printTable(out, rows, "  ");
    return kExitOk;
}

}  // namespace

}  // namespace plughost::command
