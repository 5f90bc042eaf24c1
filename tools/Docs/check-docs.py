#!/usr/bin/env python3
"""Fails when the README or the manual in docs/ says something the tree does not hold.

  check-docs.py [--targets FILE --build-dir DIR] [ROOT]

Checks, each reported with its file and line:
- README length: the README stays a short page of at most 150 lines (the
  rest belongs in docs/);
- line length: no line of any Markdown file of the project (every *.md below
  ROOT, outside .git and build folders) is longer than 120 characters;
- commands: every command line in the fenced or indented code blocks of the
  README and docs/*.md (a line ending in a backslash going on in the next)
  starts with a program that exists: a path in the tree, a program on PATH,
  or a path in a build folder ("build/...", "build-*/...") that is the output
  of a target the build defines. The build's targets come from FILE, written
  by CMake (one "name<TAB>type<TAB>output file" a line; DIR is the build folder
  the outputs lie in), so the check needs no built file. Without --targets a
  build path fails;
- paths: every path the README and docs/*.md name in backticks whose first
  folder is a top folder of the tree exists (as a file, a folder, or the stem
  of a file such as a header without its ".h"); names with placeholders
  (<...>, *, %, $) are left alone; every relative link target exists, and a
  link's "#anchor" is a heading of the page it points to;
- folders: the README's tables have a row for every top folder of the tree
  and every folder of Runtime/;
- modules: the module table of docs/architecture.md (its rows' second
  column) lists exactly ORVEL_MODULES of the top-level CMakeLists.txt, in
  order.

Exit status 0 when every check holds, 1 otherwise, 2 (with the usage) for
an unknown option, an option without its value, a ROOT that is not a folder
or a FILE that is not a file. ROOT defaults to the checkout this script sits
in.
"""
import argparse
import os
import re
import shlex
import shutil
import sys


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


MAX_LINE = 120
MAX_README_LINES = 150
BUILD_FOLDER = re.compile(r"^build(-[\w.-]+)?$")
PLACEHOLDER = re.compile(r"[<>*%${}]")
DEFAULT_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Report:
    def __init__(self):
        self.errors = []

    def fail(self, path, line, message):
        self.errors.append("%s:%d: %s" % (path, line, message))


def markdown_files(root):
    found = []
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs if d != ".git" and d != "__pycache__"
                         and not (rel == "." and BUILD_FOLDER.match(d))
                         and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(".md"):
                found.append(os.path.normpath(os.path.join(rel, name)))
    return found


def check_line_lengths(root, report):
    for path in markdown_files(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                length = len(line.rstrip("\n"))
                if length > MAX_LINE:
                    report.fail(path, number, "line of %d characters (at most %d)" % (length, MAX_LINE))


def check_readme_length(root, report):
    path = os.path.join(root, "README.md")
    if not os.path.exists(path):
        return
    count = len(read_text(path).splitlines())
    if count > MAX_README_LINES:
        report.fail("README.md", MAX_README_LINES + 1,
                    "%d lines (at most %d: the rest belongs in docs/)" % (count, MAX_README_LINES))


def code_blocks(text):
    """(line number, line) of every line in fenced blocks and indented blocks."""
    lines = text.split("\n")
    fence = False
    previous_blank = True
    in_indented = False
    in_list = False
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if stripped.startswith("```"):
            fence = not fence
            previous_blank = False
            continue
        if fence:
            if stripped:
                yield number, stripped
            continue
        if stripped == "":
            previous_blank = True
            continue
        if re.match(r"(- |\* |\d+\. )", stripped) and not line.startswith("    "):
            in_list = True
        elif not line.startswith(" "):
            in_list = False
        indented = line.startswith("    ") and not in_list
        if indented and (previous_blank or in_indented):
            in_indented = True
            yield number, stripped
        else:
            in_indented = False
        previous_blank = False


def read_targets(path, build_dir):
    targets = {}
    if path is None:
        return targets
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 2:
                continue
            output = parts[2] if len(parts) > 2 else ""
            if output and build_dir:
                output = os.path.relpath(output, build_dir)
            targets[parts[0]] = (parts[1], output)
    return targets


def command_programs(line):
    """The program of each command of a shell line ("a && b; c | d")."""
    try:
        words = shlex.split(line, comments=True)
    except ValueError:
        words = line.split()
    programs = []
    expect = True
    for word in words:
        if word in ("&&", "||", ";", "|"):
            expect = True
            continue
        if expect and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", word):
            continue
        if expect:
            programs.append(word)
            expect = False
    return programs


def build_output_exists(path, targets):
    parts = path.split("/")
    rest = "/".join(parts[1:])
    for name, (kind, output) in targets.items():
        if kind == "EXECUTABLE" and output == rest:
            return True
    return False


def manual_pages(root):
    docs = os.path.join(root, "docs")
    names = sorted(n for n in os.listdir(docs) if n.endswith(".md")) if os.path.isdir(docs) else []
    return ["README.md"] + [os.path.join("docs", n) for n in names]


def check_commands(root, report, targets):
    for path in manual_pages(root):
        check_page_commands(root, path, report, targets)


def check_page_commands(root, path, report, targets):
    text = read_text(os.path.join(root, path))
    pending = None
    for number, line in code_blocks(text):
        # A line ending in a backslash goes on in the next.
        if pending is not None:
            number, line = pending[0], pending[1] + " " + line
            pending = None
        if line.endswith("\\"):
            pending = (number, line[:-1])
            continue
        for program in command_programs(line):
            if program == "cd":
                continue
            if "/" not in program:
                if shutil.which(program) is None:
                    report.fail(path, number, "command %r: no such program on PATH" % program)
                continue
            first = program.split("/")[0]
            if BUILD_FOLDER.match(first):
                if not build_output_exists(program, targets):
                    report.fail(path, number, "command %r: no target of the build makes it" % program)
            elif not os.path.isfile(os.path.join(root, program)):
                report.fail(path, number, "command %r: no such file in the tree" % program)


def path_exists(root, path):
    full = os.path.join(root, path.rstrip("/"))
    if os.path.exists(full):
        return True
    folder, stem = os.path.split(full)
    if os.path.isdir(folder) and stem:
        return any(os.path.splitext(name)[0] == stem for name in os.listdir(folder))
    return False


def slug(heading):
    text = heading.strip().lower()
    text = re.sub(r"[`*_]", "", text)
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def headings(text):
    return {slug(m.group(1)) for m in re.finditer(r"^#+\s+(.*)$", text, re.M)}


def prose(text):
    """The text without fenced blocks, lines kept (blank in their place)."""
    out = []
    fence = False
    for line in text.split("\n"):
        if line.strip().startswith("```"):
            fence = not fence
            out.append("")
        else:
            out.append("" if fence else line)
    return "\n".join(out)


def check_paths(root, report):
    top = {name for name in os.listdir(root) if not BUILD_FOLDER.match(name)}
    for page in manual_pages(root):
        text = read_text(os.path.join(root, page))
        body = prose(text)

        def line_of(offset):
            return body.count("\n", 0, offset) + 1

        for m in re.finditer(r"`([^`]+)`", body):
            for token in m.group(1).split():
                token = token.strip(",;:()[]'\"")
                if token.startswith("./"):
                    token = token[2:]
                if "/" not in token or PLACEHOLDER.search(token) or "://" in token:
                    continue
                first = token.split("/")[0]
                if first not in top:
                    continue
                if not path_exists(root, token):
                    report.fail(page, line_of(m.start()), "names %r, which is not in the tree" % token)
        for m in re.finditer(r"\]\(([^)\s]+)\)", body):
            target = m.group(1)
            if "://" in target or target.startswith("mailto:"):
                continue
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(page), file_part)) if file_part else page
            full = os.path.join(root, linked)
            if not os.path.exists(full):
                report.fail(page, line_of(m.start()), "links to %r, which is not in the tree" % target)
                continue
            if anchor and linked.endswith(".md"):
                if slug(anchor) not in headings(read_text(full)):
                    report.fail(page, line_of(m.start()), "links to %r: %s has no such heading" % (target, linked))


def orvel_modules(root):
    text = read_text(os.path.join(root, "CMakeLists.txt"))
    m = re.search(r"set\(ORVEL_MODULES\s+(.*?)\)", text, re.S)
    return m.group(1).split() if m else []


def check_module_table(root, report):
    page = os.path.join("docs", "architecture.md")
    path = os.path.join(root, page)
    if not os.path.exists(path):
        report.fail(page, 1, "missing: it holds the module table")
        return
    listed = []
    first_line = 1
    for number, line in enumerate(read_text(path).splitlines(), 1):
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("|") else []
        if len(cells) >= 3:
            m = re.fullmatch(r"`([^`]+)`", cells[1])
            if m:
                if not listed:
                    first_line = number
                listed.append(m.group(1))
    modules = orvel_modules(root)
    if listed == modules:
        return
    missing = [m for m in modules if m not in listed]
    extra = [m for m in listed if m not in modules]
    detail = []
    if missing:
        detail.append("missing " + ", ".join(missing))
    if extra:
        detail.append("not in ORVEL_MODULES: " + ", ".join(extra))
    if not detail:
        for a, b in zip(listed, modules):
            if a != b:
                detail.append("order differs: %s where ORVEL_MODULES has %s" % (a, b))
                break
    report.fail(page, first_line, "the module table does not match ORVEL_MODULES (%s)" % "; ".join(detail))


def check_folder_map(root, report):
    """The README's folder table has a row for every top folder and every Runtime/ folder."""
    page = "README.md"
    listed = set()
    table_line = 1
    for number, line in enumerate(read_text(os.path.join(root, page)).splitlines(), 1):
        if line.startswith("|"):
            first = line.strip().strip("|").split("|")[0].strip()
            for name in re.findall(r"`([^`]+)`", first):
                if table_line == 1:
                    table_line = number
                listed.add(name.rstrip("/"))
    folders = [name for name in sorted(os.listdir(root))
               if os.path.isdir(os.path.join(root, name)) and name not in (".git", "__pycache__")
               and not BUILD_FOLDER.match(name) and not os.path.exists(os.path.join(root, name, "CMakeCache.txt"))]
    runtime = os.path.join(root, "Runtime")
    if os.path.isdir(runtime):
        folders += ["Runtime/" + name for name in sorted(os.listdir(runtime)) if os.path.isdir(os.path.join(runtime, name))]
    for folder in folders:
        if folder == "Runtime":
            continue
        if folder not in listed:
            report.fail(page, table_line, "the folder table has no row for %s/" % folder)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog="check-docs.py", allow_abbrev=False,
                                     description="Checks the README and docs/ against the tree.")
    parser.add_argument("--targets", metavar="FILE", help="the build's targets, as CMake writes them")
    parser.add_argument("--build-dir", metavar="DIR", help="the build folder the targets' outputs lie in")
    parser.add_argument("root", metavar="ROOT", nargs="?", default=DEFAULT_ROOT,
                        help="the checkout to check (default: the one this script sits in)")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.root):
        parser.error("ROOT %s is not a folder" % args.root)
    if args.targets is not None and not os.path.isfile(args.targets):
        parser.error("--targets %s is not a file" % args.targets)
    return args


def main(argv):
    args = parse_arguments(argv)
    root, targets_file, build_dir = args.root, args.targets, args.build_dir
    report = Report()
    check_readme_length(root, report)
    check_line_lengths(root, report)
    check_commands(root, report, read_targets(targets_file, build_dir))
    check_paths(root, report)
    check_module_table(root, report)
    check_folder_map(root, report)
    for error in report.errors:
        print(error)
    if report.errors:
        print("%d problem(s) in the README and docs/" % len(report.errors))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
