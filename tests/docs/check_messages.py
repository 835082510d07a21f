#!/usr/bin/env python3
"""Checks that the README's table of messages holds every message of the sources.

usage: check_messages.py README.md MESSAGES.hpp...

Each `inline constexpr` text of the headers is one message. It is looked for in the
README between backquotes, without the line feeds and carriage returns around it, and
with every place of a value ({}, {:>25}, {:c} or a macro such as the version) standing
for any text: the README writes them as NAME, N, X or VERSION.
"""

import re
import sys

DEFINITION = re.compile(
    r"inline\s+constexpr\s[^=;]*?\b(k\w+)\s*=\s*((?:\"(?:[^\"\\]|\\.)*\"\s*|[A-Z_][A-Z0-9_]*\s*)+);")
PART = re.compile(r"\"((?:[^\"\\]|\\.)*)\"|([A-Z_][A-Z0-9_]*)")
CONVERSION = re.compile(r"\{[^{}]*\}")
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'"}
ANY = "\x00"  # stands for a conversion until the pattern is built


def messages(header):
    with open(header, encoding="utf-8") as f:
        source = f.read()
    for match in DEFINITION.finditer(source):
        text = ""
        for part in PART.finditer(match.group(2)):
            if part.group(1) is not None:
                literal = re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)),
                                 part.group(1))
                text += CONVERSION.sub(ANY, literal)
            else:
                text += ANY
        yield match.group(1), text.strip("\r\n")


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    with open(argv[1], encoding="utf-8") as f:
        readme = f.read()
    count = 0
    missing = []
    for header in argv[2:]:
        for name, text in messages(header):
            count += 1
            pattern = "`" + "[^`]+?".join(re.escape(piece) for piece in text.split(ANY)) + "`"
            if not re.search(pattern, readme):
                missing.append("%s (%s): %r" % (name, header, text.replace(ANY, "...")))
    if count == 0:
        print("no messages found in " + ", ".join(argv[2:]))
        return 1
    for line in missing:
        print("not in the README's table of messages: " + line)
    print("%d messages, %d missing" % (count, len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
