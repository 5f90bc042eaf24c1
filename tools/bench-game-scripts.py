#!/usr/bin/env python3
"""What the game's scripts cost a headless frame.

Usage: tools/bench-game-scripts.py [build folder] [--repeats N]

Plays the recorded run of the acceptance case first-area-full-run
(FirstArea_1 headless at the fixed frame time, the same keys and touches,
the same seeded preferences) on two bundles the game data writer makes:
the level as the game ships it, and the same level with every script
component written disabled (WriteGameData --scripts-disabled). The wall
clock also counts the machine's other load; the processor time the
player's process used is the work its frames did. A frame's
mean is the processor time of the whole run less that of a run ending at
the first frame of play, over the frames between. Prints both means and
their ratio. Not part of the test run.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "Classes", "Tests", "Acceptance"))
import game_acceptance  # noqa: E402

SHORT_FRAMES = 30


def processor_seconds(player, folder, bundle, frames, recorded):
    """User and system time of one headless run of the player."""
    home = os.path.join(folder, "home")
    shutil.rmtree(home, ignore_errors=True)
    game_acceptance.seed_preferences(home, {"IntroPanSeen": 1, "FirstLevelControlsShown": 1})
    # As the acceptance cases run it: no audio back end.
    environment = dict(os.environ, ORVEL_HOME=home, LIBGL_ALWAYS_SOFTWARE="1", LP_NUM_THREADS="1", SDL_AUDIODRIVER="none")
    environment.pop("ORVEL_BUNDLE", None)
    arguments = [player, "-batchmode", "-headless", "-fastframes", "-frames", str(frames), "-screen",
                 "%dx%d@1" % game_acceptance.RUN_SCREEN, "-bundle", bundle, "-input", recorded]
    with open(os.devnull, "wb") as sink:
        process = subprocess.Popen(arguments, cwd=folder, env=environment, stdout=sink, stderr=sink)
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("the player ended with status %d on %s" % (os.waitstatus_to_exitcode(status), bundle))
    return usage.ru_utime + usage.ru_stime


def mean_frame_seconds(player, folder, bundle, recorded, repeats):
    frames = game_acceptance.FULL_RUN_FRAMES
    means = []
    for _ in range(repeats):
        whole = processor_seconds(player, folder, bundle, frames, recorded)
        start = processor_seconds(player, folder, bundle, SHORT_FRAMES, recorded)
        means.append((whole - start) / (frames - SHORT_FRAMES))
    return statistics.median(means)


def main():
    arguments = sys.argv[1:]
    repeats = 3
    if "--repeats" in arguments:
        at = arguments.index("--repeats")
        repeats = int(arguments[at + 1])
        del arguments[at:at + 2]
    build = os.path.abspath(arguments[0] if arguments else os.path.join(ROOT, "build"))
    player = os.path.join(build, "Classes", "OrvelPlayer")
    writer = os.path.join(build, "tools", "GameDataWriter", "WriteGameData")
    for program in (player, writer):
        if not os.access(program, os.X_OK):
            sys.exit("%s is not built" % program)
    work = tempfile.mkdtemp(prefix="bench-game-scripts-")
    try:
        recorded = os.path.join(work, "full-run.input")
        with open(recorded, "w") as out:
            out.write(game_acceptance.full_run_input())
        results = {}
        for name, switches in (("scripts", []), ("no scripts", ["--scripts-disabled"])):
            bundle = os.path.join(work, name.replace(" ", "-"))
            subprocess.run([writer, "--first-area"] + switches + [bundle], check=True, capture_output=True)
            results[name] = mean_frame_seconds(player, work, bundle, recorded, repeats)
            print("%-10s mean headless frame %.3f ms (processor time, median of %d)" % (name, results[name] * 1000.0, repeats))
        print("ratio %.2fx (scripts / no scripts; target <= 2x)" % (results["scripts"] / results["no scripts"]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
