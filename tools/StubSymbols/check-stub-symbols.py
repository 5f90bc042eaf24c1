#!/usr/bin/env python3
"""Fails when a symbol is defined both in a stand-in library (lib*Stubs.a) and
in a product library that an executable links with it.

A stand-in and a product definition of one symbol in one link leave the
choice to the linker: which object it pulls in first, the order of the
archives on the link line, whether a weak definition is overridden by an
object pulled in for something else. A stand-in must only stand in for what
no product library it is linked with defines.

  check-stub-symbols.py [--skip-missing] [--require ARCHIVE]... PATH...

Each PATH is an archive or a folder searched for lib*.a (a build folder). By
file name: lib*Stubs.a are stand-ins; the test main (libOrvelTestMain.a) and
anything named *TestSupport* are test code and not checked; every other
archive is a product library. For a build folder, the link statements of the
executables built there (build.ninja, or the Makefiles' link.txt) say which
archives are linked together: a duplicate fails only where one executable
links both archives (the others are listed), and an archive an executable
links that the check does not read is an error. Without link statements every
duplicate fails. --require names archives that must exist; with
--skip-missing, a missing one exits 77 (a skipped test) instead of 2.

Which definitions count. The compiler puts every definition the linker may
merge silently, an inline function, a template instantiation, an inline or
template static member, a vtable or type info emitted where it is used, in a
COMDAT group of its object: such a symbol is weak (W, V or u in nm) and shows
up in every object that uses it, a stand-in's and a product's alike, with one
body by the one-definition rule. Those are no duplicate. A definition outside
any group is deliberate: a strong one (T, D, B, R), or one marked weak by hand
(__attribute__((weak))), which a stand-in's strong definition silently
replaces. A symbol is reported when one side has a deliberate definition and
the other side any definition (a strong stand-in for a header's inline
function replaces it just as well). Being weak, or being the only weak
definition in its archive, tells nothing: a batch compile can leave an inline
function's only copy in one object.
"""
import argparse
import os
import re
import subprocess
import sys

SKIPPED = 77

GROUP_RE = re.compile(r"^COMDAT group section \[\s*\d+\] `[^']*' \[[^\]]*\] contains \d+ sections:")
GROUP_MEMBER_RE = re.compile(r"^\s*\[\s*(\d+)\]\s+\S")
FILE_RE = re.compile(r"^File: .*\((.*)\)$")
SYMBOL_RE = re.compile(r"^\s*\d+:\s+[0-9a-fA-F]+\s+\d+\s+(\w+)\s+(\w+)\s+\w+\s+(\S+)\s+(\S+)")


def archive_kind(path):
    """'stub', 'product' or None (test code, not checked)."""
    name = os.path.basename(path)
    if name == "libOrvelTestMain.a" or "TestSupport" in name:
        return None
    if name.endswith("Stubs.a"):
        return "stub"
    return "product"


def find_archives(paths):
    """The archives named or found below the folders named, and those missing."""
    found, missing = [], []
    for path in paths:
        if os.path.isdir(path):
            for root, dirs, files in os.walk(path):
                dirs[:] = sorted(d for d in dirs if d != "CMakeFiles")
                found += [os.path.join(root, f) for f in sorted(files)
                          if f.startswith("lib") and f.endswith(".a")]
        elif os.path.isfile(path):
            found.append(path)
        else:
            missing.append(path)
    return [os.path.normpath(p) for p in found], missing


class UnreadableArchive(Exception):
    pass


def read_definitions(archive):
    """{symbol: [(object, deliberate, "strong"/"weak"/"inline")]} for the external definitions of an archive."""
    try:
        result = subprocess.run(["readelf", "-W", "-g", "-s", archive], capture_output=True, text=True)
    except OSError as error:
        raise UnreadableArchive(f"{archive}: cannot run readelf: {error}")
    if result.returncode != 0 or "Error:" in result.stderr:
        raise UnreadableArchive(f"{archive}: {result.stderr.strip() or 'readelf failed'}")
    out = result.stdout
    definitions = {}
    member = os.path.basename(archive)
    grouped = set()
    in_group = False
    for line in out.splitlines():
        m = FILE_RE.match(line)
        if m:
            member, grouped, in_group = m.group(1), set(), False
            continue
        if GROUP_RE.match(line):
            in_group = True
            continue
        if in_group:
            m = GROUP_MEMBER_RE.match(line)
            if m:
                grouped.add(m.group(1))
                continue
            if not line.strip().startswith("[Index]"):
                in_group = False
        m = SYMBOL_RE.match(line)
        if not m:
            continue
        sym_type, bind, section, name = m.groups()
        if bind not in ("GLOBAL", "WEAK", "UNIQUE") or section in ("UND", "ABS") or sym_type in ("FILE", "SECTION"):
            continue
        # A common symbol (a tentative C definition) is merged like a COMDAT one.
        deliberate = section != "COM" and section not in grouped and bind != "UNIQUE"
        label = "inline" if not deliberate else "weak" if bind == "WEAK" else "strong"
        definitions.setdefault(name, []).append((member, deliberate, label))
    return definitions


def demangle(names):
    if not names:
        return {}
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True,
                             capture_output=True, text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return {n: n for n in names}
    return dict(zip(names, out)) if len(out) == len(names) else {n: n for n in names}


def find_duplicates(archives):
    """[(symbol, stub archive, stub objects, product archive, product objects)]."""
    stubs, products = {}, {}
    for archive in archives:
        kind = archive_kind(archive)
        if kind is None:
            continue
        (stubs if kind == "stub" else products)[archive] = read_definitions(archive)
    duplicates = []
    for stub, stub_defs in sorted(stubs.items()):
        for product, product_defs in sorted(products.items()):
            for name in sorted(stub_defs.keys() & product_defs.keys()):
                s, p = stub_defs[name], product_defs[name]
                if any(d[1] for d in s) or any(d[1] for d in p):
                    duplicates.append((name, stub, s, product, p))
    return duplicates


def batch_folder(archive, obj):
    """The source folder of a batch object (the build compiles a folder's files
    a few at a time, one generated source including them), or None."""
    batch = os.path.join(os.path.dirname(archive), "Batches", obj[:-2] if obj.endswith(".o") else obj)
    try:
        with open(batch) as f:
            included = re.findall(r'^#include "(.*)"', f.read(), re.M)
    except OSError:
        return None
    folders = {os.path.dirname(path) for path in included}
    return folders.pop() if len(folders) == 1 else None


def source_lines(archive):
    """{(object, symbol): "file:line"} from the archive's line tables (none
    without debug information)."""
    result = subprocess.run(["nm", "-l", "-A", "--defined-only", archive], capture_output=True, text=True)
    lines = {}
    for line in result.stdout.splitlines():
        head, tab, where = line.partition("\t")
        parts = head[len(archive) + 1:].rsplit(" ", 2)
        if not tab or len(parts) != 3 or not head.startswith(archive + ":"):
            continue
        obj = parts[0].rsplit(":", 1)[0]
        file, _, number = where.rpartition(":")
        lines[(obj, parts[2])] = f"{os.path.normpath(file)}:{number}"
    return lines


def describe(archive, name, objects, lines):
    described = set()
    for obj, _, label in objects:
        where = lines.get((obj, name))
        if not where:
            folder = batch_folder(archive, obj)
            where = f"a batch of {folder}/" if folder else None
        described.add(f"{obj} ({label}{', ' + where if where else ''})")
    return ", ".join(sorted(described))


def read_link_sets(folder):
    """{executable: {archive}} from a build folder's link commands (Ninja's
    build.ninja, or the Makefiles' link.txt), for the executables built."""
    links = {}
    ninja = os.path.join(folder, "build.ninja")
    if os.path.isfile(ninja):
        # An executable's link statement (its outputs may include the test
        # list files written after the link) and its indented variables.
        block = None
        with open(ninja) as f:
            for line in list(f) + [""]:
                if line.startswith("  ") and block is not None:
                    key, _, value = line.strip().partition(" = ")
                    block[key] = value
                    continue
                if block and "TARGET_FILE" in block:
                    links[block["TARGET_FILE"].replace("$ ", " ")] = [
                        os.path.join(folder, t) for t in block.get("LINK_LIBRARIES", "").split() if t.endswith(".a")]
                block = {} if line.startswith("build ") and "_EXECUTABLE_LINKER__" in line else None
    for root, dirs, files in os.walk(folder):
        if "link.txt" in files and root.endswith(".dir"):
            base = os.path.dirname(os.path.dirname(root))
            with open(os.path.join(root, "link.txt")) as f:
                tokens = f.read().split()
            if "-o" in tokens:
                exe = tokens[tokens.index("-o") + 1]
                links[os.path.relpath(os.path.join(base, exe), folder)] = [
                    os.path.join(base, t) for t in tokens if t.endswith(".a")]
    return {exe: {os.path.realpath(a) for a in archives} for exe, archives in links.items()
            if os.path.isfile(os.path.join(folder, exe))}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="+")
    parser.add_argument("--skip-missing", action="store_true")
    parser.add_argument("--require", action="append", default=[], metavar="ARCHIVE")
    args = parser.parse_args(argv)

    archives, missing = find_archives(args.paths)
    missing += [a for a in args.require if not os.path.isfile(a)]
    if missing:
        print("check-stub-symbols: not built: " + " ".join(missing), file=sys.stderr)
        return SKIPPED if args.skip_missing else 2
    if not any(archive_kind(a) == "stub" for a in archives):
        print("check-stub-symbols: no stand-in library (lib*Stubs.a) among: " + " ".join(args.paths), file=sys.stderr)
        return 2

    # Where the folders' link commands are known, a duplicate fails the check
    # when some executable links both archives; a stand-in for a library no
    # executable links with it (the shell's, for the tools and the tests of
    # the modules below the shell) is reported and let through.
    linked = {}
    for path in args.paths:
        if os.path.isdir(path):
            linked.update(read_link_sets(path))
    checked = {os.path.realpath(a) for a in archives}
    for exe, files in sorted(linked.items()):
        unread = sorted(f for f in files if archive_kind(f) and f not in checked and not f.startswith("/usr/"))
        if unread:
            print(f"check-stub-symbols: {exe} links archives the check does not read: " + " ".join(unread),
                  file=sys.stderr)
            return 2

    try:
        duplicates = find_duplicates(archives)
    except UnreadableArchive as error:
        print(f"check-stub-symbols: cannot read {error}", file=sys.stderr)
        return 2
    names = demangle(sorted({d[0] for d in duplicates}))
    lines = {a: source_lines(a) for d in duplicates for a in (d[1], d[3])}
    failing = set()
    for name, stub, stub_objects, product, product_objects in duplicates:
        pair = {os.path.realpath(stub), os.path.realpath(product)}
        users = [exe for exe, files in sorted(linked.items()) if pair <= files]
        if users or not linked:
            failing.add(name)
        print(f"{'duplicate' if users or not linked else 'not linked together'}: {names[name]} [{name}]")
        print(f"  stand-in: {stub}: {describe(stub, name, stub_objects, lines[stub])}")
        print(f"  product:  {product}: {describe(product, name, product_objects, lines[product])}")
        if users:
            shown = users if len(users) <= 6 else users[:6] + [f"{len(users) - 6} more"]
            print(f"  both linked by: {', '.join(shown)}")
    print(f"check-stub-symbols: {len(archives)} archives, {len(linked)} executables, "
          f"{len(failing)} symbol(s) defined by a stand-in and a product library linked together, "
          f"{len({d[0] for d in duplicates} - failing)} more in archives no executable links together")
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
