#!/usr/bin/env python3
"""Runs every test executable of a build folder whole: one process each,
every suite together in the framework's order (or shuffled), the suites that
keep a process per case (IsolatedTest, DeathTest) left out. CTest runs one
process per suite, which hides a test that leaves state behind for a later
suite of the same executable; this run shows it.

Each executable gets the working folder and environment its CTest entries
have (read from the <exe>_suites.cmake files the build writes). The
sanitizer settings are taken from the caller's environment, as
tools/run-tests.sh exports them.

  tools/run-whole-test-executables.py BUILD_DIR [--jobs N] [--shuffle SEED]
      [--only NAME,...] [--exclude-label-gc] [--timeout SECONDS] [--logs DIR]

Ends with "N passed, N failed"; exits 1 when any executable failed.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

ISOLATED_FILTER = "-*IsolatedTest.*:*DeathTest.*"


def read_entries(build):
    """Executable name -> (path, working folder, environment, is gc)."""
    entries = {}
    for suites_file in glob.glob(os.path.join(build, "**", "*_suites.cmake"), recursive=True):
        with open(suites_file) as f:
            text = f.read()
        test = re.search(r'add_test\("[^"]*" "([^"]+)"', text)
        if not test:
            continue
        folder = re.search(r'WORKING_DIRECTORY "([^"]+)"', text)
        labels = re.search(r'LABELS "([^"]*)"', text)
        settings = re.search(r'ENVIRONMENT "([^"]*)"', text)
        environment = {}
        if settings:
            for setting in settings.group(1).split("\\;"):
                if "=" in setting:
                    key, value = setting.split("=", 1)
                    environment[key] = value
        path = test.group(1)
        gc = labels is not None and "gc" in labels.group(1).split("\\;")
        entries[os.path.basename(path)] = (path, folder.group(1) if folder else os.path.dirname(path), environment, gc)
    return entries


def built_executables(build):
    found = set()
    for path in glob.glob(os.path.join(build, "**", "*Tests"), recursive=True):
        if os.path.isfile(path) and os.access(path, os.X_OK):
            found.add(os.path.basename(path))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--shuffle", type=int, default=None, help="the framework's shuffle, with this seed")
    parser.add_argument("--only", default="", help="comma-separated executable names")
    parser.add_argument("--exclude-label-gc", action="store_true", help="leave out the executables labelled gc")
    parser.add_argument("--timeout", type=int, default=1200)
    parser.add_argument("--logs", default=None, help="folder for one log per executable (default: a new temporary one)")
    args = parser.parse_args()

    entries = read_entries(args.build)
    unregistered = sorted(built_executables(args.build) - set(entries))
    names = sorted(entries)
    if args.only:
        wanted = set(args.only.split(","))
        names = [name for name in names if name in wanted]
    if args.exclude_label_gc:
        names = [name for name in names if not entries[name][3]]
    logs = args.logs or tempfile.mkdtemp(prefix="whole-tests-")
    os.makedirs(logs, exist_ok=True)

    def run(name):
        path, folder, environment, _ = entries[name]
        command = [path, "--gtest_filter=" + ISOLATED_FILTER]
        if args.shuffle is not None:
            command += ["--gtest_shuffle", "--gtest_random_seed=%d" % args.shuffle]
        env = dict(os.environ)
        env.update(environment)
        log = os.path.join(logs, name + ".log")
        start = time.time()
        with open(log, "w") as out:
            try:
                code = subprocess.run(command, cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT,
                                      stdin=subprocess.DEVNULL, timeout=args.timeout).returncode
            except subprocess.TimeoutExpired:
                code = "timeout"
        return name, code, time.time() - start, log

    failed = []
    with ThreadPoolExecutor(args.jobs) as pool:
        for name, code, seconds, log in pool.map(run, names):
            print("%-12s %7.1f s  %s" % ("ok" if code == 0 else "FAIL(%s)" % code, seconds, name), flush=True)
            if code != 0:
                failed.append((name, log))
    for name in unregistered:
        print("FAIL(not registered)  %s: built, but no CTest entries list it" % name)
    for name, log in failed:
        print("  %s: %s" % (name, log))
    print("%d passed, %d failed" % (len(names) - len(failed), len(failed) + len(unregistered)))
    return 1 if failed or unregistered else 0


if __name__ == "__main__":
    sys.exit(main())
