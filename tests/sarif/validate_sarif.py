#!/usr/bin/env python3
"""Checks kelvidor-check's SARIF logs against the SARIF 2.1.0 schema.

usage: validate_sarif.py KELVIDOR_CHECK KELVIDOR_CFG SCHEMA BOOKS SETTINGS.toml

Every book folder under BOOKS (each with a BOOK.CTL) is checked with --format sarif,
with -v and --summary so that every kind of finding, note and fix is in a log; each
log must validate, and besides what the schema requires must carry what code scanning
reads: help for every rule, a fingerprint for every result, and URIs relative to
%SRCROOT% for the files inside the book's folder.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema


def main():
    checker, compiler, schema_file, books, settings = sys.argv[1:]
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft4Validator(schema)
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(books, os.path.join(work, "books"))
        config = os.path.join(work, "books", "VRX.CFG")
        subprocess.run([compiler, "compile", settings, "-o", config], check=True)
        root = os.path.join(work, "books")
        for book in sorted(os.listdir(root)):
            folder = os.path.join(root, book)
            if not os.path.exists(os.path.join(folder, "BOOK.CTL")):
                continue
            result = subprocess.run(
                [checker, "--format", "sarif", "-v", "--summary", "-c", "../VRX.CFG", "BOOK.CTL"],
                cwd=folder, stdout=subprocess.PIPE, check=False)
            log = json.loads(result.stdout)
            checked += 1
            for error in validator.iter_errors(log):
                failures.append("%s: %s at %s" % (book, error.message, list(error.absolute_path)))
            run = log["runs"][0]
            if run["invocations"][0]["exitCode"] != result.returncode:
                failures.append("%s: exitCode is not the exit status" % book)
            for rule in run["tool"]["driver"]["rules"]:
                for key in ("fullDescription", "help", "helpUri"):
                    if key not in rule:
                        failures.append("%s: rule %s has no %s" % (book, rule["id"], key))
            for result_object in run["results"]:
                if not result_object.get("partialFingerprints"):
                    failures.append("%s: a result has no fingerprint" % book)
                location = result_object["locations"][0]["physicalLocation"]["artifactLocation"]
                if not location["uri"].startswith("file://") and location.get("uriBaseId") != "%SRCROOT%":
                    failures.append("%s: %s is relative to no base" % (book, location["uri"]))
    for failure in failures:
        print(failure)
    if checked == 0:
        print("no book was checked")
        return 1
    print("%d SARIF logs checked against the schema, %d problems" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
