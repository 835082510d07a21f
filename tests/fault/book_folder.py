"""What the fault tests share: their main, and a book in a folder, made from its files
and read back whole."""

import os
import shutil
import subprocess
import sys
import tempfile
from typing import NamedTuple, Optional


class Programs(NamedTuple):
    """The command line of a fault test, as absolute paths."""
    kelvidor: str
    kelvidor_cfg: str
    shim: Optional[str]  # the fault library; None for a test that takes none
    settings: str


# The ways the fault tests run a book: one thread, and threads that copy documents
# several at once, and in parts, and scan them ahead, in parts of PART_SIZE bytes
# (KELVIDOR_PART_SIZE; 0 leaves the run's own) so that even a small book does.
def thread_environment(part_size):
    """The environment of a run that forces `part_size` (0: none)."""
    env = dict(os.environ)
    env.pop("KELVIDOR_PART_SIZE", None)
    if part_size:
        env["KELVIDOR_PART_SIZE"] = str(part_size)
    return env


def fault_test(doc, prefix, files, test, shim=True):
    """The main of a fault test: reads KELVIDOR KELVIDOR_CFG [FAULT_SHIM] SETTINGS.toml,
    makes the book of FILES in SCRATCH/book, a fresh folder, and calls
    test(programs, scratch, book, failures), which appends what it finds wrong to
    `failures` and may return an exit status of its own. Prints the failures; gives 1
    when there are any, else the test's status or 0."""
    count = 4 if shim else 3
    if len(sys.argv) != count + 1:
        print(doc)
        return 2
    paths = [os.path.abspath(a) for a in sys.argv[1:]]
    if not shim:
        paths.insert(2, None)
    programs = Programs(*paths)
    scratch = tempfile.mkdtemp(prefix=prefix)
    failures = []
    status = None
    try:
        book = os.path.join(scratch, "book")
        os.mkdir(book)
        make_book(book, programs.kelvidor_cfg, programs.settings, files)
        status = test(programs, scratch, book, failures)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print(failure)
    return 1 if failures else status or 0


def make_book(folder, kelvidor_cfg, settings, files):
    """Compiles SETTINGS into FOLDER/VRX.CFG and writes each of FILES (name: bytes)."""
    subprocess.run([kelvidor_cfg, "compile", settings, "-o", os.path.join(folder, "VRX.CFG")],
                   check=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def snapshot(folder):
    """Every file of FOLDER: name to bytes."""
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result
