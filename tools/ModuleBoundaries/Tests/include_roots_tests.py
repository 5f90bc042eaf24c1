#!/usr/bin/env python3
"""The compiler keeps to the module boundaries: a probe file compiled with the
very command line of a target's own source (from the build's
compile_commands.json) finds the headers the target's module may include and
fails on every other; and the include roots each target compiles with are
exactly those of its link closure as the boundary check reads it from the
CMakeLists.

Usage: include_roots_tests.py <build folder> <C++ compiler>
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile
import importlib.util
import re
import unittest

SOURCE_ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
CHECKER = os.path.join(SOURCE_ROOT, "tools", "ModuleBoundaries", "check-module-boundaries.py")
BUILD = None
COMPILER = None


def load_commands():
    with open(os.path.join(BUILD, "compile_commands.json")) as listing:
        return json.load(listing)


def command_of(commands, object_folder):
    """The argument list compiling one C++ source of the target whose objects
    lie in object_folder (e.g. "Runtime/Core/CMakeFiles/Core.dir/")."""
    for entry in commands:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        output = arguments[arguments.index("-o") + 1] if "-o" in arguments else ""
        if object_folder in output and entry["file"].endswith(".cpp"):
            return entry["directory"], arguments
    raise AssertionError(f"no compile command for {object_folder}")


def probe_command(arguments, probe):
    """The target's compile of `probe`, checking syntax only: without the
    compiler launcher, the dependency file and the output."""
    start = next(i for i, a in enumerate(arguments) if os.path.realpath(a) == os.path.realpath(COMPILER)
                 or os.path.basename(a) in ("c++", "g++", "clang++"))
    def precompiled_header(argument):
        return argument.startswith("-include") or argument.endswith((".gch", ".pch", ".hxx"))

    result = [COMPILER]
    rest = arguments[start + 1:]
    i = 0
    while i < len(rest):
        argument = rest[i]
        i += 1
        if argument in ("-o", "-MF", "-MT", "-MQ", "-c"):
            i += 1
            continue
        # Clang is handed its precompiled header as "-Xclang -include-pch
        # -Xclang <file>": each pair goes together.
        if argument == "-Xclang" and i < len(rest) and precompiled_header(rest[i]):
            i += 1
            continue
        if argument in ("-MD", "-MMD", "-Winvalid-pch") or precompiled_header(argument):
            continue
        result.append(argument)
    return result + ["-fsyntax-only", probe]


def friend_candidates(module, target, test_code):
    """The files cmake/OrvelModuleHeaders.cmake matches against other modules'
    FRIENDS for a target: the library's product files, the tests' Tests/ and
    TestSupport/ files, the benchmarks' files, and a test program's as the
    tests'."""
    files = []
    base = os.path.join(SOURCE_ROOT, module.folder)
    for directory, _, names in os.walk(base):
        files.extend(os.path.relpath(os.path.join(directory, name), SOURCE_ROOT) for name in names)
    if target.endswith("Benchmarks") and target == module.name + "Benchmarks":
        folders = ("Benchmarks",)
    elif test_code:
        folders = ("Tests", "TestSupport")
    elif target == module.name:
        return [f for f in files if not re.search(r"/(Tests|Benchmarks|TestSupport)/", f)]
    else:
        return []
    return [f for f in files if any(f.startswith(f"{module.folder}/{folder}/") for folder in folders)]


class IncludeRootsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.commands = load_commands()
        cls.scratch = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def compile(self, object_folder, include):
        directory, arguments = command_of(self.commands, object_folder)
        probe = os.path.join(self.scratch.name, "IncludeProbe.cpp")
        with open(probe, "w") as out:
            out.write(f"#include {include}\n")
        return subprocess.run(probe_command(arguments, probe), cwd=directory, capture_output=True, text=True)

    def private_header(self, target, folder):
        """A header of the module that is not part of its public surface."""
        source = os.path.realpath(os.path.join(BUILD, "ModuleHeaders", target, "own", folder))
        public = os.path.join(BUILD, "ModuleHeaders", target, "public", folder)
        for name in sorted(os.listdir(source)):
            if name.endswith(".h") and not os.path.exists(os.path.join(public, name)):
                return f"{folder}/{name}"
        raise AssertionError(f"{target} has no private header at the top of {folder}")

    def test_each_target_sees_exactly_its_link_closure(self):
        core, graphics, serialize = ("Runtime/Core/CMakeFiles/Core.dir/", "Runtime/Graphics/CMakeFiles/Graphics.dir/",
                                     "Runtime/Serialize/CMakeFiles/Serialize.dir/")
        graphics_tests = "Runtime/Graphics/CMakeFiles/GraphicsTests.dir/"
        core_tests = "Runtime/Core/CMakeFiles/CoreTests.dir/"
        cases = [
            # (target's objects, include, compiles)
            (core, '"Runtime/Core/Math/Vector3.h"', True),  # its own folder
            (core, '"Platform/System/PlatformSystem.h"', True),  # a module it links
            (core, '"Runtime/BaseObject/Object.h"', False),  # a module above
            (core, "<Game/GameNames.h>", False),  # the game, angle brackets
            (core, '"Platform/AudioKit/AudioKit.h"', False),  # below it, but not linked
            (serialize, '"Runtime/Persistence/PersistentManager.h"', False),  # nested, above
            (graphics, '"Runtime/Graphics/Image/PixelFormatDesc.h"', True),  # linked through GfxDevice
            (graphics, f'"{self.private_header("Core", "Runtime/Core/Memory")}"', False),  # private
            (graphics, '"Runtime/Core/TestSupport/LogCapture.h"', False),  # test support, product code
            (graphics_tests, '"Runtime/Core/TestSupport/LogCapture.h"', True),  # test support, tests
            (graphics, '"Runtime/IMGUI/Stubs/FakeGUIEventQueue.h"', False),  # stand-ins it does not link
            (core, '"Runtime/Core/TestSupport/LogCapture.h"', False),  # its own test code, from its library
            (core_tests, '"Runtime/Core/TestSupport/LogCapture.h"', True),  # and from its tests
        ]
        for target, include, compiles in cases:
            with self.subTest(target=target, include=include):
                run = self.compile(target, include)
                if compiles:
                    self.assertEqual(run.returncode, 0, run.stderr)
                else:
                    self.assertNotEqual(run.returncode, 0, f"{include} compiled for {target}")
                    # GCC's words for a header not found, then Clang's.
                    self.assertRegex(run.stderr, "No such file or directory|file not found")

    def test_file_names_in_objects_read_from_the_source_root(self):
        # The kit's error reports carry __FILE__ of its sources, which compile
        # through its own include root; the compiler cache hands the compiler
        # paths relative to the build folder.
        archive = os.path.join(BUILD, "Platform", "PhysicsKit", "libPhysicsKit.a")
        if not os.path.exists(archive):
            self.skipTest("the physics kit is not built")
        with open(archive, "rb") as library:
            data = library.read()
        self.assertIn(b"Platform/PhysicsKit/KitActor.cpp", data)
        self.assertNotIn(b"../Platform/PhysicsKit/", data)
        # The undefined-behaviour sanitizer's own source locations keep the
        # path the compiler was given (its include root), which the prefix
        # maps do not reach; every other name in the objects is mapped.
        with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
            sanitized = "ORVEL_SANITIZE:BOOL=ON" in cache.read()
        if not sanitized:
            self.assertNotIn(b"ModuleHeaders/", data)

    def test_every_target_compiles_with_the_roots_of_its_link_closure(self):
        spec = importlib.util.spec_from_file_location("check_module_boundaries", CHECKER)
        checker = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(checker)
        tree = checker.Tree(SOURCE_ROOT)
        headers = os.path.join(BUILD, "ModuleHeaders") + "/"
        seen = {}  # target -> the (module, root) pairs its compiles name
        for entry in self.commands:
            arguments = entry.get("arguments") or shlex.split(entry["command"])
            output = arguments[arguments.index("-o") + 1] if "-o" in arguments else ""
            match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
            if not match:
                continue
            roots = set()
            for argument in arguments:
                if argument.startswith("-I" + headers):
                    module, kind = argument[len(headers) + 2:].rstrip("/").split("/")
                    roots.add((module, kind))
            seen.setdefault(match.group(1), set()).update(roots)
        checked = 0
        for target, roots in sorted(seen.items()):
            with self.subTest(target=target):
                if target not in tree.targets:
                    # The shared test main and precompiled header, bundled
                    # third-party code: no module's roots at all.
                    self.assertEqual(roots, set())
                    continue
                module = tree.targets[target][0]
                if module.programs.get(target) == []:
                    # A library of third-party sources only, beside a module.
                    self.assertEqual(roots, set())
                    continue
                test_code = module.is_test_target(target)
                # The library compiles with its module's folder less its test
                # folders and stand-ins; the module's other targets with all of it.
                expected = {(module.name, "product" if target == module.name else "own")}
                for linked in tree.closure(target) - {target}:
                    owner = tree.targets[linked][0]
                    if linked == owner.name:
                        expected.add((owner.name, "public"))
                        if test_code:
                            expected.add((owner.name, "testsupport"))
                        # A module's own root is seen by the targets of the
                        # files its FRIENDS name.
                        if any(owner.is_friend(path) for path in friend_candidates(module, target, test_code)):
                            expected.add((owner.name, "product"))
                    elif linked == owner.name + "Stubs":
                        expected.add((owner.name, "stubs"))
                self.assertEqual(expected - roots, set(), "roots of its link closure it does not compile with")
                self.assertEqual(roots - expected, set(), "roots outside its link closure")
                checked += 1
        self.assertGreater(checked, 100)

    def test_no_target_compiles_with_the_source_root(self):
        root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
        for entry in self.commands:
            arguments = entry.get("arguments") or shlex.split(entry["command"])
            folders = [os.path.realpath(os.path.join(entry["directory"], a[2:])) for a in arguments
                       if a.startswith("-I") and len(a) > 2]
            folders += [os.path.realpath(os.path.join(entry["directory"], arguments[i + 1]))
                        for i, a in enumerate(arguments) if a in ("-I", "-iquote", "-isystem")]
            self.assertNotIn(root, folders, entry["file"])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BUILD, COMPILER = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=sys.argv[:1])
