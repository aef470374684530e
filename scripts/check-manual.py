#!/usr/bin/python3
"""Checks what a synth builder reads in the release archive: the manual
(manual.html), README.txt and CHANGELOG.txt.

  scripts/check-manual.py page ARCHIVE.zip CHANGELOG.md NOTES_DIR
  scripts/check-manual.py jargon ARCHIVE.zip JARGON.txt

page:
- manual.html parses as HTML5 without a single parse error (html5lib, the
  WHATWG parsing rules), every link inside the page leads to an element of
  it, and it fetches nothing: no file, no web address, its plots drawn in
  the page;
- it has a section for every module in the archive, each with its wiring,
  its pins and an example, and a figure with a drawn plot for every plot
  its notes (NOTES_DIR/<module>/reference.md) show;
- none of the three speaks the development side (the test host, build
  commands, scenario files, transcripts);
- the changelog has a section for the archive's version and for every
  release CHANGELOG.md (the developers' changelog) names.
jargon: none of the three uses a phrase of JARGON.txt (in any letter case,
as whole words, any blanks between them).
Exit 1 with every problem listed.
"""
import re
import sys
import zipfile
import xml.etree.ElementTree as ElementTree

import html5lib

XLINK_HREF = "{http://www.w3.org/1999/xlink}href"
SVG = "{http://www.w3.org/2000/svg}"

# What only a developer of these modules knows: our test host and its
# scenario language, the build.
DEVELOPMENT_WORDS = [r"plughost", r"\.scenario\b", r"\bmake (docs|test)\b", r"\bwrote \d", r"<!--",
                     r"^> ", r"\bexpect \S", r"\bcmake\b", r"\bctest\b", r"\.md\b"]


def text_of(element):
    return "".join(element.itertext())


def check_manual(page, modules, plots_expected, problems):
    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    root = parser.parse(page)
    for (line, column), code, data in parser.errors:
        problems.append(f"manual.html:{line}:{column}: HTML5 parse error {code} {data or ''}")

    ids = {}
    for element in root.iter():
        element_id = element.get("id")
        if element_id is not None:
            if element_id in ids:
                problems.append(f"manual.html: the id {element_id!r} is used twice")
            ids[element_id] = element

    # Links inside the page, and nothing fetched from outside it.
    for element in root.iter():
        tag = element.tag if isinstance(element.tag, str) else ""
        for attribute in ("href", XLINK_HREF, "src"):
            target = element.get(attribute)
            if target is None:
                continue
            if target.startswith("#"):
                if target[1:] not in ids:
                    problems.append(f"manual.html: <{tag}> links to {target}, which is in no element")
            elif not target.startswith("data:"):
                problems.append(f"manual.html: <{tag}> {attribute}={target!r} needs a file or the web")
        style = element.get("style") or ""
        for reference in re.findall(r"url\(([^)]*)\)", style + (element.text or "" if tag == "style" else "")):
            reference = reference.strip("'\"")
            if reference.startswith("#"):
                if reference[1:] not in ids:
                    problems.append(f"manual.html: url({reference}) names no element")
            elif not reference.startswith("data:"):
                problems.append(f"manual.html: url({reference}) needs a file or the web")
        if tag in ("script", "iframe", "object", "embed", "link"):
            problems.append(f"manual.html: a <{tag}> element; the page is text, styles and plots only")

    sections = {e.get("id"): e for e in root.iter("section")}
    for name in ("getting-started", "troubleshooting", "saved-projects", "glossary", "contents"):
        if name not in ids:
            problems.append(f"manual.html: no part with the id {name!r}")
    for module in modules:
        section = sections.get(module)
        if section is None:
            problems.append(f"manual.html: no section for {module}.sem")
            continue
        headings = [text_of(h) for h in section.iter("h4")]
        for wanted in ("How to wire it", "Pins and parameters", "Example"):
            if not any(h.startswith(wanted) for h in headings):
                problems.append(f"manual.html: the section of {module} has no {wanted!r}")
        if not any(True for _ in section.iter("table")):
            problems.append(f"manual.html: the section of {module} has no pin table")
        if not any(f"#{module}" == a.get("href") for a in root.find(".//nav").iter("a")):
            problems.append(f"manual.html: the contents do not lead to {module}")

    figures = list(root.iter("figure"))
    drawn = 0
    for figure in figures:
        svg = figure.find(f"{SVG}svg")
        if svg is None:
            svg = figure.find("svg")
        marks = [] if svg is None else [e for e in svg.iter() if e.tag in (f"{SVG}path", "path")]
        if len(marks) < 10:
            problems.append(f"manual.html: figure {figure.get('id')!r} holds no drawn plot")
        else:
            drawn += 1
    if drawn != plots_expected:
        problems.append(f"manual.html: {drawn} plots drawn, the notes show {plots_expected}")
    return root


def visible_text(root):
    """The words a reader sees, the about texts of the modules included."""
    skipped = ("style", "script", f"{SVG}style")
    parts = []

    def walk(element):
        if element.tag in skipped:
            return
        if element.text:
            parts.append(element.text)
        for child in element:
            walk(child)
            if child.tail:
                parts.append(child.tail)
    walk(root)
    return " ".join(parts)


def check_jargon(name, text, jargon, problems):
    # Texts in curly quotes are what the modules take and show, word for
    # word (the text "nan" typed into a text input); the words around them
    # are the manual's own.
    flat = re.sub(r"\s+", " ", re.sub(r"\u201c[^\u201d]*\u201d", "\u201c\u201d", text))
    for phrase in jargon:
        words = [re.escape(word) for word in phrase.split()]
        pattern = r"(?<![A-Za-z0-9])" + r"\s+".join(words) + r"(?![A-Za-z0-9])"
        for match in re.finditer(pattern, flat, re.I):
            around = flat[max(0, match.start() - 40):match.end() + 40]
            problems.append(f"{name}: jargon {phrase!r}: ...{around}...")


def check_development_words(name, text, problems):
    for pattern in DEVELOPMENT_WORDS:
        for line in text.splitlines():
            if re.search(pattern, line, re.I):
                problems.append(f"{name}: a word of the development side ({pattern}): {line.strip()[:100]}")


def check_changelog(changelog, developers_changelog, version, problems):
    sections = re.findall(r"^(\d+\.\d+\.\d+)\r?\n-+\r?$", changelog, re.M)
    for release in [version] + re.findall(r"^## (\d+\.\d+\.\d+)", developers_changelog, re.M):
        if release not in sections:
            problems.append(f"CHANGELOG.txt: no section for {release} (the synth builders' changelog is "
                            "package/changelog.txt)")


def read_archive(archive_path):
    with zipfile.ZipFile(archive_path) as archive:
        names = archive.namelist()
        top = names[0].split("/")[0]
        version = re.fullmatch(r"dsp2gui-(.+)-win32", top).group(1)
        modules = sorted(re.fullmatch(rf"{top}/modules/(.+)\.sem", n).group(1)
                         for n in names if re.fullmatch(rf"{top}/modules/.+\.sem", n))
        texts = {name: archive.read(f"{top}/{name}").decode("utf-8")
                 for name in ("manual.html", "README.txt", "CHANGELOG.txt")}
    return version, modules, texts


def main():
    mode, archive_path = sys.argv[1:3]
    version, modules, texts = read_archive(archive_path)
    problems = []
    root = None
    if mode == "page":
        developers_changelog_path, notes_dir = sys.argv[3:5]
        with open(developers_changelog_path, encoding="utf-8") as developers:
            developers_changelog = developers.read()
        plots = 0
        for module in modules:
            with open(f"{notes_dir}/{module}/reference.md", encoding="utf-8") as notes:
                plots += sum(1 for line in notes if line.startswith("plot "))
        root = check_manual(texts["manual.html"], modules, plots, problems)
        check_development_words("manual.html", visible_text(root), problems)
        check_development_words("README.txt", texts["README.txt"], problems)
        check_development_words("CHANGELOG.txt", texts["CHANGELOG.txt"], problems)
        check_changelog(texts["CHANGELOG.txt"], developers_changelog, version, problems)
        summary = (f"manual.html parses as HTML5 without errors, {len(modules)} modules, {plots} plots drawn, "
                   f"every link inside the page resolves; manual, readme and changelog free of the development "
                   f"side; the changelog names {version} and every release of {developers_changelog_path}")
    elif mode == "jargon":
        with open(sys.argv[3], encoding="utf-8") as jargon_file:
            jargon = [line.strip() for line in jargon_file if line.strip() and not line.startswith("#")]
        parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
        check_jargon("manual.html", visible_text(parser.parse(texts["manual.html"])), jargon, problems)
        check_jargon("README.txt", texts["README.txt"], jargon, problems)
        check_jargon("CHANGELOG.txt", texts["CHANGELOG.txt"], jargon, problems)
        summary = f"manual, readme and changelog free of the {len(jargon)} phrases of {sys.argv[3]}"
    else:
        print("usage: check-manual.py page|jargon ARCHIVE.zip ...", file=sys.stderr)
        return 2
    if problems:
        print("\n".join(problems))
        print(f"{len(problems)} problems in what {archive_path} gives synth builders")
        return 1
    print(f"{archive_path}: {summary}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
