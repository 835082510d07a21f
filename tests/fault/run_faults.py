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

All of this at 1/J, where the k-th call is the same call in every run, and again at
3/J and at 16/J with parts forced small (KELVIDOR_PART_SIZE), where the copies, their
parts and the scans ahead run on threads of their own: there the k-th call is another
one from run to run, so the failed call is read from the log of that run, and a run
may also end as the first one did when the failure was in a scan ahead that the scan
of the part before overtook. The change before pass 2 is made at 1/J only, where the
document's second open is pass 2's.
"""

import os
import re
import shutil
import subprocess
import sys

from book_folder import fault_test, snapshot, thread_environment

CONSOLE_LOST = b"kelvidor: console output was lost\n"
INPUTS = ["BOOK.CTL", "VRX.CFG", "CH1.DOC", "CH2.DOC", "CH3.DOC"]
# One thread, where the k-th call is the same call in every run; three copies at once;
# and copies in parts of a few hundred bytes, scanned ahead in such parts.
THREADS = [(1, 0), (3, 1024), (16, 512)]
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


def run(kelvidor, shim, folder, log, fail_at=0, kind="error", change="", threads=(1, 0)):
    count, part_size = threads
    env = dict(thread_environment(part_size), LD_PRELOAD=shim, KELVIDOR_FAULT_LOG=log,
               KELVIDOR_FAULT_AT=str(fail_at), KELVIDOR_FAULT_KIND=kind,
               KELVIDOR_FAULT_CHANGE=change)
    # A sanitizer runtime must come first among the libraries; the shim only wraps.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    result = subprocess.run([kelvidor, "BOOK.CTL", "BOOK.SYM/O", "%d/J" % count], cwd=folder,
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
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


def check_faults(programs, scratch, book, failures):
    kelvidor, shim = programs.kelvidor, programs.shim
    log = os.path.join(scratch, "calls.log")
    # Two outputs are already as the run writes them: they stay as they are.
    primer = os.path.join(scratch, "primer")
    shutil.copytree(book, primer)
    run(kelvidor, shim, primer, log)
    for name in ("CH2.APN", "BOOK.FIG"):
        shutil.copy(os.path.join(primer, name), os.path.join(book, name))
    before = snapshot(book)

    for threads in THREADS:
        label = "%d/J%s" % (threads[0], ", parts of %d bytes" % threads[1] if threads[1] else "")
        reference = os.path.join(scratch, "reference")
        shutil.copytree(book, reference)
        clean, calls = run(kelvidor, shim, reference, log, threads=threads)
        # Read once, whole: editing the control file during the run changes nothing.
        if control_file_reads(calls) != 1:
            failures.append("%s: the control file is read through more than one open" % label)
        if clean.returncode != 0 or clean.stderr:
            print("%s: the run without faults failed: %r %r" % (label, clean.stdout, clean.stderr))
            return 1
        expected = snapshot(reference)
        shutil.rmtree(reference)
        total = len(calls)
        kinds = {}
        for call in calls:
            kinds[call[1]] = kinds.get(call[1], 0) + 1
        print("%s: %d calls in a run: %s" % (label, total, ", ".join(
            "%d %s" % (n, name) for name, n in sorted(kinds.items()))))
        unharmed = 0
        for k in range(1, total + 1):
            unharmed += check_failed_call(kelvidor, shim, scratch, book, log, threads, k, before,
                                          expected, clean, failures)
        print("%s: %d runs with a failed call (%d ended as without it), %d with a short one" % (
            label, total, unharmed, total))

    # Changed between the passes: just before the second open of the first document,
    # which on one thread is the one for pass 2.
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
    return None


def check_failed_call(kelvidor, shim, scratch, book, log, threads, k, before, expected, clean,
                      failures):
    """The k-th call failing, and then moving only half of its bytes. True when the
    failure ended the run as a run without faults."""
    label = "%d/J" % threads[0]
    work = os.path.join(scratch, "run-%d" % k)
    shutil.copytree(book, work)
    result, calls = run(kelvidor, shim, work, log, k, threads=threads)
    failed = [c for c in calls if c[0].startswith("!")]
    what = " ".join(failed[0][1:3]) if failed else "(no call %d)" % k
    problems = []
    after = snapshot(work)
    leftovers = [name for name in after if TEMPORARY.match(name)]
    if leftovers:
        problems.append("temporary files left: %s" % " ".join(leftovers))
    # On threads the count of calls can differ a little from run to run, as can
    # whether a failed call mattered: a scan ahead that failed may have been
    # overtaken by the scan of the part before, which read the bytes instead.
    ends_clean = (not failed and threads[0] > 1) or (failed and harmless(failed[0], calls))
    if not failed and threads[0] == 1:
        problems.append("the run made fewer than %d calls" % k)
    elif ends_clean or (threads[0] > 1 and result.returncode == 0 and failed[0][2] != "-"):
        ends_clean = True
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
        failures.append("%s, call %d (%s): %s" % (label, k, what, "; ".join(problems)))
    shutil.rmtree(work)

    # The same call moving only half of its bytes is no failure at all.
    work = os.path.join(scratch, "short-%d" % k)
    shutil.copytree(book, work)
    result, calls = run(kelvidor, shim, work, log, k, "short", threads=threads)
    if (result.returncode, result.stdout, result.stderr) != (0, clean.stdout, b""):
        failures.append("%s, call %d (%s) made short: status %d, %r %r" % (
            label, k, what, result.returncode, result.stdout[-80:], result.stderr))
    elif snapshot(work) != expected:
        failures.append("%s, call %d (%s) made short: the files differ" % (label, k, what))
    shutil.rmtree(work)
    return ends_clean


def main():
    return fault_test(__doc__, "kelvidor-faults-", book_files(), check_faults)


if __name__ == "__main__":
    sys.exit(main())
