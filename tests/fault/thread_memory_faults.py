#!/usr/bin/env python3
"""Makes allocations on the run's threads fail, one at a time, and checks every outcome.

usage: thread_memory_faults.py KELVIDOR KELVIDOR_CFG FAULT_SHIM SETTINGS.toml

The book: a large document with forward references (its copy is made in parts, and it
is scanned ahead in parts), and two small ones, run on 16 threads, so that the copies,
the parts of a copy and the scans ahead all run on threads of their own, and again
with parts of 64 KiB (KELVIDOR_PART_SIZE), and on 3 threads. A first run
counts the allocations made on threads other than the main one (the preloaded
FAULT_SHIM does). Then, for allocations spread over that count, a run in a fresh copy
of the book has that allocation throw std::bad_alloc, and:

- it ends by itself (no signal, no wait for ever) with status 1 and the last line
  "Insufficient memory for program execution", or, when the threads of that run made
  fewer allocations, with status 0 and the files of the first run;
- nothing is written on standard error, and no input changed.

Which allocation is the N-th one differs from run to run, as the threads interleave;
every outcome must be one of the above all the same.
"""

import os
import shutil
import subprocess
import sys

from book_folder import fault_test, snapshot, thread_environment

INSUFFICIENT = b"\nInsufficient memory for program execution\n"
INPUTS = ["BOOK.CTL", "VRX.CFG", "BIG.DOC", "CH2.DOC", "CH3.DOC"]
# Sixteen threads with parts of 1 MiB, and with parts of 64 KiB; three threads (three
# copies at once, none in parts) with scans ahead in parts of 64 KiB.
THREADS = [(16, 0), (16, 65536), (3, 65536)]
# The first allocations one by one, then spread over the rest.
FIRST = 40
SPREAD = 40


def book_files():
    # 2.4 MB: more than two parts of 1 MiB.
    chapter = b"..#2 Part\r\nSee ..?last.\r\n" + b"A line of plain text to fill the part.\r\n" * 30
    files = {
        "BOOK.CTL": b"BIG.DOC\nCH2.DOC\nCH3.DOC\n",
        "BIG.DOC": b"..#1 Big\r\n" + chapter * 2000,
        "CH2.DOC": b"..#1 Second\r\n..#2Mid Middle\r\n",
        "CH3.DOC": b"..#1Last Third, after ..?mid.\r\n",
    }
    return files


def run(kelvidor, shim, folder, log, fail_at, threads):
    count, part_size = threads
    env = dict(thread_environment(part_size), LD_PRELOAD=shim, KELVIDOR_FAULT_LOG=log,
               KELVIDOR_FAULT_NEW=str(fail_at))
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    result = subprocess.run([kelvidor, "BOOK.CTL", "BOOK.SYM/O", "%d/J" % count], cwd=folder,
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    allocations = None
    with open(log, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("allocations on threads: "):
                allocations = int(line.split(": ")[1])
    return result, allocations


def check_allocations(programs, scratch, book, failures):
    kelvidor, shim = programs.kelvidor, programs.shim
    before = snapshot(book)
    log = os.path.join(scratch, "allocations.log")
    for threads in THREADS:
        label = "%d/J%s" % (threads[0], ", parts of %d bytes" % threads[1] if threads[1] else "")
        reference = os.path.join(scratch, "reference")
        shutil.copytree(book, reference)
        clean, total = run(kelvidor, shim, reference, log, 0, threads)
        if clean.returncode != 0 or clean.stderr or not total:
            print("%s: the run without faults failed, or made no allocation on a thread: "
                  "%d %r %r %r" % (label, clean.returncode, clean.stdout[-200:], clean.stderr,
                                   total))
            return 1
        expected = snapshot(reference)
        shutil.rmtree(reference)
        ats = sorted(set(list(range(1, min(FIRST, total) + 1)) +
                         [FIRST + (total - FIRST) * i // SPREAD for i in range(1, SPREAD + 1)
                          if total > FIRST]))
        refused = 0
        for at in ats:
            work = os.path.join(scratch, "run-%d" % at)
            shutil.copytree(book, work)
            try:
                result, _ = run(kelvidor, shim, work, log, at, threads)
            except subprocess.TimeoutExpired:
                failures.append("%s, allocation %d: the run did not end" % (label, at))
                continue
            after = snapshot(work)
            problems = []
            if result.returncode == 1:
                refused += 1
                if not result.stdout.endswith(INSUFFICIENT):
                    problems.append("output ends %r" % result.stdout[-80:])
            elif result.returncode == 0:
                if after != expected:
                    problems.append("a complete run left other files")
            else:
                problems.append("exit status %d" % result.returncode)
            if result.stderr:
                problems.append("standard error %r" % result.stderr[-200:])
            for name in INPUTS:
                if after.get(name) != before[name]:
                    problems.append("input %s changed" % name)
            if problems:
                failures.append("%s, allocation %d: %s" % (label, at, "; ".join(problems)))
            shutil.rmtree(work)
        print("%s: %d allocations on threads in a run; %d runs with one failing, %d refused" % (
            label, total, len(ats), refused))
        if refused == 0:
            failures.append("%s: no failed allocation ended a run" % label)
    return None


def main():
    return fault_test(__doc__, "kelvidor-memory-faults-", book_files(), check_allocations)

if __name__ == "__main__":
    sys.exit(main())
