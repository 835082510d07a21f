#!/usr/bin/env python3
"""Makes each I/O call of a small book's run fail in turn, and checks every outcome.

usage: run_faults.py KELVIDOR KELVIDOR_CFG FAULT_SHIM SETTINGS.toml

The book: three documents, the first with a forward reference (so pass 2 reads it
again) and one longer than an input block, a symbol listing, copies and listings left
by an earlier run, two of them (CH2.APN, BOOK.FIG) as this run writes them again. A
first run counts the program's open, read, write, close, fstat, stat, rename and unlink
calls (the preloaded FAULT_SHIM logs them). Then, for every k from 1 to that count, a
run in a fresh copy of the book has its k-th call fail with EIO, and:

- it exits with status 1;
- the message names the file of the failed call (a temporary file by the output it
  is to replace): the last line of standard output holds its name, or, when standard
  output itself failed, standard error holds the one line that says the console output
  was lost;
- no input changed, no temporary file is left, and every output is as it was, except
  after a failed rename: the outputs put in place before it are the new ones.

A few calls may fail without harm, and the run then ends as the first one did, byte
for byte: a look at standard error (the run then writes nothing there), those on an
old output read to see whether it changes, those on the lock of the control file, and
an unlink of a temporary file that is then renamed in its place.

And for every k again with the k-th call moving only half of its bytes (a short read
or write, which is no error): the run ends as the first one did, byte for byte.

The control file must be read through one open in a run. Last, the first document
loses its last byte just before it is opened again to be written: the run refuses it
by name, and every output is still the one of the earlier run.

The runs take one thread (1/J), so that the k-th call is the same call in every run.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from book_folder import make_book, snapshot

CONSOLE_LOST = b"kelvidor: console output was lost\n"
INPUTS = ["BOOK.CTL", "VRX.CFG", "CH1.DOC", "CH2.DOC", "CH3.DOC"]
# In the order in which a run puts them in place.
OUTPUTS = ["CH1.APN", "CH2.APN", "CH3.APN", "BOOK.TOC", "BOOK.FIG", "BOOK.TBL", "BOOK.SYM"]
TEMPORARY = re.compile(r"^(.*/)?\.(.+)\.kelvidor-[A-Za-z0-9]{6}$")


def shown(name):
    """The name a message gives for a file: a temporary file's output."""
    match = TEMPORARY.match(name)
    return (match.group(1) or "") + match.group(2) if match else name


def control_file_reads(calls):
    """The opens of the control file through which it is read."""
    reads, open_now = 0, False
    for call in calls:
        if call[2] != "BOOK.CTL":
            continue
        if call[1] == "open":
            open_now = True
        elif call[1] == "read" and open_now:
            reads, open_now = reads + 1, False
        elif call[1] == "close":
            open_now = False
    return reads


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


def harmless(failed, calls):
    """Whether the failed call is one a run may meet and still end as without it."""
    call, name = failed[1], failed[2]
    # Standard error that cannot be looked at is not written; the run goes on.
    if name == "=":
        return True
    # An old output read to compare it with the new bytes: it is replaced all the same.
    if name in OUTPUTS and (call in ("fstat", "close") or (call == "open" and failed[3] == "r")):
        return True
    # The lock on the control file: its second open, and the close of that.
    if name == "BOOK.CTL" and call in ("open", "close"):
        number = int(failed[0].lstrip("!"))
        earlier = [c for c in calls if c[2] == "BOOK.CTL" and c[1] == call
                   and int(c[0].lstrip("!")) < number]
        return len(earlier) == 1
    # A temporary file that cannot be removed goes in place of its unchanged output.
    return call == "unlink"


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
        log = os.path.join(scratch, "calls.log")
        # Two outputs are already as the run writes them: they stay as they are.
        primer = os.path.join(scratch, "primer")
        shutil.copytree(book, primer)
        run(kelvidor, shim, primer, log)
        for name in ("CH2.APN", "BOOK.FIG"):
            shutil.copy(os.path.join(primer, name), os.path.join(book, name))
        before = snapshot(book)

        reference = os.path.join(scratch, "reference")
        shutil.copytree(book, reference)
        clean, calls = run(kelvidor, shim, reference, log)
        # Read once, whole: editing the control file during the run changes nothing.
        if control_file_reads(calls) != 1:
            failures.append("the control file is read through more than one open")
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
            after = snapshot(work)
            leftovers = [name for name in after if TEMPORARY.match(name)]
            if leftovers:
                problems.append("temporary files left: %s" % " ".join(leftovers))
            if not failed:
                problems.append("the run made fewer than %d calls" % k)
            elif harmless(failed[0], calls):
                if (result.returncode, result.stdout, result.stderr) != (0, clean.stdout, b""):
                    problems.append("status %d, %r %r" % (
                        result.returncode, result.stdout[-80:], result.stderr))
                elif after != expected:
                    problems.append("the files differ from those of a run without faults")
            elif failed[0][2] == "-":
                # A console that cannot be written ends nothing: the files are complete.
                if result.returncode != 1:
                    problems.append("exit status %d" % result.returncode)
                if result.stderr != CONSOLE_LOST:
                    problems.append("standard error %r" % result.stderr)
                if after != expected:
                    problems.append("the files differ from those of a run without faults")
            else:
                if result.returncode != 1:
                    problems.append("exit status %d" % result.returncode)
                last_line = result.stdout.rstrip(b"\n").split(b"\n")[-1]
                if shown(failed[0][2]).encode() not in last_line:
                    problems.append("message %r does not name %s" % (last_line, failed[0][2]))
                if result.stderr:
                    problems.append("standard error %r" % result.stderr)
                # Only a failed rename comes after outputs were put in place: those
                # before it in the order.
                placed = (OUTPUTS[:OUTPUTS.index(failed[0][2])] if failed[0][1] == "rename"
                          else [])
                for name in sorted(set(before) | set(after)):
                    if name in leftovers:
                        continue
                    want = expected.get(name) if name in placed else before.get(name)
                    if after.get(name) != want:
                        problems.append("%s %s" % (name, "changed" if name in INPUTS else
                                                   "is not as it was" if name not in placed
                                                   else "was not put in place"))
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
        # Nothing is put in place: every output is as it was.
        after = snapshot(work)
        after.pop("CH1.DOC", None)
        if after != {name: data for name, data in before.items() if name != "CH1.DOC"}:
            failures.append("a document changed before pass 2: the files are not as they were")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
