#!/usr/bin/env python3
"""Runs the real kelvidor and the reference model on random books and compares them.

    differential.py KELVIDOR KELVIDOR_CFG VERSION [--books N] [--seed S] [--shrink]
                    [--keep DIR]

Each book is run twice, with 1/J (one thread) and on threads: 2, 3, 5 or 16 of them,
with parts of 16, 64 or 256 bytes forced through KELVIDOR_PART_SIZE, so that even a
book of a few lines is scanned ahead and copied in parts, on a machine of any number
of cores (the book's seed chooses). Every file that either run writes, the console
text and the exit status must equal the model's, byte for byte. A disagreement is shrunk to a small book (--shrink) and
printed; --keep writes it into DIR as a folder that can be run by hand. The exit
status is 1 when any book disagreed.
"""

from __future__ import annotations

import argparse
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate  # noqa: E402
import kelvidor_model  # noqa: E402


class Runner:
    def __init__(self, kelvidor: str, cfg: str, version: str, scratch: str) -> None:
        self.kelvidor = kelvidor
        self.cfg = cfg
        self.version = version
        self.scratch = scratch
        self.config_cache: dict = {}

    def compile_settings(self, settings: generate.Settings) -> bytes:
        key = (settings.toml, tuple(settings.patches))
        if key not in self.config_cache:
            toml_path = os.path.join(self.scratch, "settings.toml")
            cfg_path = os.path.join(self.scratch, "settings.cfg")
            with open(toml_path, "w", encoding="utf-8") as out:
                out.write(settings.toml)
            done = subprocess.run([self.cfg, "compile", toml_path, "-o", cfg_path],
                                  capture_output=True, check=False)
            if done.returncode != 0:
                raise RuntimeError("kelvidor-cfg refused generated settings:\n" +
                                   done.stderr.decode(errors="replace") + settings.toml)
            with open(cfg_path, "rb") as compiled:
                data = bytearray(compiled.read())
            for offset, patch in settings.patches:
                if patch == b"TRUNCATE":
                    del data[offset:]
                else:
                    data[offset:offset + len(patch)] = patch
            self.config_cache[key] = bytes(data)
        return self.config_cache[key]

    def input_files(self, book: generate.Book) -> dict:
        files = {book.config_name: self.compile_settings(book.settings),
                 book.control_name: book.control_bytes()}
        for name in book.documents:
            files[name] = book.document_bytes(name)
        return files

    def run_real(self, files: dict, args: list, part_size: int = 0) -> tuple:
        # Names go to the file system as the bytes the model sees (Latin-1 in Python).
        folder = tempfile.mkdtemp(dir=self.scratch).encode()
        try:
            for name, data in files.items():
                path = os.path.join(folder, name.encode("latin-1"))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as out:
                    out.write(data)
            env = dict(os.environ)
            if part_size:
                env["KELVIDOR_PART_SIZE"] = str(part_size)
            done = subprocess.run([self.kelvidor, *args], cwd=folder, env=env,
                                  capture_output=True, timeout=120, check=False)
            written = {}
            for top, _, names in os.walk(folder):
                for name in names:
                    path = os.path.join(top, name)
                    with open(path, "rb") as written_file:
                        data = written_file.read()
                    relative = os.path.relpath(path, folder)
                    if files.get(relative.decode("latin-1")) != data:
                        written[relative] = data
            return done.stdout, done.stderr, done.returncode, written
        finally:
            shutil.rmtree(folder)

    def differences(self, book: generate.Book, threads: tuple) -> list:
        """What differs from the model at 1/J and at `threads` (THREADS, PART_SIZE)."""
        files = self.input_files(book)
        args = book.args
        model = kelvidor_model.run_model(args, files, self.version)
        model_files = {kelvidor_model.plain_name(name): data for name, data in model.files.items()}
        found = []
        count, part_size = threads
        for extra, forced in (([b"1/J"], 0), ([b"%d/J" % count], part_size)):
            stdout, stderr, status, written = self.run_real(files, args + extra, forced)
            label = " ".join(a.decode("latin-1") for a in args + extra)
            if forced:
                label = "KELVIDOR_PART_SIZE=%d %s" % (forced, label)
            if stdout != model.console:
                found.append((label, "console", model.console, stdout))
            if stderr:
                found.append((label, "stderr", b"", stderr))
            if status != model.status:
                found.append((label, "status", str(model.status).encode(), str(status).encode()))
            for name in sorted(set(written) | set(model_files)):
                want, got = model_files.get(name), written.get(name)
                if want != got:
                    found.append((label, name.decode("latin-1"), want, got))
        return found


def shrink_list(items: list, still_fails) -> list:
    """Takes away runs of items, halving the run, while still_fails holds."""
    size = max(len(items) // 2, 1)
    while True:
        i = 0
        while i < len(items):
            trial = items[:i] + items[i + size:]
            if still_fails(trial):
                items = trial
            else:
                i += size
        if size == 1:
            return items
        size //= 2


def threads_for(seed: int) -> tuple:
    """The threads and the part size of the threaded run of book `seed`: every pair
    within twelve seeds."""
    return (2, 3, 5, 16)[seed % 4], (16, 64, 256)[seed // 4 % 3]


def shrink(runner: Runner, book: generate.Book, threads: tuple) -> generate.Book:
    """Takes pieces away while the book still disagrees with the model."""
    def trying(setter):
        def still_fails(trial):
            saved = setter(trial)
            if runner.differences(book, threads):
                return True
            setter(saved)
            return False
        return still_fails

    for _ in range(2):
        for name in list(book.documents):
            def set_document(pieces, name=name):
                saved, book.documents[name] = book.documents[name], pieces
                return saved
            book.documents[name] = shrink_list(book.documents[name], trying(set_document))

        def set_control(pieces):
            saved, book.control = book.control, pieces
            return saved
        book.control = shrink_list(book.control, trying(set_control))

        def set_options(options):
            saved, book.args = book.args, book.args[:1] + options
            return saved[1:]
        book.args = book.args[:1] + shrink_list(book.args[1:], trying(set_options))
    return book


def show(book: generate.Book, found: list) -> str:
    lines = ["settings:", book.settings.toml]
    if book.settings.patches:
        lines.append("patches: %r" % book.settings.patches)
    lines.append("args: %r" % book.args)
    lines.append("%s: %r" % (book.control_name, book.control_bytes()))
    for name in book.documents:
        lines.append("%s: %r" % (name, book.document_bytes(name)))
    for label, what, want, got in found[:6]:
        lines.append("[%s] %s%s" % (label, what, excerpt(want, got)))
    return "\n".join(lines)


def excerpt(want, got) -> str:
    """The two texts around their first difference."""
    if want is None or got is None:
        return "\n  model:    %r\n  kelvidor: %r" % (want, got)
    at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
    start = max(at - 60, 0)
    return " (lengths %d and %d, first difference at %d)\n  model:    %r\n  kelvidor: %r" % (
        len(want), len(got), at, want[start:at + 40], got[start:at + 40])


def keep(folder: str, seed: int, runner: Runner, book: generate.Book) -> None:
    target = os.path.join(folder, "book-%d" % seed)
    os.makedirs(target, exist_ok=True)
    for name, data in runner.input_files(book).items():
        path = os.path.join(target.encode(), name.encode("latin-1"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
    with open(os.path.join(target, "settings.toml"), "w", encoding="utf-8") as out:
        out.write(book.settings.toml)
    with open(os.path.join(target, "args"), "wb") as out:
        out.write(b"\n".join(book.args) + b"\n")


_worker_runner = None


def _start_worker(kelvidor: str, cfg: str, version: str, scratch: str) -> None:
    global _worker_runner  # pylint: disable=global-statement
    _worker_runner = Runner(kelvidor, cfg, version, tempfile.mkdtemp(dir=scratch))


def _compare(seed: int) -> tuple:
    book = generate.random_book(random.Random(seed))
    return seed, bool(_worker_runner.differences(book, threads_for(seed)))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kelvidor")
    parser.add_argument("kelvidor_cfg")
    parser.add_argument("version")
    parser.add_argument("--books", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--shrink", action="store_true")
    parser.add_argument("--keep")
    parser.add_argument("--max-failures", type=int, default=3)
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="kelvidor-model-")
    programs = (os.path.abspath(options.kelvidor), os.path.abspath(options.kelvidor_cfg),
                options.version)
    seeds = range(options.seed, options.seed + options.books)
    try:
        with multiprocessing.Pool(options.jobs, _start_worker, (*programs, scratch)) as pool:
            failing = [seed for seed, failed in pool.imap(_compare, seeds, chunksize=8)
                       if failed]
        runner = Runner(*programs, scratch)
        for seed in failing[:options.max_failures]:
            book = generate.random_book(random.Random(seed))
            if options.shrink:
                book = shrink(runner, book, threads_for(seed))
            found = runner.differences(book, threads_for(seed))
            print("=== book %d disagrees with the model\n%s\n" % (seed, show(book, found)))
            if options.keep:
                keep(options.keep, seed, runner, book)
    finally:
        shutil.rmtree(scratch)
    print("%d books compared from seed %d, %d disagreed%s" % (
        len(seeds), options.seed, len(failing),
        ": " + " ".join(map(str, failing[:20])) if failing else ""))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
