#!/usr/bin/env python3
"""The boundary check over small source trees: each breach it must report,
and the includes and links it must let through."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-module-boundaries.py")
spec = importlib.util.spec_from_file_location("check_module_boundaries", CHECKER)
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)

# Three modules, lowest first: Low, Door (a runtime reached through one
# file of Mid), Mid.
TOP = """
set(ORVEL_MODULES
  Low
  Door
  Mid
)
"""
MODULES = {
    "Low/CMakeLists.txt": "orvel_module(NAME Low\n  PUBLIC_HEADERS Api.h Math/*.h)\n",
    "Door/CMakeLists.txt": "orvel_module(NAME Door LIBS Low\n  PUBLIC_HEADERS Types.h\n  FRIENDS Mid/Gate*.cpp)\n",
    "Mid/CMakeLists.txt": "orvel_module(NAME Mid LIBS Low Door TEST_LIBS Low)\n",
    "Low/Api.h": "#pragma once\n",
    "Low/Hidden.h": "#pragma once\n",
    "Low/Math/Vector.h": "#pragma once\n",
    "Low/TestSupport/Fixture.h": "#pragma once\n",
    "Low/Tests/Private.h": "#pragma once\n",
    "Low/Stubs/StandIn.h": "#pragma once\n",
    "Door/Types.h": "#pragma once\n",
    "Door/Inner.h": "#pragma once\n",
    "Mid/Mid.h": "#pragma once\n",
}


class BoundaryCheckTest(unittest.TestCase):
    def check(self, files, modules=None):
        with tempfile.TemporaryDirectory() as root:
            tree = dict(MODULES if modules is None else modules)
            tree["CMakeLists.txt"] = TOP
            tree.update(files)
            for path, text in tree.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as out:
                    out.write(textwrap.dedent(text))
            return checker.check(root)

    def test_allowed_includes_pass(self):
        allowed = {
            "Mid/Uses.cpp": '#include "Low/Api.h"\n#include "Low/Math/Vector.h"\n#include "Door/Types.h"\n'
                            '#include "Mid/Mid.h"\n#include "Low/Stubs/StandIn.h"\n',
            "Mid/GateObjects.cpp": '#include "Door/Inner.h"\n',
            "Mid/Tests/UsesTests.cpp": '#include "Low/TestSupport/Fixture.h"\n#include "Low/Api.h"\n',
            "Low/Tests/OwnTests.cpp": '#include "Low/Tests/Private.h"\n#include "Low/Hidden.h"\n',
            "Low/Impl.cpp": '#include <vector>\n#include "Low/Hidden.h"\n#include "Unknown/Elsewhere.h"\n',
        }
        self.assertEqual(self.check(allowed), [])

    def test_each_breach_is_reported_with_its_place(self):
        cases = [
            ("Low/Impl.cpp", '#include "Mid/Mid.h"\n', "a header of Mid, which is above Low"),
            ("Low/Tests/ImplTests.cpp", '#include "Mid/Mid.h"\n', "a header of Mid, which is above Low"),
            ("Mid/Uses.cpp", '#include "Low/Hidden.h"\n', "a private header of Low"),
            ("Mid/Uses.cpp", '#include "Door/Inner.h"\n', "a private header of Door"),
            ("Mid/Tests/UsesTests.cpp", '#include "Low/Tests/Private.h"\n', "a private header of Low"),
            ("Mid/Uses.cpp", '#include "Low/TestSupport/Fixture.h"\n', "test code, from product code"),
            ("Low/Impl.cpp", '#include "Low/Tests/Private.h"\n', "test code, from product code"),
            ("Mid/Uses.cpp", '  #  include "Low/Hidden.h"\n', "a private header of Low"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, include=text.strip()):
                breaches = self.check({path: "// first line\n" + text})
                self.assertEqual(len(breaches), 1, breaches)
                self.assertIn(f"{path}:2: includes", breaches[0])
                self.assertIn(expected, breaches[0])

    def test_links_to_modules_that_are_not_below_are_reported(self):
        modules = dict(MODULES)
        modules["Low/CMakeLists.txt"] = "orvel_module(NAME Low LIBS Door TEST_LIBS Mid\n  PUBLIC_HEADERS Api.h Math/*.h)\n"
        breaches = self.check({}, modules)
        self.assertEqual(sorted(breaches), [
            "Low/CMakeLists.txt: the library of Low link Door, which is not below it",
            "Low/CMakeLists.txt: the tests of Low link Mid, which is not below it",
        ])

    def test_a_public_header_that_does_not_exist_is_reported(self):
        modules = dict(MODULES)
        modules["Low/CMakeLists.txt"] = "orvel_module(NAME Low\n  PUBLIC_HEADERS Api.h Gone.h Math/*.h)\n"
        self.assertEqual(self.check({}, modules), ["Low/CMakeLists.txt: the public header Gone.h does not exist"])

    def test_the_command_fails_on_a_breach_and_passes_a_clean_tree(self):
        for files, status in (({}, 0), ({"Low/Impl.cpp": '#include "Mid/Mid.h"\n'}, 1)):
            with tempfile.TemporaryDirectory() as root:
                tree = dict(MODULES, **files)
                tree["CMakeLists.txt"] = TOP
                for path, text in tree.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as out:
                        out.write(text)
                run = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
                self.assertEqual(run.returncode, status, run.stdout)


if __name__ == "__main__":
    unittest.main()
