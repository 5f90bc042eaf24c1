#!/usr/bin/env python3
"""Writes docs/status.md, what is not built yet, from the code itself.

  write-status-page.py [--check] [ROOT]

The page is made from:
- Runtime/Misc/UnbuiltClasses.h: the registered classes that are still empty,
  grouped by the folder comments of the list;
- ScriptAPI/Tests/UnboundScriptCalls.inc: the manifest's script calls without
  a native body, counted against Runtime/Durnex/InternalCallManifest.cpp;
- the stand-in libraries: every module of ORVEL_MODULES with a Stubs/ folder
  (target <module>Stubs), the first comment of each stand-in header, and the
  modules whose CMakeLists.txt link it;
- the stand-in platform layers: the modules under Platform/ whose
  CMakeLists.txt opening comment calls them a stand-in (or recording,
  synthetic, scripted), with that comment.

Without --check the page is written. With --check nothing is written: the
page on disk is compared with what would be written, and a difference is
printed and exits 1 (the CTest test DocsStatusPage). An unknown option or a
ROOT that is not a folder exits 2 with the usage. ROOT defaults to the
checkout this script sits in.
"""
import argparse
import difflib
import os
import re
import sys
import textwrap


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


WIDTH = 116
PAGE = os.path.join("docs", "status.md")
DEFAULT_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STAND_IN_WORDS = re.compile(r"\b(stand-in|stands in|recording|synthetic|scripted)\b", re.IGNORECASE)


def read(root, path):
    return read_text(os.path.join(root, path))


def wrap(text, first="", rest=""):
    return textwrap.wrap(" ".join(text.split()), WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False)


def modules(root):
    text = read(root, "CMakeLists.txt")
    m = re.search(r"set\(ORVEL_MODULES\s+(.*?)\)", text, re.S)
    if m is None:
        raise SystemExit("write-status-page: no ORVEL_MODULES list in CMakeLists.txt")
    return m.group(1).split()


def module_target(root, folder):
    path = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return None
    m = re.search(r"orvel_module\(\s*NAME\s+(\w+)", read(root, os.path.join(folder, "CMakeLists.txt")))
    return m.group(1) if m else None


def opening_comment(text):
    """The comment lines a file starts with (after #pragma and blank lines), joined."""
    lines = []
    for line in text.splitlines():
        s = line.strip()
        if not lines and (s == "" or s.startswith("#pragma") or s.startswith("#include")):
            continue
        if s.startswith("//"):
            lines.append(s[2:].strip())
        elif s.startswith("# ") or s == "#":
            lines.append(s[1:].strip())
        else:
            break
    return " ".join(l for l in lines if l)


def first_sentence(text):
    m = re.match(r"(.+?\.)(\s|$)", text)
    return m.group(1) if m else text


def unbuilt_classes(root):
    text = read(root, "Runtime/Misc/UnbuiltClasses.h")
    body = text[text.index("kUnbuiltClasses"):]
    groups = []
    for line in body.splitlines():
        s = line.strip()
        folder = re.match(r"//\s*(\S+)$", s)
        entry = re.match(r'\{\s*(\d+)\s*,\s*"([^"]+)"\s*\}', s)
        if folder:
            groups.append((folder.group(1), []))
        elif entry:
            if not groups:
                groups.append(("(no folder)", []))
            groups[-1][1].append((int(entry.group(1)), entry.group(2)))
    return [(folder, classes) for folder, classes in groups if classes]


def unbound_calls(root):
    text = read(root, "ScriptAPI/Tests/UnboundScriptCalls.inc")
    names = re.findall(r'^\s*"([^"]+)"', text, re.M)
    manifest = re.findall(r'^\s*"(OrvelEngine\.[^"]+)"', read(root, "Runtime/Durnex/InternalCallManifest.cpp"), re.M)
    by_class = {}
    order = []
    for name in names:
        cls, _, member = name.partition("::")
        if cls not in by_class:
            by_class[cls] = []
            order.append(cls)
        by_class[cls].append(member)
    return names, len(manifest), [(cls, by_class[cls]) for cls in order]


def stub_libraries(root, folders):
    cmake_files = {}
    for folder in folders:
        path = os.path.join(folder, "CMakeLists.txt")
        if os.path.exists(os.path.join(root, path)):
            cmake_files[folder] = read(root, path)
    libraries = []
    for folder in folders:
        stubs = os.path.join(root, folder, "Stubs")
        target = module_target(root, folder)
        if target is None or not os.path.isdir(stubs):
            continue
        if not any(name.endswith(".cpp") for name in os.listdir(stubs)):
            continue
        library = target + "Stubs"
        headers = []
        for name in sorted(os.listdir(stubs)):
            if name.endswith(".h"):
                headers.append((name, first_sentence(opening_comment(read(root, os.path.join(folder, "Stubs", name))))))
        users = [other for other, text in cmake_files.items()
                 if other != folder and re.search(r"\b%s\b" % re.escape(library), text)]
        libraries.append((library, folder, headers, users))
    return libraries


def platform_stand_ins(root, folders):
    layers = []
    for folder in folders:
        if not folder.startswith("Platform/"):
            continue
        path = os.path.join(folder, "CMakeLists.txt")
        if not os.path.exists(os.path.join(root, path)):
            continue
        comment = opening_comment(read(root, path))
        if STAND_IN_WORDS.search(comment):
            layers.append((folder, comment))
    return layers


def page(root):
    folders = modules(root)
    out = ["# Status: what is not built yet", ""]
    out += wrap("This page is generated from the code by `tools/Docs/write-status-page.py`; do not edit it by hand. "
                "The CTest test `DocsStatusPage` fails when it differs from what the tool writes: after changing one of "
                "its sources, run `python3 tools/Docs/write-status-page.py` and commit the page with the change.")
    out.append("")

    groups = unbuilt_classes(root)
    count = sum(len(classes) for _, classes in groups)
    out += ["## Classes registered but not built", ""]
    out += wrap("%d classes have their id, name and base but no fields or behaviour yet "
                "(`Runtime/Misc/UnbuiltClasses.h`); their objects load and save nothing:" % count)
    out.append("")
    for folder, classes in groups:
        out += wrap(", ".join("`%s` (%d)" % (name, cid) for cid, name in classes), "- `%s`: " % folder, "  ")
    out.append("")

    names, total, classes = unbound_calls(root)
    out += ["## Script calls without a native body", ""]
    if not names:
        out += wrap("Every one of the manifest's %d script calls (`Runtime/Durnex/InternalCallManifest.cpp`) has a "
                    "native body (`ScriptAPI/Tests/UnboundScriptCalls.inc` lists none)." % total)
        out.append("")
    else:
        out += wrap("%d of the manifest's %d script calls (`Runtime/Durnex/InternalCallManifest.cpp`) have no native "
                    "body (`ScriptAPI/Tests/UnboundScriptCalls.inc`); a script that reaches one gets a missing-method "
                    "exception naming it. By script class:" % (len(names), total))
        out.append("")
        for cls, members in classes:
            out += wrap(", ".join("`%s`" % m for m in members), "- `%s` (%d): " % (cls, len(members)), "  ")
        out.append("")

    out += ["## Stand-in libraries", ""]
    out += wrap("Each stands in, through a seam its module declares, for what is not built or not linked where it "
                "is used; only the modules named link it, in their tests, benchmarks or programs (a stand-in for a "
                "subsystem not built yet would be linked by the player through `Runtime/Misc`).")
    out.append("")
    for library, folder, headers, users in stub_libraries(root, folders):
        linked = ", ".join("`%s`" % u for u in users) if users else "nothing"
        out += wrap("`%s` (`%s/Stubs/`), linked by %s." % (library, folder, linked), "- ", "  ")
        for name, sentence in headers:
            out += wrap("`%s`: %s" % (name, sentence), "  - ", "    ")
    out.append("")

    out += ["## Stand-in platform layers", ""]
    out += wrap("The platform layers that stand in for what Linux does not have, as their own CMakeLists.txt "
                "describes them:")
    out.append("")
    for folder, comment in platform_stand_ins(root, folders):
        out += wrap(comment, "- `%s`: " % folder, "  ")
    return "\n".join(out) + "\n"


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog="write-status-page.py", allow_abbrev=False,
                                     description="Writes docs/status.md from the code.")
    parser.add_argument("--check", action="store_true", help="write nothing; exit 1 when the page differs")
    parser.add_argument("root", metavar="ROOT", nargs="?", default=DEFAULT_ROOT,
                        help="the checkout (default: the one this script sits in)")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.root):
        parser.error("ROOT %s is not a folder" % args.root)
    return args


def main(argv):
    args = parse_arguments(argv)
    check, root = args.check, args.root
    text = page(root)
    path = os.path.join(root, PAGE)
    if not check:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return 0
    current = read_text(path) if os.path.exists(path) else ""
    if current == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(current.splitlines(True), text.splitlines(True),
                                               PAGE + " (committed)", PAGE + " (from the code)"))
    print("\n%s differs from what tools/Docs/write-status-page.py writes: run it and commit the page." % PAGE)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
