#!/usr/bin/env python3
"""Writes each module's include roots, so that a compile sees only what its
module may include (cmake/OrvelModule.cmake passes them to the compiler).

The manifest (written by the configure) has one line per module:
    <target> TAB <folder> TAB <public patterns, comma-separated>
For each module, below <out>/<target>/:
    own/          the module's folder (less the modules nested in it): its
                  tests, stand-in library and programs compile with it;
    product/      the same less its test folders (Tests/, TestSupport/,
                  Benchmarks/, Fuzz/) and stand-ins (Stubs/): its library
                  compiles with it, and the files its FRIENDS name see it;
    public/       its public headers (PUBLIC_HEADERS) and the module's files
                  they include: every module linking it compiles with it;
    stubs/        its stand-in library's headers (Stubs/) and what they
                  include: what links <target>Stubs compiles with it;
    testsupport/  its TestSupport/ folder and what it includes: the tests of
                  the modules linking it compile with it.
What these headers include of a module that names this one a friend (FRIENDS)
is part of the root too: the friend's users see what its headers need.
Each root holds symbolic links at the files' paths from the source root, so
includes keep their spelling ("Runtime/Core/Math/Vector3.h"). A root is
brought up to date in place: links already right are left alone.

Usage: stage-module-headers.py <source root> <manifest> <out> <stamp>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import module_headers  # noqa: E402


def read_manifest(path):
    modules = []
    with open(path) as manifest:
        for line in manifest:
            line = line.rstrip("\n")
            if not line:
                continue
            name, folder, public = (line.split("\t") + ["", ""])[:3]
            modules.append((name, folder, [p for p in public.split(",") if p]))
    return modules


def own_links(root, folder, nested):
    """Links making the module's folder appear below a root: one link for the
    whole folder, or, around a nested module, one per entry."""
    inside = [n for n in nested if n.startswith(folder + "/")]
    if not inside:
        return {folder: os.path.join(root, folder)}
    links = {}
    for entry in sorted(os.listdir(os.path.join(root, folder))):
        path = os.path.join(folder, entry)
        if path in inside:
            continue
        if any(n.startswith(path + "/") for n in inside) and os.path.isdir(os.path.join(root, path)):
            links.update(own_links(root, path, inside))
        else:
            links[path] = os.path.join(root, path)
    return links


def file_links(root, files):
    return {path: os.path.join(root, path) for path in files}


def sync(base, links):
    """Makes base hold exactly the given links (relative path -> target)."""
    wanted_dirs = set()
    for path in links:
        parent = os.path.dirname(path)
        while parent:
            wanted_dirs.add(parent)
            parent = os.path.dirname(parent)
    os.makedirs(base, exist_ok=True)
    # Remove what is no longer wanted, deepest first.
    for directory, subfolders, files in os.walk(base, topdown=False):
        for entry in files + subfolders:
            full = os.path.join(directory, entry)
            relative = os.path.relpath(full, base)
            if os.path.islink(full):
                if links.get(relative) != os.readlink(full):
                    os.unlink(full)
            elif os.path.isdir(full):
                if relative not in wanted_dirs and not os.listdir(full):
                    os.rmdir(full)
            else:
                os.unlink(full)
    for path, target in links.items():
        full = os.path.join(base, path)
        if os.path.islink(full):
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(target, full)


def module_of(folders, path):
    owners = [f for f in folders if path.startswith(f + "/")]
    return max(owners, key=len) if owners else None


def stage(root, modules, out):
    folders = [folder for _, folder, _ in modules]
    roots = {}
    for name, folder, public in modules:
        nested = sorted(f for f in folders if f.startswith(folder + "/"))
        files = module_headers.module_files(root, folder, nested)

        def relative(path):
            return path[len(folder) + 1:]

        def first_folder(path):
            return relative(path).split("/", 1)[0]

        product_headers = [p for p in files if p.endswith(module_headers.HEADER_SUFFIXES)
                           and not any(f"/{t}/" in f"/{relative(p)}" for t in module_headers.TEST_FOLDERS + ("Stubs",))]
        public_seeds = [p for p in product_headers if module_headers.matches(relative(p), public)]
        stub_seeds = [p for p in files if first_folder(p) == "Stubs" and p.endswith(module_headers.HEADER_SUFFIXES)]
        support_seeds = [p for p in files if first_folder(p) == "TestSupport"]
        set_apart = [f"{folder}/{entry}" for entry in module_headers.TEST_FOLDERS + ("Stubs",)
                     if os.path.isdir(os.path.join(root, folder, entry))]
        roots[name] = {"folder": folder, "nested": nested, "own": own_links(root, folder, nested),
                       "product": own_links(root, folder, nested + set_apart)}
        for kind, seeds in (("public", public_seeds), ("stubs", stub_seeds), ("testsupport", support_seeds)):
            roots[name][kind] = module_headers.closure(root, folder, nested, seeds)
    # A header of a friend (FRIENDS) may include all of the befriending module:
    # what its public headers include there is part of its own public surface,
    # and so on, until nothing more is reached.
    public_of = {roots[name]["folder"]: name for name in roots}
    changed = True
    while changed:
        changed = False
        for name, entry in roots.items():
            for kind in ("public", "stubs", "testsupport"):
                for path in sorted(entry[kind]):
                    for _, _, included in module_headers.includes_of(os.path.join(root, path)):
                        target = module_headers.resolve(root, path, included)
                        owner = module_of(folders, target) if target else None
                        if owner is None or owner == entry["folder"] or target in entry[kind]:
                            continue
                        other = roots[public_of[owner]]
                        if target in other["public"] or target in other["stubs"]:
                            continue
                        entry[kind] |= module_headers.closure(root, owner, other["nested"], [target])
                        changed = True
    for name, entry in roots.items():
        base = os.path.join(out, name)
        sync(os.path.join(base, "own"), entry["own"])
        sync(os.path.join(base, "product"), entry["product"])
        for kind in ("public", "stubs", "testsupport"):
            sync(os.path.join(base, kind), file_links(root, entry[kind]))


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    root, manifest, out, stamp = sys.argv[1:]
    stage(os.path.abspath(root), read_manifest(manifest), out)
    with open(stamp, "w") as marker:
        marker.write("staged\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
