#!/usr/bin/env python3
"""kelvidor-check's entry findings agree with the listings kelvidor writes.

usage: entries_agree.py KELVIDOR KELVIDOR_CFG KELVIDOR_CHECK SETTINGS.toml

Random small books of heading and caption lines with stray markers (ellipses, lone
lead-in characters before the line end, references, second markers, names alone on
their line), in LF and CR LF, are run through kelvidor with and without TEXT/E and
checked with and without --text. For each: the headings and captions that took effect
less those reported as lost-entry are the entries of the listings, and the entries that
run over a line end are the merged-entry findings whose entry was not lost as well.
"""

import json
import os
import random
import re
import subprocess
import sys
import tempfile

PIECES = ["word", " ", ".", "..", "...", ". ", ".. x", "..?a", "..@", "..#1", "..#0", "..Fb",
          "x", "..  ", "..P", "..?"]
KINDS = ["..#1 ", "..#2 ", "..F ", "..T ", "", "..#1n{i}", "..Fc{i}"]
PAGE = re.compile(rb" [0-9-]+$")


def listing_entries(folder):
    """The entries of the three listings, and how many of them span a line end."""
    entries = merged = 0
    for name in ("BOOK.TOC", "BOOK.FIG", "BOOK.TBL"):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            lines = re.split(rb"\r\n|\n|\r", f.read())
        parts = 0
        for line in lines:
            if not line or line.startswith(b"\f"):
                parts = 0
                continue
            parts += 1
            # An entry ends with its page; a line without one runs on into the next.
            if PAGE.search(line):
                entries += 1
                merged += parts > 1
                parts = 0
    return entries, merged


def main():
    kelvidor, compiler, checker, settings = sys.argv[1:]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([compiler, "compile", settings, "-o", os.path.join(folder, "VRX.CFG")],
                       check=True)
        with open(os.path.join(folder, "BOOK.CTL"), "w") as f:
            f.write("CH1.DOC\n")
        books = 0
        for seed in range(40):
            rng = random.Random(seed)
            lines = []
            for i in range(rng.randint(1, 8)):
                body = "".join(rng.choice(PIECES) for _ in range(rng.randint(0, 4)))
                lines.append(rng.choice(KINDS).format(i=i) + body)
            end = rng.choice(["\n", "\r\n"])
            text = end.join(lines) + end
            with open(os.path.join(folder, "CH1.DOC"), "w", newline="") as f:
                f.write(text)
            for run_options, check_options in (([], []), (["TEXT/E"], ["--text"])):
                books += 1
                subprocess.run([kelvidor, "BOOK.CTL", *run_options], cwd=folder, check=True,
                               stdout=subprocess.DEVNULL)
                entries, merged = listing_entries(folder)
                result = subprocess.run([checker, "--format", "json", "--summary", *check_options,
                                         "BOOK.CTL"], cwd=folder, stdout=subprocess.PIPE)
                report = json.loads(result.stdout)
                summary = report["summary"]
                made = sum(summary["headings"]) + summary["figures"] + summary["tables"]
                places = {}
                for finding in report["diagnostics"]:
                    places.setdefault(finding["code"], set()).add(
                        (finding["line"], finding["column"]))
                lost = places.get("lost-entry", set())
                merged_found = places.get("merged-entry", set()) - lost
                if made - len(lost) != entries or len(merged_found) != merged:
                    failures += 1
                    print("seed %d %s: %d made, %d lost, %d merged found; listings: %d entries, "
                          "%d merged\n  %r" % (seed, run_options, made, len(lost),
                                               len(merged_found), entries, merged, text))
    print("%d books, %d disagree" % (books, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
