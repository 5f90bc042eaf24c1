#!/usr/bin/env python3
"""Keeps the engine's layers apart.

The top-level CMakeLists lists the modules in dependency order, lowest first.
Each module's orvel_module() call names its libraries, its public headers
(PUBLIC_HEADERS, paths or wildcards relative to the module folder) and the
files of other modules that may see all of it (FRIENDS, paths or wildcards
relative to the root: the one door through which the engine reaches a
runtime).

A file may include:
  - any header of its own module (product code: not its test headers);
  - a public header of a module listed below its own, or a header of its
    stand-in library (Stubs/, which only the player links);
  - from test code (Tests/, Benchmarks/), also a header under TestSupport/ of
    its own module or of a module below it.
A module may link only modules below it, for its library and for its tests.

Usage: check-module-boundaries.py [root]    exit status 1 on any breach.
"""
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
KEYWORDS = {"NAME", "LIBS", "TEST_LIBS", "EXCLUDE", "PUBLIC_HEADERS", "FRIENDS", "TEST_ENVIRONMENT", "THREAD_TESTS"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inl")
TEST_FOLDERS = ("Tests", "Benchmarks", "TestSupport")


def read_module_list(root):
    text = open(os.path.join(root, "CMakeLists.txt")).read()
    match = re.search(r"set\(ORVEL_MODULES\s+([^)]*)\)", text)
    if not match:
        sys.exit("check-module-boundaries: no ORVEL_MODULES list in CMakeLists.txt")
    return match.group(1).split()


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def parse_orvel_module(folder_path):
    """The keyword arguments of the folder's orvel_module() call."""
    path = os.path.join(folder_path, "CMakeLists.txt")
    if not os.path.exists(path):
        return None
    text = strip_comments(open(path).read())
    start = text.find("orvel_module(")
    if start < 0:
        return None
    depth, end = 0, start
    for end in range(start, len(text)):
        if text[end] == "(":
            depth += 1
        elif text[end] == ")":
            depth -= 1
            if depth == 0:
                break
    args = {}
    current = None
    for token in text[start + len("orvel_module("):end].split():
        token = token.strip('"')
        if token in KEYWORDS:
            current = args.setdefault(token, [])
        elif current is not None:
            current.append(token)
    return args


class Module:
    def __init__(self, folder, rank, args):
        self.folder = folder
        self.rank = rank
        self.name = (args.get("NAME") or [folder])[0]
        self.libs = args.get("LIBS", [])
        self.test_libs = args.get("TEST_LIBS", [])
        self.public = args.get("PUBLIC_HEADERS", [])
        self.friends = args.get("FRIENDS", [])

    def is_public(self, header):
        relative = header[len(self.folder) + 1:]
        if relative.startswith("Stubs/"):
            return True
        return any(fnmatch.fnmatchcase(relative, pattern) for pattern in self.public)

    def is_friend(self, path):
        return any(fnmatch.fnmatchcase(path, pattern) for pattern in self.friends)


def is_test_code(path):
    return any(f"/{folder}/" in f"/{path}" for folder in TEST_FOLDERS)


def is_test_support(path):
    return "/TestSupport/" in f"/{path}"


def check(root):
    folders = read_module_list(root)
    modules = []
    for rank, folder in enumerate(folders):
        args = parse_orvel_module(os.path.join(root, folder))
        if args is not None:
            modules.append(Module(folder, rank, args))
    by_name = {module.name: module for module in modules}

    def module_of(path):
        owners = [m for m in modules if path == m.folder or path.startswith(m.folder + "/")]
        return max(owners, key=lambda m: len(m.folder)) if owners else None

    breaches = []
    for module in modules:
        for kind, libs in (("library", module.libs), ("tests", module.test_libs)):
            for lib in libs:
                other = by_name.get(lib)
                if other is not None and other.rank >= module.rank and other is not module:
                    breaches.append(f"{module.folder}/CMakeLists.txt: the {kind} of {module.name} link "
                                    f"{other.name}, which is not below it")
        for pattern in module.public:
            if not any(fnmatch.fnmatchcase(os.path.relpath(os.path.join(d, f), os.path.join(root, module.folder)), pattern)
                       for d, _, files in os.walk(os.path.join(root, module.folder)) for f in files):
                breaches.append(f"{module.folder}/CMakeLists.txt: the public header {pattern} does not exist")

    for module in modules:
        base = os.path.join(root, module.folder)
        for directory, subfolders, files in os.walk(base):
            subfolders[:] = [s for s in subfolders if not s.startswith(".") and not s.startswith("build")]
            for file in files:
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root)
                if module_of(path) is not module:
                    continue
                breaches.extend(check_file(root, path, module, module_of))
    return breaches


def check_file(root, path, module, module_of):
    test_code = is_test_code(path)
    found = []
    with open(os.path.join(root, path), errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(1)
            owner = module_of(header)
            where = f"{path}:{number}: includes {header}"
            if owner is None:
                continue
            if not test_code and (is_test_code(header) or is_test_support(header)):
                found.append(f"{where}, test code, from product code")
            elif owner is module:
                continue
            elif owner.rank > module.rank:
                found.append(f"{where}, a header of {owner.name}, which is above {module.name}")
            elif owner.is_friend(path):
                continue
            elif test_code and is_test_support(header):
                continue
            elif not owner.is_public(header):
                found.append(f"{where}, a private header of {owner.name}")
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    breaches = check(root)
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"check-module-boundaries: {len(breaches)} breaches of the module boundaries")
        return 1
    print("check-module-boundaries: every include and link stays within the module boundaries")
    return 0


if __name__ == "__main__":
    sys.exit(main())
