#!/usr/bin/env python3
"""Builds the Debian package of a build with CPack and checks what it says and holds.

usage: check_deb.py BUILD_DIR VERSION MAINTAINER SOURCE_DIR PROGRAM...

Checks the control fields (name, the project's version, maintainer, description,
dependencies that dpkg-shlibdeps computed) with `dpkg-deb --info` and the files with
`dpkg-deb --contents`: every program and every manual page of docs/man among them.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 300


def main(argv):
    if len(argv) < 6:
        raise SystemExit(__doc__)
    build, version, maintainer, source, programs = argv[1], argv[2], argv[3], argv[4], argv[5:]
    failures = []
    with tempfile.TemporaryDirectory(prefix="kelvidor-deb-") as work:
        made = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
                               "-B", work], capture_output=True, timeout=TIMEOUT_SECONDS)
        packages = glob.glob(os.path.join(work, "*.deb"))
        if made.returncode != 0 or len(packages) != 1:
            print(made.stdout.decode(errors="replace") + made.stderr.decode(errors="replace"))
            print("cpack made no single .deb: %s" % packages)
            return 1
        package = packages[0]
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                              text=True).stdout.strip()
        if os.path.basename(package) != "kelvidor_%s_%s.deb" % (version, arch):
            failures.append("package file name " + os.path.basename(package))

        info = subprocess.run(["dpkg-deb", "--info", package], capture_output=True, text=True,
                              check=True).stdout
        fields = dict(re.findall(r"^ ([A-Z][A-Za-z-]+): (.*)$", info, re.M))
        expect = {"Package": "kelvidor", "Version": version, "Architecture": arch,
                  "Maintainer": maintainer, "Section": "text", "Priority": "optional"}
        for field, value in expect.items():
            if fields.get(field) != value:
                failures.append("%s is %r, not %r" % (field, fields.get(field), value))
        description = subprocess.run(["dpkg-deb", "--field", package, "Description"],
                                     capture_output=True, text=True, check=True).stdout
        lines = description.splitlines()
        if len(lines) < 3 or not lines[0].startswith("number the headings") or \
                not lines[1].startswith(" KELVIDOR is a post-processor"):
            failures.append("Description is %r: a synopsis, then the long text" % description)
        depends = fields.get("Depends", "")
        for library in ("libc6", "libstdc++6", "libutf8proc2", "libxxhash0", "libfmt9"):
            if not re.search(r"(^|, )%s \(>= [0-9]" % re.escape(library), depends):
                failures.append("Depends %r lacks a versioned %s (dpkg-shlibdeps)" % (depends, library))

        contents = subprocess.run(["dpkg-deb", "--contents", package], capture_output=True,
                                  text=True, check=True).stdout
        paths = {line.split()[-1] for line in contents.splitlines() if line}
        pages = [os.path.basename(p) for p in glob.glob(os.path.join(source, "docs/man/*.[1-9]"))]
        wanted = ["./usr/bin/" + p for p in programs]
        wanted += ["./usr/share/man/man%s/%s.gz" % (p[-1], p) for p in pages]
        wanted += ["./usr/share/doc/kelvidor/" + n for n in
                   ("README.md", "copyright", "authoring.md", "examples/book/BOOK.CTL",
                    "examples/book/VRX.CFG", "examples/book/VRX.toml")]
        for path in wanted:
            if path not in paths:
                failures.append("not in the package: " + path)
        outside = sorted(p for p in paths if not p.startswith("./usr/") and p != "./")
        if outside:
            failures.append("files outside /usr: %s" % outside)
        modes = {line.split()[-1]: line.split()[0] for line in contents.splitlines() if line}
        if not modes.get("./usr/bin/kelvidor", "").startswith("-rwxr-xr-x"):
            failures.append("/usr/bin/kelvidor has mode %s" % modes.get("./usr/bin/kelvidor"))
    for failure in failures:
        print(failure)
    print("package check: %d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
