#!/usr/bin/env python3
"""Checks that a message whose text does not fit its values fails to build.

usage: check_message_formats.py CXX SOURCE_DIR

Each case is a few lines that include the messages and are compiled on their own
(syntax only) with the project's compiler: the first must build, which shows that the
set-up is sound, and every other must fail at its own line, for its own reason.
"""

import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

HEADER = '#include "base/messages.hpp"\n#include "base/file.hpp"\nnamespace kelvidor {\n'
LINE = HEADER.count("\n") + 1

# What the compilers say (g++ or clang++) about each kind of fault: fmt's check of a
# text reaches its error handler, which is no constant expression.
BAD_TEXT = r"on_error"
COUNT = r"too (few|many) arguments to function|deduced packs of different lengths"
KIND = r"invalid conversion|no known conversion"

# (what the case is, its code, what the compiler must say); the first must build.
CASES = [
    ("fitting values",
     'std::string text() { return format_message(messages::kProgress, 1, "CH1.DOC") +'
     ' format_message(messages::kInvalidAttributeCode, \'!\'); }'
     ' constexpr FileMessages kFile{messages::kUnableToOpenInputFile, messages::kFileWriteError};',
     None),
    ("a text for a number's presentation", 'constexpr Message<ByteText> kBad = "file {:d}\\n";',
     BAD_TEXT),
    ("a {} without a value", 'constexpr Message<int> kBad = "pass {} of {}\\n";', BAD_TEXT),
    ("a value without its {}", 'constexpr Message<ByteText> kBad = "file %s\\n";',
     r"a_value_of_the_message_has_no_place_in_its_text"),
    ("centring, which a byte text does not take", 'constexpr Message<ByteText> kBad = "{:^9}";',
     BAD_TEXT),
    ("a message of two values where one is given",
     'constexpr Message<ByteText> kBad = messages::kOutputIsInput;', BAD_TEXT),
    ("a value too few", 'std::string bad() { return format_message(messages::kProgress, 1); }',
     COUNT),
    ("a value too many",
     'std::string bad() { return format_message(messages::kInputChanged, "A", "B"); }', COUNT),
    ("a text for a number",
     'std::string bad() { return format_message(messages::kTooLargeForRoman, "100"); }', KIND),
]


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    compiler, source = argv[1], argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        def compile_case(number):
            path = os.path.join(folder, "case%d.cpp" % number)
            with open(path, "w", encoding="utf-8") as f:
                f.write(HEADER + CASES[number][1] + "\n}\n")
            return subprocess.run(
                [compiler, "-std=c++20", "-fsyntax-only", '-DKELVIDOR_VERSION="0"',
                 "-I" + os.path.join(source, "src"), path],
                capture_output=True, text=True)

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(compile_case, range(len(CASES))))
        for number, ((name, _, says), made) in enumerate(zip(CASES, results)):
            at_line = "case%d.cpp:%d:" % (number, LINE)
            if number == 0:
                if made.returncode != 0:
                    failures.append("%s does not build:\n%s" % (name, made.stderr))
            elif made.returncode == 0:
                failures.append("%s builds" % name)
            elif at_line not in made.stderr or not re.search(says, made.stderr):
                failures.append("%s fails for another reason or elsewhere than at its line:\n%s"
                                % (name, made.stderr))
    for failure in failures:
        print(failure)
    print("%d cases, %d wrong" % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
