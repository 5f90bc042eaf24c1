#!/usr/bin/env python3
"""The merge-marker check finds a planted conflict and passes a clean tree."""
import importlib.util
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check", os.path.join(here, "..", "check-merge-markers.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


def tree(files):
    root = tempfile.mkdtemp()
    for name, text in files.items():
        with open(os.path.join(root, name), "wb") as stream:
            stream.write(text)
    subprocess.run(["git", "init", "-q", root], check=True)
    subprocess.run(["git", "-C", root, "add", "-A"], check=True)
    return root


def main():
    failures = 0
    cases = [
        ("clean page", {"README.md": b"# Title\n\n=======\nnot a conflict: a heading rule\n"}, 0),
        ("planted conflict", {"README.md": b"a\n<<<<<<< HEAD\nb\n=======\nc\n>>>>>>> branch\n"}, 1),
        ("conflict in a list", {"Table.h": b"1,\n>>>>>>> other\n"}, 1),
        ("binary file", {"corpus": b"\0<<<<<<< HEAD\n"}, 0),
    ]
    for name, files, expected in cases:
        status = check.main(["check", tree(files)])
        if status != expected:
            print(f"FAIL {name}: status {status}, expected {expected}")
            failures += 1
    # A root that is no folder, or a switch the check does not know, is a
    # usage error and never a pass.
    plain_file = os.path.join(tree({"README.md": b"# Title\n"}), "README.md")
    bad_calls = [
        ("missing root", ["check", os.path.join(tempfile.mkdtemp(), "missing")]),
        ("file as root", ["check", plain_file]),
        ("unknown switch", ["check", "--strict"]),
        ("two roots", ["check", tempfile.mkdtemp(), tempfile.mkdtemp()]),
    ]
    for name, argv in bad_calls:
        status = check.main(argv)
        if status != 2:
            print(f"FAIL {name}: status {status}, expected 2")
            failures += 1
    cases += bad_calls
    print(f"{len(cases) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
