#!/usr/bin/env python3
"""The docs checks over small trees made here: a tree that holds to its pages
passes, and each fault planted in it (a long line, a command or path that is
not there, a link to a missing heading, a README grown past its length, a module table out of order, a
status page behind the code) fails with the place of the fault; an argument either tool cannot use is refused.
  docs_checks_tests.py"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "check-docs.py")
STATUS = os.path.join(HERE, "..", "write-status-page.py")
REAL_ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))

TOP_CMAKE = """set(ORVEL_MODULES
  Platform/Metal
  Runtime/Core
  Runtime/IMGUI
)
"""

ARCHITECTURE = """# Architecture

| band | module | holds |
|---|---|---|
| platform | `Platform/Metal` | a recording device |
| core | `Runtime/Core` | the core |
| subsystems | `Runtime/IMGUI` | the GUI |

See [the frame](frame.md#one-frame).
"""

FRAME = """# One frame

The loop is in `Runtime/Core/Loop.cpp` and `Runtime/Core/Loop` names its stem; `Runtime/<subsystem>/` is a
placeholder, `build/Classes/Player` a build path and `Elsewhere/Thing.h` not a folder of the tree.

    tools/run.sh --long-option \\
        --continued value
"""

README = """# Tree

Play:

    tools/run.sh

Or:

```
CC=clang build/Classes/Player -frames 3 && python3 tools/run.sh
```

- a list item
    that continues indented, not code: missing/script.sh

| folder | what |
|---|---|
| `Platform/` | platform |
| `Runtime/Core/` | core |
| `Runtime/IMGUI/` | the GUI |
| `docs/`, `tools/` | the manual, the tools |

See [docs/architecture.md](docs/architecture.md).
"""

TARGETS = "Player\tEXECUTABLE\t{build}/Classes/Player\nCore\tSTATIC_LIBRARY\n"


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


class DocsCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="docs-check-")
        self.build = os.path.join(self.root, "build")
        write(self.root, "CMakeLists.txt", TOP_CMAKE)
        write(self.root, "README.md", README)
        write(self.root, "docs/architecture.md", ARCHITECTURE)
        write(self.root, "docs/frame.md", FRAME)
        write(self.root, "tools/run.sh", "#!/bin/sh\n")
        write(self.root, "Runtime/Core/Loop.cpp", "\n")
        write(self.root, "Platform/Metal/CMakeLists.txt", "# A recording stand-in.\n")
        write(self.root, "Runtime/IMGUI/CMakeLists.txt", "# The GUI.\n")
        write(self.root, "build/CMakeCache.txt", "\n")
        write(self.root, "build/notes.md", "x" * 200 + "\n")
        write(self.root, "build/DocsTargets.txt", TARGETS.format(build=self.build))

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_check(self, targets=True):
        args = [sys.executable, CHECKER]
        if targets:
            args += ["--targets", os.path.join(self.build, "DocsTargets.txt"), "--build-dir", self.build]
        result = subprocess.run(args + [self.root], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return result.returncode, result.stdout

    def test_a_tree_that_holds_to_its_pages_passes(self):
        status, output = self.run_check()
        self.assertEqual(status, 0, output)

    def test_planted_faults_fail_at_their_place(self):
        # name: (file, text appended or replacement (old, new), what the report names)
        cases = {
            "long line in a nested page": ("tools/Notes/readme.md", "y" * 121 + "\n", "tools/Notes/readme.md:1: line of 121"),
            "folder without a row": ("Extra/file.txt", "\n", "the folder table has no row for Extra/"),
            "Runtime folder without a row": ("Runtime/Audio/file.txt", "\n", "the folder table has no row for Runtime/Audio/"),
            "long README line": ("README.md", "z" * 130 + "\n", "line of 130"),
            "README past its length": ("README.md", "A line.\n" * 150, "README.md:151: 173 lines (at most 150"),
            "missing script": ("README.md", ("tools/run.sh\n\nOr", "tools/gone.sh\n\nOr"), "'tools/gone.sh': no such file"),
            "program not on PATH": ("README.md", ("&& python3", "&& no-such-program-here"), "'no-such-program-here'"),
            "build path no target makes": ("README.md", ("build/Classes/Player", "build/Classes/Gone"),
                                           "'build/Classes/Gone': no target of the build makes it"),
            "missing path in docs": ("docs/frame.md", "And `Runtime/Core/Gone.h`.\n", "docs/frame.md:8: names 'Runtime/Core/Gone.h'"),
            "missing script in a docs block": ("docs/frame.md", ("tools/run.sh --long", "tools/gone.sh --long"),
                                               "docs/frame.md:6: command 'tools/gone.sh'"),
            "missing link target": ("docs/frame.md", "[x](audio.md)\n", "links to 'audio.md'"),
            "missing heading": ("docs/architecture.md", ("frame.md#one-frame", "frame.md#two-frames"), "has no such heading"),
            "module out of order": ("docs/architecture.md",
                                    ("| core | `Runtime/Core` | the core |\n| subsystems | `Runtime/IMGUI` | the GUI |",
                                     "| subsystems | `Runtime/IMGUI` | the GUI |\n| core | `Runtime/Core` | the core |"),
                                    "order differs: Runtime/IMGUI where ORVEL_MODULES has Runtime/Core"),
            "module missing": ("docs/architecture.md", ("| subsystems | `Runtime/IMGUI` | the GUI |\n", ""),
                               "missing Runtime/IMGUI"),
        }
        for name, (path, change, expected) in cases.items():
            with self.subTest(name):
                full = os.path.join(self.root, path)
                before = read_text(full) if os.path.exists(full) else None
                if isinstance(change, tuple):
                    self.assertIn(change[0], before)
                    write(self.root, path, before.replace(change[0], change[1]))
                else:
                    write(self.root, path, (before or "") + change)
                status, output = self.run_check()
                if before is None:
                    # The planted file's folder is new too.
                    shutil.rmtree(os.path.dirname(full))
                else:
                    write(self.root, path, before)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)
                self.assertEqual(self.run_check()[0], 0)

    def test_a_build_path_without_the_target_list_fails(self):
        status, output = self.run_check(targets=False)
        self.assertEqual(status, 1, output)
        self.assertIn("'build/Classes/Player': no target of the build makes it", output)


class DocsToolArgumentsTest(unittest.TestCase):
    """Both tools refuse arguments they cannot use, with their usage and exit status 2, instead of taking a
    stray option for the root."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="docs-arguments-")
        self.file = os.path.join(self.folder, "plain.txt")
        write(self.folder, "plain.txt", "\n")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def run_tool(self, script, args):
        result = subprocess.run([sys.executable, script] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, cwd=self.folder)
        return result.returncode, result.stdout, result.stderr

    def test_bad_arguments_are_refused_with_the_usage(self):
        missing = os.path.join(self.folder, "gone")
        # name: (tool, arguments, what the message names)
        cases = {
            "check-docs unknown option": (CHECKER, ["--target", "x", REAL_ROOT], "--target"),
            "check-docs option without its value": (CHECKER, ["--targets"], "--targets"),
            "check-docs value-less option before another": (CHECKER, ["--targets", "--build-dir", self.folder],
                                                            "--targets"),
            "check-docs root that is not there": (CHECKER, [missing], missing),
            "check-docs root that is a file": (CHECKER, [self.file], self.file),
            "check-docs targets file that is not there": (CHECKER, ["--targets", missing, REAL_ROOT], missing),
            "check-docs second root": (CHECKER, [REAL_ROOT, REAL_ROOT], REAL_ROOT),
            "status page unknown option": (STATUS, ["--chek", REAL_ROOT], "--chek"),
            "status page root that is not there": (STATUS, ["--check", missing], missing),
            "status page root that is a file": (STATUS, [self.file], self.file),
        }
        for name, (script, args, named) in cases.items():
            with self.subTest(name):
                status, output, errors = self.run_tool(script, args)
                self.assertEqual(status, 2, output + errors)
                self.assertIn("usage: " + os.path.basename(script), errors)
                self.assertIn(named, errors)
                self.assertNotIn("Traceback", errors)
        # Nothing was written where a root was mistaken.
        self.assertEqual(os.listdir(self.folder), ["plain.txt"])


class StatusPageTest(unittest.TestCase):
    """The generator over a copy of the real sources it reads."""

    SOURCES = ["CMakeLists.txt", "Runtime/Misc/UnbuiltClasses.h", "ScriptAPI/Tests/UnboundScriptCalls.inc",
               "Runtime/Durnex/InternalCallManifest.cpp"]

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="docs-status-")
        for path in self.SOURCES:
            write(self.root, path, read_text(os.path.join(REAL_ROOT, path)))
        for folder in ("Platform/Metal", "Platform/System", "Runtime/GfxDevice", "Runtime/Misc"):
            text = read_text(os.path.join(REAL_ROOT, folder, "CMakeLists.txt"))
            write(self.root, os.path.join(folder, "CMakeLists.txt"), text)
        # A class and a stand-in planted in the copy, so the page has them to list whatever the real tree still
        # lacks: an unbuilt class under its folder, and a stand-in library the player's module links.
        unbuilt = read_text(os.path.join(REAL_ROOT, "Runtime/Misc/UnbuiltClasses.h"))
        write(self.root, "Runtime/Misc/UnbuiltClasses.h",
              unbuilt.replace("    // Runtime/Camera\n", '    // Runtime/Camera\n    {119, "Projector"},\n', 1))
        # And two unbound calls of one class, the way the list names them.
        write(self.root, "ScriptAPI/Tests/UnboundScriptCalls.inc",
              "// Manifest names without a native body after the player's start-up, in manifest order.\n"
              '    "OrvelEngine.Animator::StringToHash",\n    "OrvelEngine.Animator::SetTriggerString",\n')
        write(self.root, "Runtime/GfxDevice/Stubs/FakeRenderSurfaces.h",
              "// Stands in for the Metal device's display-surface records until that device is built.\n#pragma once\n")
        write(self.root, "Runtime/GfxDevice/Stubs/FakeRenderSurfaces.cpp", '#include "FakeRenderSurfaces.h"\n')
        misc = os.path.join(self.root, "Runtime/Misc/CMakeLists.txt")
        write(self.root, "Runtime/Misc/CMakeLists.txt", read_text(misc) + "target_link_libraries(Misc PRIVATE GfxDeviceStubs)\n")
        os.makedirs(os.path.join(self.root, "docs"))

    def tearDown(self):
        shutil.rmtree(self.root)

    def status(self, *args):
        result = subprocess.run([sys.executable, STATUS] + list(args) + [self.root], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        return result.returncode, result.stdout

    def page(self):
        return read_text(os.path.join(self.root, "docs", "status.md"))

    def test_the_page_says_what_the_sources_hold(self):
        self.assertEqual(self.status()[0], 0)
        page = self.page()
        self.assertIn("`Projector` (119)", page)
        self.assertIn("`OrvelEngine.Animator` (2): `StringToHash`, `SetTriggerString`", page)
        # The canvas, event and terrain calls have their bodies: the classes are not listed.
        self.assertNotIn("`OrvelEngine.Canvas` (", page)
        self.assertNotIn("`OrvelEngine.Terrain` (", page)
        self.assertNotIn("`OrvelEngine.Event` (", page)
        self.assertIn("`GfxDeviceStubs` (`Runtime/GfxDevice/Stubs/`), linked by `Runtime/Misc`.", page)
        self.assertIn("`FakeRenderSurfaces.h`: Stands in for the Metal device's display-surface records", page)
        self.assertIn("- `Platform/Metal`: A recording Metal device", page)
        # A real layer is no stand-in.
        self.assertNotIn("`Platform/System`", page)
        self.assertTrue(all(len(line) <= 120 for line in page.splitlines()))

    def test_an_empty_list_says_every_call_has_its_body(self):
        write(self.root, "ScriptAPI/Tests/UnboundScriptCalls.inc",
              "// Manifest names without a native body after the player's start-up, in manifest order.\n")
        self.assertEqual(self.status()[0], 0)
        page = self.page()
        self.assertIn("Every one of the manifest's 635 script calls", page)
        self.assertNotIn("By script class:", page)

    def test_check_fails_when_the_code_moves_on(self):
        self.assertEqual(self.status()[0], 0)
        self.assertEqual(self.status("--check")[0], 0)
        unbuilt = os.path.join(self.root, "Runtime/Misc/UnbuiltClasses.h")
        text = read_text(unbuilt)
        self.assertIn('{119, "Projector"},\n', text)
        write(self.root, "Runtime/Misc/UnbuiltClasses.h", text.replace('    {119, "Projector"},\n', ""))
        status, output = self.status("--check")
        self.assertEqual(status, 1, output)
        self.assertIn("-- `Runtime/Camera`: `Projector` (119)", output)
        self.assertIn("docs/status.md differs", output)
        # Written anew, the page holds again.
        self.assertEqual(self.status()[0], 0)
        self.assertNotIn("`Projector`", self.page())
        self.assertEqual(self.status("--check")[0], 0)

    def test_check_fails_on_a_hand_edited_page(self):
        self.assertEqual(self.status()[0], 0)
        heading = "## Classes registered but not built"
        self.assertIn(heading, self.page())
        write(self.root, "docs/status.md", self.page().replace(heading, "## Classes"))
        status, output = self.status("--check")
        self.assertEqual(status, 1, output)
        self.assertIn("-## Classes\n+" + heading, output)


if __name__ == "__main__":
    unittest.main()
