#!/usr/bin/env python3
"""Runs a book under limits on open files and on address space, at 1, 4 and 16 threads.

usage: resource_limits.py KELVIDOR KELVIDOR_CFG SETTINGS.toml

The book: a large document with a forward reference (made in parts on many threads)
and five small ones. For each limit in a range, a run at each thread count in a fresh
copy of the book either ends as a run without limits does (status 0, the same console
and files), or fails with status 1, a last line of its own (no crash), and, for a
limit on open files, the system's reason on standard error. Where one thread
completes, more threads complete too: the run takes fewer rather than fail.
"""

import os
import resource
import shutil
import subprocess
import sys

from book_folder import fault_test, snapshot

THREADS = [1, 4, 16]
TOO_MANY_FILES = b"kelvidor: Too many open files\n"


def book_files():
    chapter = b"..#2 Part\r\nSee ..?last.\r\n" + b"A line of plain text to fill the part.\r\n" * 30
    files = {"BIG.DOC": b"..#1 Big\r\n" + chapter * 2000}
    for i in range(1, 6):
        files["D%d.DOC" % i] = b"..#1 Small %d\r\n" % i
    files["D5.DOC"] += b"..#2Last The last one\r\n"
    files["BOOK.CTL"] = b"BIG.DOC\nD1.DOC\nD2.DOC\nD3.DOC\nD4.DOC\nD5.DOC\n"
    return files


def run(kelvidor, folder, threads, limit=None):
    def restrict():
        if limit is not None:
            resource.setrlimit(limit[0], (limit[1], limit[1]))
    return subprocess.run([kelvidor, "BOOK.CTL", "%d/J" % threads], cwd=folder,
                          preexec_fn=restrict, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)


SKIPPED = 77


def sanitized(kelvidor):
    # A sanitizer's runtime reserves terabytes of address space at the start, and opens
    # files of its own while it checks (the type checks read the process's memory map).
    with open(kelvidor, "rb") as f:
        data = f.read()
    return any(name in data for name in (b"__asan_init", b"__tsan_init", b"__ubsan_handle"))


def check_limits(programs, scratch, book, failures):
    kelvidor = programs.kelvidor
    if sanitized(kelvidor):
        # The limits would measure the sanitizer's runtime, not the run: it reserves
        # terabytes of address space, and its checks open files of their own, so they
        # fail first, more so the more threads hold descriptors.
        print("skipped: a sanitizer's runtime needs more than these limits leave")
        return SKIPPED
    reference = os.path.join(scratch, "reference")
    shutil.copytree(book, reference)
    clean = run(kelvidor, reference, 1)
    if clean.returncode != 0 or clean.stderr:
        print("the run without limits failed: %r %r" % (clean.stdout[-200:], clean.stderr))
        return 1
    expected = snapshot(reference)

    limits = [(resource.RLIMIT_NOFILE, n, "%d open files" % n) for n in range(4, 21)]
    limits += [(resource.RLIMIT_AS, mib << 20, "%d MiB of address space" % mib)
               for mib in (30, 40, 50, 60, 70, 80, 90, 100, 120, 150)]
    completed = 0
    for kind, value, what in limits:
        one_completed = False
        for threads in THREADS:
            work = os.path.join(scratch, "run")
            shutil.copytree(book, work)
            result = run(kelvidor, work, threads, (kind, value))
            problems = []
            if result.returncode == 0:
                completed += 1
                if threads == 1:
                    one_completed = True
                if result.stdout != clean.stdout or result.stderr:
                    problems.append("console %r %r" % (result.stdout[-80:], result.stderr))
                elif snapshot(work) != expected:
                    problems.append("the files differ from those of a run without limits")
            elif result.returncode == 1:
                if one_completed:
                    problems.append("fails where one thread completes: %r %r" % (
                        result.stdout[-80:], result.stderr))
                if kind == resource.RLIMIT_NOFILE and result.stderr != TOO_MANY_FILES:
                    problems.append("standard error %r" % result.stderr)
            else:
                problems.append("exit status %d, %r" % (result.returncode, result.stderr))
            if problems:
                failures.append("%s, %d/J: %s" % (what, threads, "; ".join(problems)))
            shutil.rmtree(work)
    print("%d limits at %d thread counts, %d runs complete" % (
        len(limits), len(THREADS), completed))
    return None


def main():
    return fault_test(__doc__, "kelvidor-limits-", book_files(), check_limits, shim=False)

if __name__ == "__main__":
    sys.exit(main())
