#!/usr/bin/env python3
"""Runs one end-to-end case of kelvidor and compares everything it did.

usage: run_case.py KELVIDOR KELVIDOR_CFG KELVIDOR_CHECK CASE_DIR SETTINGS_DIR
(KELVIDOR_CFG and KELVIDOR_CHECK may be "-" when they were not built)

A case folder holds:
  program          optional; the program to run: kelvidor (the default), kelvidor-cfg or
                   kelvidor-check
  args             the command-line arguments, one per line (empty file: none)
  command          optional, instead of args: a bash script run in the temporary folder
                   as the case (for pipes and closed descriptors), with the programs in
                   $KELVIDOR, $KELVIDOR_CFG and $KELVIDOR_CHECK (wrapper included)
  stdin            optional; the bytes given on standard input (default: none)
  input/           files copied into a fresh temporary folder before the run
  config           optional; lines "TARGET SETTINGS.toml": compile SETTINGS_DIR/SETTINGS.toml
                   with "kelvidor-cfg compile" into TARGET of the temporary folder
  setup            optional bash script run in the temporary folder before the run
  expected/stdout  the exact bytes printed, with @VERSION@ standing for the program's
                   version (the environment's KELVIDOR_VERSION, which CTest sets from
                   the project version)
  expected/stderr  optional; the exact bytes on standard error (without it, none),
                   with @VERSION@ as in expected/stdout
  expected/status  the exit status, a decimal number and a line feed
  expected/files/  every file the run writes, byte for byte

The case fails on any difference, on an input that changed without being listed in
expected/files, and on any file the run made that is not listed. Files made by config
and setup count as inputs. Set KELVIDOR_E2E_WRAPPER (e.g. "valgrind -q
--error-exitcode=99") to run kelvidor under a tool, KELVIDOR_E2E_KEEP=1 to keep the
temporary folder.
"""

import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile

# A case that runs longer has hung. Under a wrapper such as valgrind, which runs the
# programs twenty to fifty times slower, the bound is that many times longer.
TIMEOUT_SECONDS = 600 if os.environ.get("KELVIDOR_E2E_WRAPPER") else 120


def snapshot(root):
    """Maps every path below root to ('file', bytes), ('link', target) or ('other', mode).

    Links are never followed: a link to /dev/full or /dev/zero must not be read.
    """
    entries = {}
    for folder, dirs, files in os.walk(root, followlinks=False):
        for name in sorted(dirs + files):
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, root)
            info = os.lstat(full)
            if stat.S_ISLNK(info.st_mode):
                entries[rel] = ("link", os.readlink(full))
            elif stat.S_ISREG(info.st_mode):
                with open(full, "rb") as f:
                    entries[rel] = ("file", f.read())
            elif not stat.S_ISDIR(info.st_mode):
                entries[rel] = ("other", stat.S_IFMT(info.st_mode))
    return entries


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def printable(data):
    return "".join(chr(b) if 0x20 <= b < 0x7F else "." for b in data)


def hex_window(data, start, length):
    chunk = data[start:start + length]
    return " ".join("%02x" % b for b in chunk), printable(chunk)


def describe_difference(what, expected, actual):
    """A readable account of two byte strings that differ."""
    offset = 0
    limit = min(len(expected), len(actual))
    while offset < limit and expected[offset] == actual[offset]:
        offset += 1
    lines = ["%s differs: expected %d bytes, got %d; first difference at offset %d (0x%x)"
             % (what, len(expected), len(actual), offset, offset)]
    start = max(0, offset - 16)
    for label, data in (("expected", expected), ("actual", actual)):
        hexes, text = hex_window(data, start, 48)
        lines.append("  %-8s @%-6d %s" % (label, start, hexes))
        lines.append("  %-8s        |%s|" % ("", text))
    return "\n".join(lines)


def read_args(case_dir):
    data = read_bytes(os.path.join(case_dir, "args"))
    if not data:
        return []
    if data.endswith(b"\n"):
        data = data[:-1]
    return data.split(b"\n")


def prepare(case_dir, settings_dir, kelvidor_cfg, work):
    input_dir = os.path.join(case_dir, "input")
    if os.path.isdir(input_dir):
        shutil.copytree(input_dir, work, symlinks=True, dirs_exist_ok=True)

    config = os.path.join(case_dir, "config")
    if os.path.exists(config):
        with open(config, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                fields = line.split()
                if not fields:
                    continue
                if len(fields) != 2:
                    raise RuntimeError("config line %d: want TARGET SETTINGS.toml" % number)
                if kelvidor_cfg in ("", "-") or not os.path.exists(kelvidor_cfg):
                    raise RuntimeError("this case needs kelvidor-cfg, which was not built")
                target, settings = fields
                result = subprocess.run(
                    [kelvidor_cfg, "compile", os.path.join(settings_dir, settings),
                     "-o", os.path.join(work, target)],
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
                if result.returncode != 0:
                    raise RuntimeError("kelvidor-cfg compile %s failed:\n%s"
                                       % (settings, result.stdout.decode(errors="replace")))

    setup = os.path.join(case_dir, "setup")
    if os.path.exists(setup):
        result = subprocess.run(["bash", "-euo", "pipefail", setup], cwd=work,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=TIMEOUT_SECONDS)
        if result.returncode != 0:
            raise RuntimeError("setup failed:\n" + result.stdout.decode(errors="replace"))


def with_version(data):
    """The expected console bytes with the version put in for @VERSION@."""
    version = os.environ.get("KELVIDOR_VERSION")
    if version is None:
        if b"@VERSION@" in data:
            raise RuntimeError("an expected file holds @VERSION@, and KELVIDOR_VERSION is unset")
        return data
    return data.replace(b"@VERSION@", version.encode())


def compare(case_dir, before, after, stdout, stderr, status):
    failures = []
    expected_dir = os.path.join(case_dir, "expected")

    expected_stdout = with_version(read_bytes(os.path.join(expected_dir, "stdout")))
    if stdout != expected_stdout:
        failures.append(describe_difference("standard output", expected_stdout, stdout))
        failures.append("  actual standard output: %r" % stdout)

    expected_status = read_bytes(os.path.join(expected_dir, "status")).decode().strip()
    if str(status) != expected_status:
        failures.append("exit status: expected %s, got %d" % (expected_status, status))

    stderr_path = os.path.join(expected_dir, "stderr")
    if os.path.exists(stderr_path):
        expected_stderr = with_version(read_bytes(stderr_path))
        if stderr != expected_stderr:
            failures.append(describe_difference("standard error", expected_stderr, stderr))
            failures.append("  actual standard error: %r" % stderr)
    elif stderr:
        failures.append("unexpected standard error output:\n"
                        + stderr.decode(errors="replace"))

    files_dir = os.path.join(expected_dir, "files")
    expected_files = snapshot(files_dir) if os.path.isdir(files_dir) else {}
    for rel, (kind, data) in sorted(expected_files.items()):
        if kind != "file":
            failures.append("expected/files/%s is not a plain file" % rel)
            continue
        got = after.get(rel)
        if got is None:
            failures.append("missing output file %s" % rel)
        elif got[0] != "file":
            failures.append("%s is a %s, not a plain file" % (rel, got[0]))
        elif got[1] != data:
            failures.append(describe_difference("file " + rel, data, got[1]))

    for rel, entry in sorted(after.items()):
        if rel in expected_files:
            continue
        if rel not in before:
            failures.append("the run made %s, which expected/files does not list" % rel)
        elif before[rel] != entry:
            failures.append("input %s changed, and expected/files does not list it" % rel)
    for rel in sorted(set(before) - set(after)):
        failures.append("input %s is gone" % rel)
    return failures


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    kelvidor, kelvidor_cfg, kelvidor_check, case_dir, settings_dir = sys.argv[1:]
    programs = {"kelvidor": os.path.abspath(kelvidor)}
    for program, path in (("kelvidor-cfg", kelvidor_cfg), ("kelvidor-check", kelvidor_check)):
        if path not in ("", "-"):
            programs[program] = os.path.abspath(path)
    case_dir = os.path.abspath(case_dir)
    settings_dir = os.path.abspath(settings_dir)
    name = os.path.basename(case_dir.rstrip("/"))

    work = tempfile.mkdtemp(prefix="kelvidor-e2e-%s-" % name)
    keep = os.environ.get("KELVIDOR_E2E_KEEP") == "1"
    try:
        try:
            prepare(case_dir, settings_dir, kelvidor_cfg, work)
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as error:
            print("case %s: cannot prepare: %s" % (name, error))
            return 1
        before = snapshot(work)
        wrapper = shlex.split(os.environ.get("KELVIDOR_E2E_WRAPPER", ""))
        program = "kelvidor"
        program_file = os.path.join(case_dir, "program")
        if os.path.exists(program_file):
            program = read_bytes(program_file).decode().strip()
        if program not in programs:
            print("case %s: needs %s, which was not built" % (name, program))
            return 1
        stdin_file = os.path.join(case_dir, "stdin")
        stdin_bytes = read_bytes(stdin_file) if os.path.exists(stdin_file) else b""
        command_file = os.path.join(case_dir, "command")
        environment = None
        if os.path.exists(command_file):
            environment = dict(os.environ)
            for variable, key in (("KELVIDOR", "kelvidor"), ("KELVIDOR_CFG", "kelvidor-cfg"),
                                  ("KELVIDOR_CHECK", "kelvidor-check")):
                if key in programs:
                    environment[variable] = " ".join(
                        shlex.quote(part) for part in wrapper + [programs[key]])
            command = ["bash", "-u", command_file]
        else:
            command = wrapper + [programs[program]] + read_args(case_dir)
        try:
            result = subprocess.run(command, cwd=work, input=stdin_bytes, env=environment,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            print("case %s: %s did not finish in %d seconds" % (name, program, TIMEOUT_SECONDS))
            return 1
        after = snapshot(work)
        failures = compare(case_dir, before, after, result.stdout, result.stderr,
                           result.returncode)
        if failures:
            print("case %s FAILED%s" % (name, " (run folder %s)" % work if keep else ""))
            print("command: %s" % " ".join(shlex.quote(os.fsdecode(a)) for a in command))
            for failure in failures:
                print(failure)
            return 1
        print("case %s passed" % name)
        return 0
    finally:
        if keep:
            print("kept %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
