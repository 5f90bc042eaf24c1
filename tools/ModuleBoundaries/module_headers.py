"""What a module's headers include, shared by the boundary check and the
staging of the modules' include roots.

Includes are read in every source kind, quoted and angle-bracketed alike; an
include names a file of the tree by its path from the root ("Runtime/Core/
Math/Vector3.h") or, rarely, by its path from the including file's folder.
"""
import fnmatch
import os
import re

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inl", ".inc", ".y", ".l")
HEADER_SUFFIXES = (".h", ".hpp", ".inl", ".inc")
# The folders of a module that only its tests, its stand-in library and the
# tests of the modules above see.
TEST_FOLDERS = ("Tests", "Benchmarks", "TestSupport", "Fuzz")


def includes_of(path):
    """(line number, bracket, included path) for each include of the file."""
    found = []
    with open(path, errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                found.append((number, match.group(1), match.group(2)))
    return found


def resolve(root, including, included):
    """The root-relative path of the tree's file an include names, or None
    (a system or generated header)."""
    if os.path.isfile(os.path.join(root, included)):
        return os.path.normpath(included)
    beside = os.path.normpath(os.path.join(os.path.dirname(including), included))
    if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
        return beside
    return None


def in_folder(path, folder):
    return path.startswith(folder + "/")


def module_files(root, folder, nested):
    """Root-relative paths of the module's files, without those of the
    modules nested in its folder."""
    found = []
    base = os.path.join(root, folder)
    for directory, subfolders, files in os.walk(base):
        relative_dir = os.path.relpath(directory, root)
        subfolders[:] = sorted(s for s in subfolders
                               if not s.startswith(".") and not s.startswith("build")
                               and os.path.join(relative_dir, s) not in nested)
        for file in sorted(files):
            found.append(os.path.normpath(os.path.join(relative_dir, file)))
    return found


def matches(relative, patterns):
    return any(fnmatch.fnmatchcase(relative, pattern) for pattern in patterns)


def closure(root, folder, nested, seeds):
    """The seeds and every file of the module they include, directly or not."""
    seen = set()
    pending = list(seeds)
    while pending:
        path = pending.pop()
        if path in seen:
            continue
        seen.add(path)
        for _, _, included in includes_of(os.path.join(root, path)):
            target = resolve(root, path, included)
            if (target is not None and in_folder(target, folder)
                    and not any(in_folder(target, n) for n in nested) and target not in seen):
                pending.append(target)
    return seen
