#!/usr/bin/env python3
"""Checks the README and the pages of docs/.

- every page of docs/ opens with its table of contents: after its title and
  the paragraphs before its first section, a list of links to each of its
  "##" and "###" headings, in order, between <!-- toc --> and <!-- /toc -->;
- every link between the README and the pages leads to a file that is
  there and, with a "#", to one of its headings (GitHub's anchors);
- the README is the front door: at most 250 lines, and it links to every
  page of docs/.

  check_docs.py SOURCE_DIR            checks
  check_docs.py SOURCE_DIR --write    rewrites the tables of contents first
"""
import os
import re
import sys

README_MOST_LINES = 250


def code_free_lines(text):
    """The lines of text outside fenced and indented code blocks, with the
    code spans taken out; each as (number, line, in_code)."""
    fenced = False
    previous_blank = True
    indented = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith("```"):
            fenced = not fenced
            yield number, "", True
            continue
        if fenced:
            yield number, "", True
            continue
        if line.startswith("    ") and (previous_blank or indented) and not line.lstrip().startswith(("-", "|")):
            indented = True
            yield number, "", True
            continue
        indented = indented and line.strip() == ""
        previous_blank = line.strip() == ""
        yield number, re.sub(r"`[^`]*`", "", line), False


def headings(text):
    """(level, title, anchor) of each heading, anchors as GitHub makes them."""
    seen = {}
    found = []
    fenced = False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        if fenced:
            continue
        match = re.match(r"^(#{1,6}) (.*?)\s*$", line)
        if not match:
            continue
        title = match.group(2)
        anchor = title.lower()
        anchor = re.sub(r"[^\w\- ]", "", anchor)
        anchor = anchor.replace(" ", "-")
        if anchor in seen:
            seen[anchor] += 1
            anchor = "%s-%d" % (anchor, seen[anchor])
        else:
            seen[anchor] = 0
        found.append((len(match.group(1)), title, anchor))
    return found


def toc_for(text):
    lines = []
    for level, title, anchor in headings(text):
        if level in (2, 3):
            lines.append("%s- [%s](#%s)" % ("  " * (level - 2), title, anchor))
    return "<!-- toc -->\n" + "\n".join(lines) + "\n<!-- /toc -->"


TOC_PATTERN = re.compile(r"<!-- toc -->\n.*?<!-- /toc -->|<!-- toc -->", re.S)


def main():
    root = os.path.normpath(sys.argv[1])
    write = "--write" in sys.argv[2:]
    failures = []
    docs = os.path.join(root, "docs")
    pages = sorted(name for name in os.listdir(docs) if name.endswith(".md"))
    files = [os.path.normpath(os.path.join(root, "README.md"))] + [os.path.normpath(os.path.join(docs, name)) for name in pages]
    texts = {}
    for path in files:
        with open(path, encoding="utf-8") as file:
            texts[path] = file.read()

    for name in pages:
        path = os.path.normpath(os.path.join(docs, name))
        text = texts[path]
        if write:
            text = TOC_PATTERN.sub(lambda _: toc_for(text), text, count=1)
            texts[path] = text
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
        match = TOC_PATTERN.search(text)
        if not match:
            failures.append("%s: no table of contents (<!-- toc --> ... <!-- /toc -->)" % name)
            continue
        before = text[: match.start()]
        if re.search(r"^#{2,6} ", before, re.M) or not text.startswith("# "):
            failures.append("%s: the table of contents is not at the top, after the title" % name)
        if match.group(0) != toc_for(text):
            failures.append("%s: the table of contents does not list the headings as they stand "
                            "(check_docs.py SOURCE_DIR --write rewrites it)" % name)

    anchors = {path: {anchor for _, _, anchor in headings(text)} for path, text in texts.items()}
    for path, text in texts.items():
        shown = os.path.relpath(path, root)
        for number, line, in_code in code_free_lines(text):
            for target in re.findall(r"\]\(([^)\s]+)\)", line):
                if re.match(r"^[a-z]+:", target):
                    continue
                file_part, _, anchor = target.partition("#")
                target_path = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
                if not os.path.exists(target_path):
                    failures.append("%s:%d: %s leads to no file" % (shown, number, target))
                    continue
                if anchor:
                    if target_path not in anchors:
                        failures.append("%s:%d: %s: an anchor in a file that is not checked" % (shown, number, target))
                    elif anchor not in anchors[target_path]:
                        failures.append("%s:%d: %s: no such heading in %s" %
                                        (shown, number, target, os.path.relpath(target_path, root)))

    readme = texts[files[0]]
    count = readme.count("\n")
    if count > README_MOST_LINES:
        failures.append("README.md has %d lines, more than %d: move the reference to docs/" % (count, README_MOST_LINES))
    for name in pages:
        if "docs/" + name not in readme:
            failures.append("README.md does not link to docs/%s" % name)

    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("README.md and %d pages of docs/: tables of contents and links all good" % len(pages))
    return 0


if __name__ == "__main__":
    sys.exit(main())
