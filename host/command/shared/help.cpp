/*
 * Holds the help as string constants, picks one by name and builds the version line. A lookup runs
 * through a table that pairs names with texts and hands back a pointer to the constant itself, so
 * there is no state to set up and no order of calls to keep. The texts are plain prose that
 * nothing ties to the code they describe: a changed option, default, range or exit code has to be
 * changed here by hand as well.
 */
#include "host/command/shared/help.h"

namespace plughost::command {

namespace {

// Adjacent literals join into one string, so each line brings its own newline and a caller need
// not add a last one. A backslash meant for the reader is doubled: \\xNN prints as \xNN, while a
// single one would begin an escape in the literal and not compile. The exit codes 0 to 3 are those
// of ExitCode, the 10 seconds repeat the default of Containment::timeout, and the places named for
// the i386 plughost stand in the order in which findI386Plughost tries them.
const char kGeneral[] =
    "usage: plughost <command> [options] ...\n"
    "\n"
    "  plughost info [--json] [--timeout S] [--in-process] <module>\n"
    "      identifier, about text, flags, interface version and pin table\n"
    "  plughost run [--trace] [--transcript FILE] [--series FILE.csv] [--timeout S] [--in-process]\n"
    "               <module> [<scenario>|-]\n"
    "      plays a scenario (from standard input without a file) and checks its expect lines\n"
    "  plughost check [--json] [--time S | --sequences N] [--timeout S] [--seed N] [--checks a,b]\n"
    "                 [--record FILE] <module>...\n"
    "      validates modules of this interface, each check in a child process\n"
    "  plughost doc [--notes DIR] [--examples DIR] [-o FILE | --check FILE] [--timeout S]\n"
    "               [--in-process] <module>...\n"
    "      the module reference in Markdown\n"
    "  plughost help [<command> | scenario]\n"
    "      this text, a command's options, or the scenario language\n"
    "  plughost --version\n"
    "\n"
    "A module is a .sem file (a path, or a file name in the current folder), or a\n"
    "deliverable name looked up in the folders of PLUGHOST_MODULE_PATH, the current\n"
    "folder, the build tree's modules/ folder and the installed modules. 32-bit modules\n"
    "go to the i386 plughost (PLUGHOST_I386, the build tree's, or the installed one).\n"
    "Options take their value as --name value or --name=value; every command\n"
    "takes -h or --help. Exit codes: 0 fine, 1 findings (failed expectations, failed or\n"
    "crashed or hung checks, an out-of-date file), 2 bad command line, scenario or file,\n"
    "3 a module does not load, cannot be created, crashes or hangs.\n"
    "\n"
    "info, run and doc work on the modules in a child process (on Linux; on Windows in\n"
    "plughost's own): a module that crashes, or whose call into it gives no answer in\n"
    "--timeout S seconds (default 10, 0 for no limit), is reported with what plughost was\n"
    "doing, and the exit code is 3; --in-process runs the command in plughost's own\n"
    "process, for a debugger.\n"
    "\n"
    "A module's texts (identifier, name, about text, pin names, defaults, lists) are its\n"
    "own bytes, in the ANSI code page of the Windows it runs on (Windows-1252 for the\n"
    "set-ups the shipped modules are tested on); plughost prints them unchanged, in quotes\n"
    "with \\xNN for a byte outside printable ASCII. --json is UTF-8: UTF-8 passes\n"
    "unchanged and any other byte is \\udcNN, which decoders with surrogate escapes turn\n"
    "back into the same byte.\n";

// --timeout and --in-process are the options readContainment takes for info, run and doc, so a
// change to either touches this text, kGeneral, kRun and kDoc. In the JSON form a byte that is no
// UTF-8 keeps its value in the low half of the escape: 0xE9, a Windows-1252 letter, becomes the
// escape for U+DCE9.
const char kInfo[] =
    "usage: plughost info [--json] [--timeout S] [--in-process] <module>\n"
    "\n"
    "What a module tells a host: the properties record (identifier, name, flags,\n"
    "interface version, about text) and the pin table with the DSP numbering.\n"
    "\n"
    "  --json          the same as one JSON object (UTF-8; a module text's bytes that are\n"
    "                  no UTF-8, such as Windows-1252 letters, as \\udcNN)\n"
    "  --timeout S     seconds a call into the module may take (default 10, 0 for no limit)\n"
    "  --in-process    load the module in plughost's own process, not a child, for a\n"
    "                  debugger\n";

const char kRun[] =
    "usage: plughost run [--trace] [--transcript FILE] [--series FILE.csv] [--timeout S] [--in-process]\n"
    "                    <module> [<scenario>|-]\n"
    "\n"
    "Plays a scenario on one instance of the module and prints each line with the GUI\n"
    "writes it caused, printed values, expectations and findings; the first lines name\n"
    "the module and the host's start-up setting. Without a scenario file (or with -) the\n"
    "scenario comes from standard input. Exit 1 when an expectation fails or the module\n"
    "misuses the interface. `plughost help scenario` describes the scenario lines.\n"
    "A scenario is read line by line as it runs, from a file, a pipe or a FIFO. One that\n"
    "can be read twice (a file, standard input from a file) has every line checked\n"
    "before the first runs; one from a pipe runs up to the first line in error.\n"
    "\n"
    "  --trace              every request between host and module, both ways\n"
    "  --transcript FILE    also write the transcript to FILE\n"
    "  --series FILE.csv    one CSV row per sample: clock, input, relayed value, GUI writes;\n"
    "                       input is what the audio line carries (0.1 is 1 V, as a scenario's\n"
    "                       volts lines take it), relayed is the value the DSP part sends\n"
    "                       to the GUI part (volts for a voltage module)\n"
    "  --timeout S          seconds a call into the module may take (default 10, 0 for no\n"
    "                       limit); a module that crashes or hangs is reported with the\n"
    "                       scenario line it was playing\n"
    "  --in-process         run in plughost's own process, not a child, for a debugger\n";

// --timeout means something else here than in the other commands: it is added to a check's own
// time, not set against one call into the module. With the defaults, 2 seconds of random actions
// and 10 beyond them, the random check has 12 seconds before it counts as hung. --time and
// --sequences exclude each other, as the bar in the usage line says; a count is the one to use for
// comparing builds, since how many actions fit into a time depends on the machine. The indented
// names under --checks are what a user types, so their spelling matters.
const char kCheck[] =
    "usage: plughost check [--json] [--time S | --sequences N] [--timeout S] [--seed N] [--checks a,b]\n"
    "                      [--record FILE] <module>...\n"
    "\n"
    "Validates modules of this interface without knowing what they convert: the\n"
    "exports, the properties record, the plug records, the answers to requests, the\n"
    "pin table, then what any module must survive (pin counts, many instances,\n"
    "connection changes, random host actions, another instance alongside, the DSP and\n"
    "GUI parts of several instances on the host's audio and user-interface threads).\n"
    "Each check runs in a child process: a check that crashes is reported as crashed,\n"
    "one that gives no answer within its time as hung, each with the host actions that\n"
    "led to it as scenario lines to replay with plughost run. 32-bit modules are\n"
    "checked by the i386 plughost, after the others, with a summary of their own.\n"
    "\n"
    "  --json          the results as one JSON object (replay lines as an array)\n"
    "  --time S        seconds of random host actions (default 2)\n"
    "  --timeout S     seconds a check may take beyond its own time (default 10)\n"
    "  --sequences N   run N random sequences instead of S seconds: the same actions on\n"
    "                  every build\n"
    "  --record FILE   write the random sequences to FILE as scenario lines, each followed\n"
    "                  by the change notices and GUI writes it caused as \"#=\" lines, to\n"
    "                  compare two builds line by line (scripts/compare-records.sh)\n"
    "  --seed N        seed of the random host actions (default 1)\n"
    "  --checks a,b    run these checks only:\n"
    "    load          the file loads here and has getModuleProperties and makeModule\n"
    "    exports       its export table holds exactly those two names, undecorated\n"
    "    properties    getModuleProperties fills its record: identifier, texts, version\n"
    "    plugs         makeModule gives DSP and GUI plug records as the host reads them\n"
    "    requests      each part answers the host's requests; unknown ones 0, no change\n"
    "    pin-table     the pin table ends, starts with the two relay pins, fields sound\n"
    "    pin-count     the DSP part copes with the host holding fewer or more pins\n"
    "    lifecycle     32 instances created, opened, used and closed together\n"
    "    connections   connection changes, with each way the host echoes a GUI write\n"
    "    random        random host actions (--time or --sequences), every write checked\n"
    "    independence  two instances side by side: one's actions do not change the other\n"
    "    threads       DSP parts on two audio threads, GUI parts on the interface thread\n";

// -o and --check are alternatives: the first writes the reference, the second only compares, and
// its exit code 1 is the out-of-date file of kExitFindings. DIR is a separate folder for each
// option, while <name> is the same in both: for a module called gain the notes are
// DIR/gain/reference.md and the example is DIR/gain.scenario.
const char kDoc[] =
    "usage: plughost doc [--notes DIR] [--examples DIR] [-o FILE | --check FILE] [--timeout S]\n"
    "                    [--in-process] <module>...\n"
    "\n"
    "The module reference in Markdown: each module's about text and pin table, as its\n"
    "file describes itself, with the notes DIR/<name>/reference.md and the examples\n"
    "DIR/<name>.scenario played with their transcripts.\n"
    "\n"
    "  --notes DIR              the folder of the modules' notes (modules/ of the sources)\n"
    "  --examples DIR           the folder of the example scenarios\n"
    "  -o FILE, --output FILE   write it to FILE instead of standard output\n"
    "  --check FILE             exit 1 unless FILE holds exactly what would be written\n"
    "  --timeout S              seconds a call into a module may take (default 10, 0 for\n"
    "                           no limit)\n"
    "  --in-process             run in plughost's own process, not a child, for a debugger\n";

const char kScenario[] =
    "The scenario language of plughost run.\n"
    "\n"
    "A scenario is what a host does with one instance of a module, one action per\n"
    "line. Blank lines and everything after '#' are ignored. A pin is its table\n"
    "number or its name; quote names with blanks (\"Strip Out \"; the trailing blanks\n"
    "may be left out). Where two pins share a name, set and volts take the DSP\n"
    "input and every other line the GUI-side pin. Texts are quoted when they hold\n"
    "blanks, with the escapes \\\" \\\\ \\n \\t \\r \\xNN \\uNNNN.\n"
    "\n"
    "Host settings (before every other line):\n"
    "  host echo during|after|never   when the host reports a GUI part's own write\n"
    "                                 back to it as PinChanged: during the write, after\n"
    "                                 it (default), or not at all\n"
    "  host blocksize N               samples per process block, 1 to 65536 (default 1024)\n"
    "  host samplerate HZ             the sample rate the DSP part is told (default 44100)\n"
    "  host pins N                    DSP pins the host holds, 0 to 4096 (default: as the\n"
    "                                 table describes); a module must ignore the others\n"
    "  host startup report|quiet      whether the host reports every DSP input and\n"
    "                                 parameter to the DSP part right after its Open, as\n"
    "                                 a pin change with the held value (report), or\n"
    "                                 leaves them in storage unannounced (quiet, default);\n"
    "                                 every transcript's header names the one in force\n"
    "\n"
    "Instance:\n"
    "  open [keep|N]                  DSP part Open (sample rate, block size, the held\n"
    "                                 values in storage), then GUI part Open; keep opens\n"
    "                                 the GUI part with index 1 (keep the host's values)\n"
    "  open dsp | open gui [keep|N]   one part only\n"
    "  close [dsp|gui]                Close both parts, or one\n"
    "\n"
    "Values (the value's form follows the pin's type: Int and Enum decimal or 0x\n"
    "hexadecimal, Enum also an entry name of its list, Bool true/false/0/1, Float a\n"
    "decimal number, inf or nan, Text a word or a quoted text):\n"
    "  preset <pin> <value>           the value the host holds, nobody told (as stored\n"
    "                                 before Open)\n"
    "  set <pin> <value> [streaming]  a DSP input or parameter changes: the value goes\n"
    "                                 into its storage and a pin change event follows;\n"
    "                                 streaming sends status Streaming instead of\n"
    "                                 Changed; a Text input takes null for no text\n"
    "  edit <pin> <value>             the user changes a GUI-side pin: the value changes\n"
    "                                 and the GUI part gets PinChanged (a pin the DSP\n"
    "                                 part also reads gets a pin change event too)\n"
    "  changed <pin>                  PinChanged for a GUI-side pin, value unchanged\n"
    "  list <pin> <text>              the enumeration list a control attached to a\n"
    "                                 GUI-side pin reports (\"Low=1,Mid=5,High=9\"); a list\n"
    "                                 module reads it when it opens and on Update\n"
    "\n"
    "Signals:\n"
    "  midi <hex bytes> [value N]     a MIDI event of 1 to 4 bytes, e.g. midi 90 3C 64;\n"
    "                                 value N is the event's 16-bit value; only for\n"
    "                                 modules with a MIDI input\n"
    "  volts <pin> <v>                a constant on a Volts input, as the audio line\n"
    "                                 carries it: 0.1 is 1 V (1.0 is 10 V); a V suffix\n"
    "                                 gives volts (3.7V is 0.37)\n"
    "  volts <pin> ramp <from> <to> <samples>\n"
    "                                 a streaming straight line from one value to the\n"
    "                                 other over that many samples, then constant\n"
    "  volts <pin> sine <amplitude> <hz> [<offset>]\n"
    "                                 a streaming sine (amplitude and offset as for a\n"
    "                                 constant, V suffix allowed)\n"
    "  run <samples>                  the DSP part runs that many samples (up to\n"
    "                                 100000000), in blocks, split at events\n"
    "\n"
    "Connections and results:\n"
    "  connect <pin> | disconnect <pin>   a GUI-side pin gains or loses a connection\n"
    "  print [<pin>]                  the value the host holds for a pin, or for every\n"
    "                                 GUI-side output\n"
    "  expect <pin> <value>           fails the run unless the pin holds the value;\n"
    "                                 nan matches any NaN; a list output also takes a\n"
    "                                 choice's name from the list given with list\n"
    "\n"
    "Warnings (on standard error; they do not fail the run): values printed or\n"
    "expected before any open (nothing has run: they are the host's defaults); a\n"
    "list given after the GUI part opened on a list module (it is read at open and\n"
    "on Update, not at once).\n";

// Both pointers refer to string constants that last as long as the program, so an entry owns
// nothing and its text can be handed out as it is.
struct Topic {
    const char* name;
    const char* text;
};

// A topic can be asked for only if it is listed here, so a new command needs an entry besides its
// text. The names differ from each other, which makes their order irrelevant, and two of them
// share kGeneral. The texts must stand above the table, because its initialiser takes their
// addresses at compile time.
constexpr Topic kTopics[] = {{"", kGeneral},   {"help", kGeneral}, {"info", kInfo},         {"run", kRun},
                             {"check", kCheck}, {"doc", kDoc},      {"scenario", kScenario}};

}  // namespace

// Compares the name with each entry in turn, exactly and with regard to case: "run" finds kRun,
// "Run" finds nothing. The pointer returned is to a constant; the caller neither frees nor changes
// it.
const char* helpText(const std::string& topic) {
    for (const Topic& entry : kTopics)
        if (topic == entry.name) return entry.text;
    // Null marks an unknown topic. A caller has to test for it before printing, since inserting a
    // null character pointer into a stream is undefined.
    return nullptr;
}

// The build passes the version as the macro DSP2GUI_VERSION, which has to expand to a string:
// "1.1.0" gives "plughost 1.1.0".
std::string versionText() {
#ifdef DSP2GUI_VERSION
    const std::string version = DSP2GUI_VERSION;
#else
    // Left empty, so a build without the macro takes the same path below as one that defines it as
    // an empty string.
    const std::string version;
#endif
    // The parentheses around the choice are needed because + binds tighter than ?:. Without them
    // the condition would be the pointer made by adding the bool to the literal, which is never
    // null, and the version would never be shown.
    return "plughost " + (version.empty() ? std::string("(no version set in this build)") : version);
}

}  // namespace plughost::command
