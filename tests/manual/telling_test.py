#!/usr/bin/env python3
"""How scripts/manual.py tells scenario lines in the host's terms: the cases
where a plain reading of the line would say something false."""
import importlib.util
import os
import sys
import unittest

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "manual.py")
spec = importlib.util.spec_from_file_location("manual", SOURCE)
manual = importlib.util.module_from_spec(spec)
spec.loader.exec_module(manual)

GUI = 0x400


def pin(name, direction, datatype, flags=0, default=None, choices=None):
    return {"name": name, "direction": direction, "datatype": datatype, "default": default, "list": choices,
            "flags": flags}


# A module with what the tricky lines need: two pins named "Channel" (a
# GUI-side input and a GUI-side output), a voltage input, a MIDI input, a
# choice with values that are not positions, and a list output.
INFO = {"identifier": "VEK Test2Gui", "name": "VEK Test2Gui", "about": "", "pins": [
    pin("DSP 2 GUI - Out", "out", "Int"),
    pin("DSP 2 GUI - In", "in", "Int", GUI),
    pin("Channel", "in", "Enum", GUI, "0", "All=0,1,2,3"),
    pin("MIDI", "in", "Midi"),
    pin("Volts", "in", "Volts"),
    pin("Channel", "out", "Int", GUI),
    pin("Rounding Mode", "parameter", "Enum", 0, "0", "Truncate,Round Off,Round Up"),
    pin("Status TRUE if", "in", "Enum", GUI, "240", "Any=-1,Note Off=128,Note On=144,System Message=240"),
    pin("List", "out", "Enum", GUI),
    pin("Choose by ", "parameter", "Enum", 0, "0", "Value,Index"),
    pin("Update", "in", "Bool", GUI, "0"),
    pin("Text", "out", "Text", GUI),
]}


def told(*lines):
    module = manual.Module(INFO, "test2gui.sem")
    telling = manual.Telling(module)
    for number, line in enumerate(lines, 1):
        telling.line(line, f"case:{number}")
    return [text for row in telling.rows if row["kind"] == "step" for text in row["do"] + row["see"]]


class TellingTest(unittest.TestCase):
    def test_lines_in_the_hosts_terms(self):
        cases = [
            # Volts: the audio line carries 0.1 for 1 V; a V suffix gives volts.
            (["volts Volts 0.25"], "\u201cVolts\u201d receives a steady 2.5 V (0.25 on the audio line)."),
            (["volts Volts 1.23456V"], "\u201cVolts\u201d receives a steady 1.23456 V (0.123456 on the audio line)."),
            # MIDI bytes decoded, channels counted from 1.
            (["midi 90 3C 64"], "A Note On on channel 1, key 60, velocity 100 (bytes 90 3C 64) arrives at "
                                "\u201cMIDI\u201d."),
            (["midi B3 07 7F"], "A Control Change on channel 4, controller 7, value 127 (bytes B3 07 7F) arrives at "
                                "\u201cMIDI\u201d."),
            (["midi FE"], "An Active Sensing message (bytes FE) arrives at \u201cMIDI\u201d."),
            (["midi 05 40"], "A MIDI message without a status byte (bytes 05 40) arrives at \u201cMIDI\u201d."),
            # A choice given by its value is told by its entry's name.
            (["edit \"Rounding Mode\" 1"], "You set \u201cRounding Mode\u201d to \u201cRound Off\u201d in the "
                                           "module's properties."),
            (["edit \"Status TRUE if\" 144"], "You set \u201cStatus TRUE if\u201d to \u201cNote On\u201d."),
            # A trailing blank may be left out of a pin name.
            (["edit \"Choose by\" Index"], "You set \u201cChoose by \u201d to \u201cIndex\u201d in the module's "
                                           "properties."),
            # Of two pins with one name, edit means the input, expect the output.
            (["edit Channel 2"], "You set the input \u201cChannel\u201d to \u201c2\u201d."),
            (["expect Channel 4"], "The output \u201cChannel\u201d shows 4."),
            # A set on a GUI-side input is the user's change, not the audio engine's.
            (["set Update 1"], "You switch \u201cUpdate\u201d on."),
            # Values that are no number in words.
            (["expect Text \"\""], "\u201cText\u201d is empty."),
        ]
        for lines, expected in cases:
            with self.subTest(lines=lines):
                self.assertEqual(told(*lines)[-1], expected)

    def test_a_list_output_is_told_by_the_entries_of_its_control(self):
        lines = told("list List \"Low=10,Mid,High=100\"", "open", "expect List 11", "expect List High",
                     "expect List 60")
        self.assertEqual(lines[0], "A list control with the entries Low (10), Mid (11), High (100) is connected to "
                                   "\u201cList\u201d.")
        self.assertEqual(lines[2:], ["\u201cList\u201d shows the entry Mid (11).",
                                     "\u201cList\u201d shows the entry High (100).",
                                     "\u201cList\u201d shows the value 60, which is no entry of the list."])

    def test_the_internal_link_is_never_told(self):
        self.assertEqual(told("open", "expect \"DSP 2 GUI - In\" 3", "expect 1 3"),
                         ["You place the module."])

    def test_a_line_with_no_telling_is_an_error_with_its_place(self):
        for line in ("open dsp", "frobnicate Text 1", "edit Nowhere 1"):
            with self.subTest(line=line):
                with self.assertRaises(manual.ManualError):
                    told(line)


if __name__ == "__main__":
    sys.exit(unittest.main())
