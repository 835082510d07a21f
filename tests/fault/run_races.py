#!/usr/bin/env python3
"""What a run leaves when something happens at a given moment of it.

usage: run_races.py KELVIDOR KELVIDOR_CFG FAULT_SHIM SETTINGS.toml

The preloaded FAULT_SHIM pauses the run at a named call (KELVIDOR_FAULT_PAUSE) and
waits until the mark file it made is removed; meanwhile the test acts, so nothing
here depends on timing. The book: three documents of about a megabyte, the first
referring forward (so its copy waits for pass 2), with outputs of an earlier run that
differ from what this run writes. At 1/J, at 16/J, and at 3/J and 16/J with parts of
64 KiB (KELVIDOR_PART_SIZE):

- a signal (SIGINT, SIGTERM) at several moments (a write of a copy, a read of a
  document, the making of the symbol listing): the run ends by the signal, every file
  is as it was and no temporary file is left; at the first replacement, the run
  finishes putting every output in place and then ends by the signal;
- a link to a document planted where an output did not exist: the document is intact
  and the run refuses the output;
- (at 1/J, where the document's second open is its copy's) a document grown, written
  in place, or replaced by a file of the same size and modification time while the
  run reads it again: refused as changed, every output as it was;
- (in a book whose last document is small, so that its one open holds up the copy of
  CH1.DOC until pass 1 has read all of CH1.DOC) CH1.DOC written in place, keeping its
  size and modification time, after pass 1 and before its copy: refused as changed,
  every output as it was;
- a second run of the book started while the first is paused: it waits, says so once,
  and both leave one run's complete outputs;
- a run of a book whose outputs are as it writes them: every output keeps its inode
  and its modification time.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

from book_folder import fault_test, make_book, thread_environment

TEMPORARY = re.compile(r"^\..+\.kelvidor-[A-Za-z0-9]{6}$")
INPUTS = ["BOOK.CTL", "VRX.CFG", "CH1.DOC", "CH2.DOC", "CH3.DOC"]
# One thread; sixteen, with parts of 1 MiB; and three and sixteen with parts of 64 KiB,
# so that each document is scanned ahead, and copied, in many parts.
THREADS = [(1, 0), (16, 0), (3, 65536), (16, 65536)]


def named(threads):
    count, part_size = threads
    return "%d/J%s" % (count, ", parts of %d bytes" % part_size if part_size else "")


def book_files(small_last=False):
    text = b"A line of plain text in a chapter of some length.\r\n" * 20000
    return {
        "BOOK.CTL": b"CH1.DOC\nCH2.DOC\nCH3.DOC\n",
        "CH1.DOC": b"..#1 First\r\nSee ..?later.\r\n" + text + b"..F A figure\r\n",
        "CH2.DOC": b"..#1 Second\r\n" + text + b"..#2Mid Middle\r\n",
        "CH3.DOC": b"..#1Later Third\r\n" + (b"" if small_last else text) + b"..T A table\r\n",
    }


def snapshot(folder):
    """Every file of FOLDER, a link as what it names."""
    result = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.islink(path):
            result[name] = ("link", os.readlink(path))
        else:
            with open(path, "rb") as f:
                result[name] = f.read()
    return result


class Run:
    """A run of the book in `folder`, paused at `pause` ("CALL TEXT N") when given."""

    def __init__(self, kelvidor, shim, folder, threads, pause=None, mark="PAUSED"):
        self.mark = os.path.join(folder, mark)
        count, part_size = threads
        env = dict(thread_environment(part_size), LD_PRELOAD=shim)
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
        if pause:
            env["KELVIDOR_FAULT_PAUSE"] = "%s %s" % (pause, self.mark)
        self.process = subprocess.Popen(
            [kelvidor, "BOOK.CTL", "BOOK.SYM/O", "%d/J" % count], cwd=folder, env=env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def wait_for_pause(self):
        """True once the run is paused; False when it ended without pausing."""
        while not os.path.exists(self.mark):
            if self.process.poll() is not None:
                return False
            time.sleep(0.005)
        return True

    def go_on(self):
        os.remove(self.mark)

    def finish(self):
        out, err = self.process.communicate(timeout=120)
        return self.process.returncode, out, err


def primed(kelvidor, book, primer):
    """Gives what a run of BOOK writes, made in PRIMER, and leaves in BOOK the outputs
    of an earlier run: these, each with one byte more."""
    shutil.copytree(book, primer)
    subprocess.run([kelvidor, "BOOK.CTL", "BOOK.SYM/O"], cwd=primer,
                   stdout=subprocess.DEVNULL, check=True)
    expected = snapshot(primer)
    for name, data in expected.items():
        if name not in INPUTS:
            with open(os.path.join(book, name), "wb") as f:
                f.write(data + b"~")
    return expected


def check_races(programs, scratch, book, failures):
    kelvidor, shim = programs.kelvidor, programs.shim
    primer = os.path.join(scratch, "primer")
    expected = primed(kelvidor, book, primer)
    before = snapshot(book)
    cases = 0

    def check(label, folder, want, status, result, stdout_end=None):
        code, out, err = result
        problems = []
        if code != status:
            problems.append("status %d, not %d (%r)" % (code, status, err[-200:]))
        if stdout_end is not None and not out.endswith(stdout_end):
            problems.append("output ends %r" % out[-100:])
        after = snapshot(folder)
        after.pop("PAUSED", None)
        left = [n for n in after if TEMPORARY.match(n)]
        if left:
            problems.append("temporary files left: %s" % " ".join(left))
        for name in sorted(set(want) | set(after)):
            if name not in left and after.get(name) != want.get(name):
                problems.append("%s is not as it should be" % name)
        if problems:
            failures.append("%s: %s" % (label, "; ".join(problems)))

    def fresh(label, source=book):
        work = os.path.join(scratch, label)
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(source, work, symlinks=True)
        return work

    for threads in THREADS:
        moments = [("write .CH2.APN.kelvidor 2", before),
                   ("read CH3.DOC 2", before),
                   ("open .BOOK.SYM.kelvidor 1", before),
                   ("rename CH1.APN 1", expected)]
        for pause, want in moments:
            for sig in (signal.SIGINT, signal.SIGTERM):
                label = "%s at %s, %s" % (sig.name, pause, named(threads))
                work = fresh("signal")
                run = Run(kelvidor, shim, work, threads, pause)
                if not run.wait_for_pause():
                    failures.append("%s: never paused" % label)
                    continue
                run.process.send_signal(sig)
                run.go_on()
                check(label, work, want, -sig, run.finish())
                cases += 1

        # A link to a document planted where the copy of CH2.DOC was not.
        label = "a planted link, %s" % named(threads)
        work = fresh("link")
        os.remove(os.path.join(work, "CH2.APN"))
        run = Run(kelvidor, shim, work, threads, "rename CH1.APN 1")
        if run.wait_for_pause():
            os.symlink("CH1.DOC", os.path.join(work, "CH2.APN"))
            run.go_on()
            want = {n: d for n, d in before.items() if n != "CH2.APN"}
            want["CH1.APN"] = expected["CH1.APN"]
            want["CH2.APN"] = ("link", "CH1.DOC")
            check(label, work, want, 1, run.finish(),
                  b"\nOutput file CH2.APN would overwrite input file CH1.DOC\n")
            cases += 1
        else:
            failures.append("%s: never paused" % label)

        # Two runs at once: the second waits for the first, then runs on what the
        # first left; both end with the outputs of a complete run.
        label = "two runs at once, %s" % named(threads)
        work = fresh("two")
        first = Run(kelvidor, shim, work, threads, "read CH2.DOC 1")
        if first.wait_for_pause():
            second = Run(kelvidor, shim, work, threads)
            # Said once the lock is found taken; the second run then waits in it.
            said = second.process.stderr.readline()
            first.go_on()
            code, _, err = first.finish()
            if code != 0 or err:
                failures.append("%s: the first run ended %d, %r" % (label, code, err))
            code, out, err = second.finish()
            if said + err != b"kelvidor: waiting for another run of BOOK.CTL to finish\n":
                failures.append("%s: the second run said %r" % (label, said + err))
            check(label, work, expected, 0, (code, out, b""))
            cases += 1
        else:
            failures.append("%s: never paused" % label)

    # Nothing changed since the last run: no output is replaced.
    for threads in THREADS:
        work = fresh("unchanged")
        shutil.rmtree(work)
        shutil.copytree(primer, work, symlinks=True)
        outputs = [n for n in os.listdir(work) if n not in INPUTS]
        stamps = {n: (os.stat(os.path.join(work, n)).st_ino,
                      os.stat(os.path.join(work, n)).st_mtime_ns) for n in outputs}
        result = Run(kelvidor, shim, work, threads).finish()
        check("an unchanged book, %s" % named(threads), work, expected, 0, result)
        for name in outputs:
            status = os.stat(os.path.join(work, name))
            if (status.st_ino, status.st_mtime_ns) != stamps[name]:
                failures.append("an unchanged book, %s: %s was replaced" % (named(threads),
                                                                             name))
        cases += 1

    # A document that changes while its copy reads it (CH1.DOC waits for pass 2:
    # on one thread, its first open is pass 1's, its second the copy's).
    def grow(path):
        with open(path, "ab") as f:
            f.write(b"..F A figure the lists do not have\r\n")

    def overwrite(path):
        status = os.stat(path)
        with open(path, "r+b") as f:
            f.seek(status.st_size - 100)
            f.write(b"X" * 10)
        os.utime(path, ns=(status.st_atime_ns, status.st_mtime_ns))

    def replace(path):
        status = os.stat(path)
        with open(path + ".new", "wb") as f:
            f.write(b"Y" * status.st_size)
        os.utime(path + ".new", ns=(status.st_atime_ns, status.st_mtime_ns))
        os.rename(path + ".new", path)

    changes = [("grown", grow, "read CH1.DOC 4"), ("written in place", overwrite,
                                                   "read CH1.DOC 4"),
               ("replaced", replace, "open CH1.DOC 2")]
    # Changes CH1.DOC at the pause; the run must refuse it with every output as it was.
    def changed_case(label, work, want, threads, pause, change):
        run = Run(kelvidor, shim, work, threads, pause)
        if not run.wait_for_pause():
            failures.append("%s: never paused" % label)
            return 0
        change(os.path.join(work, "CH1.DOC"))
        changed = snapshot(work)["CH1.DOC"]
        run.go_on()
        check(label, work, dict(want, **{"CH1.DOC": changed}), 1, run.finish(),
              b"\nInput file CH1.DOC changed between the two passes\n")
        return 1

    for what, change, pause in changes:
        cases += changed_case("a document %s while it is read, 1/J" % what, fresh("changed"),
                              before, (1, 0), pause, change)

    # Between pass 1 and the copy: CH1.DOC refers forward, so its copy begins once
    # pass 1 has opened the last document, and the one open of the small CH3.DOC holds
    # that up (on one thread, pass 2 comes after it anyway). CH1.DOC is then written in
    # place within its text, as another program might, and its times set back.
    small = os.path.join(scratch, "small-last")
    os.mkdir(small)
    make_book(small, programs.kelvidor_cfg, programs.settings, book_files(small_last=True))
    primed(kelvidor, small, small + "-primer")
    small_before = snapshot(small)
    for threads in THREADS:
        cases += changed_case("a document written in place after pass 1, %s" % named(threads),
                              fresh("between", small), small_before, threads,
                              "open CH3.DOC 1", overwrite)
    print("%d cases" % cases)
    return None


def main():
    return fault_test(__doc__, "kelvidor-races-", book_files(), check_races)

if __name__ == "__main__":
    sys.exit(main())
