#!/usr/bin/env python3
"""Damaged copies of the shipped 32-bit Windows modules through `plughost info`.

Each copy changes one field of a shipped file (a header field, a data
directory, a section header, a word of an export or import table, the TLS
directory) or a few bytes anywhere, the way a disk, a download or a careless
tool damages a file. Every copy goes through the i386 plughost under qemu:

    qemu-i386 -L / build/linux-x86/host/plughost info COPY

and is counted by how plughost ended:

  refused         exit 3 with a one-line "does not load", "missing export",
                  "answered null" or a text or part that "cannot be read"
  loaded          exit 0: the damage did not matter to loading
  module crashed  exit 3, a contained child reported a crash in the module's own code
  module hung     exit 3, a contained child gave no answer in its time limit
  crashed         plughost itself died (a signal, qemu's message, exit 2)
  hung            plughost itself gave no answer in --timeout seconds (default 30;
                  the child's own limit is 10)

  scripts/pe-mutations.py [--copies N] [--seed S] [--jobs J] [--timeout S] [--plughost P] [--keep DIR] MODULE.sem...

Ends with the counts, and fails when plughost itself crashed or hung; the
copies that did are kept in --keep (default build/pe-mutations).
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile



def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


class Pe:
    """Where the fields of a PE32 file lie."""

    def __init__(self, data):
        self.pe = u32(data, 0x3C)
        self.optional = self.pe + 24
        self.section_count = u16(data, self.pe + 6)
        self.section_table = self.optional + u16(data, self.pe + 20)
        self.sections = [self.section_table + 40 * i for i in range(self.section_count)]
        self.base = u32(data, self.optional + 28)
        self.size = u32(data, self.optional + 56)

    def directory(self, index):
        return self.optional + 96 + 8 * index

    def file_offset(self, data, rva):
        for at in self.sections:
            va, raw, offset = u32(data, at + 12), u32(data, at + 16), u32(data, at + 20)
            if va <= rva < va + raw:
                return offset + rva - va
        return None


def interesting(rng, pe, data, old):
    """A value a damaged 32-bit field is likely to hold."""
    choices = [0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 1, 0x7F, 0x1000, pe.size, pe.size - 4, pe.size + 0x1000,
               old + 4, old - 4, old ^ (1 << rng.randrange(32)), old + 0x1000, old - 0x1000, rng.getrandbits(32),
               rng.randrange(0, max(pe.size, 1)), pe.base + rng.randrange(0, max(pe.size, 1)), len(data),
               rng.randrange(0, len(data))]
    return rng.choice(choices) & 0xFFFFFFFF


def damage(rng, original):
    data = bytearray(original)
    pe = Pe(data)
    kind = rng.choice(["header", "directory", "section", "characteristics", "export", "import", "tls", "bytes",
                       "header-bytes", "zero-directory"])

    def set32(at, value):
        if 0 <= at <= len(data) - 4:
            struct.pack_into("<I", data, at, value & 0xFFFFFFFF)

    if kind == "header":
        # One 16- or 32-bit field of the DOS, file or optional header.
        at = rng.choice([0x3C, pe.pe + 4, pe.pe + 6, pe.pe + 20, pe.pe + 22] +
                        [pe.optional + k for k in range(0, 96, 4)])
        if rng.random() < 0.5:
            set32(at, interesting(rng, pe, data, u32(data, at)))
        else:
            struct.pack_into("<H", data, at, rng.getrandbits(16))
    elif kind in ("directory", "zero-directory"):
        index = rng.choice([0, 1, 5, 9, 12, rng.randrange(16)])
        at = pe.directory(index) + rng.choice([0, 4])
        set32(at, 0 if kind == "zero-directory" else interesting(rng, pe, data, u32(data, at)))
    elif kind == "section":
        section = rng.choice(pe.sections)
        at = section + rng.choice([0, 8, 12, 16, 20])
        set32(at, interesting(rng, pe, data, u32(data, at)))
    elif kind == "characteristics":
        section = rng.choice(pe.sections)
        set32(section + 36, u32(data, section + 36) ^ rng.choice([0x20000000, 0x40000000, 0x80000000, 0x60000000]))
    elif kind in ("export", "import", "tls"):
        index = {"export": 0, "import": 1, "tls": 9}[kind]
        rva, size = u32(data, pe.directory(index)), u32(data, pe.directory(index) + 4)
        start = pe.file_offset(data, rva)
        if start is None:
            return damage(rng, original)
        # A word of the directory or of the tables and names it points to.
        span = max(size, 40) + (0x200 if kind == "import" else 0x80)
        at = start + rng.randrange(0, span) // 4 * 4
        set32(at, interesting(rng, pe, data, u32(data, at) if at <= len(data) - 4 else 0))
    elif kind == "header-bytes":
        for _ in range(rng.randrange(1, 5)):
            data[rng.randrange(0, min(len(data), 0x400))] = rng.getrandbits(8)
    else:
        for _ in range(rng.randrange(1, 9)):
            data[rng.randrange(0, len(data))] = rng.getrandbits(8)
    return bytes(data), kind


def classify(returncode, stderr, timed_out):
    if timed_out:
        return "hung"
    if returncode == 0:
        return "loaded"
    if returncode == 3:
        # A crash in plughost's own code, even inside a call from the
        # module, is plughost's.
        if " crashed" in stderr and ("in the module's code" in stderr or "in plughost's own code" in stderr):
            return "crashed" if "in plughost's own code" in stderr else "module crashed"
        if "no answer in" in stderr:
            return "module hung"
        if ("does not load" in stderr or "missing export" in stderr or "answered null" in stderr or
                " cannot be read: " in stderr):
            return "refused"
    return "crashed"


def run_one(plughost, path, timeout):
    try:
        done = subprocess.run(["qemu-i386", "-L", "/", plughost, "info", path], capture_output=True,
                              timeout=timeout)
        stderr = done.stderr.decode("latin-1")
        return classify(done.returncode, stderr, False), done.returncode, stderr
    except subprocess.TimeoutExpired:
        return "hung", None, ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("modules", nargs="+")
    parser.add_argument("--copies", type=int, default=160, help="damaged copies of each module")
    parser.add_argument("--seed", type=int, default=26)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=30)
    parser.add_argument("--plughost", default="build/linux-x86/host/plughost")
    parser.add_argument("--keep", default="build/pe-mutations")
    arguments = parser.parse_args()

    rng = random.Random(arguments.seed)
    work = tempfile.mkdtemp(prefix="pe-mutations-")
    copies = []
    for module in arguments.modules:
        original = open(module, "rb").read()
        name = os.path.splitext(os.path.basename(module))[0]
        for k in range(arguments.copies):
            data, kind = damage(rng, original)
            path = os.path.join(work, "%s-%04d.sem" % (name, k))
            with open(path, "wb") as out:
                out.write(data)
            copies.append((path, kind))

    counts = {}
    faults = []
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        results = pool.map(lambda copy: (copy, run_one(arguments.plughost, copy[0], arguments.timeout)), copies)
        for (path, kind), (outcome, code, stderr) in results:
            counts[outcome] = counts.get(outcome, 0) + 1
            if outcome in ("crashed", "hung"):
                faults.append((path, kind, outcome, code, stderr.strip().splitlines()[-1:] if stderr else []))

    os.makedirs(arguments.keep, exist_ok=True)
    for path, kind, outcome, code, last in faults:
        shutil.copy(path, arguments.keep)
        print("%s: %s (%s damage, exit %s) %s" % (os.path.basename(path), outcome, kind, code, " ".join(last)))
    shutil.rmtree(work)
    print("pe-mutations: %d damaged copies of %d modules (seed %d)" % (len(copies), len(arguments.modules),
                                                                      arguments.seed))
    for outcome in ["refused", "loaded", "module crashed", "module hung", "crashed", "hung"]:
        print("  %-15s %5d" % (outcome, counts.get(outcome, 0)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
