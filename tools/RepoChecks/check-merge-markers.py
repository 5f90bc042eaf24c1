#!/usr/bin/env python3
"""Fails when a tracked text file still holds the lines a merge conflict leaves.

  check-merge-markers.py [ROOT]

A conflict resolved in haste can be committed with its markers; nothing else
reads the Markdown pages or data lists closely enough to notice.
"""
import os
import subprocess
import sys

MARKERS = ("<<<<<<< ", ">>>>>>> ", "|||||||")


def tracked_files(root):
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
        return [os.path.join(root, name) for name in listed.decode("utf-8", "replace").split("\0") if name]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = [s for s in subfolders if s != ".git" and not s.startswith("build")]
            found.extend(os.path.join(folder, f) for f in files)
        return found


def marker_lines(path):
    try:
        with open(path, "rb") as stream:
            data = stream.read()
    except OSError:
        return []
    if b"\0" in data:
        return []  # binary: corpora and images
    found = []
    lines = data.decode("utf-8", "replace").splitlines()
    for number, line in enumerate(lines, 1):
        if line.startswith(MARKERS) or (line == "=======" and any(l.startswith("<<<<<<< ") for l in lines)):
            found.append(number)
    return found


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print("usage: check-merge-markers.py [ROOT]", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1] if len(argv) > 1 else ".")
    # A mistyped root would otherwise list no files and pass.
    if not os.path.isdir(root):
        print(f"check-merge-markers: not a folder: {root}", file=sys.stderr)
        return 2
    problems = 0
    for path in tracked_files(root):
        for number in marker_lines(path):
            print(f"{os.path.relpath(path, root)}:{number}: a merge conflict's marker is still here")
            problems += 1
    if problems:
        return 1
    print("check-merge-markers: no conflict markers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
