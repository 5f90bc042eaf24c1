#!/usr/bin/env python3
"""The game's data played by the real player, started as a user starts it.

Usage: game_acceptance.py <case> <player executable> <game data writer> <work folder>

The game bundle the build writes beside the player, or one written by the
game data writer with the probe (--probe; --first-area for the level cases,
which start in FirstArea_1), is played headless at the fixed
frame time. The probe's FrameProbe logs the scene as loaded and the hero's
place every few frames; the cases read those lines. Exit status 0: passed,
1: failed.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_acceptance import Failure, expect, read_png, run_player  # noqa: E402

# A script exception's log entry names no source file.
EXCEPTION_MARK = "currently not available on durnex"
GAME_NAMES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Game", "GameNames.h")
# The engine's own tags the level uses beside the game's.
ENGINE_TAGS = {"Untagged", "MainCamera", "Player"}
# The hero's box is 1 high; the ground's top is at 0.
HERO_SPAWN_Y = 2.0
HERO_STANDING_Y = 0.5
# The sprite sheet's flat colours (tools/GameDataWriter/LevelSprites.cpp):
# the hero's is used by nothing else.
HERO_COLOUR = (255, 40, 200)
GROUND_COLOUR = (90, 60, 30)
PROBE_LINE = re.compile(r"^FrameProbe frame=(\d+) hero=(-?[\d.]+),(-?[\d.]+) grounded=([01]) coins=(\d+) hp=(-?\d+)"
                        r" enemies=(\d+) enemyhp=(-?\d+)$")
# The level's three coins lie on the ground at x = -2, -1 and 0, right of the spawn point.
LEVEL_COINS = 3
# The walker's hit points in the data: two strikes of the first weapon level (10 each).
WALKER_HIT_POINTS = 20
STRIKE_DAMAGE = 10
EVENT_LINE = re.compile(r"^FrameProbe frame=(\d+) event=(\S+)$")
OBJECT_LINE = re.compile(r"^FrameProbe object name=(.*) tag=(\S*) layer=(\d+):(\S*) scripts=(\S*) body=([01]) mask=(-?\d+)$")


def game_tags():
    text = open(GAME_NAMES).read()
    return set(re.findall(r'constexpr const char\* k\w+Tag = "([^"]+)";', text))


def write_probe_bundle(writer, work, first_area=True):
    """A bundle with the probe; first_area puts FirstArea_1 first, else the start-up scene is."""
    bundle = os.path.join(work, "probe-bundle")
    completed = subprocess.run([writer, "--probe"] + (["--first-area"] if first_area else []) + [bundle],
                               capture_output=True, timeout=120)
    expect(completed.returncode == 0, "the writer failed (%d):\n%s" % (completed.returncode,
                                                                    completed.stderr.decode("utf-8", "replace")[-3000:]))
    return bundle


def play(player, work, bundle, frames, extra=()):
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-fastframes", "-frames", str(frames),
                                                       "-bundle", bundle] + list(extra))
    expect(status == 0, "exit status %d, not 0:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    lines = stdout.split("\n")
    expect(EXCEPTION_MARK not in stdout, "the game's scripts raised exceptions:\n%s" %
           "\n".join(lines[max(0, stdout[:stdout.find(EXCEPTION_MARK)].count("\n") - 6):][:20]))
    return lines


def probe_objects(lines):
    objects = []
    for line in lines:
        match = OBJECT_LINE.match(line)
        if match:
            name, tag, layer, layer_name, scripts, body, mask = match.groups()
            objects.append({"name": name, "tag": tag, "layer": int(layer), "layerName": layer_name,
                            "scripts": [s for s in scripts.split(",") if s], "body": body == "1", "mask": int(mask)})
    return objects


def case_game_bundle(player, writer, work):
    # The bundle the build writes beside the player plays its first level.
    bundle = os.path.join(os.path.dirname(player), "GameBundle")
    expect(os.path.exists(os.path.join(bundle, "Data", "mainData")), "the build wrote no game bundle at %s" % bundle)
    play(player, work, bundle, 60)


def case_game_script(player, writer, work):
    # A first scene carrying game script components loads with them: the
    # game's spawner makes the hero from its prefab, the level session wakes.
    lines = play(player, work, write_probe_bundle(writer, work), 3)
    expect("FrameProbe frame=1 scene=FirstArea_1" in lines, "the probe did not start in FirstArea_1:\n%s" % "\n".join(lines[-80:]))
    objects = {o["name"]: o for o in probe_objects(lines)}
    expect("Hero(Clone)" in objects, "PlayerSpawner made no hero: %s" % sorted(objects))
    expect(objects["Hero(Clone)"]["scripts"][:4] == ["RaycastMover2D", "PlayerAttack", "PlayerController", "PlayerDamage"],
           "the hero's scripts: %s" % objects["Hero(Clone)"]["scripts"])
    expect("Hero" not in objects, "the hero's prefab woke in the scene")


def case_game_data(player, writer, work):
    # The data as the player loaded it holds to the game's names: every tag
    # is one of the game's (or the engine's), every layer in use is named,
    # the level session sits in the level, the hero's layer is outside its
    # body's masks, bodies that move carry a 2D rigid body, and the five
    # player inputs exist.
    lines = play(player, work, write_probe_bundle(writer, work), 2)
    objects = probe_objects(lines)
    expect(len(objects) >= 10, "the probe reported %d objects" % len(objects))
    allowed = game_tags() | ENGINE_TAGS
    for o in objects:
        expect(o["tag"] in allowed, "%s carries the tag %r, which the game does not name" % (o["name"], o["tag"]))
        expect(o["layer"] == 0 or o["layerName"] != "", "%s sits on the unnamed layer %d" % (o["name"], o["layer"]))
    expect(any("LevelSession" in o["scripts"] for o in objects), "no LevelSession in the level")
    heroes = [o for o in objects if o["tag"] == "Player"]
    expect(len(heroes) == 1, "%d objects tagged Player" % len(heroes))
    hero = heroes[0]
    expect(hero["mask"] > 0 and not hero["mask"] & (1 << hero["layer"]),
           "the hero's layer %d is inside its masks %d" % (hero["layer"], hero["mask"]))
    movers = [o for o in objects if o["mask"] >= 0]
    expect(len(movers) >= 2, "the hero and the walker should both move: %s" % [o["name"] for o in movers])
    for o in movers:
        expect(o["body"], "%s moves but carries no 2D rigid body" % o["name"])
    for name in ("Horizontal_P1", "Vertical_P1", "Jump_P1", "Melee_P1", "Shoot_P1"):
        expect("FrameProbe input=" + name in lines, "the input %s was not read" % name)


def probe_samples(lines):
    samples = []
    for line in lines:
        match = PROBE_LINE.match(line)
        if match:
            samples.append((int(match.group(1)), float(match.group(2)), float(match.group(3)), match.group(4) == "1",
                            int(match.group(5)), int(match.group(6)), int(match.group(7)), int(match.group(8))))
    return samples


def read_preferences(home):
    """The game's saved preferences (the bundle's identifier names the file): key -> value text."""
    path = os.path.join(home, "Library", "Preferences", "com.orvel.game.prefs")
    expect(os.path.exists(path), "the run saved no preferences at %s" % path)
    values = {}
    for line in open(path, "rb").read().decode("utf-8", "replace").splitlines()[1:]:
        parts = line.split(" ", 2)
        if len(parts) == 3:
            values[parts[1]] = parts[2]
    return values


def case_first_area_run(player, writer, work):
    # The right key held from frame 30 to 300 (recorded input): the hero
    # runs right along the ground through the three coins, which the level
    # session counts, over the spikes, which cost it a hit point, and into
    # the exit, which completes the level: its progress is saved. No script
    # raises on the way.
    recorded = os.path.join(work, "run-right.input")
    with open(recorded, "w") as out:
        out.write("# the right arrow key, read through the Horizontal_P1 input\n30 press right\n300 release right\n")
    lines = play(player, work, write_probe_bundle(writer, work), 320, ["-input", recorded])
    samples = probe_samples(lines)
    expect(len(samples) >= 30, "only %d probe samples" % len(samples))
    at = {sample[0]: sample for sample in samples}
    expect(at[30][4] == 0 and abs(at[30][1] - (-6.0)) < 1e-3, "before the key the hero stood at the spawn point: %s" % (at[30],))
    expect(at[150][1] > at[30][1] + 5.0, "the hero did not run right: %s then %s" % (at[30], at[150]))
    expect(all(s[3] for s in samples if s[0] >= 30), "the hero left the ground while running")
    expect(at[150][4] == LEVEL_COINS, "the session counted %d coins, not %d" % (at[150][4], LEVEL_COINS))
    expect(at[150][5] == 3 and samples[-1][5] == 2, "the spikes should cost one of three hit points: %s, %s" % (at[150], samples[-1]))
    expect(samples[-1][1] > 18.0, "the hero did not reach the exit: %s" % (samples[-1],))
    expect(all(s[6] == 1 and s[7] == WALKER_HIT_POINTS for s in samples),
           "the walker should stand in the level with the %d hit points its data gives it" % WALKER_HIT_POINTS)
    preferences = read_preferences(os.path.join(work, "home"))
    for key, value in (("Coins", "3"), ("FirstArea_2", "1"), ("Item_FirstArea_L1_0", "0"), ("Item_FirstArea_L1_1", "0"),
                       ("Item_FirstArea_L1_2", "0")):
        expect(preferences.get(key) == value, "the completed level saved %s = %r, not %r: %s" % (key, preferences.get(key), value,
                                                                                               preferences))


def probe_events(lines):
    return [(int(m.group(1)), m.group(2)) for m in map(EVENT_LINE.match, lines) if m]


def case_first_area_strike(player, writer, work):
    # The right key held from frame 30 to 300 and the attack key (Melee_P1)
    # tapped every 10 frames from frame 110 (recorded input): the hero's
    # strikes play the strike animation, whose frame event opens the hit
    # window. The walker ahead takes a first strike (HitPoints::Damaged, half
    # its hit points left) and dies of a second (HitPoints::Died, gone from
    # the level). No script raises on the way.
    recorded = os.path.join(work, "run-and-strike.input")
    with open(recorded, "w") as out:
        out.write("# the right arrow key (Horizontal_P1) and the attack key (Melee_P1)\n30 press right\n")
        for frame in range(110, 300, 10):
            out.write("%d press x\n%d release x\n" % (frame, frame + 2))
        out.write("300 release right\n")
    lines = play(player, work, write_probe_bundle(writer, work), 320, ["-input", recorded])
    samples = probe_samples(lines)
    events = probe_events(lines)
    expect(len(samples) >= 30, "only %d probe samples" % len(samples))
    damaged = [frame for frame, name in events if name == "HitPoints::Damaged"]
    died = [frame for frame, name in events if name == "HitPoints::Died"]
    expect(len(damaged) == 1 and len(died) == 1, "the walker should be hit once, then killed: %s" % events)
    expect(damaged[0] < died[0], "the walker died (frame %d) before it was hit (frame %d)" % (died[0], damaged[0]))
    expect(all(s[6] == 1 and s[7] == WALKER_HIT_POINTS for s in samples if s[0] < damaged[0]),
           "before the first hit the walker should stand with %d hit points" % WALKER_HIT_POINTS)
    expect(all(s[6] == 1 and s[7] == WALKER_HIT_POINTS - STRIKE_DAMAGE for s in samples if damaged[0] <= s[0] < died[0]),
           "between the hits the walker should have %d hit points left" % (WALKER_HIT_POINTS - STRIKE_DAMAGE))
    after = [s for s in samples if s[0] > died[0]]
    expect(after and all(s[6] == 0 for s in after), "the walker still stands after it died: %s" % after[:3])
    hero_x = {s[0]: s[1] for s in samples}
    near = [x for frame, x in hero_x.items() if frame <= died[0]]
    expect(near and near[-1] > 4.0, "the hero should have run up to the walker before killing it: %s" % near[-3:])
    expect(samples[-1][5] == 3, "the walker should not have hurt the hero: %s" % (samples[-1],))


def case_first_area_fall(player, writer, work):
    # FirstArea_1 for 300 frames at the fixed frame time: the hero appears
    # at its spawn point, falls and comes to rest standing on the ground.
    shot = os.path.join(work, "last-frame.png")
    lines = play(player, work, write_probe_bundle(writer, work), 300, ["-screen", "1136x640@1", "-screenshot", shot])
    samples = probe_samples(lines)
    expect(len(samples) >= 25, "only %d probe samples:\n%s" % (len(samples), "\n".join(lines[-60:])))
    expect(abs(samples[0][2] - HERO_SPAWN_Y) < 1e-3, "the hero started at y=%.3f" % samples[0][2])
    landed = next((i for i, s in enumerate(samples) if s[3]), None)
    expect(landed is not None and landed > 0, "the hero never stood on ground: %s" % samples[:5])
    for before, after in zip(samples[:landed], samples[1:landed + 1]):
        expect(after[2] < before[2], "the hero rose while falling: %s then %s" % (before, after))
    for sample in samples[landed:]:
        expect(sample[3] and abs(sample[2] - HERO_STANDING_Y) < 0.01,
               "the hero left the ground after landing: %s" % (sample,))
    expect(samples[-1][0] >= 290, "the run stopped at frame %d" % samples[-1][0])
    # The last frame shows the hero's sprite standing on the ground's: the
    # row just below the hero's lowest pixels is ground.
    width, height, channels, rows = read_png(shot)
    hero = [(x, y) for y in range(height) for x in range(width)
            if tuple(rows[y][x * channels:x * channels + 3]) == HERO_COLOUR]
    expect(len(hero) > 100, "the last frame shows %d pixels of the hero's colour" % len(hero))
    lowest = max(y for _, y in hero)
    below = [tuple(rows[lowest + 1][x * channels:x * channels + 3]) for x, y in hero if y == lowest and lowest + 1 < height]
    expect(below and all(colour == GROUND_COLOUR for colour in below),
           "below the hero's feet (row %d) lies %s, not the ground" % (lowest + 1, sorted(set(below))[:3]))


SCENE_LINE = re.compile(r"^FrameProbe frame=(\d+) scene=(\S+)$")
MENU_LINE = re.compile(r"^FrameProbe frame=(\d+) menu=(-?\d+)$")
# The intro's skip button fills 2 x 2 units at the centre of a 1136 x 640
# screen under the UI camera of half-height 3.84: a tap at its centre.
SKIP_TAP = "40 touch 0 down 568 320\n42 touch 0 up 568 320\n"


def scenes_started(lines):
    """The scenes in the order they started, each with the frame it started in."""
    return [(match.group(2), int(match.group(1))) for match in map(SCENE_LINE.match, lines) if match]


def menu_states(lines):
    return [(int(match.group(1)), int(match.group(2))) for match in map(MENU_LINE.match, lines) if match]


def saved_preferences(home):
    path = os.path.join(home, "Library", "Preferences", "com.orvel.game.prefs")
    return read_preferences(home) if os.path.exists(path) else {}


def play_flow(player, run, bundle, frames, recorded=None):
    """One launch in the run folder (its home kept between launches): the probe's scene and menu lines."""
    os.makedirs(run, exist_ok=True)
    extra = ["-screen", "1136x640@1"]
    if recorded is not None:
        path = os.path.join(run, "recorded-%d.input" % len(os.listdir(run)))
        with open(path, "w") as out:
            out.write(recorded)
        extra += ["-input", path]
    lines = play(player, run, bundle, frames, extra)
    return scenes_started(lines), menu_states(lines)


def case_scene_flow(player, writer, work):
    # The full bundle starts at the start-up scene. With fresh preferences
    # it goes to the intro; left alone the intro stays and stores nothing.
    # A tap on the skip button stores the intro-seen flag and the guarded
    # scene FirstArea_1 loads. A relaunch with the stored flag goes from the
    # start-up scene to the menu, whose director starts in state 0 and goes
    # to 1 on confirm. Two fresh homes give the same runs, frame for frame.
    bundle = write_probe_bundle(writer, work, first_area=False)
    idle = os.path.join(work, "idle")
    scenes, _ = play_flow(player, idle, bundle, 120)
    expect([name for name, _ in scenes] == ["Startup", "Intro"], "without a tap: %s" % scenes)
    expect("IntroSeen" not in saved_preferences(os.path.join(idle, "home")), "the intro stored its flag without a skip")
    results = []
    for attempt in ("first", "second"):
        run = os.path.join(work, attempt)
        skipped, _ = play_flow(player, run, bundle, 120, SKIP_TAP)
        expect([name for name, _ in skipped] == ["Startup", "Intro", "FirstArea_1"],
               "a tap on the skip button should load FirstArea_1 from the intro: %s" % skipped)
        expect(skipped[2][1] > 40, "FirstArea_1 started at frame %d, before the tap" % skipped[2][1])
        preferences = saved_preferences(os.path.join(run, "home"))
        expect(preferences.get("IntroSeen") == "1", "the skip saved IntroSeen = %r: %s" % (preferences.get("IntroSeen"), preferences))
        relaunched, states = play_flow(player, run, bundle, 80, "40 press return\n42 release return\n")
        expect([name for name, _ in relaunched] == ["Startup", "MainMenu"], "the relaunch with the flag: %s" % relaunched)
        before = [state for frame, state in states if frame < 40]
        after = [state for frame, state in states if frame > 45]
        expect(before and all(state == 0 for state in before), "the menu should start in state 0: %s" % states)
        expect(after and all(state == 1 for state in after), "confirm should give state 1: %s" % states)
        results.append((skipped, relaunched, states))
    expect(results[0] == results[1], "two fresh runs differ: %s / %s" % (results[0], results[1]))


# The boss level (tools/GameDataWriter/FourthAreaLevel.cpp and FourthAreaLayout.h).
BOSS_LEVEL = "FourthArea_3"
BOSS_LINE = re.compile(r"^BossProbe frame=(\d+) state=(\w+)(?: hp=(-?\d+))?$")
BOSS_EVENT_LINE = re.compile(r"^BossProbe frame=(\d+) event=(\w+)$")
# The data's state order, walked cyclically: a stalk before each hover attack, a dive after it.
BOSS_PATTERN = ["Stalk", "Spiral", "Dive", "Stalk", "Diagonal", "Dive", "Stalk", "Summon", "Dive"]
HOVER_STATES = {"Spiral", "Diagonal", "Summon"}
BOSS_HIT_POINTS = 50
# The appearance's last frame (0.5 s) begins the fight; the first state
# follows 1.25 s later once the intro pan was seen (the runs seed that).
FIRST_STATE_FRAME = 60 * (0.5 + 1.25)
# The gate starts at x = 30 and slides 7 units right; the hero's box is 0.6 wide.
GATE_X = 30.0
GATE_SLIDE = 7.0
HERO_HALF_WIDTH = 0.3


def boss_states(lines):
    """(frame, state, hit points) each time the boss probe saw a change."""
    states = []
    for match in map(BOSS_LINE.match, lines):
        if match:
            states.append((int(match.group(1)), match.group(2), int(match.group(3)) if match.group(3) else None))
    return states


def boss_events(lines):
    return [(int(m.group(1)), m.group(2)) for m in map(BOSS_EVENT_LINE.match, lines) if m]


def seed_intro_pan_seen(work):
    """The preferences of a player who has seen the intro pan, in the home the player is started with."""
    folder = os.path.join(work, "home", "Library", "Preferences")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "com.orvel.game.prefs"), "w") as out:
        out.write("orvel-properties 1\nq IntroPanSeen 1\n")


def write_boss_bundle(writer, work):
    bundle = os.path.join(work, "boss-bundle")
    completed = subprocess.run([writer, "--probe", "--first-scene", BOSS_LEVEL, bundle], capture_output=True, timeout=120)
    expect(completed.returncode == 0, "the writer failed (%d):\n%s" % (completed.returncode,
                                                                    completed.stderr.decode("utf-8", "replace")[-3000:]))
    return bundle


def case_boss_patterns(player, writer, work):
    # The boss level played untouched: the boss waits until its appearance
    # ends, then runs its pattern in the data's order: a stalk, the first
    # hover attack (the spiral), a dive after it and the next stalk; every
    # hover attack seen comes after a stalk and is followed by a dive.
    # Nothing hurts the boss, no script raises, and the level plays once
    # (the hero is not killed).
    seed_intro_pan_seen(work)
    lines = play(player, work, write_boss_bundle(writer, work), 900)
    expect(scenes_started(lines) == [(BOSS_LEVEL, 1)], "the level should start once: %s" % scenes_started(lines))
    states = boss_states(lines)
    expect(states and states[0][1] == "Waiting", "the boss should wait first: %s" % states[:3])
    order = [state for _, state, _ in states]
    expect(order[1:] == (BOSS_PATTERN * 2)[:len(order) - 1], "the boss's states %s do not follow the pattern %s" % (order, BOSS_PATTERN))
    expect(order[:5] == ["Waiting", "Stalk", "Spiral", "Dive", "Stalk"], "the first stalk, hover attack and dive: %s" % order)
    for i, state in enumerate(order):
        if state in HOVER_STATES:
            expect(order[i - 1] == "Stalk", "%s at %d came without a stalk before it: %s" % (state, i, order))
            expect(i + 1 == len(order) or order[i + 1] == "Dive", "%s at %d was not followed by a dive: %s" % (state, i, order))
    expect(abs(states[1][0] - FIRST_STATE_FRAME) <= 3, "the first state came at frame %d, not %d" % (states[1][0], FIRST_STATE_FRAME))
    expect(all(hp == BOSS_HIT_POINTS for _, _, hp in states), "the boss lost hit points untouched: %s" % states)
    samples = probe_samples(lines)
    expect(samples and samples[-1][5] == 3, "the hero should not have been hurt far from the arena: %s" % (samples[-1:],))


def case_boss_defeat(player, writer, work):
    # The hero runs into the arena and strikes the stalking boss (recorded
    # input): each strike takes ten of its fifty hit points, the fifth kills
    # it; the screen fader announces the defeat of an area's third-level
    # boss in the same frame, the boss leaves the scene, the gate slides
    # seven units aside, and the hero walks through to the portal, which
    # opens and loads the ending. No script raises on the way.
    recorded = os.path.join(work, "strike-boss.input")
    with open(recorded, "w") as out:
        out.write("# run into the arena, strike (Melee_P1) as the boss walks up, then walk through the gate\n")
        # The player reads the lines in frame order.
        events = [(30, "press right"), (140, "release right"), (540, "press right"), (820, "release right")]
        for frame in range(150, 420, 10):
            events += [(frame, "press x"), (frame + 2, "release x")]
        for frame, action in sorted(events):
            out.write("%d %s\n" % (frame, action))
    seed_intro_pan_seen(work)
    lines = play(player, work, write_boss_bundle(writer, work), 950, ["-input", recorded])
    states = boss_states(lines)
    events = probe_events(lines)
    announced = boss_events(lines)
    damaged = [frame for frame, name in events if name == "HitPoints::Damaged"]
    died = [frame for frame, name in events if name == "HitPoints::Died"]
    expect(len(damaged) == 4 and len(died) == 1, "the boss should take four hits and die of the fifth: %s" % events)
    hit_points = [hp for _, state, hp in states if hp is not None]
    hit_points = [hp for i, hp in enumerate(hit_points) if i == 0 or hp != hit_points[i - 1]]
    expect(hit_points == [50, 40, 30, 20, 10], "the boss's hit points went %s" % hit_points)
    expect(announced == [(died[0], "BossDefeated"), (died[0], "AreaBossDefeated")],
           "the fader should announce the boss's defeat as it dies (frame %d): %s" % (died[0], announced))
    expect(states[-1][1] == "Gone" and states[-1][0] == died[0] + 1, "the boss should leave the scene after dying: %s" % states[-2:])
    samples = probe_samples(lines)
    before = [s[1] for s in samples if s[0] <= died[0]]
    expect(before and max(before) < GATE_X, "the hero passed the gate before the boss fell: %s" % max(before))
    furthest = max(s[1] for s in samples)
    expect(abs(furthest - (GATE_X + GATE_SLIDE - 0.5 - HERO_HALF_WIDTH)) < 0.05,
           "the hero should stop at the gate slid %g units aside, not at x=%.3f" % (GATE_SLIDE, furthest))
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == [BOSS_LEVEL, "Ending"], "the portal should load the ending: %s" % scenes)


# The ending (tools/GameDataWriter/EndingScene.cpp and EndingLayout.h): on
# a 1136 x 640 screen under the UI camera of half-height 3.84 (83.3 pixels
# a unit, touch rows counted from the bottom), the pages' step buttons
# cover the middle and the last page's menu button sits at (5, -2.8).
ENDING_PAGE_LINE = re.compile(r"^EndingProbe frame=(\d+) (?:page=(\d+)|event=(\w+))$")
PAGE_TAP = (568, 320)
MENU_TAP = (985, 87)


def ending_steps(lines):
    steps = []
    for match in map(ENDING_PAGE_LINE.match, lines):
        if match:
            steps.append((int(match.group(1)), "page=" + match.group(2) if match.group(2) else match.group(3)))
    return steps


def case_ending_pages(player, writer, work):
    # The ending scene played with recorded taps: each tap on the showing
    # page steps the closing story on (pages 2 to 6, then the last page,
    # page 7 only going out, and the sequence's end in the same frame); a
    # tap on the last page's menu button fades to black and loads the menu
    # 1.2 s later. No script raises.
    bundle = os.path.join(work, "ending-bundle")
    completed = subprocess.run([writer, "--probe", "--first-scene", "Ending", bundle], capture_output=True, timeout=120)
    expect(completed.returncode == 0, "the writer failed: %s" % completed.stderr.decode("utf-8", "replace")[-2000:])
    recorded = os.path.join(work, "ending-taps.input")
    taps = [40 + 40 * i for i in range(6)]
    with open(recorded, "w") as out:
        for frame in taps:
            out.write("%d touch 0 down %d %d\n%d touch 0 up %d %d\n" % (frame, PAGE_TAP[0], PAGE_TAP[1], frame + 2, PAGE_TAP[0], PAGE_TAP[1]))
        out.write("300 touch 0 down %d %d\n302 touch 0 up %d %d\n" % (MENU_TAP + MENU_TAP))
    lines = play(player, work, bundle, 420, ["-screen", "1136x640@1", "-input", recorded])
    steps = ending_steps(lines)
    expect([name for _, name in steps] == ["page=2", "page=3", "page=4", "page=5", "page=6", "page=8", "SequenceEnded"],
           "the story's steps: %s" % steps)
    for (frame, name), tap in zip(steps, taps):
        expect(tap <= frame <= tap + 6, "%s came at frame %d, not at the tap of frame %d" % (name, frame, tap))
    expect(steps[-1][0] == steps[-2][0], "the sequence should end as the last page comes: %s" % steps[-2:])
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == ["Ending", "MainMenu"], "the menu button should lead to the menu: %s" % scenes)
    expect(300 + 72 <= scenes[1][1] <= 300 + 90, "the menu came at frame %d, not 1.2 s after the tap" % scenes[1][1])


CASES = {
    "game-bundle": case_game_bundle,
    "game-script": case_game_script,
    "game-data": case_game_data,
    "first-area-fall": case_first_area_fall,
    "first-area-run": case_first_area_run,
    "first-area-strike": case_first_area_strike,
    "scene-flow": case_scene_flow,
    "boss-patterns": case_boss_patterns,
    "boss-defeat": case_boss_defeat,
    "ending-pages": case_ending_pages,
}


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in CASES:
        print(__doc__)
        return 2
    case, player, writer, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), os.path.abspath(sys.argv[4])
    import shutil
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        CASES[case](player, writer, work)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
