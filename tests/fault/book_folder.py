"""A book in a folder, for the fault tests: made from its files, and read back whole."""

import os
import subprocess


def make_book(folder, kelvidor_cfg, settings, files):
    """Compiles SETTINGS into FOLDER/VRX.CFG and writes each of FILES (name: bytes)."""
    subprocess.run([kelvidor_cfg, "compile", settings, "-o", os.path.join(folder, "VRX.CFG")],
                   check=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def snapshot(folder):
    """Every file of FOLDER: name to bytes."""
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result
