#!/usr/bin/python3
"""Renders the archive's manual in a real browser (headless Chromium) and
checks that the pictures are drawn: the top of the page, and the first plot
of the page with the page's styles.

  scripts/render-manual.py ARCHIVE.zip OUT_DIR

Writes OUT_DIR/manual-top.png and OUT_DIR/manual-plot.png. The first must
be the asked size, mostly white with dark text and the coloured headings;
the second must hold the plot's blue steps and grey input line. Exit 1 with
the problems.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

WIDTH, HEIGHT = 1280, 2400
PLOT_BLUE = (0x10, 0x60, 0xB0)
INPUT_GREY = (0x90, 0x90, 0x90)
HEADING_BLUE = (0x14, 0x3D, 0x6B)


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as png:
        data = png.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is no PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}: not read here")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[x] = (line[x] + predictor) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


def near(pixel, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def screenshot(chromium, url, png, profile):
    command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", f"--user-data-dir={profile}", f"--screenshot={png}",
               f"--window-size={WIDTH},{HEIGHT}", url]
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if result.returncode != 0 or not os.path.exists(png):
        raise RuntimeError(f"chromium failed ({result.returncode}): {result.stderr.strip()[-400:]}")


def main():
    archive_path, out_dir = sys.argv[1:3]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("chromium is not installed: make setup-test (scripts/setup.sh test) installs it")
        return 1
    os.makedirs(out_dir, exist_ok=True)
    problems = []
    with tempfile.TemporaryDirectory(prefix="manual-render-") as work:
        with zipfile.ZipFile(archive_path) as archive:
            name = next(n for n in archive.namelist() if n.endswith("/manual.html"))
            page_text = archive.read(name).decode("utf-8")
        page = os.path.join(work, "manual.html")
        with open(page, "w", encoding="utf-8") as out:
            out.write(page_text)
        # The first plot with the page's styles, alone on a page, as the
        # browser draws it inside the manual.
        first_plot = re.search(r"<figure\b.*?</figure>", page_text, re.S)
        style = re.search(r"<style>.*?</style>", page_text, re.S)
        shots = {"top": "file://" + page}
        if first_plot and style:
            plot_page = os.path.join(work, "plot.html")
            with open(plot_page, "w", encoding="utf-8") as out:
                out.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>plot</title>"
                          f"{style.group(0)}</head><body>{first_plot.group(0)}</body></html>")
            shots["plot"] = "file://" + plot_page
        else:
            problems.append("manual.html holds no plot")
        for shot, url in shots.items():
            png = os.path.join(out_dir, f"manual-{shot}.png")
            if os.path.exists(png):
                os.remove(png)
            screenshot(chromium, url, png, os.path.join(work, "profile-" + shot))
            width, height, rows = read_png(png)
            if (width, height) != (WIDTH, HEIGHT):
                problems.append(f"{png}: {width}x{height}, asked for {WIDTH}x{HEIGHT}")
            pixels = [p for row in rows[::2] for p in row[::2]]
            colours = len(set(pixels))
            white = sum(1 for p in pixels if p == (255, 255, 255)) / len(pixels)
            dark = sum(1 for p in pixels if max(p) < 90) / len(pixels)
            if colours < 20 or white > 0.995 or dark < 0.002:
                problems.append(f"{png}: not drawn: {colours} colours, {white:.1%} white, {dark:.1%} dark")
            if shot == "top" and sum(1 for p in pixels if near(p, HEADING_BLUE, 12)) < 500:
                problems.append(f"{png}: the headings' blue is missing: the styles are not applied")
            if shot == "plot":
                blue = sum(1 for p in pixels if near(p, PLOT_BLUE))
                grey = sum(1 for p in pixels if near(p, INPUT_GREY, 10))
                if blue < 300 or grey < 300:
                    problems.append(f"{png}: the plot is not drawn: {blue} blue and {grey} grey pixels")
            print(f"{png}: {width}x{height}, {colours} colours, {white:.1%} white, {dark:.1%} dark")
    if problems:
        print("\n".join(problems))
        return 1
    print("manual.html drawn by Chromium: text, styles and the plots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
