#!/usr/bin/env python3
"""Makes each I/O call of a small book's run fail in turn, and checks every outcome.

usage: run_faults.py KELVIDOR KELVIDOR_CFG FAULT_SHIM SETTINGS.toml

The book: three documents, the first with a forward reference (so pass 2 reads it
again) and one longer than an input block, a symbol listing, and copies and listings
left by an earlier run. A first run counts the program's open, read, write, close,
fstat and stat calls (the preloaded FAULT_SHIM logs them). Then, for every k from 1 to
that count, a run in a fresh copy of the book has its k-th call fail with EIO, and:

- it exits with status 1;
- the message names the file of the failed call: the last line of standard output
  holds its name, or, when standard output itself failed, standard error holds the one
  line that says the console output was lost;
  (a look at standard error that fails is no failure of the run, which then writes
  nothing there: it ends as the first run did);
- no input changed, and no file that the run had not opened for writing before the
  fault differs from what it was (nothing the run did not get to is touched).

And for every k again with the k-th call moving only half of its bytes (a short read
or write, which is no error): the run ends as the first one did, byte for byte.

The control file must be opened once in a run. Last, the first document loses its
last byte just before it is opened again to be written: the run refuses it by name,
and its copy is still the one of the earlier run.

The runs take one thread (1/J), so that the k-th call is the same call in every run.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from book_folder import make_book, snapshot

CONSOLE_LOST = b"kelvidor: console output was lost\n"
INPUTS = ["BOOK.CTL", "VRX.CFG", "CH1.DOC", "CH2.DOC", "CH3.DOC"]


def book_files():
    return {
        "BOOK.CTL": b"CH1.DOC\nCH2.DOC\nCH3.DOC\n",
        "CH1.DOC": b"..#1 First\r\nSee ..?later on page ..Plater.\r\n",
        "CH2.DOC": b"..#1 Second\r\n" + b"A line of plain text.\r\n" * 400 + b"..#2Mid Middle\r\n",
        "CH3.DOC": b"..#1Later Third\r\n\f..#2 More, after ..?mid.\r\n",
        # What an earlier run left: a fault must leave what it did not get to alone.
        "CH1.APN": b"old copy\r\n",
        "BOOK.TOC": b"old contents\r\n",
        "BOOK.SYM": b"old symbols\n",
    }


def run(kelvidor, shim, folder, log, fail_at=0, kind="error", change=""):
    env = dict(os.environ, LD_PRELOAD=shim, KELVIDOR_FAULT_LOG=log,
               KELVIDOR_FAULT_AT=str(fail_at), KELVIDOR_FAULT_KIND=kind,
               KELVIDOR_FAULT_CHANGE=change)
    # A sanitizer runtime must come first among the libraries; the shim only wraps.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    # One thread: the k-th call is then the same call in every run.
    result = subprocess.run([kelvidor, "BOOK.CTL", "BOOK.SYM/O", "1/J"], cwd=folder, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    with open(log, encoding="utf-8", errors="replace") as f:
        calls = [line.split(" ") for line in f.read().splitlines()]
    return result, calls


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    kelvidor, kelvidor_cfg, shim, settings = (os.path.abspath(a) for a in sys.argv[1:])
    scratch = tempfile.mkdtemp(prefix="kelvidor-faults-")
    failures = []
    try:
        book = os.path.join(scratch, "book")
        os.mkdir(book)
        make_book(book, kelvidor_cfg, settings, book_files())
        before = snapshot(book)
        log = os.path.join(scratch, "calls.log")

        reference = os.path.join(scratch, "reference")
        shutil.copytree(book, reference)
        clean, calls = run(kelvidor, shim, reference, log)
        # Read once, whole: editing the control file during the run changes nothing.
        if [c[2] for c in calls if c[1] == "open"].count("BOOK.CTL") != 1:
            failures.append("the control file is opened more than once")
        if clean.returncode != 0 or clean.stderr:
            print("the run without faults failed: %r %r" % (clean.stdout, clean.stderr))
            return 1
        expected = snapshot(reference)
        total = len(calls)
        kinds = {}
        for call in calls:
            kinds[call[1]] = kinds.get(call[1], 0) + 1
        print("%d calls in a run: %s" % (total, ", ".join(
            "%d %s" % (n, name) for name, n in sorted(kinds.items()))))

        for k in range(1, total + 1):
            work = os.path.join(scratch, "run-%d" % k)
            shutil.copytree(book, work)
            result, calls = run(kelvidor, shim, work, log, k)
            failed = [c for c in calls if c[0].startswith("!")]
            what = " ".join(failed[0][1:3]) if failed else "(no call %d)" % k
            problems = []
            if failed and failed[0][2] == "=":
                # Standard error that cannot be looked at is not written; the run goes on.
                if (result.returncode, result.stdout, result.stderr) != (0, clean.stdout, b""):
                    problems.append("status %d, %r %r" % (
                        result.returncode, result.stdout[-80:], result.stderr))
                elif snapshot(work) != expected:
                    problems.append("the files differ from those of a run without faults")
                if problems:
                    failures.append("call %d (%s): %s" % (k, what, "; ".join(problems)))
                shutil.rmtree(work)
                continue
            if not failed:
                problems.append("the run made fewer than %d calls" % k)
            if result.returncode != 1:
                problems.append("exit status %d" % result.returncode)
            if failed and failed[0][2] == "-":
                if result.stderr != CONSOLE_LOST:
                    problems.append("standard error %r" % result.stderr)
            elif failed:
                last_line = result.stdout.rstrip(b"\n").split(b"\n")[-1]
                if failed[0][2].encode() not in last_line:
                    problems.append("message %r does not name %s" % (last_line, failed[0][2]))
                if result.stderr:
                    problems.append("standard error %r" % result.stderr)
            after = snapshot(work)
            # A console that cannot be written ends nothing: the files are complete.
            console = bool(failed) and failed[0][2] == "-"
            if console and after != expected:
                problems.append("the files differ from those of a run without faults")
            # Otherwise files opened for writing before the fault may differ, and
            # nothing else may.
            written = {c[2] for c in calls if c[1] == "open" and c[3] == "w"
                       and not c[0].startswith("!")}
            for name in sorted(set(before) | set(after)):
                if console:
                    break
                if name in INPUTS and after.get(name) != before[name]:
                    problems.append("input %s changed" % name)
                elif name not in written and after.get(name) != before.get(name):
                    problems.append("%s was touched before the run got to it" % name)
            if problems:
                failures.append("call %d (%s): %s" % (k, what, "; ".join(problems)))
            shutil.rmtree(work)

            # The same call moving only half of its bytes is no failure at all.
            work = os.path.join(scratch, "short-%d" % k)
            shutil.copytree(book, work)
            result, calls = run(kelvidor, shim, work, log, k, "short")
            if (result.returncode, result.stdout, result.stderr) != (0, clean.stdout, b""):
                failures.append("call %d (%s) made short: status %d, %r %r" % (
                    k, what, result.returncode, result.stdout[-80:], result.stderr))
            elif snapshot(work) != expected:
                failures.append("call %d (%s) made short: the files differ" % (k, what))
            shutil.rmtree(work)
        print("%d runs with a failed call, %d with a short one" % (total, total))

        # Changed between the passes: just before the second open of the first document.
        work = os.path.join(scratch, "changed")
        shutil.copytree(book, work)
        result, _ = run(kelvidor, shim, work, log, change="CH1.DOC 2")
        message = b"\nInput file CH1.DOC changed between the two passes\n"
        if result.returncode != 1 or not result.stdout.endswith(message):
            failures.append("a document changed before pass 2: status %d, %r" % (
                result.returncode, result.stdout[-80:]))
        # Pass 1 writes no copy: the refused document's copy was not touched.
        with open(os.path.join(work, "CH1.APN"), "rb") as f:
            if f.read() != b"old copy\r\n":
                failures.append("a document changed before pass 2: CH1.APN was touched")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
