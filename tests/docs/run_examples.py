#!/usr/bin/env python3
"""Runs the worked examples of the documentation through the real programs.

usage: run_examples.py KELVIDOR KELVIDOR_CFG KELVIDOR_CHECK SOURCE_DIR MARKDOWN... [--show]
(KELVIDOR_CHECK may be "-" when it was not built; its examples then fail)

An example starts with the comment line

    <!-- example NAME [book=FOLDER] [settings=FILE.toml] -->

and takes the fenced blocks after it, up to the next example or the end of the file,
whose info string holds a word "kelvidor:ROLE" (the first word is the language, for
the reader):

    kelvidor:settings           TOML keys laid over the base settings
    kelvidor:base-settings      the base settings of every example in this file
    kelvidor:input [NAME]       a document (default CH1.DOC)
    kelvidor:control            the control file BOOK.CTL (default: the documents in
                                the order shown, one a line)
    kelvidor:command            the command, e.g. "kelvidor BOOK.CTL SYMBOLS.LST/O"
                                (default "kelvidor BOOK.CTL"), or kelvidor-check
    kelvidor:output [NAME]      a file the run writes, exactly (default CH1.APN)
    kelvidor:console            what the run prints on standard output, less the
                                sign-on, the room report and the progress lines
    kelvidor:passes             the progress lines, one a line, without the blanks
                                that align the name ("Pass 1, file CH1.DOC")
    kelvidor:stdout             what kelvidor-check prints on standard output, exactly
    kelvidor:stderr             what the program prints on standard error, exactly
                                (without this block it must print nothing there)
    kelvidor:status             the exit status (default 0)

"excerpt" after the name of an input or output means the block is a part of the file,
not all of it. With book=FOLDER (relative to SOURCE_DIR) the run starts from a copy of
that folder, and an input excerpt must stand in the book's file as shown; with
settings=FILE the settings are that file instead of the base.

In blocks, <FF>, <CR>, <ESC> and <xHH> stand for the bytes 0x0C, 0x0D, 0x1B and 0xHH,
and <FF*N> for N form feeds; everything else is the UTF-8 text as written.

--show prints what each run actually wrote, in the same notation, to help write a new
example; read it against the rules before you put it in a guide.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import tomllib

TIMEOUT_SECONDS = 60
NAMED_BYTES = {"FF": 0x0C, "CR": 0x0D, "ESC": 0x1B}
TOKEN = re.compile(r"<(FF|CR|ESC)>|<FF\*(\d+)>|<x([0-9A-Fa-f]{2})>")
EXAMPLE_START = re.compile(r"^<!-- example (\S+)((?: \S+=\S+)*) -->$")
FENCE = re.compile(r"^(```+)(.*)$")
PROGRESS = re.compile(rb"Pass \d, file [^\r\n]*\r")


def decode(text):
    """The bytes a block stands for."""
    out = bytearray()
    pos = 0
    for match in TOKEN.finditer(text):
        out += text[pos:match.start()].encode("utf-8")
        if match.group(1):
            out.append(NAMED_BYTES[match.group(1)])
        elif match.group(2):
            out += b"\x0c" * int(match.group(2))
        else:
            out.append(int(match.group(3), 16))
        pos = match.end()
    out += text[pos:].encode("utf-8")
    return bytes(out)


def encode(data):
    """The notation of decode, for --show."""
    text = data.decode("utf-8", errors="backslashreplace")
    text = re.sub("\x0c{5,}", lambda m: "<FF*%d>" % len(m.group(0)), text)
    for name, value in NAMED_BYTES.items():
        text = text.replace(chr(value), "<%s>" % name)
    return re.sub("[\x00-\x08\x0b\x0e-\x1f\x7f]", lambda m: "<x%02X>" % ord(m.group(0)), text)


def progress_lines(stdout):
    """The progress lines of a run, one a line, without the blanks that align the name."""
    return "".join(re.sub(r"file +", "file ", line.decode(errors="replace")[:-1]) + "\n"
                   for line in PROGRESS.findall(stdout))


class Example:
    def __init__(self, doc, line, name, options):
        self.doc, self.line, self.name, self.options = doc, line, name, options
        self.blocks = []  # (role, words, text, line)

    def where(self):
        return "%s:%d: example %s" % (self.doc, self.line, self.name)


def parse(path):
    """The base settings (or None) and the examples of one markdown file."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    base = None
    examples = []
    current = None
    i = 0
    while i < len(lines):
        start = EXAMPLE_START.match(lines[i])
        fence = FENCE.match(lines[i])
        if start:
            options = dict(word.split("=", 1) for word in start.group(2).split())
            current = Example(path, i + 1, start.group(1), options)
            examples.append(current)
        elif fence:
            marks, info = fence.group(1), fence.group(2).split()
            end = i + 1
            while end < len(lines) and lines[end] != marks:
                end += 1
            if end == len(lines):
                raise SystemExit("%s:%d: fence not closed" % (path, i + 1))
            text = "\n".join(lines[i + 1:end]) + "\n"
            roles = [w for w in info if w.startswith("kelvidor:")]
            if roles:
                role = roles[0][len("kelvidor:"):]
                words = info[info.index(roles[0]) + 1:]
                if role == "base-settings":
                    base = text
                elif current is None:
                    raise SystemExit("%s:%d: block before any example" % (path, i + 1))
                else:
                    current.blocks.append((role, words, text, i + 1))
            i = end
        i += 1
    return base, examples


def toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str):
        out = '"'
        for ch in value:
            if ch in '"\\':
                out += "\\" + ch
            elif ord(ch) < 0x20 or ord(ch) == 0x7F:
                out += "\\u%04X" % ord(ch)
            else:
                out += ch
        return out + '"'
    if isinstance(value, list):
        return "[" + ", ".join(toml_value(v) for v in value) + "]"
    if isinstance(value, dict):
        return "{ " + ", ".join("%s = %s" % (k, toml_value(v)) for k, v in value.items()) + " }"
    raise ValueError("no TOML form for %r" % (value,))


def merged_settings(base_text, override_text):
    settings = tomllib.loads(base_text)
    for table, keys in tomllib.loads(override_text).items():
        settings.setdefault(table, {}).update(keys)
    out = []
    for table, keys in settings.items():
        out.append("[%s]" % table)
        out += ["%s = %s" % (key, toml_value(value)) for key, value in keys.items()]
        out.append("")
    return "\n".join(out)


def run_example(example, base, tools, source, show):
    """Returns a list of failures (empty when the example holds)."""
    kelvidor, cfg, check = tools
    failures = []
    if not any(role in ("output", "console", "passes", "stdout", "stderr")
               for role, _, _, _ in example.blocks):
        return ["shows no output, console or progress lines to compare"]
    with tempfile.TemporaryDirectory(prefix="kelvidor-doc-") as work:
        book = example.options.get("book")
        if book:
            shutil.copytree(os.path.join(source, book), work, dirs_exist_ok=True)
        settings_file = example.options.get("settings")
        if settings_file:
            with open(os.path.join(source, settings_file), encoding="utf-8") as f:
                settings = f.read()
        elif base is None:
            return ["no kelvidor:base-settings block in " + example.doc]
        else:
            overrides = "".join(t for r, _, t, _ in example.blocks if r == "settings")
            settings = merged_settings(base, overrides)
        with open(os.path.join(work, "settings.toml"), "w", encoding="utf-8") as f:
            f.write(settings)
        compiled = subprocess.run([cfg, "compile", "settings.toml", "-o", "VRX.CFG"], cwd=work,
                                  capture_output=True, timeout=TIMEOUT_SECONDS)
        if compiled.returncode != 0:
            return ["settings do not compile: " + compiled.stderr.decode(errors="replace")]
        os.remove(os.path.join(work, "settings.toml"))

        documents = []
        command = ["kelvidor", "BOOK.CTL"]
        status = 0
        control = None
        for role, words, text, line in example.blocks:
            name = words[0] if words and words[0] != "excerpt" else "CH1.DOC"
            path = os.path.join(work, name)
            if role == "input" and "excerpt" in words:
                with open(path, "rb") as f:
                    if decode(text) not in f.read():
                        failures.append("line %d: %s does not hold this excerpt" % (line, name))
            elif role == "input":
                with open(path, "wb") as f:
                    f.write(decode(text))
                documents.append(name)
            elif role == "control":
                control = decode(text)
            elif role == "command":
                command = shlex.split(text)
            elif role == "status":
                status = int(text)
        if control is None and documents:
            control = "".join(d + "\n" for d in documents).encode()
        if control is not None:
            with open(os.path.join(work, "BOOK.CTL"), "wb") as f:
                f.write(control)
        programs = {"kelvidor": kelvidor, "kelvidor-check": check}
        if programs.get(command[0], "-") == "-":
            return ["the command must start with kelvidor or a built kelvidor-check: %r" % command]

        result = subprocess.run([programs[command[0]]] + command[1:], cwd=work,
                                capture_output=True, timeout=TIMEOUT_SECONDS)
        console = result.stdout
        header_end = console.find(b"\n\n")
        console = PROGRESS.sub(b"", console[header_end + 2:] if header_end >= 0 else console)
        if show:
            print("=== %s: status %d" % (example.where(), result.returncode))
            print("--- stderr\n" + encode(result.stderr))
            print("--- console\n" + encode(console))
            print("--- passes\n" + progress_lines(result.stdout))
            for name in sorted(os.listdir(work)):
                if name.upper().endswith((".APN", ".TOC", ".FIG", ".TBL", ".LST")):
                    with open(os.path.join(work, name), "rb") as f:
                        print("--- %s\n%s" % (name, encode(f.read())))
        if result.returncode != status:
            failures.append("exit status %d, expected %d" % (result.returncode, status))
        if result.stderr and not any(role == "stderr" for role, _, _, _ in example.blocks):
            failures.append("standard error: %r" % result.stderr)
        passes = progress_lines(result.stdout)
        for role, words, text, line in example.blocks:
            if role == "passes":
                if passes != text:
                    failures.append("line %d: the progress lines are\n%s" % (line, passes))
            elif role in ("stdout", "stderr"):
                actual = result.stdout if role == "stdout" else result.stderr
                if actual != decode(text):
                    stream = "output" if role == "stdout" else "error"
                    failures.append("line %d: standard %s is\n%s" % (line, stream, encode(actual)))
            elif role == "console":
                if console != decode(text):
                    failures.append("line %d: the console shows\n%s" % (line, encode(console)))
            elif role == "output":
                name = words[0] if words and words[0] != "excerpt" else "CH1.APN"
                path = os.path.join(work, name)
                if not os.path.exists(path):
                    failures.append("line %d: the run wrote no %s" % (line, name))
                    continue
                with open(path, "rb") as f:
                    actual = f.read()
                expected = decode(text)
                if "excerpt" in words:
                    if expected not in actual:
                        failures.append("line %d: %s does not hold this excerpt; it is\n%s"
                                        % (line, name, encode(actual)))
                elif actual != expected:
                    failures.append("line %d: %s is\n%s" % (line, name, encode(actual)))
    return failures


def main(argv):
    show = "--show" in argv
    args = [a for a in argv[1:] if a != "--show"]
    if len(args) < 5:
        raise SystemExit(__doc__)
    kelvidor, cfg, source = (os.path.abspath(a) for a in (args[0], args[1], args[3]))
    check = args[2] if args[2] == "-" else os.path.abspath(args[2])
    count = 0
    failed = 0
    for doc in args[4:]:
        base, examples = parse(doc)
        if not examples:
            print("%s: no examples" % doc)
            failed += 1
        for example in examples:
            count += 1
            failures = run_example(example, base, (kelvidor, cfg, check), source, show)
            if failures:
                failed += 1
                print("FAIL %s" % example.where())
                for failure in failures:
                    print("  " + failure.replace("\n", "\n    "))
    print("%d examples, %d failed" % (count, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
