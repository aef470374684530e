#!/usr/bin/env python3
"""Writes the manual of the release archive: one HTML page a synth builder
opens with a double click, styles and plots inside it.

It is made from the same sources as docs/modules.md: what each built module
tells a host about itself (plughost info --json), the notes beside it
(modules/<name>/reference.md), its example scenarios (examples/<name>.scenario
and examples/<name>-<topic>.scenario) and the sampling plots (docs/*.svg).
The examples are told in the host's terms, as what you do and what you see.

  scripts/manual.py --plughost P --notes modules --examples examples --plots docs
                    --version V (-o FILE | --check FILE) MODULE.sem...

Python 3 standard library only.
"""
import argparse
import html
import json
import os
import re
import subprocess
import sys

GUI_SIDE = 0x400
RELAY_PINS = (0, 1)


class ManualError(Exception):
    pass


# ---- what a module tells a host -------------------------------------------

def parse_enum_list(text):
    """'Low=10,Mid,High=100' -> [('Low', 10), ('Mid', 11), ('High', 100)]."""
    entries = []
    value = -1
    for item in text.split(","):
        name, sep, number = item.partition("=")
        value = int(number.strip(), 0) if sep else value + 1
        entries.append((name.strip(), value))
    return entries


class Pin:
    def __init__(self, number, record):
        self.number = number
        self.name = record["name"]
        self.direction = record["direction"].lower()
        self.datatype = record["datatype"]
        self.default = record["default"]
        self.choices = parse_enum_list(record["list"]) if record["list"] else None
        self.gui_side = bool(record["flags"] & GUI_SIDE)
        self.description = ""

    @property
    def relay(self):
        return self.number in RELAY_PINS

    @property
    def parameter(self):
        return self.direction == "parameter"

    @property
    def dsp_input(self):
        return self.direction == "in" and not self.gui_side

    @property
    def gui_output(self):
        return self.direction == "out" and self.gui_side

    @property
    def gui_input(self):
        return self.direction == "in" and self.gui_side

    def where(self):
        if self.parameter:
            return "parameter"
        side = "GUI side" if self.gui_side else "DSP side"
        return ("input, " if self.direction == "in" else "output, ") + side

    def kind(self):
        kinds = {"Text": "text", "Bool": "on/off", "Float": "number (float)", "Int": "whole number",
                 "Volts": "audio voltage", "Midi": "MIDI"}
        if self.datatype == "Enum":
            if self.choices:
                return "choice: " + ", ".join(name for name, _ in self.choices)
            return "list choice"
        return kinds.get(self.datatype, self.datatype)

    def default_text(self):
        if self.default is None or self.direction == "out":
            return "-"
        if self.datatype == "Bool":
            return "on" if self.default.strip() not in ("", "0") else "off"
        if self.datatype == "Enum" and self.choices:
            return self.choice_name(self.default)
        if self.datatype == "Text":
            return "empty" if self.default == "" else quoted(self.default)
        return self.default if self.default != "" else "-"

    def choice_name(self, value):
        """An entry named by its value (a number) or by its name."""
        for name, _ in self.choices or []:
            if name == value:
                return name
        try:
            number = int(value, 0)
        except ValueError:
            return value
        for name, entry_value in self.choices or []:
            if entry_value == number:
                return name
        return value


def quoted(text):
    return "\u201c" + text + "\u201d"


class Module:
    def __init__(self, info, file_name):
        self.identifier = info["identifier"] or info["name"]
        self.file = file_name
        self.deliverable = file_name[:-len(".sem")]
        self.about = info["about"]
        self.pins = [Pin(i, record) for i, record in enumerate(info["pins"])]
        self.purpose = ""
        self.notes = []  # (tags, text)
        self.plots = []  # (file, caption)
        self.examples = []  # (file name, lines)

    def pin_by_token(self, token, prefer_dsp, output=False):
        """A pin named in a scenario: its table number or its name (the
        trailing blanks may be left out); of two pins with one name, set and
        volts mean the DSP input, every other line the GUI-side pin, and an
        expectation the output."""
        if re.fullmatch(r"\d+", token):
            number = int(token)
            if number < len(self.pins):
                return self.pins[number]
        found = [p for p in self.pins if p.name == token or p.name.rstrip() == token.rstrip()]
        if not found:
            raise ManualError(f"{self.deliverable}: no pin {token!r}")
        if len(found) > 1 and output:
            found = [p for p in found if p.direction == "out"] or found
        if len(found) > 1:
            wanted = [p for p in found if (not p.gui_side) == prefer_dsp]
            if wanted:
                return wanted[0]
        return found[0]

    def shares_name(self, pin):
        return sum(1 for p in self.pins if p.name.rstrip() == pin.name.rstrip()) > 1


def load_module(plughost, path):
    result = subprocess.run([plughost, "info", "--json", path], capture_output=True, text=True)
    if result.returncode != 0:
        raise ManualError(f"plughost info {path} failed: {result.stderr.strip()}")
    return Module(json.loads(result.stdout), os.path.basename(path))


# ---- the notes beside each module ------------------------------------------

def read_notes(module, notes_dir):
    path = os.path.join(notes_dir, module.deliverable, "reference.md")
    if not os.path.exists(path):
        raise ManualError(f"{path} is missing: every module needs its notes")
    with open(path, encoding="utf-8") as notes:
        lines = [line.rstrip("\n") for line in notes]
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if not line.strip():
            continue
        if not module.purpose:
            module.purpose = line.strip()
        elif line.startswith("pin "):
            match = re.match(r'pin (\d+) "(.*?)": (.*)$', line)
            if not match:
                raise ManualError(f"{where}: a pin line reads: pin <number> \"<name>\": <what it does>")
            number_ = int(match.group(1))
            if number_ >= len(module.pins):
                raise ManualError(f"{where}: the module has no pin {number_}")
            module.pins[number_].description = match.group(3)
        elif line.startswith("- ["):
            match = re.match(r"- ((?:\[[^\]]+\] ?)+)(.*)$", line)
            tags = re.findall(r"\[([^\]]+)\]", match.group(1))
            module.notes.append((tags, match.group(2).strip()))
        elif line.startswith("plot "):
            file_name, _, caption = line[len("plot "):].partition(": ")
            module.plots.append((file_name.strip(), caption.strip()))
        else:
            raise ManualError(f"{where}: not a pin line, a note or a plot")
    for pin in module.pins:
        if pin.relay and not pin.description:
            pin.description = "The module's own link between its two halves; leave it alone."
        if not pin.description:
            raise ManualError(f"{path}: pin {pin.number} {pin.name!r} has no description")


# ---- the examples, told in the host's terms --------------------------------

def scenario_words(line):
    """The words of a scenario line; quoted texts keep their blanks and
    their escapes are undone."""
    words = []
    i = 0
    while i < len(line):
        c = line[i]
        if c in " \t":
            i += 1
        elif c == "#":
            break
        elif c == '"':
            i += 1
            text = ""
            while i < len(line) and line[i] != '"':
                if line[i] == "\\" and i + 1 < len(line):
                    escape = line[i + 1]
                    if escape == "x":
                        text += chr(int(line[i + 2:i + 4], 16))
                        i += 4
                        continue
                    if escape == "u":
                        text += chr(int(line[i + 2:i + 6], 16))
                        i += 6
                        continue
                    text += {"n": "\n", "t": "\t", "r": "\r"}.get(escape, escape)
                    i += 2
                    continue
                text += line[i]
                i += 1
            words.append(("quoted", text))
            i += 1
        else:
            start = i
            while i < len(line) and line[i] not in " \t":
                i += 1
            words.append(("word", line[start:i]))
    return words


MIDI_KINDS = {0x8: "Note Off", 0x9: "Note On", 0xA: "Aftertouch", 0xB: "Control Change",
              0xC: "Program Change", 0xD: "Channel Pressure", 0xE: "Pitch Wheel"}
SYSTEM_MESSAGES = {0xF0: "System Exclusive", 0xF1: "Time Code", 0xF2: "Song Position", 0xF3: "Song Select",
                   0xF6: "Tune Request", 0xF8: "MIDI Clock", 0xFA: "Start", 0xFB: "Continue", 0xFC: "Stop",
                   0xFE: "Active Sensing", 0xFF: "Reset"}


def midi_words(hex_bytes):
    data = [int(b, 16) for b in hex_bytes]
    shown = " ".join(f"{b:02X}" for b in data)
    status = data[0]
    if status < 0x80:
        return f"a MIDI message without a status byte (bytes {shown})"
    if status >= 0xF0:
        name = SYSTEM_MESSAGES.get(status, "system message")
        article = "an" if name[0] in "AEIOU" else "a"
        return f"{article} {name} message (bytes {shown})"
    kind = MIDI_KINDS[status >> 4]
    channel = (status & 0x0F) + 1
    values = data[1:]
    detail = {
        0x8: ["key", "velocity"], 0x9: ["key", "velocity"], 0xA: ["key", "pressure"],
        0xB: ["controller", "value"], 0xC: ["program"], 0xD: ["pressure"], 0xE: ["fine", "coarse"],
    }[status >> 4]
    parts = [f"{label} {value}" for label, value in zip(detail, values)]
    return f"a {kind} on channel {channel}" + (", " + ", ".join(parts) if parts else "") + f" (bytes {shown})"


def number_words(text):
    lower = text.lower()
    if lower in ("nan", "+nan", "-nan"):
        return "not a number"
    if lower in ("inf", "+inf", "infinity"):
        return "infinity"
    if lower in ("-inf", "-infinity"):
        return "minus infinity"
    return text


def format_number(value):
    text = f"{value:.6g}"
    return text


def volts_words(text):
    """A constant on a Volts input: the audio line carries 0.1 for 1 V;
    with a V suffix the scenario gives volts."""
    if text.upper().endswith("V"):
        return f"{number_words(text[:-1])} V"
    try:
        return f"{format_number(float(text) * 10)} V"
    except ValueError:
        return number_words(text)


def line_value(text):
    if text.upper().endswith("V"):
        return format_number(float(text[:-1]) / 10)
    return text


class Telling:
    """Tells one scenario as rows of what you do and what you see."""

    def __init__(self, module):
        self.module = module
        self.rows = []  # dicts: kind 'step' with do/see lists, or kind 'why' with text and tags
        self.lists = {}  # pin number -> entries a list control reports
        self.opened = False
        self.sample_rate = 44100
        self.intro = ""

    def pin_words(self, pin):
        name = html.escape(quoted(pin.name))
        if self.module.shares_name(pin):
            return f"the {'output' if pin.direction == 'out' else 'input'} {name}"
        return name

    def value_words(self, pin, kind, value):
        if kind == "quoted" and pin.datatype not in ("Enum",):
            if pin.datatype == "Text":
                return "an empty text" if value == "" else html.escape(quoted(value))
        if pin.datatype == "Bool":
            return {"1": "TRUE", "true": "TRUE", "0": "FALSE", "false": "FALSE"}.get(value.lower(), value)
        if pin.datatype == "Enum":
            if pin.choices:
                return html.escape(quoted(pin.choice_name(value)))
            entries = self.lists.get(pin.number)
            if entries:
                for name, number in entries:
                    if name == value:
                        return f"the entry {html.escape(name)} ({number})"
                try:
                    wanted = int(value, 0)
                except ValueError:
                    return html.escape(value)
                named = [name for name, number in entries if number == wanted]
                if named:
                    return f"the entry {html.escape(named[0])} ({wanted})"
                return f"the value {wanted}, which is no entry of the list"
            return html.escape(value)
        if pin.datatype == "Text":
            return "no text" if kind == "word" and value == "null" else html.escape(quoted(value))
        return html.escape(number_words(value))

    def step(self):
        if not self.rows or self.rows[-1]["kind"] != "step" or self.rows[-1]["see"]:
            self.rows.append({"kind": "step", "do": [], "see": []})
        return self.rows[-1]

    def do(self, text):
        self.step()["do"].append(text[0].upper() + text[1:])

    def see(self, text):
        text = text[0].upper() + text[1:]
        if not self.rows or self.rows[-1]["kind"] != "step":
            self.rows.append({"kind": "step", "do": [], "see": []})
        self.rows[-1]["see"].append(text)

    def why(self, text):
        tags = re.findall(r"\[([^\]]+)\]", text)
        text = re.sub(r"\s*\[[^\]]+\]\s*", " ", text).strip()
        if self.rows and self.rows[-1]["kind"] == "why" and not tags:
            self.rows[-1]["text"] += " " + text
            return
        if not self.rows and not tags and not self.intro:
            self.intro = text
            return
        if not self.rows and not tags and self.intro:
            self.intro += " " + text
            return
        self.rows.append({"kind": "why", "text": text, "tags": tags})

    def line(self, source, where):
        stripped = source.strip()
        if not stripped:
            return
        if stripped.startswith("#"):
            self.why(stripped.lstrip("#").strip())
            return
        words = scenario_words(stripped)
        if not words:
            return
        verb = words[0][1]
        args = words[1:]
        module = self.module
        try:
            handler = getattr(self, "on_" + verb)
        except AttributeError:
            raise ManualError(f"{where}: no telling for the scenario line {stripped!r}")
        handler(args, where)

    # Host settings.
    def on_host(self, args, where):
        setting = args[0][1]
        value = args[1][1] if len(args) > 1 else ""
        if setting == "startup":
            if value == "report":
                self.do("Your host reports every input and parameter to the module when the module starts.")
            else:
                self.do("Your host does not report the inputs and parameters to the module when it starts.")
        elif setting == "samplerate":
            self.sample_rate = float(value)
            self.do(f"The host runs the audio at {html.escape(value)} Hz.")
        elif setting == "blocksize":
            self.do(f"The host processes audio in blocks of {html.escape(value)} samples.")
        elif setting == "echo":
            if value == "never":
                self.do("Your host does not report the module's own changes back to it.")
            else:
                self.do("Your host reports the module's own changes back to it.")
        elif setting == "pins":
            pass
        else:
            raise ManualError(f"{where}: unknown host setting {setting!r}")

    # The instance.
    def on_open(self, args, where):
        keep = args and args[0][1] == "keep"
        if args and args[0][1] in ("dsp", "gui"):
            raise ManualError(f"{where}: opening one half alone has no telling in the host's terms")
        if keep:
            self.do("You open a saved project holding the module.")
        elif self.opened:
            self.do("You open the project again.")
        else:
            self.do("You place the module.")
        self.opened = True

    def on_close(self, args, where):
        self.do("You close the project.")

    # Values.
    def on_preset(self, args, where):
        pin = self.module.pin_by_token(args[0][1], False)
        self.do(f"The project holds {self.value_words(pin, *args[1])} for {self.pin_words(pin)}.")

    def on_set(self, args, where):
        pin = self.module.pin_by_token(args[0][1], True)
        if pin.relay:
            return
        if pin.parameter or pin.gui_side:
            self.on_edit(args, where)
            return
        value = self.value_words(pin, *args[1])
        self.do(f"The audio engine sends {value} to {self.pin_words(pin)}.")

    def on_edit(self, args, where):
        pin = self.module.pin_by_token(args[0][1], False)
        if pin.relay:
            return
        value = self.value_words(pin, *args[1])
        place = " in the module's properties" if pin.parameter else ""
        if pin.datatype == "Bool":
            state = "on" if value == "TRUE" else "off"
            self.do(f"You switch {self.pin_words(pin)} {state}{place}.")
        else:
            self.do(f"You set {self.pin_words(pin)} to {value}{place}.")

    def on_changed(self, args, where):
        pin = self.module.pin_by_token(args[0][1], False)
        self.do(f"The host passes the value of {self.pin_words(pin)} to the module again, unchanged.")

    def on_list(self, args, where):
        pin = self.module.pin_by_token(args[0][1], False)
        entries = parse_enum_list(args[1][1])
        self.lists[pin.number] = entries
        shown = ", ".join(f"{html.escape(name)} ({value})" for name, value in entries)
        if self.opened:
            self.do(f"You change the entries of the list control on {self.pin_words(pin)} to {shown}.")
        else:
            self.do(f"A list control with the entries {shown} is connected to {self.pin_words(pin)}.")

    # Signals.
    def on_midi(self, args, where):
        bytes_ = [word for _, word in args]
        if "value" in bytes_:
            bytes_ = bytes_[:bytes_.index("value")]
        pin = next(p for p in self.module.pins if p.datatype == "Midi")
        self.do(f"{midi_words(bytes_)[0].upper()}{midi_words(bytes_)[1:]} arrives at {self.pin_words(pin)}.")

    def on_volts(self, args, where):
        pin = self.module.pin_by_token(args[0][1], True)
        shape = args[1][1]
        if shape == "ramp":
            start, end, samples = (word for _, word in args[2:5])
            seconds = format_number(int(samples) / self.sample_rate)
            self.do(f"{self.pin_words(pin)} receives a ramp from {volts_words(start)} to {volts_words(end)} "
                    f"over {samples} samples ({seconds} s at {format_number(self.sample_rate)} Hz).")
        elif shape == "sine":
            amplitude, hertz = args[2][1], args[3][1]
            offset = f" around {volts_words(args[4][1])}" if len(args) > 4 else ""
            self.do(f"{self.pin_words(pin)} receives a sine of {volts_words(amplitude)} at {hertz} Hz{offset}.")
        else:
            self.do(f"{self.pin_words(pin)} receives a steady {volts_words(shape)} "
                    f"({html.escape(line_value(shape))} on the audio line).")

    def on_run(self, args, where):
        samples = int(args[0][1])
        seconds = format_number(samples / self.sample_rate)
        self.do(f"The audio runs for {samples} samples ({seconds} s at {format_number(self.sample_rate)} Hz).")

    # Connections and results.
    def on_connect(self, args, where):
        pin = self.module.pin_by_token(args[0][1], False)
        self.do(f"You connect a control to {self.pin_words(pin)}.")

    def on_disconnect(self, args, where):
        pin = self.module.pin_by_token(args[0][1], False)
        self.do(f"You remove a connection from {self.pin_words(pin)}.")

    def on_print(self, args, where):
        pass  # a look at the values, with no expectation to tell

    def on_expect(self, args, where):
        pin = self.module.pin_by_token(args[0][1], False, output=True)
        if pin.relay:
            return
        kind, value = args[1]
        words = self.value_words(pin, kind, value)
        if pin.datatype == "Text" and kind == "quoted" and value == "":
            self.see(f"{self.pin_words(pin)} is empty.")
        else:
            self.see(f"{self.pin_words(pin)} shows {words}.")


def tell_examples(module, examples_dir):
    # The module's own example first, then those of its topics.
    names = sorted((n for n in os.listdir(examples_dir)
                    if n == module.deliverable + ".scenario"
                    or (n.startswith(module.deliverable + "-") and n.endswith(".scenario"))),
                   key=lambda n: (n != module.deliverable + ".scenario", n))
    if not names:
        raise ManualError(f"{examples_dir}/{module.deliverable}.scenario is missing: every module needs an example")
    for name in names:
        telling = Telling(module)
        with open(os.path.join(examples_dir, name), encoding="utf-8") as scenario:
            for number, line in enumerate(scenario, 1):
                telling.line(line.rstrip("\n"), f"{examples_dir}/{name}:{number}")
        module.examples.append((name, telling))


# ---- the page ---------------------------------------------------------------

def svg_inline(path, prefix):
    """A gnuplot SVG made fit to sit in the page: without its XML prologue,
    its ids prefixed so that several plots on one page do not share them."""
    with open(path, encoding="utf-8") as svg:
        text = svg.read()
    text = text[text.index("<svg"):]
    text = re.sub(r"<!DOCTYPE[^>]*>", "", text)
    ids = set(re.findall(r"""\bid=["']([^"']+)["']""", text))
    for name in sorted(ids, key=len, reverse=True):
        for quote in "\"'":
            text = text.replace(f"id={quote}{name}{quote}", f"id={quote}{prefix}-{name}{quote}")
            text = text.replace(f"{quote}#{name}{quote}", f"{quote}#{prefix}-{name}{quote}")
        text = text.replace(f"url(#{name})", f"url(#{prefix}-{name})")
    # A scalable plot: the page sets its width.
    text = re.sub(r'<svg\s+width="(\d+)"\s+height="(\d+)"', r'<svg class="plot"', text, count=1)
    return text.strip()


STYLE = """
body { font-family: "Segoe UI", Arial, sans-serif; font-size: 15px; line-height: 1.45; color: #1d1d1f;
       max-width: 62em; margin: 0 auto; padding: 1em 1.5em 4em; background: #fff; }
h1 { font-size: 2em; margin-bottom: 0.2em; color: #143d6b; }
h2 { font-size: 1.5em; border-bottom: 2px solid #143d6b; padding-bottom: 0.15em; margin-top: 2em; color: #143d6b; }
h3 { font-size: 1.3em; margin-top: 2.2em; background: #e8eef6; padding: 0.3em 0.5em; border-left: 5px solid #143d6b; }
h4 { font-size: 1.05em; margin-bottom: 0.3em; color: #143d6b; }
nav ol.modules { columns: 3; }
table { border-collapse: collapse; width: 100%; margin: 0.5em 0 1em; }
th, td { border: 1px solid #c8d0da; padding: 0.3em 0.5em; vertical-align: top; text-align: left; }
th { background: #f0f3f7; }
td.why { background: #fbf8ec; font-style: italic; }
.pin { white-space: pre; font-family: Consolas, monospace; }
.purpose { font-size: 1.1em; }
.about { white-space: pre-wrap; font-family: Consolas, monospace; font-size: 0.9em; background: #f6f6f6;
         padding: 0.6em; border: 1px solid #ddd; }
figure { margin: 1em 0; }
figcaption { font-size: 0.92em; color: #444; }
svg.plot { width: 100%; height: auto; max-width: 760px; border: 1px solid #ddd; }
.back { font-size: 0.9em; }
dt { font-weight: bold; margin-top: 0.5em; }
"""


def paragraph(text):
    return f"<p>{html.escape(text)}</p>"


def anchor(module, suffix=""):
    return module.deliverable + (("-" + suffix) if suffix else "")


def note_anchor(module, tag):
    return anchor(module, "note-" + re.sub(r"[^a-z0-9-]", "-", tag.lower()))


def write_wiring(out, module):
    groups = [
        ("In the audio engine (DSP side), wire:", [p for p in module.pins if p.dsp_input]),
        ("On the GUI side, connect:", [p for p in module.pins if p.gui_output or (p.gui_input and not p.relay)]),
    ]
    out.append("<h4>How to wire it</h4>")
    out.append("<ul>")
    for heading, pins in groups:
        if not pins:
            continue
        items = "".join(f"<li><span class=\"pin\">{html.escape(quoted(p.name))}</span> "
                        f"({html.escape(p.where())}): {html.escape(p.description)}</li>" for p in pins)
        out.append(f"<li>{html.escape(heading)}<ul>{items}</ul></li>")
    parameters = [p for p in module.pins if p.parameter]
    if parameters:
        names = ", ".join(f"<span class=\"pin\">{html.escape(quoted(p.name))}</span>" for p in parameters)
        out.append(f"<li>In the module's properties, set {names} "
                   f"(<a href=\"#{anchor(module, 'pins')}\">pins and parameters</a>).</li>")
    relays = [p for p in module.pins if p.relay]
    names = " and ".join(f"<span class=\"pin\">{html.escape(quoted(p.name))}</span>" for p in relays)
    out.append(f"<li>Leave {names} alone: they are the module's own link between its DSP half "
               "and its GUI half; if your host shows them, do not connect them.</li>")
    out.append("</ul>")


def write_pins(out, module):
    out.append(f"<h4 id=\"{anchor(module, 'pins')}\">Pins and parameters</h4>")
    out.append("<table><thead><tr><th>Pin</th><th>Name</th><th>Where</th><th>Kind</th><th>Default</th>"
               "<th>What it does</th></tr></thead><tbody>")
    for p in module.pins:
        out.append(f"<tr><td>{p.number}</td><td class=\"pin\">{html.escape(quoted(p.name))}</td>"
                   f"<td>{html.escape(p.where())}</td><td>{html.escape(p.kind())}</td>"
                   f"<td>{html.escape(p.default_text())}</td><td>{html.escape(p.description)}</td></tr>")
    out.append("</tbody></table>")


def write_notes(out, module, plots_dir):
    if not module.notes and not module.plots:
        return
    out.append("<h4>Notes</h4>")
    if module.notes:
        out.append("<ol>")
        seen = set()
        for tags, text in module.notes:
            ids = [note_anchor(module, t) for t in tags if note_anchor(module, t) not in seen]
            seen.update(ids)
            id_attr = f" id=\"{ids[0]}\"" if ids else ""
            extra = "".join(f"<span id=\"{i}\"></span>" for i in ids[1:])
            out.append(f"<li{id_attr}>{extra}{html.escape(text)}</li>")
        out.append("</ol>")
    for file_name, caption in module.plots:
        path = os.path.join(plots_dir, file_name)
        if not os.path.exists(path):
            raise ManualError(f"{path} is missing: the notes of {module.deliverable} show it")
        prefix = anchor(module, "plot")
        out.append(f"<figure id=\"{prefix}\">{svg_inline(path, prefix)}"
                   f"<figcaption>{html.escape(caption)}</figcaption></figure>")


def write_examples(out, module):
    for index, (name, telling) in enumerate(module.examples):
        title = "Example" if len(module.examples) == 1 else f"Example {index + 1}"
        out.append(f"<h4>{title}</h4>")
        if telling.intro:
            out.append(paragraph(telling.intro))
        out.append("<table class=\"example\"><thead><tr><th>What you do</th><th>What you see</th></tr></thead><tbody>")
        numbers = {}
        for number, (tags, _) in enumerate(module.notes, 1):
            for tag in tags:
                numbers.setdefault(tag, number)
        for row in telling.rows:
            if row["kind"] == "why":
                shown = sorted({numbers[t]: t for t in row["tags"] if t in numbers}.items())
                links = ", ".join(f"<a href=\"#{note_anchor(module, t)}\">{n}</a>" for n, t in shown)
                if links:
                    links = f" (note{'s' if len(shown) > 1 else ''} {links})"
                out.append(f"<tr><td class=\"why\" colspan=\"2\">{html.escape(row['text'])}{links}</td></tr>")
            elif row["do"] or row["see"]:
                do = "<br>".join(row["do"]) or "(nothing more)"
                see = "<br>".join(row["see"])
                out.append(f"<tr><td>{do}</td><td>{see}</td></tr>")
        out.append("</tbody></table>")


def front_matter(version, modules):
    count = len(modules)
    example = "VEK Int2GuiText"
    # A module that does not keep what the project saved for it says so here.
    saved_choices = ""
    if any(m.deliverable == "bool2guilist" for m in modules):
        saved_choices = (
            "\n<p>One module does not keep all the values a project saved for it: "
            "<a href=\"#bool2guilist\">VEK Bool2GuiList</a> puts <span class=\"pin\">\u201cValue if FALSE \u201d</span> "
            "and <span class=\"pin\">\u201cValue if TRUE \u201d</span> back to the first and the last entry of its list "
            "each time it reads the list, also when a saved project is opened (see its notes).</p>")
    return f"""
<section id="getting-started">
<h2>Getting started</h2>
<p>dsp2gui is a set of {count} modules for the modular synthesizer host. Each module takes one value from the
host's audio engine (the DSP side) and shows it on the user interface (the GUI side): MIDI messages, texts,
whole numbers, on/off values, floats and audio voltages become texts, list choices, whole numbers, on/off values
and floats, so that signals from the audio engine can drive list boxes, text displays, switches and number
fields.</p>
<h4>Installing</h4>
<ol>
<li>Copy the <code>.sem</code> files from the archive's <code>modules</code> folder into the host's modules folder.</li>
<li>Restart the host. The modules appear in its list of modules under their names, such as
<span class="pin">{html.escape(quoted(example))}</span>.</li>
</ol>
<p>Each file holds one module and needs nothing else: no installer, no other files, no settings. To remove a
module, delete its file.</p>
<h4>32-bit host only</h4>
<p>The module files are 32-bit Windows files. They work in the 32-bit host only; a 64-bit host cannot load them
(see <a href="#troubleshooting">Troubleshooting</a>).</p>
<h4>Reading this manual</h4>
<p>Pin names are quoted exactly as the host shows them, trailing blanks included (<span class="pin">\u201cChoose by \u201d</span>).
Voltages are given in volts; the audio line carries 0.1 for 1 V. Each module's examples tell, step by step, what
you do in the host and what you then see on the module's pins.</p>
</section>

<section id="troubleshooting">
<h2>Troubleshooting</h2>
<h4>A module does not appear</h4>
<ul>
<li>Check that the <code>.sem</code> file is in the folder the host loads modules from, and restart the host.</li>
<li>Check that you run the 32-bit host: a 64-bit host does not load these files.</li>
<li>Check that the file is whole: <code>SHA256SUMS.txt</code> holds the SHA-256 sum of every file in the
archive, and on Windows <code>certutil -hashfile int2guitext.sem SHA256</code> shows the sum of a file to
compare.</li>
</ul>
<h4>A display does not update</h4>
<ul>
<li>Connect the module's GUI-side output (such as <span class="pin">\u201cText\u201d</span> or
<span class="pin">\u201cList\u201d</span>) to the control that shows it, and the module's DSP-side input to the
signal in the audio engine.</li>
<li>Leave the two pins <span class="pin">\u201cDSP 2 GUI - Out\u201d</span> and
<span class="pin">\u201cDSP 2 GUI - In\u201d</span> alone: the module needs them for itself; if your host shows
them, do not connect them.</li>
<li>The modules that take a voltage change their display once a second until you change
<span class="pin">\u201cSample Rate (Hz)\u201d</span>, on a host that does not report parameters to a module when
it starts. Set the rate once, and the display follows it.</li>
<li>A list module reads the entries of its list control when it starts, when a wire is connected to its GUI side
and while <span class="pin">\u201cUpdate\u201d</span> is on: switch <span class="pin">\u201cUpdate\u201d</span> on for a
moment after you change the list.</li>
<li>When a saved project is opened on a host that does not report the inputs to a module when it starts, the
modules that take a number, a text or an on/off value from the audio engine show what their output held when the
project was saved, until that input next changes. A module you place new shows its starting value (such as 0,
FALSE or an empty text) until its input changes.</li>
<li>The MIDI modules show only the messages that pass <span class="pin">\u201cStrip Out \u201d</span> and
<span class="pin">\u201cChannel\u201d</span>: check both.</li>
</ul>
<h4>A 64-bit host</h4>
<p>These modules are 32-bit files. A 64-bit program cannot load a 32-bit module, so a 64-bit host does not list
them. Use the 32-bit host for projects that use these modules.</p>
</section>

<section id="saved-projects">
<h2>Projects saved with earlier versions</h2>
<p>The modules keep the identifiers of the earlier modules of the same names (1.0.x, and 1.1.0 for the list
modules), such as <span class="pin">\u201cVEK Int2GuiText\u201d</span>, and their pin tables: the same pins in the
same order, with the same names, kinds, defaults and choices. A saved project finds its modules and their pins
as before.</p>{saved_choices}
</section>

<section id="glossary">
<h2>Glossary</h2>
<dl>
<dt>Audio engine, DSP side</dt><dd>The part of the host that computes the sound. A module's DSP-side pins are
wired there.</dd>
<dt>GUI side</dt><dd>The user interface of the host: controls such as list boxes, text displays, switches and
number fields. A module's GUI-side pins connect to them.</dd>
<dt>Parameter</dt><dd>A setting of a module, changed in the module's properties.</dd>
<dt>List control, entry</dt><dd>A control that offers a list of entries, each a name with a value
(<code>Low=10,Mid=50,High=100</code>). A list module picks an entry by its value or by its position, the first
being 0.</dd>
<dt>Sampling period</dt><dd>For the modules that take a voltage: the time between two values they show, one second
divided by the rate in force (<span class="pin">\u201cSample Rate (Hz)\u201d</span>, within the limits each module's
notes give).</dd>
<dt>A module's own changes reported back</dt><dd>When a module changes one of its GUI-side pins, a host may tell the
module about that change as it tells it about yours. Where a module's behaviour depends on whether your host does,
its notes say so.</dd>
<dt>TRUE, FALSE</dt><dd>The two values of an on/off pin.</dd>
<dt>About text</dt><dd>The description a module shows in the host, with its own version in the first line.</dd>
</dl>
</section>
"""


def render(version, modules, plots_dir):
    out = ["<!DOCTYPE html>", "<html lang=\"en\">", "<head>", "<meta charset=\"utf-8\">",
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
           f"<title>dsp2gui {html.escape(version)} manual</title>", f"<style>{STYLE}</style>", "</head>", "<body>",
           f"<h1>dsp2gui {html.escape(version)}</h1>",
           f"<p>The manual of the {len(modules)} modules that carry values from the audio engine to the user "
           "interface.</p>"]
    out.append("<nav id=\"contents\"><h2>Contents</h2><ol>")
    for target, title in (("getting-started", "Getting started"), ("troubleshooting", "Troubleshooting"),
                          ("saved-projects", "Projects saved with earlier versions"), ("glossary", "Glossary")):
        out.append(f"<li><a href=\"#{target}\">{title}</a></li>")
    out.append("<li><a href=\"#modules\">The modules</a><ol class=\"modules\">")
    for module in modules:
        out.append(f"<li><a href=\"#{anchor(module)}\">{html.escape(module.identifier)}</a></li>")
    out.append("</ol></li></ol></nav>")
    out.append(front_matter(version, modules))
    out.append("<section id=\"modules\"><h2>The modules</h2>")
    out.append("<table><thead><tr><th>Module</th><th>File</th><th>What it does</th></tr></thead><tbody>")
    for module in modules:
        out.append(f"<tr><td><a href=\"#{anchor(module)}\">{html.escape(module.identifier)}</a></td>"
                   f"<td><code>{html.escape(module.file)}</code></td><td>{html.escape(module.purpose)}</td></tr>")
    out.append("</tbody></table>")
    for module in modules:
        out.append(f"<section id=\"{anchor(module)}\">")
        out.append(f"<h3>{html.escape(module.identifier)}</h3>")
        out.append(f"<p class=\"purpose\">{html.escape(module.purpose)}</p>")
        out.append(f"<p>File <code>{html.escape(module.file)}</code>.</p>")
        write_wiring(out, module)
        write_pins(out, module)
        write_notes(out, module, plots_dir)
        write_examples(out, module)
        out.append("<details><summary>The about text the host shows</summary>"
                   f"<div class=\"about\">{html.escape(module.about)}</div></details>")
        out.append("<p class=\"back\"><a href=\"#contents\">Back to the contents</a></p>")
        out.append("</section>")
    out.append("</section>")
    out.append("</body>")
    out.append("</html>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--plughost", required=True)
    parser.add_argument("--notes", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--plots", required=True)
    parser.add_argument("--version", required=True)
    target = parser.add_mutually_exclusive_group(required=True)
    target.add_argument("-o", "--output")
    target.add_argument("--check")
    parser.add_argument("modules", nargs="+")
    args = parser.parse_args()
    try:
        modules = []
        for path in sorted(args.modules, key=os.path.basename):
            module = load_module(args.plughost, path)
            read_notes(module, args.notes)
            tell_examples(module, args.examples)
            modules.append(module)
        page = render(args.version, modules, args.plots)
    except ManualError as error:
        print(f"manual: {error}", file=sys.stderr)
        return 2
    if args.check:
        try:
            with open(args.check, encoding="utf-8", newline="") as current:
                same = current.read() == page
        except FileNotFoundError:
            same = False
        if not same:
            print(f"{args.check} is not what the modules, notes and examples give now; write it anew with make docs",
                  file=sys.stderr)
            return 1
        print(f"{args.check} is current ({len(modules)} modules)")
        return 0
    with open(args.output, "w", encoding="utf-8", newline="") as output:
        output.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
