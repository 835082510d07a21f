#!/usr/bin/env python3
"""Installs a build into a scratch DESTDIR and runs the installed programs there.

usage: check_install.py BUILD_DIR SOURCE_DIR BUILT_KELVIDOR VERSION PROGRAM...

Checks that `cmake --install` puts the programs, the manual pages, the guides and the
example book with its settings into the GNU directories under /usr, and that the
installed programs tell the project's version, that the installed README's links
reach installed files and the copyright file is in Debian's machine-readable format
with the licence, and that the installed kelvidor, run
on a copy of the installed example book, writes exactly what the built kelvidor
writes for the book in the source tree.
"""

import filecmp
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 120


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=TIMEOUT_SECONDS, **kwargs)


def book_outputs(kelvidor, folder):
    """Runs kelvidor on the book in folder; returns its status, console and new files."""
    before = set(os.listdir(folder))
    result = run([kelvidor, "BOOK.CTL", "SYMBOLS.LST/O", "TEXT/E"], cwd=folder)
    outputs = {}
    for name in sorted(set(os.listdir(folder)) - before):
        with open(os.path.join(folder, name), "rb") as f:
            outputs[name] = f.read()
    return result.returncode, result.stdout, outputs


LINK = re.compile(r"\]\(([^()\s]+)\)")


def documentation_problems(doc):
    """What is wrong with the installed README's links and the copyright file."""
    problems = []
    readme = os.path.join(doc, "README.md")
    if os.path.isfile(readme):
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        for target in LINK.findall(text):
            path = target.split("#")[0]
            if not path or re.match(r"[a-z]+:", path):
                continue
            if not os.path.exists(os.path.join(doc, path)):
                problems.append("the installed README links to %s, which is not installed" % target)
    copyright_file = os.path.join(doc, "copyright")
    if not os.path.isfile(copyright_file):
        return problems + ["not installed: /usr/share/doc/kelvidor/copyright"]
    with open(copyright_file, encoding="utf-8") as f:
        paragraphs = f.read().split("\n\n")
    fields = [dict(re.findall(r"^([A-Za-z-]+): (.*)$", p, re.M)) for p in paragraphs]
    if fields[0].get("Format") != \
            "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
        problems.append("the copyright file is not in the machine-readable format: %r" % fields[0])
    files = [f for f in fields if "Files" in f]
    if not files or files[0].get("License") != "MIT" or not files[0].get("Copyright"):
        problems.append("the copyright file names no copyright and licence for its files")
    texts = [p for p, f in zip(paragraphs, fields) if "Files" not in f and f.get("License") == "MIT"]
    if not texts or "Permission is hereby granted" not in texts[0]:
        problems.append("the copyright file lacks the text of the MIT licence")
    return problems


def main(argv):
    if len(argv) < 6:
        raise SystemExit(__doc__)
    build, source, built_kelvidor, version, programs = argv[1], argv[2], argv[3], argv[4], argv[5:]
    failures = []
    with tempfile.TemporaryDirectory(prefix="kelvidor-install-") as work:
        destdir = os.path.join(work, "root")
        installed = run(["cmake", "--install", build, "--prefix", "/usr"],
                        env=dict(os.environ, DESTDIR=destdir))
        if installed.returncode != 0:
            print(installed.stdout.decode(errors="replace") + installed.stderr.decode(errors="replace"))
            print("cmake --install failed")
            return 1
        usr = os.path.join(destdir, "usr")
        doc = os.path.join(usr, "share/doc/kelvidor")
        example = os.path.join(doc, "examples/book")
        expected = ["bin/" + p for p in programs]
        expected += ["share/doc/kelvidor/" + n for n in
                     ("README.md", "authoring.md", "running.md", "configuration.md")]
        expected += ["share/doc/kelvidor/examples/book/" + n for n in
                     ("BOOK.CTL", "CH1.DOC", "README.md", "VRX.toml", "VRX.CFG")]
        for path in expected:
            if not os.path.isfile(os.path.join(usr, path)):
                failures.append("not installed: /usr/" + path)
        for program in programs:
            path = os.path.join(usr, "bin", program)
            if os.path.exists(path) and not os.access(path, os.X_OK):
                failures.append("not executable: /usr/bin/" + program)
            elif os.path.exists(path):
                told = run([path, "--version"], cwd=work)
                if told.returncode != 0 or told.stdout != ("%s %s\n" % (program, version)).encode():
                    failures.append("/usr/bin/%s --version: status %d, %r" %
                                    (program, told.returncode, told.stdout))

        failures += documentation_problems(doc)

        for page in sorted(glob.glob(os.path.join(source, "docs/man/*.[1-9]"))):
            name = os.path.basename(page)
            archive = os.path.join(usr, "share/man/man" + name[-1], name + ".gz")
            if not os.path.isfile(archive):
                failures.append("manual page not installed: " + archive[len(destdir):])
                continue
            with gzip.open(archive) as f, open(page, "rb") as g:
                if f.read() != g.read():
                    failures.append("installed manual page differs from " + page)

        if not failures:
            # The installed settings compile to the installed configuration file.
            scratch = os.path.join(work, "installed-book")
            shutil.copytree(example, scratch)
            compiled = run([os.path.join(usr, "bin/kelvidor-cfg"), "compile", "VRX.toml", "-o",
                            "AGAIN.CFG"], cwd=scratch)
            if compiled.returncode != 0 or not filecmp.cmp(
                    os.path.join(scratch, "AGAIN.CFG"), os.path.join(scratch, "VRX.CFG"),
                    shallow=False):
                failures.append("the installed VRX.toml does not compile to the installed VRX.CFG")
            os.remove(os.path.join(scratch, "AGAIN.CFG"))

            reference = os.path.join(work, "source-book")
            shutil.copytree(os.path.join(source, "examples/book"), reference)
            shutil.copy(os.path.join(build, "examples/VRX.CFG"), reference)
            want = book_outputs(built_kelvidor, reference)
            got = book_outputs(os.path.join(usr, "bin/kelvidor"), scratch)
            if got[0] != 0:
                failures.append("the installed kelvidor ended with status %d: %r" % (got[0], got[1]))
            if got != want:
                failures.append("the installed kelvidor on the installed book wrote %s, the built "
                                "one on the source book %s" % (sorted(got[2]), sorted(want[2])))
                for name in sorted(set(got[2]) & set(want[2])):
                    if got[2][name] != want[2][name]:
                        failures.append("  %s differs" % name)
            if not want[2].get("BOOK.TOC"):
                failures.append("the example book's table of contents is empty")
    for failure in failures:
        print(failure)
    print("install check: %d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
