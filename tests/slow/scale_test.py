#!/usr/bin/env python3
"""Scale and limit checks on the real binary, each in a fresh temporary folder.

usage: scale_test.py KELVIDOR KELVIDOR_CFG SETTINGS_DIR CHECK

The checks assert properties (outputs complete and exact, peak memory flat), never a
time. Peak memory is measured by GNU time around the run: a child of this Python
process would report the interpreter's own memory from before its exec.
"""
import hashlib
import os
import subprocess
import sys
import tempfile

MIB = 1024 * 1024


def run(kelvidor, folder, args):
    """Runs kelvidor in folder; returns (exit status, stdout bytes, peak RSS in bytes)."""
    out_path = os.path.join(folder, ".stdout")
    rss_path = os.path.join(folder, ".rss")
    with open(out_path, "wb") as out:
        status = subprocess.call(["/usr/bin/time", "-q", "-f", "%M", "-o", rss_path, kelvidor]
                                 + args, cwd=folder, stdout=out)
    stdout = read(out_path)
    rss_kib = int(read(rss_path).split()[-1])
    os.remove(out_path)
    os.remove(rss_path)
    return status, stdout, rss_kib * 1024


def compile_settings(cfg, settings, target):
    subprocess.run([cfg, "compile", settings, "-o", target], check=True,
                   stdout=subprocess.DEVNULL)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def expect(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def baseline_rss(kelvidor, folder):
    """Peak memory of a run over an empty book, the reference for the others."""
    write(os.path.join(folder, "EMPTY.CTL"), b"")
    status, _, rss = run(kelvidor, folder, ["EMPTY.CTL"])
    expect(status == 0, "the empty book must run")
    return rss


def sha256_file(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(MIB)
            if not block:
                return digest.digest()
            digest.update(block)


def check_big_document(kelvidor, folder):
    # Beyond 32-bit sizes: 2 GiB and a partial block, of bytes that hold no lead-in,
    # against 20 MB of the same bytes. Both hold the same buffers, on as many threads,
    # so the difference is what grows with the document.
    block = bytes(b for b in range(256) if (b & 0x7F) != ord(".")) * 4096

    def write_document(name, size):
        digest = hashlib.sha256()
        with open(os.path.join(folder, name), "wb") as f:
            left = size
            while left:
                piece = block[: min(len(block), left)]
                f.write(piece)
                digest.update(piece)
                left -= len(piece)
        return digest.digest()

    peaks = []
    for name, size in (("SMALL", 20 * MIB), ("BIG", 2 * 1024 * MIB + 4097)):
        digest = write_document(name + ".DOC", size)
        write(os.path.join(folder, name + ".CTL"), name.encode() + b".DOC\n")
        status, stdout, rss = run(kelvidor, folder, [name + ".CTL"])
        expect(status == 0, "exit status %d: %r" % (status, stdout[-200:]))
        copy = os.path.join(folder, name + ".APN")
        expect(os.path.getsize(copy) == size, "output size")
        expect(sha256_file(copy) == digest, "output differs from input")
        os.remove(copy)
        os.remove(os.path.join(folder, name + ".DOC"))
        peaks.append(rss)
    print("peak RSS: 20 MB document %.1f MiB, 2 GiB document %.1f MiB" %
          (peaks[0] / MIB, peaks[1] / MIB))
    expect(peaks[1] - peaks[0] < 8 * MIB, "peak memory grew with the document")


def check_many_documents(kelvidor, folder):
    count = 10000
    names = []
    for i in range(count):
        name = "D%05d.DOC" % i
        names.append(name)
        write(os.path.join(folder, name), b"..#1 Chapter %d\r\ntext\r\n" % i)
    write(os.path.join(folder, "BOOK.CTL"), "".join(n + "\n" for n in names).encode())
    base = baseline_rss(kelvidor, folder)
    status, stdout, rss = run(kelvidor, folder, ["BOOK.CTL"])
    expect(status == 0, "exit status %d" % status)
    expect(stdout.count(b"Pass 1, file") == count, "one progress line per document")
    for i in (0, 4999, count - 1):
        expect(read(os.path.join(folder, "D%05d.APN" % i)) ==
               b"%d. Chapter %d\r\ntext\r\n" % (i + 1, i), "document %d numbered" % i)
    toc = read(os.path.join(folder, "BOOK.TOC"))
    expect(toc.count(b"Chapter ") == count, "one contents entry per chapter")
    print("peak RSS: empty book %.1f MiB, %d documents %.1f MiB" % (base / MIB, count, rss / MIB))
    # The run holds the control file's list and each document's start for the whole
    # run, so memory grows with the number of documents, but by a few hundred bytes
    # each: no document keeps a buffer, a copy of its text or its messages.
    per_document = (rss - base) / count
    print("peak RSS per document: %.0f bytes" % per_document)
    expect(per_document < 640, "peak memory per document grew to %.0f bytes" % per_document)


def check_many_symbols(kelvidor, folder):
    count = 100000
    lines = [b"..#1 Symbols\r\n"]
    # References first: every one is forward, so the document is processed again.
    lines += [b"see ..?S%06d\r\n" % i for i in range(0, count, 997)]
    lines += [b"..*2S%06d x\r\n" % i for i in range(count)]
    write(os.path.join(folder, "SYMS.DOC"), b"".join(lines))
    write(os.path.join(folder, "BOOK.CTL"), b"SYMS.DOC\n")
    status, stdout, _ = run(kelvidor, folder, ["BOOK.CTL", "BOOK.SYM/O"])
    expect(status == 0, "exit status %d: %r" % (status, stdout[-300:]))
    expect(b"Undefined" not in stdout and b"No room" not in stdout, "every symbol defined")
    listing = read(os.path.join(folder, "BOOK.SYM")).splitlines()
    expect(len(listing) == count, "listing has %d lines" % len(listing))
    expect(listing == sorted(listing), "listing in name order")
    out = read(os.path.join(folder, "SYMS.APN"))
    # Level-2 counters pass 32767 and wrap to negative numbers, in 16 bits.
    for i in range(0, count, 997):
        number = ((i + 1 + 32768) % 65536) - 32768
        expect(b"see 1.%d\r\n" % number in out, "reference to S%06d resolved" % i)


def check_counter_wrap(kelvidor, folder):
    count = 40000
    write(os.path.join(folder, "WRAP.DOC"), b"".join(b"..#1\r\n" for _ in range(count)) +
          b"last ..@\r\n")
    write(os.path.join(folder, "BOOK.CTL"), b"WRAP.DOC\n")
    status, stdout, _ = run(kelvidor, folder, ["BOOK.CTL"])
    expect(status == 0, "exit status %d: %r" % (status, stdout[-300:]))
    out = read(os.path.join(folder, "WRAP.APN"))
    expect(out.startswith(b"1.\r\n2.\r\n"), "chapters count from 1")
    expect(b"32767.\r\n-32768.\r\n-32767.\r\n" in out, "the 16-bit chapter counter wraps")
    expect(out.endswith(b"last %d\r\n" % (40000 - 65536)), "chapter insert after the wrap")


def check_forward_references(kelvidor, folder):
    count = 1000
    names = []
    for i in range(count - 1):
        name = "C%04d.DOC" % i
        names.append(name)
        write(os.path.join(folder, name), b"..#1 Part %d\r\nsee ..?last, page ..Plast.\r\n" % i)
    names.append("LAST.DOC")
    write(os.path.join(folder, "LAST.DOC"), b"..#1last The end\r\n")
    write(os.path.join(folder, "BOOK.CTL"), "".join(n + "\n" for n in names).encode())
    status, stdout, _ = run(kelvidor, folder, ["BOOK.CTL"])
    expect(status == 0, "exit status %d" % status)
    expect(stdout.count(b"Pass 1, file") == count, "pass 1 processes every document")
    expect(stdout.count(b"Pass 2, file") == count - 1, "pass 2 processes every referrer")
    for i in (0, 500, count - 2):
        expect(read(os.path.join(folder, "C%04d.APN" % i)) ==
               b"%d. Part %d\r\nsee %d, page 1.\r\n" % (i + 1, i, count),
               "document %d resolved with its pass-1 numbers" % i)


def check_many_small_documents(kelvidor, folder):
    # A book of many small documents runs at its default threads as at one thread: the
    # same console and files (how long each takes is measured, not checked).
    count = 100000
    names = []
    for i in range(count):
        name = "S%06d.DOC" % i
        names.append(name)
        write(os.path.join(folder, name), b"..#1 Chapter %d\r\nSee ..?last.\r\n" % i)
    write(os.path.join(folder, names[-1]), b"..#1last The last\r\n")
    write(os.path.join(folder, "BOOK.CTL"), "".join(n + "\n" for n in names).encode())
    outputs = ["BOOK.TOC", "BOOK.FIG", "BOOK.TBL"] + [n[:-4] + ".APN" for n in names]
    results = []
    for args in (["BOOK.CTL", "1/J"], ["BOOK.CTL"]):
        status, stdout, _ = run(kelvidor, folder, args)
        expect(status == 0, "exit status %d with %s" % (status, " ".join(args)))
        digest = hashlib.sha256(stdout)
        for name in outputs:
            digest.update(read(os.path.join(folder, name)))
        results.append(digest.hexdigest())
    expect(results[0] == results[1], "the default threads wrote other files or console text")


CHECKS = {
    "big-document": check_big_document,
    "many-documents": check_many_documents,
    "many-small-documents": check_many_small_documents,
    "many-symbols": check_many_symbols,
    "counter-wrap": check_counter_wrap,
    "forward-references": check_forward_references,
}


def main():
    kelvidor, cfg, settings, check = sys.argv[1:5]
    with tempfile.TemporaryDirectory(prefix="kelvidor-scale-") as folder:
        compile_settings(cfg, os.path.join(settings, "basic.toml"),
                         os.path.join(folder, "VRX.CFG"))
        CHECKS[check](os.path.abspath(kelvidor), folder)
    print("ok: " + check)


if __name__ == "__main__":
    main()
