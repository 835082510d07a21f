#!/usr/bin/env python3
"""Checks the invariants of the design document against the assertions of the code.

usage: check_invariants.py docs/design.md SOURCE_DIR...

The document numbers its invariants in paragraphs that begin "**In.". Each of them is
asserted at least once outside the tests (KELVIDOR_ASSERT(In, ...)), every assertion
names one of them and has a comment naming it on its line or just above, and every
invariant a comment cites (In) is one the document numbers.
"""

import re
import sys
from pathlib import Path

ASSERT = re.compile(r"KELVIDOR_ASSERT\(\s*(I\d+)\s*,")
CITED = re.compile(r"//.*")
NAME = re.compile(r"\bI\d+\b")
# A comment naming the invariant may sit this many lines above its assertion.
COMMENT_REACH = 3


def sources(roots):
    for root in roots:
        for path in sorted(Path(root).rglob("*")):
            if path.suffix not in (".cpp", ".hpp") or path.stem.endswith("_test"):
                continue
            # The macro's own header describes it with an example, which is no use of it.
            if path.name == "invariant.hpp":
                continue
            yield path


def main(argv):
    design, roots = Path(argv[1]), argv[2:]
    documented = set(re.findall(r"^\*\*(I\d+)\.", design.read_text(), re.MULTILINE))
    if not documented:
        print(f"{design}: no invariant numbered **In.")
        return 1

    problems = []
    asserted = set()
    for path in sources(roots):
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            comment = CITED.search(line)
            for name in NAME.findall(comment.group(0) if comment else ""):
                if name not in documented:
                    problems.append(f"{path}:{number}: a comment cites {name}, "
                                    f"which {design.name} does not number")
            match = ASSERT.search(line)
            if not match:
                continue
            name = match.group(1)
            asserted.add(name)
            if name not in documented:
                problems.append(f"{path}:{number}: asserts {name}, "
                                f"which {design.name} does not number")
            above = lines[max(0, number - 1 - COMMENT_REACH):number]
            if not any(re.search(rf"//.*\b{name}\b", text) for text in above):
                problems.append(f"{path}:{number}: no comment names {name} at its assertion")

    for name in sorted(documented - asserted, key=lambda n: int(n[1:])):
        problems.append(f"{design}: {name} is asserted nowhere in {', '.join(roots)}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
