#!/usr/bin/env python3
"""The stand-in symbol check over archives compiled here: the duplicates it
must report, and the shared inline definitions it must let through.
  check_stub_symbols_tests.py [C++ compiler]"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-stub-symbols.py")
CXX = os.environ.get("CXX", "c++")

# Shared by both sides, as an engine header would be: an inline function, a
# template with a static member, and a class whose vtable and type info every
# user emits.
HEADER = """
#pragma once
inline int Scale(int x) { return x * 3; }
template <class T> struct Counter { static inline int count = 0; static T Twice(T v) { return v + v; } };
struct Shape { virtual ~Shape() {} virtual int Sides() const { return 0; } };
"""

USES_HEADER = '#include "Shared.h"\n'

# name: (stand-in sources, product sources, exit code, symbols reported)
CASES = {
    "strong in both": (
        {"FakeSurfaces.cpp": "int CreateSurface(int w) { return w; }\nint OnlyFake() { return 1; }\n"},
        {"Surfaces.cpp": "int CreateSurface(int w) { return w + 1; }\nint OnlyReal() { return 2; }\n"},
        1, ["CreateSurface(int)"]),
    "weak product shadowed by a stand-in": (
        {"FakeSurfaces.cpp": "int DestroySurface(int s) { return 0; }\n"},
        {"Surfaces.cpp": "__attribute__((weak)) int DestroySurface(int s) { return s; }\n"
                         "__attribute__((weak)) int OtherWeak() { return 1; }\n"},
        1, ["DestroySurface(int)"]),
    "data defined in both": (
        {"FakeState.cpp": "int g_SurfaceCount = 1;\nconst char* g_Name = \"fake\";\n"},
        {"State.cpp": "int g_SurfaceCount = 2;\n"},
        1, ["g_SurfaceCount"]),
    "stand-in replaces a header's inline function": (
        {"FakeScale.cpp": "int Scale(int x) { return x; }\n"},
        {"Real.cpp": USES_HEADER + "int Real(int x) { return Scale(x); }\n"},
        1, ["Scale(int)"]),
    "no symbol in common": (
        {"FakeSurfaces.cpp": "int FakeOnly() { return 1; }\n"},
        {"Surfaces.cpp": "int RealOnly() { return 2; }\nstatic int Local() { return 3; }\nint UseLocal() { return Local(); }\n"},
        0, []),
    "inline and template definitions used on both sides": (
        {"FakeA.cpp": USES_HEADER + "int FakeA(int x) { Shape s; return Scale(x) + Counter<int>::Twice(x) + Counter<int>::count + s.Sides(); }\n"},
        {"RealA.cpp": USES_HEADER + "int RealA(int x) { Shape s; return Scale(x) + Counter<int>::Twice(x) + Counter<int>::count + s.Sides(); }\n",
         "RealB.cpp": USES_HEADER + "int RealB(int x) { return Scale(x); }\n"},
        0, []),
}


def build_archive(folder, name, sources):
    objects = []
    for file, text in sources.items():
        path = os.path.join(folder, file)
        with open(path, "w") as f:
            f.write(text)
        obj = path + ".o"
        subprocess.run([CXX, "-std=c++20", "-O0", "-g", "-c", path, "-o", obj], check=True)
        objects.append(obj)
    archive = os.path.join(folder, name)
    subprocess.run(["ar", "rcs", archive] + objects, check=True)
    return archive


def run_check(*args):
    result = subprocess.run([sys.executable, CHECKER] + list(args), capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class Fixture(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        with open(os.path.join(self.folder, "Shared.h"), "w") as f:
            f.write(HEADER)

    def tearDown(self):
        self.tmp.cleanup()

    def archives(self, stub_sources, product_sources):
        stub_dir = os.path.join(self.folder, "Surfaces")
        os.makedirs(stub_dir, exist_ok=True)
        with open(os.path.join(stub_dir, "Shared.h"), "w") as f:
            f.write(HEADER)
        return (build_archive(stub_dir, "libSurfacesStubs.a", stub_sources),
                build_archive(stub_dir, "libSurfaces.a", product_sources))


class ArchiveTests(Fixture):
    def test_cases(self):
        for name, (stub_sources, product_sources, code, symbols) in CASES.items():
            with self.subTest(name):
                stub, product = self.archives(stub_sources, product_sources)
                status, output = run_check(self.folder)
                self.assertEqual(status, code, output)
                reported = [line.split(": ", 1)[1].split(" [")[0]
                            for line in output.splitlines() if line.startswith("duplicate: ")]
                self.assertEqual(reported, symbols, output)
                if symbols:
                    self.assertIn(f"stand-in: {stub}: Fake", output)
                    self.assertIn(f"product:  {product}: ", output)
                    self.assertIn(".cpp.o (", output)
                for archive in (stub, product):
                    os.remove(archive)

    def test_weak_product_definition_is_labelled(self):
        _, product_sources = CASES["weak product shadowed by a stand-in"][:2]
        stub, product = self.archives(CASES["weak product shadowed by a stand-in"][0], product_sources)
        _, output = run_check(self.folder)
        folder = os.path.dirname(stub)
        self.assertIn(f"product:  {product}: Surfaces.cpp.o (weak, {folder}/Surfaces.cpp:1)", output)
        self.assertIn(f"stand-in: {stub}: FakeSurfaces.cpp.o (strong, {folder}/FakeSurfaces.cpp:1)", output)

    def test_batch_object_names_its_folder(self):
        stub, product = self.archives(*CASES["strong in both"][:2])
        # Without line tables, a batch object names the folder it compiles.
        subprocess.run(["strip", "-g", product], check=True)
        batches = os.path.join(os.path.dirname(product), "Batches")
        os.makedirs(batches)
        with open(os.path.join(batches, "Surfaces.cpp"), "w") as f:
            f.write('// Generated\n#include "Runtime/Surfaces/opengles30/A.cpp"\n#include "Runtime/Surfaces/opengles30/B.cpp"\n')
        _, output = run_check(self.folder)
        self.assertIn(f"product:  {product}: Surfaces.cpp.o (strong, a batch of Runtime/Surfaces/opengles30/)", output)
        self.assertIn(f"stand-in: {stub}: FakeSurfaces.cpp.o (strong, {os.path.dirname(stub)}/FakeSurfaces.cpp:1)\n", output)

    def test_test_code_is_not_checked(self):
        stub_sources, product_sources = CASES["strong in both"][:2]
        stub, product = self.archives(stub_sources, product_sources)
        os.rename(product, os.path.join(os.path.dirname(product), "libOrvelTestMain.a"))
        status, output = run_check(self.folder)
        self.assertEqual(status, 0, output)

    def test_missing_archives(self):
        stub_sources, product_sources = CASES["no symbol in common"][:2]
        stub, _ = self.archives(stub_sources, product_sources)
        absent = os.path.join(self.folder, "libAbsentStubs.a")
        self.assertEqual(run_check("--skip-missing", "--require", absent, self.folder)[0], 77)
        status, output = run_check("--require", absent, self.folder)
        self.assertEqual(status, 2)
        self.assertIn("not built: " + absent, output)
        self.assertEqual(run_check("--require", stub, self.folder)[0], 0)

    def test_unreadable_archive(self):
        self.archives(*CASES["no symbol in common"][:2])
        with open(os.path.join(self.folder, "libBroken.a"), "w") as f:
            f.write("not an archive\n")
        status, output = run_check(self.folder)
        self.assertEqual(status, 2, output)
        self.assertIn("check-stub-symbols: cannot read " + os.path.join(self.folder, "libBroken.a"), output)
        self.assertNotIn("Traceback", output)

    def test_no_stand_in_library(self):
        build_archive(self.folder, "libSurfaces.a", {"Surfaces.cpp": "int RealOnly() { return 2; }\n"})
        status, output = run_check(self.folder)
        self.assertEqual(status, 2)
        self.assertIn("no stand-in library", output)


class LinkedTogetherTests(Fixture):
    """With the build folder's link commands, what counts is an executable
    that links both archives."""

    def write_ninja(self, executables):
        text = ""
        for exe, archives in executables.items():
            # As CMake writes it for a test executable: the test list is an
            # output of the link too.
            text += (f"build {exe} {exe}_suites.cmake | ${{cmake_ninja_workdir}}{exe}_suites.cmake: "
                     f"CXX_EXECUTABLE_LINKER__{exe}_Release main.o || cmake_object_order_depends_target_{exe}\n")
            text += "  FLAGS = -O2\n  LINK_LIBRARIES = " + "  ".join(archives) + "  -lpthread\n"
            text += f"  TARGET_FILE = {exe}\n\n# comment\n\n"
            open(os.path.join(self.folder, exe), "w").close()
        with open(os.path.join(self.folder, "build.ninja"), "w") as f:
            f.write(text)

    def write_link_txt(self, executables):
        # The Makefile generator's form: one link.txt per executable, paths
        # relative to the executable's folder.
        for exe, archives in executables.items():
            target_dir = os.path.join(self.folder, "CMakeFiles", exe + ".dir")
            os.makedirs(target_dir, exist_ok=True)
            with open(os.path.join(target_dir, "link.txt"), "w") as f:
                f.write(f"/usr/bin/c++ -O2 CMakeFiles/{exe}.dir/main.o -o {exe} " + " ".join(archives) + " -lpthread\n")
            open(os.path.join(self.folder, exe), "w").close()

    def test_link_sets(self):
        stub_sources, product_sources = CASES["strong in both"][:2]
        stub, product = self.archives(stub_sources, product_sources)
        stub_rel, product_rel = (os.path.relpath(a, self.folder) for a in (stub, product))
        table = [
            ("linked together", {"Player": [product_rel, stub_rel], "Tool": [stub_rel]}, 1, "both linked by: Player\n"),
            ("never together", {"Player": [product_rel], "Tool": [stub_rel]}, 0, "not linked together: CreateSurface(int)"),
        ]
        for writer in (self.write_ninja, self.write_link_txt):
            for name, executables, code, text in table:
                with self.subTest(name, writer=writer.__name__):
                    writer(executables)
                    status, output = run_check(self.folder)
                    self.assertEqual(status, code, output)
                    self.assertIn(text, output)
                    for exe in executables:
                        os.remove(os.path.join(self.folder, exe))

    def test_unread_archive_of_an_executable(self):
        stub, product = self.archives(*CASES["no symbol in common"][:2])
        self.write_ninja({"Player": [os.path.relpath(stub, self.folder), "Elsewhere/libGone.a"]})
        status, output = run_check(stub, product, "--require", stub)
        self.assertEqual(status, 0, output)  # no folder given: no link commands read
        status, output = run_check(self.folder)
        self.assertEqual(status, 2, output)
        self.assertIn("Player links archives the check does not read", output)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        CXX = sys.argv.pop(1)
    unittest.main()
