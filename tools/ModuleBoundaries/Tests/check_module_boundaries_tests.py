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
    # A facade: its public header includes a private one, which stays private.
    "Door/Types.h": '#pragma once\n#include "Door/Inner.h"\n',
    "Door/Inner.h": "#pragma once\n",
    "Mid/Mid.h": "#pragma once\n",
}


class BoundaryCheckTest(unittest.TestCase):
    def check(self, files, modules=None, top=TOP):
        with tempfile.TemporaryDirectory() as root:
            tree = dict(MODULES if modules is None else modules)
            tree["CMakeLists.txt"] = top
            tree.update(files)
            for path, text in tree.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as out:
                    out.write(textwrap.dedent(text))
            return checker.check(root)

    def test_allowed_includes_pass(self):
        allowed = {
            "Mid/Uses.cpp": '#include "Low/Api.h"\n#include "Low/Math/Vector.h"\n#include "Door/Types.h"\n'
                            '#include "Mid/Mid.h"\n',
            "Mid/GateObjects.cpp": '#include "Door/Inner.h"\n',
            "Mid/Tests/UsesTests.cpp": '#include "Low/TestSupport/Fixture.h"\n#include "Low/Api.h"\n',
            "Low/Tests/OwnTests.cpp": '#include "Low/Tests/Private.h"\n#include "Low/Hidden.h"\n',
            "Low/Impl.cpp": '#include <vector>\n#include "Low/Hidden.h"\n#include "Unknown/Elsewhere.h"\n',
        }
        self.assertEqual(self.check(allowed), [])

    def test_each_breach_is_reported_with_its_place(self):
        cases = [
            ("Low/Impl.cpp", '#include "Mid/Mid.h"\n', "a header of Mid, which Low does not link there"),
            ("Low/Tests/ImplTests.cpp", '#include "Mid/Mid.h"\n', "a header of Mid, which Low does not link there"),
            ("Mid/Uses.cpp", '#include "Low/Hidden.h"\n', "a private header of Low"),
            ("Mid/Uses.cpp", '#include "Door/Inner.h"\n', "a private header of Door"),
            ("Mid/Tests/UsesTests.cpp", '#include "Low/Tests/Private.h"\n', "a private header of Low"),
            ("Mid/Uses.cpp", '#include "Low/TestSupport/Fixture.h"\n', "test code, from product code"),
            ("Low/Impl.cpp", '#include "Low/Tests/Private.h"\n', "test code, from product code"),
            ("Mid/Uses.cpp", '  #  include "Low/Hidden.h"\n', "a private header of Low"),
            ("Low/Impl.cpp", '#include "Low/Stubs/StandIn.h"\n', "a header of LowStubs, which is not linked there"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, include=text.strip()):
                breaches = self.check({path: "// first line\n" + text})
                self.assertEqual(len(breaches), 1, breaches)
                self.assertIn(f"{path}:2: includes", breaches[0])
                self.assertIn(expected, breaches[0])

    def test_an_include_is_read_from_every_source_kind(self):
        # A kind the walk skipped would let its includes through unread.
        for suffix in (".h", ".hpp", ".cpp", ".c", ".inl", ".inc", ".y", ".l"):
            path = "Low/Reader" + suffix
            with self.subTest(kind=suffix):
                breaches = self.check({path: '// first line\n#include "Mid/Mid.h"\n'})
                self.assertEqual(len(breaches), 1, breaches)
                self.assertIn(f"{path}:2: includes Mid/Mid.h", breaches[0])

    def test_the_five_planted_breaches_are_each_reported(self):
        # A fourth module beside them: Side sits below Mid but Mid does not
        # link it, and Game on top, which nothing below may reach.
        top = "set(ORVEL_MODULES\n  Low\n  Door\n  Side\n  Mid\n  Game\n)\n"
        modules = dict(MODULES)
        modules.update({
            "Side/CMakeLists.txt": "orvel_module(NAME Side LIBS Low\n  PUBLIC_HEADERS Side.h)\n",
            "Side/Side.h": "#pragma once\n",
            "Game/CMakeLists.txt": "orvel_module(NAME Game LIBS Mid Side\n  PUBLIC_HEADERS Player.h)\n",
            "Game/Player.h": "#pragma once\nvoid AdvancePlayer(int frames);\n",
            "Game/Player.cpp": '#include "Game/Player.h"\nvoid AdvancePlayer(int frames) {}\n',
        })
        planted = [
            ("Mid/Uses.cpp", '#include "Side/Side.h"\n', "includes Side/Side.h, a header of Side, which Mid does not link"),
            ("Low/Impl.cpp", "#include <Game/Player.h>\n", "includes Game/Player.h, a header of Game, which Low does not"),
            ("Low/Tables.inc", '#include "Game/Player.h"\n', "includes Game/Player.h, a header of Game"),
            ("Low/Grammar.y", '%{\n#include "Game/Player.h"\n%}\n', "includes Game/Player.h, a header of Game"),
            ("Low/Step.cpp", "void AdvancePlayer(int frames);\nvoid Step() { AdvancePlayer(1); }\n",
             "declares and calls AdvancePlayer, which only Game defines, outside what Low links"),
            ("Low/Block.cpp", "namespace low {\nvoid Step()\n{\n    void AdvancePlayer(int);\n    AdvancePlayer(1);\n}\n}\n",
             "declares and calls AdvancePlayer, which only Game defines, outside what Low links"),
        ]
        for path, text, expected in planted:
            with self.subTest(path=path):
                breaches = self.check({path: text}, modules, top)
                self.assertEqual(len(breaches), 1, breaches)
                self.assertIn(path + ":", breaches[0])
                self.assertIn(expected, breaches[0])
        # The same tree without them is clean, and a declaration the module
        # defines itself, or one linked below, is no breach.
        allowed = {"Low/Own.cpp": "void OwnStep();\nvoid OwnStep() {}\nvoid Run() { OwnStep(); }\n",
                   # A method of the same name is not the game's function.
                   "Low/Walker.h": "struct Walker {\n    void AdvancePlayer(int frames);\n};\n",
                   "Low/Walker.cpp": '#include "Low/Walker.h"\nvoid Walk(Walker& w) { w.AdvancePlayer(1); }\n',
                   "Game/Loop.cpp": "void AdvancePlayer(int frames);\nvoid Loop() { AdvancePlayer(2); }\n"}
        self.assertEqual(self.check(allowed, modules, top), [])

    def test_variables_stand_ins_and_programs_count_in_the_link_closure(self):
        modules = dict(MODULES)
        modules["Mid/CMakeLists.txt"] = (
            "set(mid_libs Low Door)\n"
            "orvel_module(NAME Mid LIBS ${mid_libs} ${SDL2_LINK_LIBRARIES} EXCLUDE \"/Program/\")\n"
            "add_executable(MidPlayer Program/Main.cpp)\n"
            "target_link_libraries(MidPlayer PRIVATE Mid LowStubs)\n")
        modules["Low/Stubs/StandIn.cpp"] = "int standIn;\n"
        modules["Low/CMakeLists.txt"] = "orvel_module(NAME Low\n  PUBLIC_HEADERS Api.h Math/*.h)\n"
        clean = {"Mid/Uses.cpp": '#include "Door/Types.h"\n',
                 "Mid/Program/Main.cpp": '#include "Low/Stubs/StandIn.h"\n#include "Mid/Mid.h"\n'}
        self.assertEqual(self.check(clean, modules), [])
        # The library itself does not link the stand-ins; only its program does.
        breaches = self.check({"Mid/Uses.cpp": '#include "Low/Stubs/StandIn.h"\n'}, modules)
        self.assertEqual(len(breaches), 1, breaches)
        self.assertIn("a header of LowStubs, which is not linked there", breaches[0])
        # Without the variable's expansion Mid would link nothing.
        modules["Mid/CMakeLists.txt"] = "orvel_module(NAME Mid LIBS ${unset_libs})\n"
        breaches = self.check({"Mid/Uses.cpp": '#include "Door/Types.h"\n'}, modules)
        self.assertEqual(len(breaches), 1, breaches)
        self.assertIn("a header of Door, which Mid does not link there", breaches[0])

    def test_loops_functions_libraries_and_fuzz_entry_points_are_targets_of_their_own(self):
        # Mid's fuzz entry points come from a loop and a function of its
        # CMakeLists; they link Mid alone, while Mid's tests also link Door.
        # A library of its own (quoted exclusion with a CMake escape) links
        # only Low.
        modules = dict(MODULES)
        modules["Mid/CMakeLists.txt"] = textwrap.dedent("""\
            # A comment naming Door ( and a parenthesis.
            set(mid_libs Low)
            list(APPEND mid_libs Door)
            orvel_module(NAME Mid LIBS ${mid_libs} TEST_LIBS Door EXCLUDE "/Mid/Raw\\\\.cpp$" "/Fuzz/")
            add_library(MidRaw OBJECT Raw.cpp)
            target_link_libraries(MidRaw PRIVATE Low)
            foreach(fuzz IN ITEMS Read Write)
              orvel_fuzz_target(NAME ${fuzz} SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Tests/Fuzz/${fuzz}Fuzz.cpp
                                CORPUS x LIBS Mid LABEL Mid)
            endforeach()
            function(mid_fuzz name)
              orvel_fuzz_target(NAME ${name} SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/${name}.cpp LIBS Low OWN_MAIN)
            endfunction()
            mid_fuzz(Parse)
            foreach(target MidTests MidBenchmarks)
              target_link_libraries(${target} PRIVATE Side)
            endforeach()
            """)
        modules["Side/CMakeLists.txt"] = "orvel_module(NAME Side LIBS Low\n  PUBLIC_HEADERS Side.h)\n"
        modules["Side/Side.h"] = "#pragma once\n"
        top = "set(ORVEL_MODULES\n  Low\n  Door\n  Side\n  Mid\n)\n"
        clean = {"Mid/Tests/Fuzz/ReadFuzz.cpp": '#include "Low/TestSupport/Fixture.h"\n#include "Low/Api.h"\n',
                 "Mid/Tests/MidTests.cpp": '#include "Side/Side.h"\n#include "Door/Types.h"\n',
                 "Mid/Raw.cpp": '#include "Low/Api.h"\n',
                 "Mid/Fuzz/Parse.cpp": '#include "Low/Api.h"\n'}
        self.assertEqual(self.check(clean, modules, top), [])
        cases = [
            # The fuzz entry points link Mid, not the tests' Door or Side.
            ("Mid/Tests/Fuzz/WriteFuzz.cpp", '#include "Side/Side.h"\n', "a header of Side, which Mid does not link"),
            # The library of its own links Low only, not Mid's Door.
            ("Mid/Raw.cpp", '#include "Door/Types.h"\n', "a header of Door, which Mid does not link"),
            # A program without a source in a test folder is product code to
            # the compiler: no test support headers.
            ("Mid/Fuzz/Parse.cpp", '#include "Low/TestSupport/Fixture.h"\n',
             "a test support header of Low, which only test code sees"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                breaches = self.check(dict(clean, **{path: text}), modules, top)
                self.assertEqual(len(breaches), 1, breaches)
                self.assertIn(f"{path}:1: includes", breaches[0])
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
