#!/usr/bin/env python3
"""The compiler keeps to the module boundaries: a probe file compiled with the
very command line of a target's own source (from the build's
compile_commands.json) finds the headers the target's module may include and
fails on every other.

Usage: include_roots_tests.py <build folder> <C++ compiler>
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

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
    result = [COMPILER]
    skip = 0
    for argument in arguments[start + 1:]:
        if skip:
            skip -= 1
            continue
        if argument in ("-o", "-MF", "-MT", "-MQ", "-c"):
            skip = 1
            continue
        if argument in ("-MD", "-MMD", "-Winvalid-pch") or argument.startswith("-include") or argument.endswith(".gch"):
            continue
        result.append(argument)
    return result + ["-fsyntax-only", probe]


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
        cases = [
            # (target's objects, include, compiles)
            (core, '"Runtime/Core/Math/Vector3.h"', True),  # its own folder
            (core, '"Platform/System/PlatformSystem.h"', True),  # a module it links
            (core, '"Runtime/BaseObject/Object.h"', False),  # a module above
            (core, "<Game/GameNames.h>", False),  # the game, angle brackets
            (core, '"Platform/AudioKit/AudioKit.h"', False),  # below it, but not linked
            (serialize, '"Runtime/Serialize/Persistence/PersistentManager.h"', False),  # nested, above
            (graphics, '"Runtime/Graphics/Image/PixelFormatDesc.h"', True),  # linked through GfxDevice
            (graphics, f'"{self.private_header("Core", "Runtime/Core/Memory")}"', False),  # private
            (graphics, '"Runtime/Core/TestSupport/LogCapture.h"', False),  # test support, product code
            (graphics_tests, '"Runtime/Core/TestSupport/LogCapture.h"', True),  # test support, tests
            (graphics, '"Runtime/IMGUI/Stubs/FakeGUIEventQueue.h"', False),  # stand-ins it does not link
        ]
        for target, include, compiles in cases:
            with self.subTest(target=target, include=include):
                run = self.compile(target, include)
                if compiles:
                    self.assertEqual(run.returncode, 0, run.stderr)
                else:
                    self.assertNotEqual(run.returncode, 0, f"{include} compiled for {target}")
                    self.assertIn("No such file or directory", run.stderr)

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
