#!/usr/bin/env python3
"""The game's data played by the real player, started as a user starts it.

Usage: game_acceptance.py <case> <player executable> <game data writer> <work folder>

The game bundle the build writes beside the player, or one written by the
game data writer with the probe (--probe; --first-area for the level cases,
which start in FirstArea_1), is played headless at the fixed frame time, its
frames back to back. The probe's FrameProbe logs the scene as loaded and the
hero's place every few frames; the cases read those lines. Each bundle the
writer writes is written once per writer build and option set, into
"game-acceptance-bundles" beside the cases' work folders, and read by every
case asking for it (no case changes a bundle it plays). Exit status 0:
passed, 1: failed.

What the cases hold (docs/game-data.md tells what the bundle holds):

- damaged-files and flipped-files: the files the start-up scene loads, cut
  short or with single bits flipped at seeded places: the player is never
  killed and no sanitizer speaks; a nonzero status comes with the reason, and
  a run that goes otherwise than with the whole file says what went wrong.
- game-data and the first-area cases: the data holds to the game's names;
  the hero falls onto the ground and its sprite stands on the ground's in the
  last frame; the right key held through recorded input runs it through the
  three coins, over the spikes (one hit point) and into the exit, after which
  the preferences hold "Coins", "FirstArea_2" = 1 and the
  "Item_FirstArea_L1_" keys.
- first-area-strike: running right with the attack key (x, Melee_P1) tapped,
  the hero strikes the walker once (Damaged, 10 left) and again (Died, gone).
- scene-flow: with fresh preferences the start-up scene loads the intro,
  which left alone stores nothing; a recorded tap on the skip button stores
  "IntroSeen" = 1 and FirstArea_1 loads. A relaunch goes from the start-up
  scene to the menu, whose state goes from 0 to 1 on the return key. A third
  launch taps the start prompt, Play, the first area and its level 1
  (touches at the buttons' screen points), which loads the intro (the level
  is the intro's guarded scene) and, on its skip, FirstArea_1, with the menu
  states 0, 1, 2, 3 in turn, the level screen's art and caption glyphs in
  frame 265, and the shop's stored "ShopSeed" and "FirstShopEntry" kept from
  the first menu. Two fresh homes play the same frames.
- timed-level-run: runs right with two jumps through the five targets, then
  finds "FirstArea_2_BestTime" (the time from the first input to the last
  shatter), the three "FirstArea_2_TimeRecord<k>_Set" flags, their 300 coins
  and "FirstArea_3" in the store (a slower relaunch keeps the best time and
  pays no record twice); its drawn frames show each standing target and none
  shattered, and a ground-only run leaves the raised targets, completion and
  keys away.
- first-area-full-run: plays the level once, and twice in parallel, with a
  recorded stick (joystick axis 0, read by Horizontal_P1 beside the arrow
  keys; Vertical_P1 reads axis 1), keys and touches (the attack button under
  the UI camera) and the preferences seeded with "IntroPanSeen" and
  "FirstLevelControlsShown": start, three coins, the walker hit by key and
  killed by touch, the spikes' hit, the exit, in that order, then "Coins",
  "FirstArea_2" = 1 and the "Item_FirstArea_L1_" keys saved. Its frame 350
  (-dumpframes) shows the hero in its hurt blink's red inside the box its
  logged place and the camera give and one hit-point icon per hit point left, and both runs
  log the same lines and dump the same PNG bytes.
- first-area-pause: a tap on the HUD's pause button holds the hero still
  until the back key resumes.
- timed-level-results: the HUD's hit points and the hint, the panel, the
  stars one by one, the bar, its menu button into the menu.
- first-area-results: the empty slots, the coins panel, the attack key's
  shortcut into the menu, the shop's hint first for a player with more than
  1500 coins.
- boss-level-hud: the boss level's hit points.
- boss-patterns (with the reward upgrade the summon's end spawns the
  reward), boss-defeat (five strikes, the gate, the ending loads) and
  ending-pages (three dumped pages, the menu button's fade half-way and
  done).
- menu-touch-layout: a dragged jump handle's button saved as "TouchJump", the
  frames of each screen, no script error.
- sprite-blend: a half-transparent sprite over an opaque one shows their
  mean on both OpenGL ES devices.
- terrain-check: a terrain drawn by the built-in Terrain script shows its
  splat layer's colour under the camera in the headless run's screenshot,
  on both OpenGL ES devices.
- screen-multisampling: with four samples a turned sprite's edges on the
  OpenGL ES 3.0 screen are smoothed, without multisampling none are.
- walker-patrol: FirstArea_3's walker, in view, walks toward the standing
  hero (its sprite moves left between two frames) and costs it a hit point.
- bonus-level-run: FinalArea_1 run past where an area level keeps its
  first numbered item: nothing raises (the bonus levels keep none).
- level-chain: FourthArea_2 run to its exit, the hero stopped by the wall
  past it; the results' Next tapped loads the boss level, FourthArea_3.
- menu-keys: the menu by keys alone: escape on the title does nothing,
  return, the right arrow and return reach the bonus grid, escape goes back.
- scene-music: the intro, the menu and the ending each play their own
  music, heard through the output below full scale.
- area-stage: a level grid's area button, open once the level before its
  scene opened it, loads the fourth area's level of its number (area 3's
  the boss level).
- intro-keys: space, and in another home return, skip the intro to
  FirstArea_1 and store "IntroSeen".
- trap-cycle: SecondArea_2's trap, in view, shows its spikes lowered and
  raised in turn.
- shooter-fire: ThirdArea_2's gun, in view, lobs shots toward the hero.
- homing-flyer, jumping-attacker, melee-walker, charging-walker, bomber-flyer,
  hopping-shooter: each enemy kind in its level (FirstArea_5, FirstArea_7,
  SecondArea_3, ThirdArea_3, FourthArea_1, ThirdArea_10) moves as its kind
  does, shows in its colour and costs the standing hero hit points the way
  its kind hurts (touch, strike, bomb or shot bursts).
- touch-buttons-controller: FirstArea_3's five touch buttons show and move
  the hero; a controller plugged in (recorded input) hides them, pulled out
  shows them again.
- intro-pages: a first launch's intro shows its caption and four story
  pages, a tap at the centre bringing in each next one; the last tap ends
  the intro into FirstArea_1 with "IntroSeen" stored.
- first-level-controls: FirstArea_1 shows the keys until the first input; a
  new player's first play brings in the attack and then the ranged button as
  the hero meets their triggers and stores "FirstLevelControlsShown"; a
  second play shows all five at once and not the keys.
- screen-edges-wide: on 1280 x 720 the menu's screens, the bonus grid, the
  shop's purchase view and refusal, the intro's pages, FirstArea_1's results,
  its pause view and the ending's pages show no element the screen's edge
  cuts, and the pause view is clear of the HUD's top row and the keys' hint;
  every other case's run checks the edges on 1136 x 640 (the probe's "cut="
  lines), and every case's menus that no two elements of a screen at rest
  overlap unless one lies inside the other (the probe's "overlap=" lines).
- boss-intro-pan: a first visit of the boss level pans the camera back
  from 6.5 units right with the hero held still, stores "IntroPanSeen"
  and brings the boss 3 s later than the second visit, which shows no pan.
- menu-area-run: a fresh home played to the end by taps and keys only:
  the intro's skip, FirstArea_1 and Next, the menu's taps to the timed
  level and to level 3, from where every level of the first area follows
  by the results' Next until FirstArea_10 opens the second area; each
  further area from its tile, now open, through its levels; ThirdArea_10
  from its tile, the fourth area by Next, the boss on a first visit (its
  camera pan first), the ending's pages and its menu button into the
  menu; the unlocks and the growing coins stored.
- fresh-home-run: one home carried through the pieces of a run, each launch
  on the progress stored before: the intro's skip, FirstArea_1 to FirstArea_2
  by Next, the timed level, each area's last level (unlocking the next area)
  and FourthArea_1, FourthArea_2 to
  the boss level by Next, the boss struck down to the ending, its pages to
  the menu; the unlocks and the growing coins stored (the levels between
  are not played).
"""
import fcntl
import hashlib
import math
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_acceptance import BACK_TO_BACK_LINE, Failure, expect, read_png, run_player  # noqa: E402

# A script exception's log entry names no source file.
EXCEPTION_MARK = "currently not available on durnex"
# What the script images and the scripting managers log at start-up when a
# class, member or interface method the engine or the game relies on did not
# register or cannot be found.
REGISTRATION_FAULT = re.compile(r"which has no script class|is registered twice|does not implement |"
                                r"^Unable to find (type|method) |couldn't be found! This might")
GAME_NAMES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Game", "GameNames.h")
# The engine's own tags the level uses beside the game's.
ENGINE_TAGS = {"Untagged", "MainCamera", "Player"}
# The hero's box is 1 high; the ground's top is at 0.
HERO_SPAWN_X = -6.0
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
# An event, with the value it carries ("LevelSession::CoinsChanged coins=2").
EVENT_LINE = re.compile(r"^FrameProbe frame=(\d+) event=(\S+)(?: (\w+)=(-?\d+))?$")
OBJECT_LINE = re.compile(r"^FrameProbe object name=(.*) tag=(\S*) layer=(\d+):(\S*) scripts=(\S*) body=([01]) mask=(-?\d+)$")


def game_tags():
    # The HUD's names (its spawn holder's tag) sit beside the game's.
    text = open(GAME_NAMES).read() + open(os.path.join(os.path.dirname(GAME_NAMES), "Menus", "HudNames.h")).read()
    return set(re.findall(r'constexpr const char\* k\w+Tag = "([^"]+)";', text))


def written_bundle(writer, work, options):
    """The bundle the writer writes with the options, shared by the cases: written once per writer build (its path,
    size and time) and option set into the bundles' folder beside the work folder, under a lock the cases asking for
    the same bundle wait on; a failed write leaves nothing behind."""
    writer_stat = os.stat(writer)
    key = hashlib.sha256("\0".join([writer, str(writer_stat.st_size), str(writer_stat.st_mtime_ns)] + options)
                         .encode("utf-8")).hexdigest()[:16]
    shared = os.path.join(os.path.dirname(work), "game-acceptance-bundles")
    os.makedirs(shared, exist_ok=True)
    name = "".join(c if c.isalnum() else "-" for c in " ".join(options)).strip("-")
    bundle = os.path.join(shared, "%s-%s" % (name, key))
    with open(bundle + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isdir(bundle):
            partial = bundle + ".partial"
            shutil.rmtree(partial, ignore_errors=True)
            completed = subprocess.run([writer] + options + [partial], capture_output=True, timeout=120)
            expect(completed.returncode == 0, "the writer failed (%d):\n%s" %
                   (completed.returncode, completed.stderr.decode("utf-8", "replace")[-3000:]))
            os.rename(partial, bundle)
            # The same options' bundles of earlier writer builds go.
            for other in os.listdir(shared):
                if other.startswith(name + "-") and len(other) == len(name) + 17 and other != os.path.basename(bundle):
                    shutil.rmtree(os.path.join(shared, other), ignore_errors=True)
    return bundle


def write_probe_bundle(writer, work, first_area=True):
    """A bundle with the probe; first_area puts FirstArea_1 first, else the start-up scene is."""
    return written_bundle(writer, work, ["--probe"] + (["--first-area"] if first_area else []))


def play(player, work, bundle, frames, extra=(), timeout=240):
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-fastframes", "-frames", str(frames),
                                                       "-bundle", bundle] + list(extra), timeout=timeout)
    expect(status == 0, "exit status %d, not 0:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect(BACK_TO_BACK_LINE in stderr, "the headless run's frames were not back to back:\n%s" % stderr[-3000:])
    lines = stdout.split("\n")
    expect(EXCEPTION_MARK not in stdout, "the game's scripts raised exceptions:\n%s" %
           "\n".join(lines[max(0, stdout[:stdout.find(EXCEPTION_MARK)].count("\n") - 6):][:20]))
    faults = [line for line in stdout.split("\n") + stderr.split("\n") if REGISTRATION_FAULT.search(line)]
    expect(not faults, "the script images did not register whole:\n%s" % "\n".join(faults[:20]))
    expect_nothing_cut(lines)
    expect_nothing_overlapping(lines)
    return lines


CUT_LINE = re.compile(r"^FrameProbe frame=(\d+) cut=(\S+) rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+)$")


def expect_nothing_cut(lines):
    """No element the UI camera draws (HUD, menus, results, touch buttons) was cut by the screen's edge when the
    probe looked (every 60 frames): each lay wholly on the screen or wholly off it."""
    cut = [line for line in lines if CUT_LINE.match(line)]
    expect(not cut, "elements cut by the screen's edge:\n%s" % "\n".join(cut[:10]))


OVERLAP_LINE = re.compile(r"^FrameProbe frame=(\d+) menu=(-?\d+) overlap=(\S+)\|(\S+) rects=\S+$")


def expect_nothing_overlapping(lines):
    """No two elements of a menu screen at rest overlap (the probe looks every 60 frames): each drawn element lies
    clear of the others, wholly inside one (a label on its button, a button on its panel) or is part of one control
    with it."""
    overlaps = [line for line in lines if OVERLAP_LINE.match(line)]
    expect(not overlaps, "menu elements overlapping:\n%s" % "\n".join(overlaps[:10]))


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
    # Its start-up scene sets 60 frames a second before the display link is
    # made, so the link shows every refresh.
    bundle = os.path.join(os.path.dirname(player), "GameBundle")
    expect(os.path.exists(os.path.join(bundle, "Data", "mainData")), "the build wrote no game bundle at %s" % bundle)
    play(player, work, bundle, 60)
    paced = os.path.join(work, "paced")
    os.makedirs(paced)
    status, stdout, stderr = run_player(player, paced, ["-batchmode", "-headless", "-frames", "30", "-bundle", bundle])
    expect(status == 0, "the paced run's exit status %d:\n%s" % (status, stderr[-3000:]))
    rates = [line for line in stderr.split("\n") if line.startswith("Frames: target rate ")]
    expect(rates[:1] == ["Frames: target rate 60, one every 1 refreshes"], "the display link's rate: %s" % rates)


def case_game_orientation(player, writer, work):
    # Without -screen the bundle's settings decide: the game asks for
    # landscape, so the default 640 x 1136 screen shows it as 1136 x 640,
    # drawn whole (the same pixels as a screen given in that shape). A given
    # -screen keeps the shape it was given.
    bundle = os.path.join(os.path.dirname(player), "GameBundle")
    runs = {"default": [], "landscape": ["-screen", "1136x640@2"], "portrait": ["-screen", "640x1136@2"]}
    shots = {}
    for name, screen in runs.items():
        run = os.path.join(work, name)
        os.makedirs(run)
        lines = play(player, run, bundle, 90, screen + ["-dumpframes", "90"])
        resolutions = [line for line in lines if line.startswith("Requesting Resolution: ")]
        expect(resolutions, "the %s run asked for no resolution" % name)
        shots[name] = read_png(os.path.join(run, "frame-90.png"))
        width, height = shots[name][0], shots[name][1]
        want = (640, 1136) if name == "portrait" else (1136, 640)
        expect((width, height) == want, "the %s run showed %d x %d, not %d x %d" % ((name, width, height) + want))
        expect(resolutions[0] == "Requesting Resolution: %dx%d" % want,
               "the %s run first asked for %s" % (name, resolutions[0]))
    expect(shots["default"] == shots["landscape"],
           "the turned default screen draws otherwise than a landscape screen of its size")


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


# Where the hits on the hero come from: logged for every touching frame, read only by the enemy cases.
HIT_SOURCES = {"EnemyBase::PlayerHit", "HazardZone::PlayerHit", "Explosion::PlayerCaught"}


def probe_events(lines, sources=False):
    """(frame, event name) of each event line; the hits' sources only when asked for."""
    return [(int(m.group(1)), m.group(2)) for m in map(EVENT_LINE.match, lines)
            if m and (sources or m.group(2) not in HIT_SOURCES)]


def probe_event_values(lines):
    """(frame, event name, value or None) of each event line but the hits' sources."""
    return [(int(m.group(1)), m.group(2), None if m.group(4) is None else int(m.group(4)))
            for m in map(EVENT_LINE.match, lines) if m and m.group(2) not in HIT_SOURCES]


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
# The intro's skip button in the lower right corner of a 1136 x 640 screen
# under the UI camera of half-height 3.84, at (5.6, -3.2) units: a tap at its
# centre. A tap at the screen's centre steps the story's pages on.
SKIP_TAP = "40 touch 0 down 1035 53\n42 touch 0 up 1035 53\n"


def scenes_started(lines):
    """The scenes in the order they started, each with the frame it started in."""
    return [(match.group(2), int(match.group(1))) for match in map(SCENE_LINE.match, lines) if match]


def menu_states(lines):
    return [(int(match.group(1)), int(match.group(2))) for match in map(MENU_LINE.match, lines) if match]


def saved_preferences(home):
    path = os.path.join(home, "Library", "Preferences", "com.orvel.game.prefs")
    return read_preferences(home) if os.path.exists(path) else {}


def play_flow(player, run, bundle, frames, recorded=None, dump_frame=None):
    """One launch in the run folder (its home kept between launches): the probe's scene and menu lines."""
    os.makedirs(run, exist_ok=True)
    shown = dump_frame if isinstance(dump_frame, list) else [dump_frame] if dump_frame is not None else []
    extra = ["-screen", "1136x640@1"] + [argument for frame in shown for argument in ("-dumpframes", str(frame))]
    if recorded is not None:
        path = os.path.join(run, "recorded-%d.input" % len(os.listdir(run)))
        with open(path, "w") as out:
            out.write(recorded)
        extra += ["-input", path]
    lines = play(player, run, bundle, frames, extra)
    return scenes_started(lines), menu_states(lines)


# The menu as the bundle lays it out (tools/GameDataWriter/MenuScenes.cpp):
# the UI camera shows 3.84 units above and below the centre of a 1136 x 640
# screen, so a unit is 83.3 pixels; touches count from the bottom left.
MENU_PIXELS_PER_UNIT = 640 / 7.68


def menu_touch(frame, x, y):
    """A tap (down, and up two frames later) on the menu's world point (x, y)."""
    px, py = round(568 + x * MENU_PIXELS_PER_UNIT), round(320 + y * MENU_PIXELS_PER_UNIT)
    return "%d touch 0 down %d %d\n%d touch 0 up %d %d\n" % (frame, px, py, frame + 2, px, py)


# The walk from the title to the first level: the start prompt (centre less
# 1.5 down, acting on the press), Play on the main menu (2.5 left), the first
# area (4 left), level 1 of its grid (5 left, 1.625 up); the level's scene is
# the intro's guarded one, so the navigator loads the intro, whose skip
# button sits in the lower right corner. Each screen slides in 0.75 s after its state.
MENU_WALK = (menu_touch(60, 0.0, -1.5) + menu_touch(130, -2.5, 0.0) + menu_touch(200, -4.0, 0.0) +
             menu_touch(270, -5.0, 1.625) + menu_touch(380, 5.6, -3.2))


# The first area's level screen as shown just before its level button is
# tapped: the unlocked level 1 in the buttons' colour at the top left, level
# 2 beside it in the locked colour, and the caption "Area 1" in white glyphs
# of the bundle's font above the grid (flat colours of LevelSprites.cpp).
MENU_BUTTON_COLOUR = (50, 100, 190)
MENU_LOCKED_COLOUR = (100, 100, 112)
LEVEL_SCREEN_FRAME = 265


def menu_pixel(rows, channels, x, y):
    """The colour shown at the menu's world point (x, y); the PNG's rows run from the top."""
    px, py = round(568 + x * MENU_PIXELS_PER_UNIT), 640 - 1 - round(320 + y * MENU_PIXELS_PER_UNIT)
    return tuple(rows[py][px * channels:px * channels + 3])


def expect_level_screen(shot):
    width, height, channels, rows = read_png(shot)
    expect((width, height) == (1136, 640), "the frame is %dx%d" % (width, height))
    # Corners of the buttons' art, clear of their labels.
    expect(menu_pixel(rows, channels, -5.8, 2.3) == MENU_BUTTON_COLOUR,
           "level 1's button shows %s" % (menu_pixel(rows, channels, -5.8, 2.3),))
    expect(menu_pixel(rows, channels, -3.3, 2.3) == MENU_LOCKED_COLOUR,
           "level 2's button shows %s" % (menu_pixel(rows, channels, -3.3, 2.3),))
    # The caption's glyphs: near-white pixels in its box, and only there.
    caption = [menu_pixel(rows, channels, x / 16.0, y / 16.0) for x in range(-16, 17) for y in range(43, 53)]
    white = [colour for colour in caption if min(colour) > 200]
    expect(len(white) > 10, "the caption's box shows no glyphs: %s" % sorted(set(caption))[:6])


def expect_menu_walk(scenes, states, preferences, seed_before):
    expect([name for name, _ in scenes] == ["Startup", "MainMenu", "Intro", "FirstArea_1"],
           "the menu's touches should lead through the intro to FirstArea_1: %s" % scenes)
    intro_frame = scenes[2][1]
    expect(272 < intro_frame < 380, "the intro started at frame %d, not after the level button's tap" % intro_frame)
    expect(scenes[3][1] > 382, "FirstArea_1 started at frame %d, before the skip" % scenes[3][1])
    # Each tap moved the menu on by one state: title, main menu, areas, first area's levels.
    for start, end, state in ((0, 60, 0), (70, 130, 1), (140, 200, 2), (210, 270, 3)):
        seen = set(value for frame, value in states if start < frame < end)
        expect(seen == {state}, "between frames %d and %d the menu should be in state %d: %s" % (start, end, state, states))
    # The shop's order comes from the seed stored at the first menu; a later
    # menu keeps it and stores the same first entry.
    expect(preferences.get("IntroSeen") == "1", "IntroSeen = %r" % preferences.get("IntroSeen"))
    seed = preferences.get("ShopSeed")
    expect(seed is not None and 1 <= int(seed) <= 998, "the menu stored the shop seed %r" % seed)
    expect(seed == seed_before[0], "the second menu drew a new seed: %r after %r" % (seed, seed_before[0]))
    entry = preferences.get("FirstShopEntry", "")
    expect(re.match(r"^UpgradeEntry_\d$", entry) is not None and entry == seed_before[1],
           "the first shop entry %r (after %r)" % (entry, seed_before[1]))


def case_scene_flow(player, writer, work):
    # The full bundle starts at the start-up scene. With fresh preferences
    # it goes to the intro; left alone the intro stays and stores nothing.
    # A tap on the skip button stores the intro-seen flag and the guarded
    # scene FirstArea_1 loads. A relaunch with the stored flag goes from the
    # start-up scene to the menu, whose director starts in state 0 and goes
    # to 1 on confirm. A third launch taps the menu's buttons from the title
    # to the first area's level 1, which loads FirstArea_1 through the
    # intro; the menu keeps the shop's stored seed and first entry. Two
    # fresh homes give the same runs, frame for frame.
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
        # A third launch walks the menu by touches to the first level.
        first_menu = saved_preferences(os.path.join(run, "home"))
        walked, walk_states = play_flow(player, run, bundle, 480, MENU_WALK, LEVEL_SCREEN_FRAME)
        expect_level_screen(os.path.join(run, "frame-%d.png" % LEVEL_SCREEN_FRAME))
        expect_menu_walk(walked, walk_states, saved_preferences(os.path.join(run, "home")),
                         (first_menu.get("ShopSeed"), first_menu.get("FirstShopEntry")))
        results.append((skipped, relaunched, states, walked, walk_states))
    expect(results[0] == results[1], "two fresh runs differ: %s / %s" % (results[0], results[1]))


TIMED_LINE = re.compile(r"^TimedLevelProbe frame=(\d+) (.*)$")
# FirstArea_2's targets in the order the run reaches them (tools/GameDataWriter/FirstAreaTimedLevel.cpp):
# three on the ground, one above the run, one over the one-way ledge.
TIMED_TARGETS_X = (-3.0, 0.0, 3.0, 7.0, 12.0)
# Running right from frame 30; the two jumps reach the fourth and the fifth target.
TIMED_RUN = "30 press right\n150 press space\n160 release space\n195 press space\n205 release space\n330 release right\n"
TIMED_RUN_GROUND_ONLY = "30 press right\n330 release right\n"
# The same run a second later: a tap on the left key starts the clock at frame 30, the run starts at frame 90.
TIMED_RUN_LATER = ("30 press left\n32 release left\n90 press right\n210 press space\n220 release space\n255 press space\n"
                   "265 release space\n390 release right\n")
# The targets' flat colour (tools/GameDataWriter/LevelSprites.cpp); the main
# camera shows 10 units on the 640 rows of a 1136 x 640 screen.
TARGET_COLOUR = (240, 130, 20)
PIXELS_PER_UNIT = 64.0
# Frames shown: before the first shatter, after the first two, and after
# the last, the hero far right of where the view started.
TIMED_SHOWN_FRAMES = (50, 100, 250)


def write_bundle_starting_in(writer, work, scene):
    """A probe bundle whose scene list starts with the named scene."""
    return written_bundle(writer, work, ["--probe", "--start-scene", scene])


# The fractions of a file's length the damaged-files case cuts it to, and
# the game bundle's files the start-up scene loads first: the intro's scene
# (the second of the list, "level0"), the menu's ("level1", once the intro
# was seen) and the assets they share.
CUTS = (0.0, 0.1, 0.5, 0.9)
DAMAGED_FILES = (("level0", {}), ("level1", {"IntroSeen": 1}), ("sharedassets0.assets", {}))
UNREADABLE_LINE = re.compile(r"^The data file '(.+)' cannot be read: (it is cut short: [^;]+); none of its objects load$")


def play_damaged(player, work, bundle, damaged, preferences, cut):
    """The bundle with one of its data files cut to that fraction of its length, played for 30 frames."""
    name = "%s-%d" % (damaged, int(cut * 100))
    copy = os.path.join(work, name)
    shutil.copytree(bundle, copy)
    path = os.path.join(copy, "Data", damaged)
    with open(path, "rb") as original:
        data = original.read()
    with open(path, "wb") as out:
        out.write(data[:int(len(data) * cut)])
    run = os.path.join(work, "run-" + name)
    os.makedirs(run)
    seed_preferences(os.path.join(run, "home"), preferences)
    status, stdout, stderr = run_player(player, run, ["-batchmode", "-headless", "-fastframes", "-frames", "30",
                                                      "-bundle", copy])
    said = [UNREADABLE_LINE.match(line) for line in stdout.split("\n")]
    said = [match for match in said if match and os.path.basename(match.group(1)) == damaged]
    return name, status, said, stdout, stderr


def case_damaged_files(player, writer, work):
    # The files the game's start-up scene goes on to load, cut to nothing, a
    # tenth, a half and nine tenths: the player says which file cannot be
    # read and why, and goes on with what it could load (status 0) or ends
    # with a nonzero status, never with a crash or without a word.
    import concurrent.futures
    bundle = os.path.join(os.path.dirname(player), "GameBundle")
    runs = [(damaged, preferences, cut) for damaged, preferences in DAMAGED_FILES for cut in CUTS]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda run: play_damaged(player, work, bundle, *run), runs))
    for name, status, said, stdout, stderr in results:
        expect(status >= 0, "%s: the player was killed by signal %d:\n%s" % (name, -status, stderr[-3000:]))
        expect(len(said) == 1, "%s: the player said %d times that the cut file cannot be read (status %d):\n%s" %
               (name, len(said), status, stdout[-3000:]))


# The flipped-files case: the files the start-up scene loads (those the
# damaged-files case cuts, and the global managers' file), each with single
# bits flipped at seeded places, FLIPS_PER_PART in the header and metadata and
# as many in the objects' data.
FLIPPED_FILES = DAMAGED_FILES + (("mainData", {}),)
FLIPS_PER_PART = 3
# What the player logs when it cannot go on, or goes on without something.
SPOKEN_LINE = re.compile(r"(cannot|could not|Could not|failed|Failed|not be|damaged|broken|corrupt|invalid|Invalid|"
                         r"unknown|Unknown|is not|refus|out of range|out of bounds|beyond|missing|Missing|Mismatch|"
                         r"error|Error|quitting|Removing|dropped|left empty|none of|Unsupported|not supported)")
# Lines that differ between two plays of one bundle (times, addresses, ids).
FLIP_NOISE = re.compile(r"0x[0-9a-f]+|\d+(\.\d+)?")


def flip_places(name, data):
    """The seeded bit numbers flipped in one file: in its header and metadata, then in its objects' data."""
    import random
    import struct
    data_offset = min(struct.unpack(">I", data[12:16])[0], len(data))
    chooser = random.Random("flipped-" + name)
    head = sorted(chooser.randrange(0, data_offset * 8) for _ in range(FLIPS_PER_PART))
    body = sorted(chooser.randrange(data_offset * 8, len(data) * 8) for _ in range(FLIPS_PER_PART))
    return head + body


def play_flipped(player, work, bundle, flipped, preferences, bit):
    """The bundle with one bit of one data file flipped, played for 30 frames; None for the undamaged bundle."""
    name = "%s-bit%s" % (flipped, "none" if bit is None else bit)
    copy = os.path.join(work, name)
    shutil.copytree(bundle, copy)
    if bit is not None:
        path = os.path.join(copy, "Data", flipped)
        with open(path, "r+b") as data:
            data.seek(bit // 8)
            byte = data.read(1)[0]
            data.seek(bit // 8)
            data.write(bytes([byte ^ (1 << (bit % 8))]))
    run = os.path.join(work, "run-" + name)
    os.makedirs(run)
    seed_preferences(os.path.join(run, "home"), preferences)
    status, stdout, stderr = run_player(player, run, ["-batchmode", "-headless", "-fastframes", "-frames", "30",
                                                      "-bundle", copy])
    return name, flipped, status, stdout, stderr


def case_flipped_files(player, writer, work):
    # Single flipped bits in each file the start-up scene loads: the player
    # is never killed and no sanitizer speaks; it ends with a nonzero status
    # only after saying why, and when it plays on otherwise than with the
    # undamaged file it has said what went wrong (never silence).
    import concurrent.futures
    bundle = os.path.join(os.path.dirname(player), "GameBundle")
    runs = []
    for flipped, preferences in FLIPPED_FILES:
        with open(os.path.join(bundle, "Data", flipped), "rb") as data:
            places = flip_places(flipped, data.read())
        runs += [(flipped, preferences, None)] + [(flipped, preferences, bit) for bit in places]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda run: play_flipped(player, work, bundle, *run), runs))
    undamaged = {}
    for name, flipped, status, stdout, stderr in results:
        if name.endswith("-bitnone"):
            expect(status == 0, "%s: the undamaged bundle ended with status %d:\n%s" % (name, status, stdout[-3000:]))
            undamaged[flipped] = set(FLIP_NOISE.sub("#", line) for line in stdout.splitlines() + stderr.splitlines())
    for name, flipped, status, stdout, stderr in results:
        expect(status >= 0, "%s: the player was killed by signal %d:\n%s" % (name, -status, stderr[-3000:]))
        lines = stdout.splitlines() + stderr.splitlines()
        new = [line for line in lines if FLIP_NOISE.sub("#", line) not in undamaged[flipped]]
        spoken = [line for line in new if SPOKEN_LINE.search(line)]
        if status != 0:
            expect(spoken, "%s: the player ended with status %d without saying why:\n%s" % (name, status,
                                                                                         "\n".join(lines[-60:])))
        elif new:
            expect(spoken, "%s: the player played on otherwise without a word on what went wrong:\n%s" %
                   (name, "\n".join(new[:60])))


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


def write_boss_bundle(writer, work):
    return write_bundle_starting_in(writer, work, BOSS_LEVEL)


def timed_level_lines(lines):
    return [(int(match.group(1)), match.group(2)) for match in map(TIMED_LINE.match, lines) if match]


def play_timed_level(player, run, bundle, recorded, frames=300, shown=(), screen=(1136, 640)):
    os.makedirs(run, exist_ok=True)
    path = os.path.join(run, "recorded.input")
    with open(path, "w") as out:
        out.write(recorded)
    extra = ["-screen", "%dx%d@1" % screen, "-input", path]
    for frame in shown:
        extra += ["-dumpframes", str(frame)]
    lines = play(player, run, bundle, frames, extra)
    return lines, timed_level_lines(lines), saved_preferences(os.path.join(run, "home"))


def colour_spans(path, colour):
    """The picture's width and the column spans (first, last) holding pixels of the colour."""
    width, height, channels, rows = read_png(path)
    columns = sorted({x for row in rows for x in range(width) if tuple(row[x * channels:x * channels + 3]) == colour})
    spans = []
    for x in columns:
        if spans and x == spans[-1][1] + 1:
            spans[-1][1] = x
        else:
            spans.append([x, x])
    return width, spans


def expect_targets_shown(path, frame, hero_x, standing):
    """The frame shows a target sprite at each standing target in view, and none where shattered ones stood."""
    width, hero = colour_spans(path, HERO_COLOUR)
    expect(len(hero) == 1, "frame %d shows the hero's colour in %s, not one place" % (frame, hero))
    hero_column = (hero[0][0] + hero[0][1]) / 2.0
    _, spans = colour_spans(path, TARGET_COLOUR)
    shown = [hero_x + ((first + last) / 2.0 - hero_column) / PIXELS_PER_UNIT for first, last in spans]
    in_view = [x for x in standing if 0 <= hero_column + (x - hero_x) * PIXELS_PER_UNIT < width]
    expect(len(shown) == len(in_view) and all(abs(a - b) < 0.5 for a, b in zip(shown, in_view)),
           "frame %d shows targets at x=%s; standing in view: %s" % (frame, ["%.2f" % x for x in shown], in_view))


def case_timed_level_run(player, writer, work):
    # FirstArea_2, the timed target level, played from its own start: the
    # level timer counts the level's five targets. The hero runs right from
    # frame 30 (its first input starts the clock) and jumps twice; each
    # target it touches cracks and shatters, in the order they lie, with the
    # hero beside it, and is gone from the drawn frames after (frames 50, 100
    # and 250 show the hero, which the camera keeps in view, and every target
    # still standing in view and no other); the count goes 4, 3, 2, 1, 0 and the last shatter
    # completes the level with the time from the first input to it. The store
    # then holds that time as FirstArea_2_BestTime, the three time records
    # (all under 50 s) with their 50 + 100 + 150 coins, and the next level's
    # unlock. A slower relaunch on that store keeps the best time and the
    # coins. A run that only keeps to the ground leaves the two raised
    # targets whole: no completion, no best time, no records.
    bundle = write_bundle_starting_in(writer, work, "FirstArea_2")
    full = os.path.join(work, "full")
    lines, timed, preferences = play_timed_level(player, full, bundle, TIMED_RUN, shown=TIMED_SHOWN_FRAMES)
    expect("FrameProbe frame=1 scene=FirstArea_2" in lines, "the player did not start in FirstArea_2:\n%s" % "\n".join(lines[-60:]))
    # The level's data holds to the game's names as the first level's does.
    objects = probe_objects(lines)
    allowed = game_tags() | ENGINE_TAGS
    for o in objects:
        expect(o["tag"] in allowed, "%s carries the tag %r, which the game does not name" % (o["name"], o["tag"]))
        expect(o["layer"] == 0 or o["layerName"] != "", "%s sits on the unnamed layer %d" % (o["name"], o["layer"]))
    expect(any("LevelSession" in o["scripts"] and "LevelTimer" in o["scripts"] for o in objects),
           "the level timer should sit beside the level session: %s" % [(o["name"], o["scripts"]) for o in objects][:10])
    targets = [o for o in objects if "ShatterObject" in o["scripts"]]
    expect(len(targets) == len(TIMED_TARGETS_X) and all(o["scripts"] == ["AreaRelay", "SpriteAnimator", "AnimationSwitch",
                                                                         "ShatterObject"] for o in targets),
           "each target should carry its relay, animator, switch and shatter: %s" % targets)
    expect(timed and timed[0] == (1, "targets=5 shatterobjects=5 limit=75.000"),
           "the timer should count the level's five targets: %s" % timed[:3])
    started = [frame for frame, text in timed if text == "event=LevelSession::PlayerStarted"]
    expect(len(started) == 1 and 30 <= started[0] <= 40, "the clock should start once, at the first input: %s" % timed)
    shattered = [frame for frame, text in timed if text == "event=ShatterObject::Shattered"]
    counts = [int(text.split("=")[1]) for _, text in timed if text.startswith("targetsleft=")]
    expect(len(shattered) == len(TIMED_TARGETS_X) and counts == [4, 3, 2, 1, 0],
           "the five targets should shatter one by one: %s" % timed)
    samples = {sample[0]: sample for sample in probe_samples(lines)}
    for frame, target_x in zip(shattered, TIMED_TARGETS_X):
        nearest = samples[min(samples, key=lambda f: abs(f - frame))]
        expect(abs(nearest[1] - target_x) < 1.5, "the target at x=%.1f shattered at frame %d with the hero at %s" %
               (target_x, frame, nearest))
    # Drawn frames: every target the hero has not reached shows, each one shattered is gone.
    expect(shattered[0] > TIMED_SHOWN_FRAMES[0] and shattered[1] < TIMED_SHOWN_FRAMES[1] < shattered[2],
           "the shown frames should come before the first shatter and after the second: %s" % shattered)
    for shown_frame in TIMED_SHOWN_FRAMES:
        standing = [x for frame, x in zip(shattered, TIMED_TARGETS_X) if frame > shown_frame]
        expect_targets_shown(os.path.join(full, "frame-%d.png" % shown_frame), shown_frame, samples[shown_frame][1], standing)
    # While playing, the clock's glyphs show under the HUD's top row.
    _, _, channels, rows = read_png(os.path.join(full, "frame-%d.png" % TIMED_SHOWN_FRAMES[1]))
    clock = [menu_pixel(rows, channels, x / 64.0, y / 64.0) for x in range(-32, 33) for y in range(176, 204)]
    expect(len([c for c in clock if min(c) > 200]) > 10, "the timed level shows no clock while playing")
    completed = [(frame, text) for frame, text in timed if text.startswith("event=LevelSession::LevelCompleted")]
    expect(len(completed) == 1 and completed[0][0] == shattered[-1], "the last shatter should complete the level: %s" % timed)
    values = dict(item.split("=") for item in completed[0][1].split()[1:])
    final, best = float(values["final"]), float(values["best"])
    expected = (shattered[-1] - started[0]) / 60.0
    expect(abs(final - expected) < 2.5 / 60.0, "the level time %.3f should be the %.3f s from the first input to the last shatter" %
           (final, expected))
    expect(best == final, "the best time %.3f should be this first run's %.3f" % (best, final))
    expect("FirstArea_2_BestTime" in preferences, "no best time in the store: %s" % preferences)
    stored = float.fromhex(preferences["FirstArea_2_BestTime"])
    expect(abs(stored - final) < 1e-3, "the stored best time %.4f is not the run's %.3f" % (stored, final))
    for key, value in (("FirstArea_2_TimeRecord0_Set", "1"), ("FirstArea_2_TimeRecord1_Set", "1"),
                       ("FirstArea_2_TimeRecord2_Set", "1"), ("Coins", "300"), ("FirstArea_3", "1")):
        expect(preferences.get(key) == value, "the timed level saved %s = %r, not %r: %s" % (key, preferences.get(key), value,
                                                                                           preferences))

    # A relaunch on the same store, slower: it completes, but keeps the best
    # time and pays for no record a second time.
    lines, timed, again = play_timed_level(player, full, bundle, TIMED_RUN_LATER, frames=320)
    completed = [text for _, text in timed if text.startswith("event=LevelSession::LevelCompleted")]
    expect(len(completed) == 1, "the slower run should complete too: %s" % timed)
    values = dict(item.split("=") for item in completed[0].split()[1:])
    expect(float(values["final"]) > final + 0.5 and float(values["best"]) == best,
           "the slower run's %s should leave the best time %.3f" % (completed[0], best))
    expect(again.get("FirstArea_2_BestTime") == preferences["FirstArea_2_BestTime"] and again.get("Coins") == "300" and
           all(again.get("FirstArea_2_TimeRecord%d_Set" % k) == "1" for k in range(3)),
           "the slower run changed the stored results: %s, then %s" % (preferences, again))

    lines, timed, preferences = play_timed_level(player, os.path.join(work, "ground"), bundle, TIMED_RUN_GROUND_ONLY)
    counts = [int(text.split("=")[1]) for _, text in timed if text.startswith("targetsleft=")]
    expect(counts == [4, 3, 2], "on the ground only the three low targets should shatter: %s" % timed)
    expect(not any(text.startswith("event=LevelSession::LevelCompleted") for _, text in timed),
           "the level completed with targets left: %s" % timed)
    for key in ("FirstArea_2_BestTime", "FirstArea_2_TimeRecord0_Set", "FirstArea_3"):
        expect(key not in preferences, "the unfinished level stored %s: %s" % (key, preferences))
CAMERA_LINE = re.compile(r"^FrameProbe frame=(\d+) camera=(-?[\d.]+),(-?[\d.]+)$")
# The full run's screen, its main camera's half-height in units and the UI
# camera's (tools/GameDataWriter: the camera rig and the touch controls).
RUN_SCREEN = (1136, 640)
MAIN_HALF_HEIGHT = 5.0
UI_HALF_HEIGHT = 3.84
# The hero's sprite in units, and the HUD's hit-point icon colour (its own).
HERO_SIZE = (0.6, 1.0)
HIT_POINT_COLOUR = (20, 230, 230)
# The touch attack button's centre under the UI camera, in units from the screen's centre.
ATTACK_BUTTON = (6.8125 - 3.25, -3.875 + 0.5)
# The spikes and the exit along the ground (tools/GameDataWriter/FirstAreaLevel.cpp).
SPIKES_X = 12.0
EXIT_X = 18.0
# The recorded run: a controller's stick pushed right from frame 30, the
# right key held from frame 100 (the stick let go), the attack key tapped
# every ten frames up to the walker's first hit, then the touch attack button
# tapped; the frame dumped to PNG shows the hero after the spikes' hit.
FULL_RUN_FRAMES = 450
KEY_RUN_START = 100
LAST_KEY_STRIKE = 240
SNAPSHOT_FRAME = 350
# The last frame of play before the exit completes the level (frame 398):
# the spikes' hit (frame 338) is 52 frames past, so every pooled effect has
# played out (0.25 s) and gone back to its pool.
SETTLED_FRAME = 390
EFFECT_SECONDS = 0.25
# The hero's colour under the hurt blink's red tint (1, 0, 0).
HERO_HURT_COLOUR = (HERO_COLOUR[0], 0, 0)
# The pooled effects' and the coins' flat colour (tools/GameDataWriter/LevelSprites.cpp).
COIN_COLOUR = (250, 210, 40)


def ui_touch_point(units):
    """The screen pixel (from the bottom left) of a point under the UI camera."""
    scale = RUN_SCREEN[1] / (2.0 * UI_HALF_HEIGHT)
    return int(round(RUN_SCREEN[0] / 2 + units[0] * scale)), int(round(RUN_SCREEN[1] / 2 + units[1] * scale))


def full_run_input():
    x, y = ui_touch_point(ATTACK_BUTTON)
    lines = ["# joystick 1's x axis and the right key (Horizontal_P1), x (Melee_P1); touches: the attack button",
             "30 axis 1 0 1.0", "%d press right" % KEY_RUN_START, "%d axis 1 0 0" % (KEY_RUN_START + 1)]
    for frame in range(110, LAST_KEY_STRIKE + 1, 10):
        lines += ["%d press x" % frame, "%d release x" % (frame + 2)]
    for frame in range(LAST_KEY_STRIKE + 10, 301, 10):
        lines += ["%d touch 0 down %d %d" % (frame, x, y), "%d touch 0 up %d %d" % (frame + 2, x, y)]
    lines.append("420 release right")
    return "\n".join(lines) + "\n"


def seed_preferences(home, values):
    """The player's preferences file before launch, holding the integer entries given."""
    folder = os.path.join(home, "Library", "Preferences")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "com.orvel.game.prefs"), "w") as out:
        out.write("orvel-properties 1\n" + "".join("q %s %d\n" % (key, value) for key, value in sorted(values.items())))


def prepare_full_run(run):
    """A fresh folder for the recorded full run: its preferences seeded, its input written; the input's path."""
    os.makedirs(run)
    seed_preferences(os.path.join(run, "home"), {"IntroPanSeen": 1, "FirstLevelControlsShown": 1})
    recorded = os.path.join(run, "full-run.input")
    with open(recorded, "w") as out:
        out.write(full_run_input())
    return recorded


def play_full_run(player, run, bundle):
    """One recorded run in a fresh folder: the probe's lines, the dumped frame's bytes and the saved preferences."""
    recorded = prepare_full_run(run)
    lines = play(player, run, bundle, FULL_RUN_FRAMES, ["-screen", "%dx%d@1" % RUN_SCREEN, "-input", recorded,
                                                        "-dumpframes", str(SNAPSHOT_FRAME), "-dumpframes", str(SETTLED_FRAME)])
    shot = os.path.join(run, "frame-%d.png" % SNAPSHOT_FRAME)
    expect(os.path.exists(shot), "the run wrote no frame-%d.png" % SNAPSHOT_FRAME)
    return [line for line in lines if line.startswith("FrameProbe ")], shot, read_preferences(os.path.join(run, "home"))


def colour_regions(width, height, channels, rows, colour):
    """The 4-connected regions of exactly that colour: each a list of (x, y) pixels, y from the top."""
    inside = set((x, y) for y in range(height) for x in range(width)
                 if tuple(rows[y][x * channels:x * channels + 3]) == colour)
    regions = []
    while inside:
        seed = inside.pop()
        region, todo = [seed], [seed]
        while todo:
            x, y = todo.pop()
            for neighbour in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if neighbour in inside:
                    inside.remove(neighbour)
                    region.append(neighbour)
                    todo.append(neighbour)
        regions.append(region)
    return regions


def check_full_run_events(lines):
    events = probe_event_values(lines)
    names = [name for _, name, _ in events]
    samples = probe_samples(lines)
    hero_x = {s[0]: s[1] for s in samples}
    scenes = scenes_started(lines)
    expect(scenes == [("FirstArea_1", 1)], "the run should load FirstArea_1 at frame 1, and no other scene: %s" % scenes)
    expect(names == ["LevelSession::PlayerStarted"] + ["LevelSession::CoinsChanged"] * LEVEL_COINS +
           ["HitPoints::Damaged", "HitPoints::Died", "LevelSession::Damaged", "LevelSession::LevelCompleted"],
           "the run's events, in order: %s" % events)
    frame = {name: f for f, name, _ in reversed(events)}
    expect(30 <= frame["LevelSession::PlayerStarted"] <= 35, "play started at frame %d, not with the stick at 30" %
           frame["LevelSession::PlayerStarted"])
    walked = [x for f, x in hero_x.items() if f <= KEY_RUN_START]
    expect(walked[-1] > walked[0] + 5.0, "the stick alone should walk the hero right: %s" % walked)
    coins = [value for _, name, value in events if name == "LevelSession::CoinsChanged"]
    expect(coins == list(range(1, LEVEL_COINS + 1)), "the coins counted: %s" % coins)
    expect(frame["HitPoints::Died"] > LAST_KEY_STRIKE + 2,
           "the walker's last strike should come from the touch attack button, after the last key strike: %s" % events)
    hurt = [(f, value) for f, name, value in events if name == "LevelSession::Damaged"]
    expect(hurt[0][1] == 2, "the spikes' hit should leave 2 of 3 hit points: %s" % hurt)
    # Where the hero was at a frame between two samples; the spikes and the
    # exit are 1 wide, the hero 0.6: touching, their centres lie 0.8 apart.
    def hero_at(at):
        before = max(f for f in hero_x if f <= at)
        after = min(f for f in hero_x if f >= at)
        if before == after:
            return hero_x[at]
        return hero_x[before] + (hero_x[after] - hero_x[before]) * (at - before) / (after - before)
    reach = 0.5 + HERO_SIZE[0] / 2 + 0.1
    expect(abs(hero_at(hurt[0][0]) - SPIKES_X) <= reach, "the hero was hurt at x=%.2f, away from the spikes" %
           hero_at(hurt[0][0]))
    done = frame["LevelSession::LevelCompleted"]
    expect(abs(hero_at(done) - EXIT_X) <= reach, "the level completed with the hero at x=%.2f, away from the exit" %
           hero_at(done))
    return samples


def check_snapshot(lines, samples, shot):
    width, height, channels, rows = read_png(shot)
    expect((width, height) == RUN_SCREEN, "frame %d is %dx%d" % (SNAPSHOT_FRAME, width, height))
    sample = next((s for s in samples if s[0] == SNAPSHOT_FRAME), None)
    camera = next(((float(m.group(2)), float(m.group(3))) for m in map(CAMERA_LINE.match, lines)
                   if m and int(m.group(1)) == SNAPSHOT_FRAME), None)
    expect(sample is not None and camera is not None, "the probe logged no hero and camera at frame %d" % SNAPSHOT_FRAME)
    # The hero's box on screen (y from the top) from its place and the
    # camera's; the camera eases after the hero and may be a frame on.
    scale = height / (2.0 * MAIN_HALF_HEIGHT)
    centre_x = width / 2 + (sample[1] - camera[0]) * scale
    centre_y = height / 2 - (sample[2] - camera[1]) * scale
    margin = 12
    box = (centre_x - HERO_SIZE[0] / 2 * scale - margin, centre_y - HERO_SIZE[1] / 2 * scale - margin,
           centre_x + HERO_SIZE[0] / 2 * scale + margin, centre_y + HERO_SIZE[1] / 2 * scale + margin)
    # The spikes' hit (frame 338) blinks the hero red: at frame 350 its
    # sprite shows in its colour times the blink's red, nowhere untinted.
    hero = [pixel for region in colour_regions(width, height, channels, rows, HERO_HURT_COLOUR) for pixel in region]
    expect(len(hero) > 0.8 * HERO_SIZE[0] * HERO_SIZE[1] * scale * scale,
           "frame %d shows %d pixels of the hurt hero's red %s" % (SNAPSHOT_FRAME, len(hero), HERO_HURT_COLOUR))
    outside = [(x, y) for x, y in hero if not (box[0] <= x <= box[2] and box[1] <= y <= box[3])]
    expect(not outside, "the hurt hero's red lies outside its box %s: %s" % (box, outside[:5]))
    untinted = sum(len(region) for region in colour_regions(width, height, channels, rows, HERO_COLOUR))
    expect(untinted == 0, "frame %d shows %d pixels of the hero untinted in its hurt blink" % (SNAPSHOT_FRAME, untinted))
    # The HUD shows one icon per hit point left, in the screen's top-left corner.
    icons = [region for region in colour_regions(width, height, channels, rows, HIT_POINT_COLOUR) if len(region) >= 100]
    expect(len(icons) == sample[5], "frame %d shows %d hit-point icons, the hero has %d" % (SNAPSHOT_FRAME, len(icons), sample[5]))
    for region in icons:
        expect(all(x < width / 4 and y < height / 4 for x, y in region), "a hit-point icon lies outside the top-left corner")


def check_effects_settled(lines, shot):
    """No pooled effect shows in the world once every play has ended (the HUD's coin icon aside)."""
    events = probe_events(lines)
    spawns = [frame for frame, name in events if name in ("LevelSession::CoinsChanged", "LevelSession::Damaged")]
    done = [frame for frame, name in events if name == "LevelSession::LevelCompleted"]
    expect(spawns and max(spawns) + EFFECT_SECONDS * 60 + 2 < SETTLED_FRAME < done[0],
           "frame %d should come after the last effect's play (from frame %s) and before the completion %s" %
           (SETTLED_FRAME, spawns[-1:], done))
    width, height, channels, rows = read_png(shot)
    hud_rows = height * 2 // 15
    world = [r for r in colour_regions(width, height, channels, rows, COIN_COLOUR) if min(y for _, y in r) > hud_rows]
    expect(not world, "frame %d shows %d effect sprites of %s pixels after their plays ended, at %s" %
           (SETTLED_FRAME, len(world), [len(r) for r in world], [(min(x for x, _ in r), min(y for _, y in r)) for r in world]))


def case_first_area_full_run(player, writer, work):
    # FirstArea_1 played once with a recorded stick, keys and touches, the
    # preferences seeded with the intro pan and the first level's controls
    # as seen: the hero walks right, takes the three coins, strikes the
    # walker with the attack key and kills it with the touch attack button,
    # takes the spikes' hit and reaches the exit. The probe logs each with
    # its frame; the progress is saved; frame K shows the hero inside its box
    # and the HUD's hit points; once the pooled effects of the coins and the
    # hit have played, none shows any more. Two runs give the same log and the same PNG.
    bundle = write_probe_bundle(writer, work)
    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        first, second = pool.map(lambda name: play_full_run(player, os.path.join(work, name), bundle), ("first", "second"))
    lines, shot, preferences = first
    samples = check_full_run_events(lines)
    expect(samples[-1][4] == LEVEL_COINS and samples[-1][5] == 2, "after the run: %s" % (samples[-1],))
    for key, value in (("Coins", "3"), ("FirstArea_2", "1"), ("Item_FirstArea_L1_0", "0"), ("Item_FirstArea_L1_1", "0"),
                       ("Item_FirstArea_L1_2", "0"), ("IntroPanSeen", "1"), ("FirstLevelControlsShown", "1")):
        expect(preferences.get(key) == value, "after the run %s = %r, not %r: %s" % (key, preferences.get(key), value, preferences))
    check_snapshot(lines, samples, shot)
    check_effects_settled(lines, os.path.join(work, "first", "frame-%d.png" % SETTLED_FRAME))
    expect(first[0] == second[0], "two runs logged differently: %s" %
           (next(((a, b) for a, b in zip(first[0], second[0]) if a != b), (len(first[0]), len(second[0]))),))
    expect(open(first[1], "rb").read() == open(second[1], "rb").read(), "two runs dumped different frame-%d.png" % SNAPSHOT_FRAME)


# The frames of the recorded run the two OpenGL ES devices are compared on:
# the level at its start, while the hero runs and strikes, and after the hit.
DEVICE_FRAMES = (40, 150, 260, SNAPSHOT_FRAME)
DEVICE_LINE = re.compile(r"^Graphics device: (.+) \(renderer (\d+)\)$")


def write_device_bundle(writer, work, target_graphics):
    """The probe's FirstArea_1 bundle with the player settings' "targetIOSGraphics"."""
    return written_bundle(writer, work, ["--probe", "--first-area", "--target-graphics", str(target_graphics)])


def play_on_device(player, run, bundle):
    """The recorded full run: the device named in the log, the probe's lines and the dumped frames."""
    recorded = prepare_full_run(run)
    shown = [argument for frame in DEVICE_FRAMES for argument in ("-dumpframes", str(frame))]
    # No system version is set: the platform's own offers ES 3.0, so the
    # bundle's setting alone decides.
    status, stdout, stderr = run_player(player, run, ["-batchmode", "-headless", "-fastframes", "-frames",
                                                      str(FULL_RUN_FRAMES), "-bundle", bundle, "-screen",
                                                      "%dx%d@1" % RUN_SCREEN, "-input", recorded] + shown)
    expect(status == 0, "exit status %d, not 0:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    devices = [match.groups() for match in (DEVICE_LINE.match(line) for line in stdout.split("\n")) if match]
    expect(len(devices) == 1, "the start-up log names %d graphics devices, not 1: %s" % (len(devices), devices))
    shots = {}
    for frame in DEVICE_FRAMES:
        shot = os.path.join(run, "frame-%d.png" % frame)
        expect(os.path.exists(shot), "the run wrote no frame-%d.png" % frame)
        shots[frame] = shot
    return devices[0], [line for line in stdout.split("\n") if line.startswith("FrameProbe ")], shots


def frame_differences(first, second):
    """The pixels where two PNGs differ: their count, bounding box, largest channel difference and a few samples."""
    width, height, channels, rows = read_png(first)
    other_width, other_height, other_channels, other_rows = read_png(second)
    expect((width, height) == (other_width, other_height), "the frames' sizes differ: %dx%d and %dx%d" %
           (width, height, other_width, other_height))
    differing = []
    largest = 0
    for y in range(height):
        row, other = rows[y], other_rows[y]
        for x in range(width):
            a = tuple(row[x * channels:x * channels + 3])
            b = tuple(other[x * other_channels:x * other_channels + 3])
            if a != b:
                differing.append((x, y, a, b))
                largest = max(largest, max(abs(p - q) for p, q in zip(a, b)))
    if not differing:
        return None
    xs = [pixel[0] for pixel in differing]
    ys = [pixel[1] for pixel in differing]
    return {"pixels": len(differing), "of": width * height, "box": (min(xs), min(ys), max(xs), max(ys)),
            "largest": largest, "samples": differing[:5]}


def case_first_area_devices(player, writer, work):
    # The recorded full run of FirstArea_1 on each OpenGL ES device: a bundle
    # without a limit gets the ES 3.0 device, one whose settings ask for ES
    # 2.0 the ES 2.0 device, each named once in the start-up log. The game
    # plays the same on both (the same probe log), and the dumped frames are
    # the same pixel for pixel; where they are not, the case names the
    # frames and the pixels that differ.
    bundles = {"3": write_device_bundle(writer, work, -1), "2": write_device_bundle(writer, work, 2)}
    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        es3, es2 = pool.map(lambda api: play_on_device(player, os.path.join(work, "run-%s" % api), bundles[api]), ("3", "2"))
    expect(es3[0] == ("OpenGL ES 3.0", "11"), "the unlimited bundle ran on %s" % (es3[0],))
    expect(es2[0] == ("OpenGL ES 2.0", "8"), "the bundle asking for OpenGL ES 2.0 ran on %s" % (es2[0],))
    expect(len(es3[1]) > 0 and es3[1] == es2[1], "the devices' runs logged differently: %s" %
           (next(((a, b) for a, b in zip(es3[1], es2[1]) if a != b), (len(es3[1]), len(es2[1]))),))
    # The ES 3.0 frame shows the game (the hero in its box, the HUD's hit
    # points), so equal frames are not two equally wrong ones.
    check_snapshot(es3[1], check_full_run_events(es3[1]), es3[2][SNAPSHOT_FRAME])
    differences = {}
    for frame in DEVICE_FRAMES:
        found = frame_differences(es3[2][frame], es2[2][frame])
        if found is not None:
            differences[frame] = found
    expect(not differences, "the devices' frames differ (ES 3.0 pixel, ES 2.0 pixel; y from the top): %s" %
           "; ".join("frame %d: %d of %d pixels in %s, largest channel difference %d, e.g. %s" %
                     (frame, d["pixels"], d["of"], d["box"], d["largest"], d["samples"])
                     for frame, d in sorted(differences.items())))


# The HUD's pause button hangs from the UI camera's top-right corner
# (6.8125, 3.8125 snapped to a sixteenth): its box centres 0.25 left of and
# 0.3125 below it.
PAUSE_BUTTON = (6.8125 - 0.25, 3.8125 - 0.3125)
# The pause menu (tools/GameDataWriter/HudParts.cpp): its panel 3.4 wide
# around the centre, its Resume button 2.2 wide at 1.375 above the centre;
# a frame while paused and one after the resume.
PAUSE_PANEL_POINT = (-1.5, 0.7)
PAUSE_RESUME_POINT = (-0.9, 1.375)
PAUSE_SHOWN_FRAMES = (90, 150)


def case_first_area_pause(player, writer, work):
    # A tap on the HUD's pause button pauses the level: the hero, held to
    # the right, stays where it is until the back key (escape) resumes, then
    # runs. While paused the pause menu shows (its panel and its Resume
    # button); once resumed it has gone. The controls' first-play lesson is
    # seeded as seen.
    x, y = ui_touch_point(PAUSE_BUTTON)
    seed_preferences(os.path.join(work, "home"), {"IntroPanSeen": 1, "FirstLevelControlsShown": 1})
    recorded = os.path.join(work, "pause.input")
    with open(recorded, "w") as out:
        out.write("20 touch 0 down %d %d\n22 touch 0 up %d %d\n30 press right\n100 press escape\n102 release escape\n"
                  "160 release right\n" % (x, y, x, y))
    dumps = [argument for frame in PAUSE_SHOWN_FRAMES for argument in ("-dumpframes", str(frame))]
    lines = play(player, work, write_probe_bundle(writer, work), 160,
                 ["-screen", "%dx%d@1" % RUN_SCREEN, "-input", recorded] + dumps)
    hero_x = {s[0]: s[1] for s in probe_samples(lines)}
    paused = [hero_x[f] for f in range(30, 101, 10)]
    expect(all(abs(x - hero_x[20]) < 1e-3 for x in paused), "the paused hero moved: %s" % paused)
    expect(hero_x[150] > hero_x[100] + 2.0, "the hero did not run once resumed: %s then %s" % (hero_x[100], hero_x[150]))
    for frame, shown in zip(PAUSE_SHOWN_FRAMES, (True, False)):
        _, _, channels, rows = read_png(os.path.join(work, "frame-%d.png" % frame))
        seen = (menu_pixel(rows, channels, *PAUSE_PANEL_POINT) == RESULTS_PANEL_COLOUR,
                menu_pixel(rows, channels, *PAUSE_RESUME_POINT) == RESULTS_BUTTON_COLOUR)
        expect(seen == (shown, shown), "frame %d: the pause menu's panel and Resume button shown %s, not %s" %
               (frame, seen, shown))
# The shop's reward upgrade bought with the shop's order of seed 7: the shop from the title, the grid's first entry
# ("Boss Rewards"), the purchase view's Buy button.
REWARD_PURCHASE = menu_touch(60, 0.0, -3.175) + menu_touch(160, -4.0, 1.25) + menu_touch(240, 0.0, -0.9)
# Untouched, the boss ends its first summon (and asks the reward spawner for its drop) at about frame 2190.
BOSS_SUMMON_RUN_FRAMES = 2300
REWARD_COINS = 5


def case_boss_patterns(player, writer, work):
    # The boss level played untouched: the boss waits until its appearance
    # ends, then runs its pattern in the data's order: a stalk, the first
    # hover attack (the spiral), a dive after it and the next stalk; every
    # hover attack seen comes after a stalk and is followed by a dive.
    # Nothing hurts the boss, no script raises, and the level plays once
    # (the hero is not killed). With the shop's reward upgrade bought in the
    # menu ("Boss Rewards", stored as "UpgradeRewardDrop"), the end of the
    # summon spawns the reward (five coins, dropped where the standing hero
    # takes them); without it, none.
    bundle = write_boss_bundle(writer, work)
    # The owned home buys the upgrade in the menu's shop first, with its
    # price in coins: the shop's grid (its order fixed by the stored seed),
    # the entry's purchase view and its Buy button.
    shop = os.path.join(work, "owned")
    seed_preferences(os.path.join(shop, "home"), {"IntroSeen": 1, "IntroPanSeen": 1, "Coins": 1500, "ShopSeed": 7})
    path = os.path.join(shop, "shop.input")
    with open(path, "w") as out:
        out.write(REWARD_PURCHASE)
    states = menu_states(play(player, shop, write_probe_bundle(writer, work, first_area=False), 300,
                              ["-screen", "1136x640@1", "-input", path]))
    bought = saved_preferences(os.path.join(shop, "home"))
    expect(bought.get("UpgradeRewardDrop") == "1" and bought.get("Coins") == "0",
           "Buy on the reward upgrade's view should store it and take its price: %s (states %s)" %
           (bought, sorted(set(state for _, state in states))))

    def run(name, seeded):
        folder = os.path.join(work, name)
        if seeded is not None:
            seed_preferences(os.path.join(folder, "home"), seeded)
        return play(player, folder, bundle, BOSS_SUMMON_RUN_FRAMES)

    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        owned, plain = pool.map(run, ("owned", "plain"), (None, {"IntroPanSeen": 1}))
    for lines in (owned, plain):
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
        expect("Summon" in order[:-1], "the run should see the boss's summon end: %s" % order)
        samples = probe_samples(lines)
        expect(samples and samples[-1][5] == 3, "the hero should not have been hurt far from the arena: %s" % (samples[-1:],))
    summon_end = next(frame for (frame, state, _), (_, previous, _) in zip(boss_states(owned)[1:], boss_states(owned))
                      if previous == "Summon")
    rewards = [frame for frame, name in probe_events(owned) if name == "RewardSpawner::SpawnOnce"]
    expect(len(rewards) == 1 and summon_end <= rewards[0] <= summon_end + 10,
           "with the upgrade the summon's end (frame %d) should spawn the reward: %s" % (summon_end, rewards))
    expect(probe_samples(owned)[-1][4] == REWARD_COINS, "the reward's coins: %s" % (probe_samples(owned)[-1],))
    expect(not [name for _, name in probe_events(plain) if name == "RewardSpawner::SpawnOnce"],
           "without the upgrade no reward should spawn")
    expect(probe_samples(plain)[-1][4] == 0, "without the upgrade no coins: %s" % (probe_samples(plain)[-1],))


def write_boss_strikes(work, later=0):
    """The recorded boss fight: run into the arena, strike the boss down, walk through the gate; `later` frames on
    (the boss comes later on a new player's first visit)."""
    recorded = os.path.join(work, "strike-boss.input")
    with open(recorded, "w") as out:
        out.write("# run into the arena, strike (Melee_P1) as the boss walks up, then walk through the gate\n")
        # The player reads the lines in frame order.
        events = [(30 + later, "press right"), (140 + later, "release right"), (540 + later, "press right"),
                  (820 + later, "release right")]
        for frame in range(150 + later, 420 + later, 10):
            events += [(frame, "press x"), (frame + 2, "release x")]
        for frame, action in sorted(events):
            out.write("%d %s\n" % (frame, action))
    return recorded


def case_boss_defeat(player, writer, work):
    # The hero runs into the arena and strikes the stalking boss (recorded
    # input): each strike takes ten of its fifty hit points, the fifth kills
    # it; the screen fader announces the defeat of an area's third-level
    # boss in the same frame, the boss leaves the scene, the gate slides
    # seven units aside, and the hero walks through to the portal, which
    # opens and loads the ending. No script raises on the way. The boss's
    # bar shows below the HUD's collectible slots while it fights and goes
    # with it.
    recorded = write_boss_strikes(work)
    seed_preferences(os.path.join(work, "home"), {"IntroPanSeen": 1})
    shown = []
    for frame in BOSS_BAR_FRAMES:
        shown += ["-dumpframes", str(frame)]
    lines = play(player, work, write_boss_bundle(writer, work), 950, ["-input", recorded, "-screen", "1136x640@1"] + shown)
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
    expect(BOSS_BAR_FRAMES[0] < damaged[0] and died[0] + 1 < BOSS_BAR_FRAMES[1] < scenes[1][1],
           "the frames shown are timed for the first hit at frame %d and the death at frame %d" % (damaged[0], died[0]))
    expect_boss_bar(os.path.join(work, "frame-%d.png" % BOSS_BAR_FRAMES[0]))
    width, height, channels, rows = read_png(os.path.join(work, "frame-%d.png" % BOSS_BAR_FRAMES[1]))
    for colour in (BOSS_BAR_COLOUR, BOSS_BAR_BACK_COLOUR):
        expect(not colour_regions(width, height, channels, rows, colour), "the boss's bar stays after its death")


# The boss's bar (tools/GameDataWriter/ResourcesWriter.cpp, LevelSprites.cpp):
# its back and the bar in front, hung from the top centre of the HUD like
# the three collectible slots. Frames shown: before the first strike, and
# after the boss's death.
BOSS_BAR_COLOUR = (240, 140, 30)
BOSS_BAR_BACK_COLOUR = (30, 30, 40)
BOSS_BAR_FRAMES = (250, 450)


def expect_boss_bar(path):
    """The full bar inside its back, in the view and wholly below the collectible slots at the top centre."""
    width, height, channels, rows = read_png(path)
    bars = colour_regions(width, height, channels, rows, BOSS_BAR_COLOUR)
    backs = colour_regions(width, height, channels, rows, BOSS_BAR_BACK_COLOUR)
    box = lambda region: (min(x for x, _ in region), min(y for _, y in region), max(x for x, _ in region),
                          max(y for _, y in region))
    expect(len(bars) == 1 and len(backs) == 1, "one boss bar and its back should show: %d, %d" % (len(bars), len(backs)))
    bar, back = box(bars[0]), box(backs[0])
    expect(back[0] < bar[0] and back[1] < bar[1] and bar[2] < back[2] and bar[3] < back[3],
           "the bar %s should lie inside its back %s" % (bar, back))
    expect(abs((back[0] + back[2]) / 2.0 - width / 2.0) < 2 and back[1] > 0,
           "the bar's back %s should hang in the view from the top centre" % (back,))
    slots = [box(region) for region in colour_regions(width, height, channels, rows, HUD_SLOT_COLOUR)]
    middle = [slot for slot in slots if abs((slot[0] + slot[2]) / 2.0 - width / 2.0) < ui_pixels_per_unit(height)]
    expect(len(middle) == 3, "the three collectible slots should show at the top centre: %s" % slots)
    expect(all(slot[3] < back[1] for slot in middle), "the boss's bar %s should stand below the slots %s" % (back, middle))


# The ending (tools/GameDataWriter/EndingScene.cpp and EndingLayout.h): on
# a 1136 x 640 screen under the UI camera of half-height 3.84 (83.3 pixels
# a unit, touch rows counted from the bottom), the pages' step buttons
# cover the middle and the last page's menu button sits at (5, -3.05).
ENDING_PAGE_LINE = re.compile(r"^EndingProbe frame=(\d+) (?:page=(\d+)|event=(\w+))$")
PAGE_TAP = (568, 320)
MENU_TAP = (985, 66)


def ending_steps(lines):
    steps = []
    for match in map(ENDING_PAGE_LINE.match, lines):
        if match:
            steps.append((int(match.group(1)), "page=" + match.group(2) if match.group(2) else match.group(3)))
    return steps


# Each page's art (tools/GameDataWriter/EndingScene.cpp, EndingLayout.h and
# the flat colours of LevelSprites.cpp): a backdrop of the page's own colour
# over the whole view, the hero on a ground strip, the story's line in the
# bundle's white glyphs 1.8 units above the centre, and on the last page the
# menu button's art at the lower right.
ENDING_PAGE_COLOURS = {1: (30, 40, 90), 2: (60, 20, 70), 3: (20, 70, 60), 4: (90, 50, 20), 5: (20, 50, 100),
                       6: (70, 70, 20), 7: (40, 90, 40), 8: (100, 30, 40)}
ENDING_GROUND_COLOUR = (46, 110, 84)
# Frames shown: before the first tap, after the second (page 3) and after the sixth (the last page).
ENDING_SHOWN_PAGES = ((20, 1), (100, 3), (280, 8))


def expect_ending_page(shot, frame, page):
    width, height, channels, rows = read_png(shot)
    expect((width, height) == (1136, 640), "frame %d is %dx%d" % (frame, width, height))
    colour = ENDING_PAGE_COLOURS[page]
    for x, y in ((-6.5, 3.5), (6.5, 3.5), (-6.5, -3.5), (0.0, 0.5)):
        shows = menu_pixel(rows, channels, x, y)
        expect(shows == colour, "frame %d shows %s at (%.1f, %.1f), not page %d's backdrop %s" % (frame, shows, x, y, page, colour))
    expect(menu_pixel(rows, channels, 0.0, -2.0) == ENDING_GROUND_COLOUR, "frame %d shows no ground strip" % frame)
    expect(menu_pixel(rows, channels, -2.5, -1.0) == HERO_COLOUR, "frame %d shows no hero on page %d" % (frame, page))
    # The story's line: white glyphs in its box, the backdrop between them, and none elsewhere above the pictures.
    line = [menu_pixel(rows, channels, x / 16.0, 1.8 + y / 16.0) for x in range(-48, 49) for y in range(-4, 5)]
    glyphs = [c for c in line if min(c) > 200]
    expect(len(glyphs) > 40 and colour in line, "frame %d: the story's line shows %d glyph pixels" % (frame, len(glyphs)))
    above = [menu_pixel(rows, channels, x / 4.0, 3.0 + y / 4.0) for x in range(-24, 25) for y in range(0, 3)]
    expect(all(c == colour for c in above), "frame %d shows something above the story's line: %s" % (frame, sorted(set(above))[:4]))
    if page == 8:
        expect(menu_pixel(rows, channels, 4.55, -2.85) == MENU_BUTTON_COLOUR,
               "the last page's menu button shows %s" % (menu_pixel(rows, channels, 4.55, -2.85),))
        # The button stands clear of the ground strip, between it and the view's bottom edge.
        column = [menu_pixel(rows, channels, 5.0, -y / 64.0) for y in range(0, int(3.84 * 64))]
        ground = [i for i, c in enumerate(column) if c == ENDING_GROUND_COLOUR]
        button = [i for i, c in enumerate(column) if c == MENU_BUTTON_COLOUR]
        expect(ground and button and max(ground) < min(button) - 4 and max(button) < len(column) - 4,
               "the last page's menu button (%s to %s units down) should stand below the ground strip (down to %s) "
               "and above the edge" % (button and min(button) / 64.0, button and max(button) / 64.0, ground and max(ground) / 64.0))


# The fade after the menu button's tap (frame 302): a second from clear to
# black, so half-way through the last page shows at about half its colour,
# and black before the menu loads.
ENDING_FADE_FRAMES = (332, 366)


def expect_ending_fade(work):
    colour = ENDING_PAGE_COLOURS[8]
    half, black = (read_png(os.path.join(work, "frame-%d.png" % frame)) for frame in ENDING_FADE_FRAMES)
    for x, y in ((-6.5, 3.5), (6.5, 3.5), (-6.5, -3.5)):
        shows = menu_pixel(half[3], half[2], x, y)
        shares = [a / b for a, b in zip(shows, colour)]
        expect(all(0.3 <= share <= 0.7 for share in shares) and max(shares) - min(shares) < 0.1,
               "frame %d, half-way through the fade, shows %s at (%.1f, %.1f), not about half of the page's %s" %
               (ENDING_FADE_FRAMES[0], shows, x, y, colour))
        shows = menu_pixel(black[3], black[2], x, y)
        expect(shows == (0, 0, 0), "frame %d, the fade done, shows %s at (%.1f, %.1f), not black" %
               (ENDING_FADE_FRAMES[1], shows, x, y))


def case_ending_pages(player, writer, work):
    # The ending scene played with recorded taps: each tap on the showing
    # page steps the closing story on (pages 2 to 6, then the last page,
    # page 7 only going out, and the sequence's end in the same frame); a
    # tap on the last page's menu button fades to black (through the page
    # at half its colour) and loads the menu 1.2 s later. No script raises. Each page shown is drawn: its own
    # backdrop colour, the hero on the ground strip and its line of text.
    bundle = write_bundle_starting_in(writer, work, "Ending")
    recorded = os.path.join(work, "ending-taps.input")
    taps = [40 + 40 * i for i in range(6)]
    with open(recorded, "w") as out:
        for frame in taps:
            out.write("%d touch 0 down %d %d\n%d touch 0 up %d %d\n" % (frame, PAGE_TAP[0], PAGE_TAP[1], frame + 2, PAGE_TAP[0], PAGE_TAP[1]))
        out.write("300 touch 0 down %d %d\n302 touch 0 up %d %d\n" % (MENU_TAP + MENU_TAP))
    shown = []
    for frame in [frame for frame, _ in ENDING_SHOWN_PAGES] + list(ENDING_FADE_FRAMES):
        shown += ["-dumpframes", str(frame)]
    lines = play(player, work, bundle, 420, ["-screen", "1136x640@1", "-input", recorded] + shown)
    for frame, page in ENDING_SHOWN_PAGES:
        expect_ending_page(os.path.join(work, "frame-%d.png" % frame), frame, page)
    expect_ending_fade(work)
    steps = ending_steps(lines)
    expect([name for _, name in steps] == ["page=2", "page=3", "page=4", "page=5", "page=6", "page=8", "SequenceEnded"],
           "the story's steps: %s" % steps)
    for (frame, name), tap in zip(steps, taps):
        expect(tap <= frame <= tap + 6, "%s came at frame %d, not at the tap of frame %d" % (name, frame, tap))
    expect(steps[-1][0] == steps[-2][0], "the sequence should end as the last page comes: %s" % steps[-2:])
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == ["Ending", "MainMenu"], "the menu button should lead to the menu: %s" % scenes)
    expect(300 + 72 <= scenes[1][1] <= 300 + 90, "the menu came at frame %d, not 1.2 s after the tap" % scenes[1][1])


# The results screens (tools/GameDataWriter/HudParts.cpp and LevelSprites.cpp):
# the results panel, 6 x 4 units in the view's middle, the bands of the
# backdrop across the top and the bottom, the stars and the bar's buttons
# at (-2.75, 0, 2.75) 3.5625 below the centre under the UI camera.
RESULTS_PANEL_COLOUR = (40, 70, 150)
RESULTS_BACKDROP_COLOUR = (12, 16, 36)
RESULTS_BUTTON_COLOUR = (60, 140, 90)
RESULTS_STAR_COLOUR = (255, 225, 60)
HUD_SLOT_COLOUR = (50, 50, 70)
RESULTS_PANEL_SIZE = (6.0, 4.0)
RESULTS_MENU_BUTTON = (-2.75, -3.5625)
# The shop's hint on the collection results: 7 x 2.4 units in the middle, its OK button 0.6 below the centre.
RESULTS_HINT_SIZE = (7.0, 2.4)
RESULTS_HINT_BUTTON = (0.0, -0.6)


def ui_pixels_per_unit(height):
    return height / (2.0 * UI_HALF_HEIGHT)


def hud_hit_points(path):
    """The hit-point icons a dumped frame shows, each checked to lie in the screen's top-left corner."""
    width, height, channels, rows = read_png(path)
    icons = [region for region in colour_regions(width, height, channels, rows, HIT_POINT_COLOUR) if len(region) >= 100]
    for region in icons:
        expect(all(x < width / 4 and y < height / 4 for x, y in region), "%s: a hit-point icon lies outside the top-left corner" % path)
    return len(icons)


def centred_panel_box(path, size, what):
    """The box (left, top, right, bottom; y from the top) of the panel colour, checked to be `size` units in the view's middle."""
    width, height, channels, rows = read_png(path)
    pixels = [(x, y) for y in range(height) for x in range(width)
              if tuple(rows[y][x * channels:x * channels + 3]) == RESULTS_PANEL_COLOUR]
    expect(pixels, "%s shows no %s" % (path, what))
    box = (min(x for x, _ in pixels), min(y for _, y in pixels), max(x for x, _ in pixels), max(y for _, y in pixels))
    scale = ui_pixels_per_unit(height)
    expect(abs((box[0] + box[2]) / 2.0 - width / 2.0) <= 2 and abs((box[1] + box[3]) / 2.0 - height / 2.0) <= 2 and
           abs(box[2] - box[0] + 1 - size[0] * scale) <= 3 and abs(box[3] - box[1] + 1 - size[1] * scale) <= 3,
           "%s: the %s spans %s, not %g x %g units in the middle" % (path, what, box, size[0], size[1]))
    return box


def results_panel_box(path):
    """The results panel's box, checked to sit in the view's middle."""
    return centred_panel_box(path, RESULTS_PANEL_SIZE, "results panel")


def regions_inside(path, colour, box, least=100):
    """The regions of the colour (at least `least` pixels) lying wholly inside the box, and the number outside it."""
    width, height, channels, rows = read_png(path)
    regions = [region for region in colour_regions(width, height, channels, rows, colour) if len(region) >= least]
    inside = [r for r in regions if all(box[0] <= x <= box[2] and box[1] <= y <= box[3] for x, y in r)]
    return inside, len(regions) - len(inside)


def backdrop_bands(path):
    """(row, pixels of the backdrop's colour) of a row in each of its bands, at the top and the bottom of the view."""
    width, height, channels, rows = read_png(path)
    return [(band, sum(1 for x in range(width) if tuple(rows[band][x * channels:x * channels + 3]) == RESULTS_BACKDROP_COLOUR))
            for band in (2 * height // 16, 15 * height // 16)]


def expect_results_frame(path, buttons):
    """The backdrop's bands and the panel; with `buttons`, the bar's three buttons at its place below the panel."""
    width, height, channels, rows = read_png(path)
    for band, shown in backdrop_bands(path):
        expect(shown > width / 2, "%s: row %d shows the backdrop's band in %d of %d pixels" % (path, band, shown, width))
    box = results_panel_box(path)
    bar = [r for r in colour_regions(width, height, channels, rows, RESULTS_BUTTON_COLOUR) if len(r) >= 100]
    if not buttons:
        expect(not bar, "%s shows the button bar before its time" % path)
        return box
    expect(len(bar) == 3, "%s shows %d of the bar's three buttons" % (path, len(bar)))
    scale = ui_pixels_per_unit(height)
    centres = sorted(((min(x for x, _ in r) + max(x for x, _ in r)) / 2.0, (min(y for _, y in r) + max(y for _, y in r)) / 2.0)
                     for r in bar)
    for (x, y), units in zip(centres, (-2.75, 0.0, 2.75)):
        expect(abs(x - (width / 2.0 + units * scale)) <= 3 and abs(y - (height / 2.0 + 3.5625 * scale)) <= 3,
               "%s: the bar's buttons lie at %s" % (path, centres))
    return box


def case_timed_level_results(player, writer, work):
    # FirstArea_2 won as in the timed run (its last target shatters at frame
    # 213), with the HUD and the time results: before the hero's first input
    # the HUD shows three hit points and the first-play hint sits under
    # them; at the completion the backdrop's bands come in, the results
    # panel 1.5 s later with its three star slots empty (none owned before),
    # the three stars earned (the time is under 50 s) pop into their slots
    # one by one 0.6 s apart, then the button bar; a tap on its menu button
    # loads the menu. No script raises.
    bundle = write_bundle_starting_in(writer, work, "FirstArea_2")
    menu = ui_touch_point(RESULTS_MENU_BUTTON)
    events = [(int(frame), action) for frame, action in (line.split(" ", 1) for line in TIMED_RUN.strip().split("\n"))]
    events += [(480, "touch 0 down %d %d" % menu), (482, "touch 0 up %d %d" % menu)]
    recorded = "".join("%d %s\n" % event for event in sorted(events))
    run = os.path.join(work, "run")
    lines, timed, _ = play_timed_level(player, run, bundle, recorded, frames=560, shown=(20, 330, 360, 470))
    completed = [frame for frame, text in timed if text.startswith("event=LevelSession::LevelCompleted")]
    expect(len(completed) == 1 and 205 <= completed[0] <= 224,
           "the frames shown are timed for a completion at frame 213, not at %s" % completed)
    frame = lambda k: os.path.join(run, "frame-%d.png" % k)
    samples = {s[0]: s for s in probe_samples(lines)}
    expect(hud_hit_points(frame(20)) == 3 == samples[20][5], "the timed level's HUD should show the hero's three hit points")
    _, hint_pixels = colour_spans(frame(20), RESULTS_PANEL_COLOUR)
    expect(hint_pixels, "the first-play hint is not shown before the hero starts")
    # 1.95 s after the completion: the panel with its empty slots, no star yet.
    box = expect_results_frame(frame(330), buttons=False)
    stars, outside = regions_inside(frame(330), RESULTS_STAR_COLOUR, box)
    slots, _ = regions_inside(frame(330), HUD_SLOT_COLOUR, box)
    expect(not stars and not outside and len(slots) == 3, "the results panel should show three empty star slots: %d stars, %d slots" %
           (len(stars), len(slots)))
    # 2.45 s: the first star in its slot.
    stars, outside = regions_inside(frame(360), RESULTS_STAR_COLOUR, expect_results_frame(frame(360), buttons=False))
    expect(len(stars) == 1 and not outside, "2.45 s after the completion one star should show, not %d" % len(stars))
    # 4.3 s: all three stars, left to right in their slots, and the button bar.
    box = expect_results_frame(frame(470), buttons=True)
    stars, outside = regions_inside(frame(470), RESULTS_STAR_COLOUR, box)
    expect(len(stars) == 3 and not outside, "the three earned stars should show in the panel: %d inside, %d outside" %
           (len(stars), outside))
    expect(hud_hit_points(frame(470)) == 3, "the HUD's hit points should stay shown over the results")
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == ["FirstArea_2", "MainMenu"] and scenes[1][1] > 480,
           "the results' menu button should lead to the menu: %s" % scenes)


# The time-up panel (tools/GameDataWriter/HudParts.cpp): 5 x 1.6 units of the
# panels' colour in the view's middle, its "Time up" title in white glyphs.
TIME_UP_PANEL_SIZE = (5.0, 1.6)
# A tap on the left key starts the clock and touches no target.
TIME_UP_INPUT = "30 press left\n32 release left\n"
TIME_LIMIT_FRAMES = 75 * 60
# The clock is checked once a second, the restart asked for 2 s after time
# up and loaded after the session's delay (at most 0.6 s).
CHECK_FRAMES = 60
RESTART_FRAMES = (120, 120 + 36)
# Frames shown: half a second before the limit, a second after the latest
# time up can come (before the earliest restart), and after the restart.
TIME_UP_SHOWN = (4500, 4640, 4790)
TIME_UP_RUN_FRAMES = 4800
# A quarter of the other cases' pixels: the software renderer draws 4,800 frames.
TIME_UP_SCREEN = (568, 320)


def expect_time_up_frame(path):
    """The backdrop's bands and the time-up panel with its title; no results panel, star or button bar."""
    width, height, channels, rows = read_png(path)
    for band, shown in backdrop_bands(path):
        expect(shown > width / 2, "%s: row %d shows the backdrop's band in %d of %d pixels" % (path, band, shown, width))
    box = centred_panel_box(path, TIME_UP_PANEL_SIZE, "time-up panel")
    title = [tuple(rows[y][x * channels:x * channels + 3]) for y in range(box[1], box[3] + 1) for x in range(box[0], box[2] + 1)]
    expect(len([c for c in title if min(c) > 200]) > 20, "%s: the time-up panel shows no title" % path)
    for colour, what in ((RESULTS_STAR_COLOUR, "star"), (RESULTS_BUTTON_COLOUR, "button bar")):
        expect(not colour_regions(width, height, channels, rows, colour), "%s shows the results' %s on time up" % (path, what))


def expect_no_time_up_frame(path, when):
    width, height, channels, rows = read_png(path)
    _, panel = colour_spans(path, RESULTS_PANEL_COLOUR)
    expect(not panel, "%s: a panel shows %s" % (path, when))
    for band, shown in backdrop_bands(path):
        expect(shown < width / 2, "%s: the backdrop's band shows in row %d %s" % (path, band, when))


def case_timed_level_time_up(player, writer, work):
    # FirstArea_2 for its full 75 s of game time without a target hit: a tap
    # on the left key at frame 30 starts the clock; at the first check past
    # the limit time is up (once), the time results bring in the backdrop
    # and the time-up panel (no results panel, stars or buttons), and 2 s
    # later the level restarts: a fresh play with all five targets whose
    # clock waits for an input again. Nothing completes, and the preferences
    # the game saves hold no best time, no time record, no coins and no
    # unlocked next level. No script raises.
    bundle = write_bundle_starting_in(writer, work, "FirstArea_2")
    run = os.path.join(work, "run")
    lines, timed, preferences = play_timed_level(player, run, bundle, TIME_UP_INPUT, frames=TIME_UP_RUN_FRAMES,
                                                 shown=TIME_UP_SHOWN, screen=TIME_UP_SCREEN)
    started = [frame for frame, text in timed if text == "event=LevelSession::PlayerStarted"]
    expect(len(started) == 1 and 30 <= started[0] <= 40, "the clock should start once, at the tap: %s" % timed)
    up = [frame for frame, text in timed if text == "event=LevelTimer::TimeUp"]
    expect(len(up) == 1 and TIME_LIMIT_FRAMES <= up[0] - started[0] <= TIME_LIMIT_FRAMES + CHECK_FRAMES + 2,
           "time should be up once, at the first check past 75 s after the start at frame %d: %s" % (started[0], up))
    expect(not any(text.startswith(("event=ShatterObject::", "targetsleft=", "event=LevelSession::LevelCompleted"))
                   for _, text in timed), "a target broke or the level completed: %s" % timed)
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == ["FirstArea_2", "FirstArea_2"] and
           RESTART_FRAMES[0] <= scenes[1][1] - up[0] <= RESTART_FRAMES[1],
           "the level should restart 2 s after time up (frame %d): %s" % (up[0], scenes))
    expect([text for frame, text in timed if frame == scenes[1][1]] == ["targets=5 shatterobjects=5 limit=75.000"],
           "the restarted play should count the five targets again: %s" % timed[-3:])
    expect(up[0] < TIME_UP_SHOWN[1] - 15 and TIME_UP_SHOWN[1] < up[0] + RESTART_FRAMES[0] and TIME_UP_SHOWN[2] > scenes[1][1],
           "the frames shown are timed for time up at frame %d and the restart at frame %d" % (up[0], scenes[1][1]))
    frame = lambda k: os.path.join(run, "frame-%d.png" % k)
    expect_no_time_up_frame(frame(TIME_UP_SHOWN[0]), "before time is up")
    expect_time_up_frame(frame(TIME_UP_SHOWN[1]))
    expect_no_time_up_frame(frame(TIME_UP_SHOWN[2]), "in the restarted play")
    expect(preferences, "the run saved no preferences")
    for key in ["FirstArea_2_BestTime", "Coins", "FirstArea_3"] + ["FirstArea_2_TimeRecord%d_Set" % k for k in range(3)]:
        expect(key not in preferences, "time up stored %s: %s" % (key, preferences))


def case_first_area_results(player, writer, work):
    # FirstArea_1 played with the full run's recorded input (the exit reached
    # at frame 398), then on: the collection results come in, the backdrop's
    # bands at once, the panel 1 s later with the level's three item slots
    # and its secret empty (nothing found), then the coins panel and the
    # button bar; the HUD still shows the two hit points left. The attack
    # key then takes the HUD's shortcut to the menu. A player rich enough
    # for the shop sees its hint first. No script raises.
    bundle = write_probe_bundle(writer, work)

    def launch(name, coins, extra_input, frames, shown):
        run = os.path.join(work, name)
        os.makedirs(run)
        seeded = {"IntroPanSeen": 1, "FirstLevelControlsShown": 1}
        if coins:
            seeded["Coins"] = coins
        seed_preferences(os.path.join(run, "home"), seeded)
        recorded = os.path.join(run, name + ".input")
        with open(recorded, "w") as out:
            out.write(full_run_input() + extra_input)
        dumps = [argument for frame in shown for argument in ("-dumpframes", str(frame))]
        lines = play(player, run, bundle, frames, ["-screen", "%dx%d@1" % RUN_SCREEN, "-input", recorded] + dumps)
        return lines, [os.path.join(run, "frame-%d.png" % frame) for frame in shown]

    # With more than 1500 coins and no upgrade bought, the shop's hint comes
    # first (1 s after the completion) and the results wait for its button:
    # no results until the hint's OK is tapped at frame 570, then the whole
    # sequence, ending with the button bar 2.25 s later.
    ok = ui_touch_point(RESULTS_HINT_BUTTON)
    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        plain = pool.submit(launch, "run", 0, "570 press x\n572 release x\n", 640, (560,))
        rich = pool.submit(launch, "hint", 2000, "570 touch 0 down %d %d\n572 touch 0 up %d %d\n" % (ok + ok), 760, (560, 740))
        (lines, (shot,)), (_, (hint, after_hint)) = plain.result(), rich.result()

    events = probe_event_values(lines)
    completed = [f for f, name, _ in events if name == "LevelSession::LevelCompleted"]
    expect(len(completed) == 1 and 390 <= completed[0] <= 410,
           "the frame shown is timed for a completion at frame 398, not at %s" % completed)
    box = expect_results_frame(shot, buttons=True)
    slots, _ = regions_inside(shot, HUD_SLOT_COLOUR, box)
    frames, outside = regions_inside(shot, RESULTS_STAR_COLOUR, box)
    expect(len(slots) == 4 and not frames and not outside,
           "the panel should show three empty item slots and the secret's: %d slots, %d item frames" % (len(slots), len(frames)))
    expect(hud_hit_points(shot) == 2, "the HUD should show the two hit points the spikes left")
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == ["FirstArea_1", "MainMenu"] and scenes[1][1] > 570,
           "the attack key on the results should lead to the menu: %s" % scenes)

    width, height, channels, rows = read_png(hint)
    panel = [(x, y) for y in range(height) for x in range(width)
             if tuple(rows[y][x * channels:x * channels + 3]) == RESULTS_PANEL_COLOUR]
    scale = ui_pixels_per_unit(height)
    expect(panel and abs(max(x for x, _ in panel) - min(x for x, _ in panel) + 1 - RESULTS_HINT_SIZE[0] * scale) <= 3 and
           abs(max(y for _, y in panel) - min(y for _, y in panel) + 1 - RESULTS_HINT_SIZE[1] * scale) <= 3,
           "frame 560 should show the shop's hint (%g x %g units), not the results" % RESULTS_HINT_SIZE)
    _, backdrop = colour_spans(hint, RESULTS_BACKDROP_COLOUR)
    expect(not backdrop, "the results began before the hint was dismissed")
    box = expect_results_frame(after_hint, buttons=True)
    slots, _ = regions_inside(after_hint, HUD_SLOT_COLOUR, box)
    expect(len(slots) == 4, "after the hint the panel should show its four empty slots, not %d" % len(slots))


def case_boss_level_hud(player, writer, work):
    # The boss level carries the same HUD as the other levels: its frame
    # shows the hero's three hit points in the top-left corner. No script raises.
    seed_preferences(os.path.join(work, "home"), {"IntroPanSeen": 1})
    lines = play(player, work, write_boss_bundle(writer, work), 100, ["-screen", "%dx%d@1" % RUN_SCREEN, "-dumpframes", "90"])
    samples = {s[0]: s for s in probe_samples(lines)}
    shown = hud_hit_points(os.path.join(work, "frame-90.png"))
    expect(shown == 3 and samples[90][5] == 3, "the boss level's HUD shows %d hit-point icons for the hero's %s" %
           (shown, samples[90][5]))
# The menu's touch controls (tools/GameDataWriter/TouchLayoutParts.cpp,
# MenuControlsLayout.h): the handles and buttons in flat colours of their
# own, the jump button's default 0.75 left of and 0.5 above the bottom-right
# corner (6.8125, -3.875: the view's corner snapped down to a sixteenth) on
# this narrow screen.
TOUCH_BUTTON_COLOUR = (200, 200, 215)
TOUCH_HANDLE_COLOUR = (255, 210, 60)
MENU_BACKDROP_COLOUR = (18, 26, 54)
JUMP_DEFAULT = (6.8125 - 0.75, -3.875 + 0.5)
# The drag moves the jump handle by (-2, 1.125); the button lands on the quarter grid.
JUMP_DRAG = (-2.0, 1.125)
JUMP_DRAGGED = (4.0, -2.25)
OPTIONS_TAP = (2.125, -3.875 + 0.7)
CONTROLS_TAP = (3.0, 1.5)
EDIT_LAYOUT_TAP = (-3.25, 0.0)
DONE_TAP = (0.0, -0.75 - 2.0)
TOUCH_LAYOUT_FRAMES = {"controls": 170, "layout": 250, "options": 330}


def menu_drag(frame, start, end, steps=8):
    """A finger pressed at the world point start, moved to end over `steps` frames and lifted."""
    def pixel(x, y):
        return round(568 + x * MENU_PIXELS_PER_UNIT), round(320 + y * MENU_PIXELS_PER_UNIT)
    lines = ["%d touch 0 down %d %d" % ((frame,) + pixel(*start))]
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step / steps
        y = start[1] + (end[1] - start[1]) * step / steps
        lines.append("%d touch 0 move %d %d" % ((frame + 2 * step,) + pixel(x, y)))
    # Held still a few frames at the end, so the last move is seen before the release.
    lines.append("%d touch 0 up %d %d" % ((frame + 2 * steps + 8,) + pixel(*end)))
    return "\n".join(lines) + "\n"


def colour_near(rows, channels, point, colour, reach=0.2):
    """Whether the colour shows within `reach` units of the menu's world point."""
    steps = [i * reach / 4 for i in range(-4, 5)]
    return any(menu_pixel(rows, channels, point[0] + dx, point[1] + dy) == colour for dx in steps for dy in steps)


def stored_float(text):
    """A float as the preferences file holds it: a hexadecimal mantissa and a binary exponent ("-1.2p+1")."""
    if "p" not in text:
        return float(text)
    sign = "-" if text.startswith("-") else ""
    return float.fromhex(sign + "0x" + text.lstrip("+-"))


def case_menu_touch_layout(player, writer, work):
    # The menu carries the game's touch layout: from the title to the options
    # and their touch controls (state 9), where the five buttons' handles
    # show at the screen's corners; a drag moves the jump handle's button;
    # "Edit layout" saves the moved button and opens the layout screen with
    # the five buttons, its caption and its Done button, and no script
    # raises (a menu without touch controls ends that request in an error);
    # the back key leaves the touch controls' state as it is (no screen
    # takes it back); Done goes back to the options, and the layout
    # screen's items leave.
    bundle = write_probe_bundle(writer, work, first_area=False)
    home = os.path.join(work, "home")
    seed_preferences(home, {"IntroSeen": 1})
    recorded = (menu_touch(40, *OPTIONS_TAP) + menu_touch(110, *CONTROLS_TAP) +
                menu_drag(180, JUMP_DEFAULT, (JUMP_DEFAULT[0] + JUMP_DRAG[0], JUMP_DEFAULT[1] + JUMP_DRAG[1])) +
                menu_touch(220, *EDIT_LAYOUT_TAP) + "235 press escape\n237 release escape\n" + menu_touch(270, *DONE_TAP))
    scenes, states = play_flow(player, work, bundle, 340, recorded, list(TOUCH_LAYOUT_FRAMES.values()))
    expect([name for name, _ in scenes] == ["Startup", "MainMenu"], "the menu should start: %s" % scenes)
    seen = []
    for _, state in states:
        if not seen or seen[-1] != state:
            seen.append(state)
    expect(seen == [0, 8, 9, 8], "the menu should go title, options, touch controls, options: %s" % states)
    done = next(frame for frame, state in states if frame > 240 and state == 8)
    expect(270 <= done <= 282, "Done left the touch controls at frame %d, not at its tap" % done)

    preferences = read_preferences(home)
    jump = tuple(stored_float(preferences.get("TouchJump" + axis, "nan")) for axis in "XY")
    expect(preferences.get("TouchJump") == "1" and jump == JUMP_DRAGGED,
           "the moved jump button was saved at %s, not %s: %s" % (jump, JUMP_DRAGGED, preferences))
    for key in ("TouchLeft", "TouchRight", "TouchAttack", "TouchRanged"):
        expect(key not in preferences, "the unmoved button %s was saved: %s" % (key, preferences))
    expect_touch_layout_frames(work)


def expect_touch_layout_frames(work):
    shots = {name: read_png(os.path.join(work, "frame-%d.png" % frame)) for name, frame in TOUCH_LAYOUT_FRAMES.items()}
    _, _, channels, rows = shots["controls"]
    expect(colour_near(rows, channels, JUMP_DEFAULT, TOUCH_HANDLE_COLOUR),
           "the touch controls show no jump handle at %s" % (JUMP_DEFAULT,))
    _, _, channels, rows = shots["layout"]
    expect(colour_near(rows, channels, JUMP_DRAGGED, TOUCH_BUTTON_COLOUR) and
           not colour_near(rows, channels, JUMP_DEFAULT, TOUCH_BUTTON_COLOUR, 0.1),
           "the layout screen shows the jump button away from %s" % (JUMP_DRAGGED,))
    expect(not colour_near(rows, channels, JUMP_DRAGGED, TOUCH_HANDLE_COLOUR), "the handles stay out after editing")
    caption = [menu_pixel(rows, channels, x / 16.0, 3.5 + y / 16.0) for x in range(-40, 41) for y in range(-3, 4)]
    expect(len([c for c in caption if min(c) > 200]) > 20, "the layout screen's caption shows no glyphs")
    expect(menu_pixel(rows, channels, -1.0, DONE_TAP[1] + 0.2) == MENU_BUTTON_COLOUR, "the layout screen shows no Done button")
    _, _, channels, rows = shots["options"]
    caption = [menu_pixel(rows, channels, x / 16.0, 3.5 + y / 16.0) for x in range(-40, 41) for y in range(-3, 4)]
    expect(all(c == MENU_BACKDROP_COLOUR for c in caption), "the layout's caption stayed over the options")
    expect(menu_pixel(rows, channels, -1.0, DONE_TAP[1] + 0.2) == MENU_BACKDROP_COLOUR, "the Done button stayed over the options")


# The title's "Game Center" button, left of the shop's on the bottom edge.
GAME_CENTER_TAP = (-2.125, -3.875 + 0.7)
START_PROMPT_TAP = (0.0, -1.5)


def case_title_game_center(player, writer, work):
    # A tap on the title's "Game Center" shows the achievements and asks
    # for a sign-in through the game-service package, which pauses the
    # engine while its view shows; no one can close the view here, so it
    # closes at once and the frames go on to the run's last. The title
    # still answers afterwards: a tap on the start prompt in one launch, the
    # confirm key in another, each moves the menu from the title (state 0)
    # to the main menu (state 1). A second tap on the button later changes
    # nothing either. In a window (where one opens) the same.
    bundle = write_probe_bundle(writer, work, first_area=False)
    frames = 300
    for name, answer in (("tap", menu_touch(120, *START_PROMPT_TAP)), ("key", "120 press return\n122 release return\n")):
        run = os.path.join(work, name)
        seed_preferences(os.path.join(run, "home"), {"IntroSeen": 1})
        recorded = menu_touch(60, *GAME_CENTER_TAP) + menu_touch(90, *GAME_CENTER_TAP) + answer
        scenes, states = play_flow(player, run, bundle, frames, recorded)
        expect([scene for scene, _ in scenes] == ["Startup", "MainMenu"], "the menu should start once: %s" % scenes)
        expect(states and states[-1][0] > frames - 10, "the %s run's frames stopped at %s, not at frame %d" %
               (name, states[-1:], frames))
        before = set(state for frame, state in states if frame < 120)
        after = set(state for frame, state in states if frame > 130)
        expect(before == {0} and after == {1}, "after the Game Center taps the title should answer the %s: %s" % (name, states))
    # The same in a window (SDL's offscreen one), its frames paced by the display link.
    run = os.path.join(work, "window")
    seed_preferences(os.path.join(run, "home"), {"IntroSeen": 1})
    recorded = os.path.join(run, "window.input")
    with open(recorded, "w") as out:
        out.write(menu_touch(60, *GAME_CENTER_TAP) + "120 press return\n122 release return\n")
    status, stdout, stderr = run_player(player, run, ["-batchmode", "-fastframes", "-frames", "160", "-screen", "1136x640@1",
                                                      "-bundle", bundle, "-input", recorded],
                                        extra_environment={"SDL_VIDEODRIVER": "offscreen"})
    if "Screen: a window" not in stderr:
        return
    expect(status == 0, "the window's run ended with status %d:\n%s" % (status, stderr[-3000:]))
    states = menu_states(stdout.split("\n"))
    expect(states and states[-1][0] > 150 and set(state for frame, state in states if frame > 130) == {1},
           "in a window the title should answer the key after the Game Center tap: %s" % states)


# The audio kit's mix: 32-bit float stereo at 44,100 frames a second, which
# SDL's disk driver writes to its file as it plays.
MIX_RATE = 44100
MIX_FRAME_BYTES = 8
# The game's frame rate as the display link paces it headless.
PACED_FRAME_RATE = 30


def timed_run(player, run, bundle, frames, driver, extra=(), environment=None):
    """One headless run with the SDL audio driver named: its wall time in seconds."""
    os.makedirs(run, exist_ok=True)
    import time
    started = time.monotonic()
    status, stdout, stderr = run_player(player, run, ["-batchmode", "-headless", "-frames", str(frames), "-bundle", bundle] +
                                        list(extra), extra_environment=dict({"SDL_AUDIODRIVER": driver}, **(environment or {})))
    elapsed = time.monotonic() - started
    expect(status == 0, "the %s run's exit status is %d:\n%s" % (driver, status, stderr[-3000:]))
    return elapsed


def case_audio_output_once(player, writer, work):
    # The audio device opens once per run and stays open: a 240-frame run
    # back to back takes about the time with SDL's dummy driver that it takes
    # with no driver at all (within half again: the dummy driver's own mixing
    # thread costs up to a tenth more on a loaded machine, while a device
    # opened again every frame made it several times longer), and a paced run's
    # sound, written by SDL's disk
    # driver, fills its file for the frames' whole time (each reopening had
    # cut the file short).
    bundle = write_probe_bundle(writer, work)
    # The quickest of three each: the machine's other load only ever adds.
    times = {"none": [], "dummy": []}
    for attempt in range(3):
        for driver in ("none", "dummy"):
            times[driver].append(timed_run(player, os.path.join(work, "%s-%d" % (driver, attempt)), bundle, 240, driver,
                                           ["-fastframes"]))
    quiet, device = min(times["none"]), min(times["dummy"])
    expect(device <= quiet * 1.5, "240 frames took %.2f s with the dummy device, %.2f s without sound" % (device, quiet))

    frames = 240
    sound = os.path.join(work, "disk-audio.raw")
    elapsed = timed_run(player, os.path.join(work, "disk"), bundle, frames, "disk", ["-screen", "568x320@1"],
                        {"SDL_DISKAUDIOFILE": sound})
    expect(os.path.exists(sound), "the disk driver wrote no %s" % sound)
    seconds = os.path.getsize(sound) / float(MIX_FRAME_BYTES * MIX_RATE)
    frame_time = frames / float(PACED_FRAME_RATE)
    expect(abs(seconds - frame_time) <= 0.1 * frame_time and seconds <= elapsed,
           "the disk file holds %.2f s of sound for %d frames of %.2f s (the run took %.2f s)" %
           (seconds, frames, frame_time, elapsed))


def case_boss_fight_mix(player, writer, work):
    # The boss fight's recorded run (as in boss-defeat) with SDL's disk
    # driver capturing the mix: the music and every effect of the fight
    # together leave headroom, no sample reaching full scale (the kit would
    # saturate there). The frames run back to back, faster than the sound
    # plays, so the effects crowd closer than in play.
    recorded = write_boss_strikes(work)
    seed_preferences(os.path.join(work, "home"), {"IntroPanSeen": 1})
    bundle = write_boss_bundle(writer, work)
    sound = os.path.join(work, "boss-fight.raw")
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-fastframes", "-frames", "950", "-bundle", bundle,
                                                       "-input", recorded],
                                        extra_environment={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound})
    expect(status == 0, "exit status %d:\n%s" % (status, stderr[-3000:]))
    died = [frame for frame, name in probe_events(stdout.split("\n")) if name == "HitPoints::Died"]
    expect(len(died) == 1, "the boss should fall once in the fight: %s" % died)
    import array
    samples = array.array("f")
    with open(sound, "rb") as captured:
        samples.frombytes(captured.read())
    expect(len(samples) > MIX_RATE * 2, "the disk driver captured only %d samples" % len(samples))
    peak = max(abs(v) for v in samples)
    full = sum(1 for v in samples if abs(v) >= 1.0)
    expect(0.05 < peak < 1.0, "the fight's mix peaks at %.4f, %d samples at full scale" % (peak, full))


def case_scene_music(player, writer, work):
    # The scenes without a level's music player play their own music,
    # captured through SDL's disk driver: the intro (a fresh home), the
    # menu (the intro seen) and the ending, each heard in its first two
    # seconds and none reaching full scale. (The levels' music plays in
    # boss-fight-mix.)
    import array
    probe = write_probe_bundle(writer, work, first_area=False)
    for name, bundle, preferences in (("Intro", probe, {}), ("MainMenu", probe, {"IntroSeen": 1}),
                                      ("Ending", write_bundle_starting_in(writer, work, "Ending"), {})):
        run = os.path.join(work, name)
        seed_preferences(os.path.join(run, "home"), preferences)
        sound = os.path.join(run, "mix.raw")
        status, stdout, stderr = run_player(player, run, ["-batchmode", "-headless", "-fastframes", "-frames", "120",
                                                          "-bundle", bundle],
                                            extra_environment={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound})
        expect(status == 0, "%s: exit status %d:\n%s" % (name, status, stderr[-3000:]))
        scenes = [scene for scene, _ in scenes_started(stdout.split("\n"))]
        expect(scenes[-1] == name, "the run should play %s: %s" % (name, scenes))
        samples = array.array("f")
        with open(sound, "rb") as captured:
            samples.frombytes(captured.read())
        expect(len(samples) > MIX_RATE // 2, "%s: the disk driver captured only %d samples" % (name, len(samples)))
        peak = max(abs(v) for v in samples)
        expect(0.05 < peak < 1.0, "%s should play its music below full scale: the mix peaks at %.4f" % (name, peak))


def show_check_scene(player, writer, work, name, options):
    """The sprite check scene written with the writer's options, played for three frames; the third frame's PNG."""
    bundle = written_bundle(writer, work, ["--sprite-blend-check"] + options)
    run = os.path.join(work, "run-%s" % name)
    os.makedirs(run)
    play(player, run, bundle, 3, ["-screen", "1136x640@1", "-dumpframes", "3"])
    return os.path.join(run, "frame-3.png")

# The check terrain's one splat layer (tools/GameDataWriter/GameDataNames.h).
TERRAIN_CHECK_COLOUR = (40, 160, 60)


def case_terrain_check(player, writer, work):
    # A flat terrain of one layer under a camera looking straight down at its
    # middle: the screenshot of a headless run shows the layer's colour over
    # the middle of the screen, where the terrain is, and the black
    # background beyond its edges.
    for api in ("2", "3"):
        bundle = written_bundle(writer, work, ["--terrain-check", "--target-graphics", api])
        run = os.path.join(work, "run-api%s" % api)
        os.makedirs(run)
        shot = os.path.join(run, "terrain.png")
        lines = play(player, run, bundle, 3, ["-screenshot", shot])
        expect(not [line for line in lines if "Unable to find shaders used for the terrain engine" in line],
               "API %s: the terrain found no shaders" % api)
        expect(os.path.exists(shot), "API %s: no screenshot was written" % api)
        width, height, channels, rows = read_png(shot)
        pixel = lambda x, y: tuple(rows[y][channels * x:channels * x + 3])
        # The camera sees 320 units of height over the terrain's 256: half a unit a pixel on the landscape screen.
        for x, y in ((width // 2, height // 2), (width // 2 - height // 4, height // 2), (width // 2, height // 3)):
            shown = pixel(x, y)
            expect(all(abs(c - t) <= 3 for c, t in zip(shown, TERRAIN_CHECK_COLOUR)),
                   "API %s: the terrain at (%d, %d) shows %s, not its layer's %s" % (api, x, y, shown, TERRAIN_CHECK_COLOUR))
        # Beyond its edges, above, below and to the sides, the background.
        for x, y in ((width // 2, 4), (width // 2, height - 5), (width // 8, height // 2), (width - width // 8, height // 2)):
            expect(pixel(x, y) == (0, 0, 0), "API %s: the background at (%d, %d) shows %s" % (api, x, y, pixel(x, y)))


def case_sprite_blend(player, writer, work):
    # A half-transparent sprite (alpha 128 of 255) over an opaque one, on each
    # OpenGL ES device: where they overlap the frame shows their mean, and
    # the opaque one alone outside the veil; nothing of the veil is lost.
    opaque, veil = GROUND_COLOUR, (250, 250, 250)
    alpha = 128 / 255.0
    mean = tuple(v * alpha + o * (1 - alpha) for v, o in zip(veil, opaque))
    for api in ("-1", "2"):
        shown = show_check_scene(player, writer, work, "api%s" % api, ["--target-graphics", api])
        width, height, channels, rows = read_png(shown)
        pixel = lambda x, y: tuple(rows[y][channels * x:channels * x + 3])
        # Ten units of height: the veil's three units around the middle, the opaque six.
        centre = pixel(width // 2, height // 2)
        expect(all(abs(c - m) <= 2 for c, m in zip(centre, mean)),
               "API %s: the veil over the opaque sprite shows %s, not their mean %s" % (api, centre, mean))
        beside = pixel(width // 2 - height // 4, height // 2)
        expect(beside == opaque, "API %s: the opaque sprite beside the veil shows %s" % (api, beside))
        expect(pixel(4, 4) == (0, 0, 0), "API %s: the background shows %s" % (api, pixel(4, 4)))


def turned_sprite_edges(path):
    """The pixels of the check scene's turned sprite that lie between the black background and its colour."""
    width, height, channels, rows = read_png(path)
    # The sprite is 2 units square turned by 45 degrees, 6 units left of the middle
    # (64 pixels per unit): its corners reach 1.42 units out.
    centre_x, centre_y, reach = width // 2 - 6 * 64, height // 2, 100
    edges = 0
    for y in range(centre_y - reach, centre_y + reach):
        for x in range(centre_x - reach, centre_x + reach):
            red = rows[y][channels * x]
            if 16 < red < HERO_COLOUR[0] - 16:
                edges += 1
    return edges


def case_screen_multisampling(player, writer, work):
    # The check scene's turned sprite on the OpenGL ES 3.0 screen: with four
    # samples its edges are resolved into colours between the background's
    # and its own; without multisampling none are.
    edges = {}
    for samples in ("4", "0"):
        shown = show_check_scene(player, writer, work, "samples%s" % samples, ["--anti-aliasing", samples])
        edges[samples] = turned_sprite_edges(shown)
    expect(edges["4"] > 100, "with four samples only %d edge pixels are smoothed" % edges["4"])
    expect(edges["0"] == 0, "without multisampling %d edge pixels are smoothed" % edges["0"])


def play_level_from(player, writer, work, scene, frames, recorded="", shown=()):
    """A probe bundle starting in the scene, played on a 1136 x 640 screen with the recorded input and the frames
    dumped: the probe's lines."""
    bundle = write_bundle_starting_in(writer, work, scene)
    extra = ["-screen", "1136x640@1"] + [argument for frame in shown for argument in ("-dumpframes", str(frame))]
    if recorded:
        path = os.path.join(work, scene + ".input")
        with open(path, "w") as out:
            out.write(recorded)
        extra += ["-input", path]
    return play(player, work, bundle, frames, extra)


# A walker's flat colour (tools/GameDataWriter/LevelSprites.cpp).
WALKER_COLOUR = (200, 40, 40)
WALKER_SHOWN_FRAMES = (60, 200)


def case_walker_patrol(player, writer, work):
    # FirstArea_3 left alone: its first walker stands at the right edge of
    # the first view, so its sprite is in view from the start, which starts
    # its walk toward the hero at the spawn point. Its sprite's columns move
    # left between the two dumped frames, and reaching the hero, who never
    # moves (nothing is pressed), it costs the hero a hit point. No script
    # raises.
    lines = play_level_from(player, writer, work, "FirstArea_3", 520, shown=WALKER_SHOWN_FRAMES)
    spans = []
    for frame in WALKER_SHOWN_FRAMES:
        _, shown = colour_spans(os.path.join(work, "frame-%d.png" % frame), WALKER_COLOUR)
        expect(len(shown) == 1, "frame %d should show one walker: %s" % (frame, shown))
        spans.append(shown[0])
    # 140 frames at the walker's 1.5 units a second (64 pixels a unit): 224 pixels.
    moved = spans[0][0] - spans[1][0]
    expect(200 <= moved <= 250, "the walker should walk left about 224 pixels between the frames: %s" % spans)
    samples = probe_samples(lines)
    expect(samples and all(abs(s[1] - samples[0][1]) < 0.01 for s in samples), "the hero moved: %s" % samples[-1:])
    hurt = [(frame, value) for frame, name, value in probe_event_values(lines) if name == "LevelSession::Damaged"]
    expect(len(hurt) == 1 and hurt[0][1] == 2 and hurt[0][0] > WALKER_SHOWN_FRAMES[1],
           "the walker should reach the standing hero and cost it one hit point: %s" % hurt)


# Where an area level's first numbered item lies on the run (tools/GameDataWriter/AreaLevels.cpp).
AREA_LEVEL_FIRST_ITEM_X = 1.0


def case_bonus_level_run(player, writer, work):
    # FinalArea_1, the bonus grid's first level, run right from the spawn
    # point past the place an area level keeps its first numbered item: the
    # bonus levels' HUD has no row of found items, so their levels hold
    # none, and nothing the hero touches on the way raises (play checks).
    lines = play_level_from(player, writer, work, "FinalArea_1", 260, "30 press right\n240 release right\n")
    samples = probe_samples(lines)
    expect(samples and samples[-1][1] > AREA_LEVEL_FIRST_ITEM_X + 3.0,
           "the hero did not run past the first item's place: %s" % samples[-1:])


# FourthArea_2 (tools/GameDataWriter/AreaLevels.cpp): its exit at x = 24
# and the wall past it at 27 (1 wide), which the hero of width 0.6 stops at.
CHAIN_EXIT_X = 24.0
CHAIN_WALL_STOP_X = 27.0 - 0.5 - HERO_SIZE[0] / 2
# The results' Next button at the bottom centre of a 1136 x 640 screen, touched from the bottom left.
CHAIN_NEXT_TOUCH = (568, 23)
CHAIN_INPUT = "10 press right\n400 release right\n600 touch 0 down %d %d\n602 touch 0 up %d %d\n" % (CHAIN_NEXT_TOUCH * 2)


def case_level_chain(player, writer, work):
    # The fourth area's second level played to its exit by holding right:
    # the hero runs on by itself after the completion and stops at the wall
    # past the exit, in the level, behind the results. A tap on the results'
    # Next loads the next level of the table, the boss level FourthArea_3,
    # which the bundle holds; the completion stored its unlock. No script raises.
    lines = play_level_from(player, writer, work, "FourthArea_2", 700, CHAIN_INPUT)
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == ["FourthArea_2", "FourthArea_3"] and scenes[1][1] > 600,
           "Next should load the boss level after the tap at frame 600: %s" % scenes)
    done = [frame for frame, name in probe_events(lines) if name == "LevelSession::LevelCompleted"]
    expect(len(done) == 1, "the level should complete once: %s" % done)
    after = [s for s in probe_samples(lines) if done[0] + 60 <= s[0] < scenes[1][1]]
    expect(after and all(abs(s[1] - CHAIN_WALL_STOP_X) < 0.05 and abs(s[2] - HERO_STANDING_Y) < 0.05 for s in after),
           "after the completion the hero should stand at the wall (x=%.2f): %s" % (CHAIN_WALL_STOP_X, after[:2]))
    preferences = saved_preferences(os.path.join(work, "home"))
    expect(preferences.get("FourthArea_3") == "1", "the completion should unlock FourthArea_3: %s" % preferences)


# Keys only on the menu: return on the title, the right arrow from Play (which
# the main menu focuses) to the bonus levels, return on them, escape back.
MENU_KEYS_INPUT = ("20 press escape\n22 release escape\n"
                   "40 press return\n42 release return\n120 press right\n122 release right\n"
                   "160 press return\n162 release return\n240 press escape\n242 release escape\n")


# Frames before and after the arrow moved the focus, and the screen row through the main menu's two buttons.
MENU_FOCUS_FRAMES = (110, 150)
MENU_BUTTON_ROW = 300


def menu_button_widths(path):
    """The widths of the menu buttons' colour runs along the row through the main menu's Play and bonus buttons."""
    width, height, channels, rows = read_png(path)
    row = rows[MENU_BUTTON_ROW]
    runs = []
    for x in range(width):
        if tuple(row[x * channels:x * channels + 3]) == MENU_BUTTON_COLOUR:
            if runs and runs[-1][1] == x - 1:
                runs[-1][1] = x
            else:
                runs.append([x, x])
    # Runs broken by the labels' letters join up again.
    joined = []
    for run in runs:
        if joined and run[0] - joined[-1][1] < 40:
            joined[-1][1] = run[1]
        else:
            joined.append(run)
    return [last - first + 1 for first, last in joined]


def case_menu_keys(player, writer, work):
    # The menu driven by the keyboard alone, through the controller
    # navigation: escape on the title does nothing (no screen takes the
    # title back, the quit screen stays away), return leaves the title for
    # the main menu (state 1), the
    # right arrow moves the focus from Play to the bonus button, which shows
    # it grown (the kit's hover look), return presses it (the bonus grid,
    # state 6) and escape goes back (state 1).
    bundle = write_probe_bundle(writer, work, first_area=False)
    seed_preferences(os.path.join(work, "home"), {"IntroSeen": 1})
    recorded = os.path.join(work, "menu-keys.input")
    with open(recorded, "w") as out:
        out.write(MENU_KEYS_INPUT)
    lines = play(player, work, bundle, 300, ["-screen", "1136x640@1", "-input", recorded] +
                 [argument for frame in MENU_FOCUS_FRAMES for argument in ("-dumpframes", str(frame))])
    states = menu_states(lines)
    for start, end, state in ((2, 40, 0), (50, 160, 1), (170, 240, 6), (250, 300, 1)):
        seen = set(value for frame, value in states if start < frame < end)
        expect(seen == {state}, "between frames %d and %d the menu should be in state %d: %s" % (start, end, state, states))
    # The focus shows: before the arrow the two buttons are alike; after it
    # the focused bonus button has grown, Play has not.
    widths = {frame: menu_button_widths(os.path.join(work, "frame-%d.png" % frame)) for frame in MENU_FOCUS_FRAMES}
    before, after = widths[MENU_FOCUS_FRAMES[0]], widths[MENU_FOCUS_FRAMES[1]]
    expect(len(before) == 2 and before[0] == before[1], "Play and the bonus button should start alike: %s" % widths)
    expect(len(after) == 2 and after[0] == before[0] and 1.1 < after[1] / float(before[1]) < 1.2,
           "the focused bonus button should show grown beside Play: %s" % widths)


def case_intro_keys(player, writer, work):
    # A first launch's intro skipped by a key, space in one fresh home and
    # return in another: the intro stores its flag and goes on to
    # FirstArea_1, as a tap on its skip button does.
    bundle = write_probe_bundle(writer, work, first_area=False)
    for key in ("space", "return"):
        run = os.path.join(work, key)
        scenes, _ = play_flow(player, run, bundle, 120, "40 press %s\n42 release %s\n" % (key, key))
        expect([name for name, _ in scenes] == ["Startup", "Intro", "FirstArea_1"] and scenes[2][1] > 40,
               "%s should skip the intro to FirstArea_1: %s" % (key, scenes))
        expect(saved_preferences(os.path.join(run, "home")).get("IntroSeen") == "1", "%s left IntroSeen unset" % key)


# The spikes' flat colour (tools/GameDataWriter/LevelSprites.cpp); the
# trap's lowered spikes are 0.15 units high, its raised ones 0.5 (64 pixels a unit).
SPIKES_COLOUR = (160, 160, 170)
TRAP_SHOWN_FRAMES = tuple(range(200, 336, 15))


def case_trap_cycle(player, writer, work):
    # SecondArea_2's cycling trap: the hero runs right and stops with the
    # trap in view (no other spikes are), which starts its cycle; the dumped
    # frames, 0.25 s apart over more than a cycle of 2.5 s, show its spikes
    # lowered (about 10 pixels high) and raised (about 32).
    play_level_from(player, writer, work, "SecondArea_2", TRAP_SHOWN_FRAMES[-1] + 1, "10 press right\n150 release right\n",
                    TRAP_SHOWN_FRAMES)
    heights = []
    for frame in TRAP_SHOWN_FRAMES:
        width, height, channels, rows = read_png(os.path.join(work, "frame-%d.png" % frame))
        shown = [y for y in range(height) if any(tuple(rows[y][x * channels:x * channels + 3]) == SPIKES_COLOUR
                                                  for x in range(0, width, 2))]
        expect(shown, "frame %d shows no trap" % frame)
        heights.append(max(shown) - min(shown) + 1)
    expect(any(8 <= h <= 12 for h in heights) and any(30 <= h <= 34 for h in heights),
           "the trap's spikes should be seen lowered and raised: %s" % heights)


# The lobbed shots' flat colour (tools/GameDataWriter/LevelSprites.cpp).
SHOT_COLOUR = (250, 120, 20)
SHOOTER_SHOWN_FRAMES = tuple(range(200, 411, 30))


def case_shooter_fire(player, writer, work):
    # ThirdArea_2's gun past the spikes: the hero runs right and stops with
    # the gun at the view's right edge, which starts its fire; its lobbed
    # shots, 0.4 units wide, fly toward the hero: the dumped frames show a
    # shot in some of them, and none before the gun came into view.
    play_level_from(player, writer, work, "ThirdArea_2", SHOOTER_SHOWN_FRAMES[-1] + 1, "10 press right\n190 release right\n",
                    (60,) + SHOOTER_SHOWN_FRAMES)

    def shot_pixels(frame):
        width, height, channels, rows = read_png(os.path.join(work, "frame-%d.png" % frame))
        return sum(1 for y in range(height) for x in range(width) if tuple(rows[y][x * channels:x * channels + 3]) == SHOT_COLOUR)
    expect(shot_pixels(60) == 0, "a shot flies before the gun is in view")
    shown = [shot_pixels(frame) for frame in SHOOTER_SHOWN_FRAMES]
    expect(any(count > 300 for count in shown), "the gun's shots should show in flight: %s" % shown)


ENEMY_LINE = re.compile(r"^FrameProbe frame=(\d+) enemy=(\S+) at=(-?[\d.]+),(-?[\d.]+)$")
# The enemies' flat colours (tools/GameDataWriter/LevelSprites.cpp).
FLYER_COLOUR = (230, 90, 170)
ATTACKER_COLOUR = (150, 20, 60)
BOMBER_COLOUR = (60, 70, 80)
HOPPER_COLOUR = (110, 160, 40)
# The hopping shooter's floor (Game/World/Enemies/HoppingShooter.h) and its body's half height.
HOPPER_FLOOR_Y = -20.0
HOPPER_HALF_HEIGHT = 1.0
ENEMY_RUN_FRAMES = 900
ENEMY_SHOWN_FRAMES = (100, 300)


def enemy_track(lines, name):
    """(frame, x, y) of each probe line placing the named enemy."""
    return [(int(m.group(1)), float(m.group(3)), float(m.group(4)))
            for m in map(ENEMY_LINE.match, lines) if m and m.group(2) == name]


def expect_enemy_hits(lines, name, track, source, reach):
    """Some of the hero's losses come with a hit of the source at the same frame while the enemy was within reach of
    the hero: the frames of those losses."""
    samples = probe_samples(lines)
    events = probe_events(lines, sources=True)
    sources = set(frame for frame, event in events if event == source)
    losses = [frame for frame, event in events if event == "LevelSession::Damaged"]
    caused = []
    for frame in losses:
        if frame not in sources:
            continue
        hero = [s for s in samples if abs(s[0] - frame) <= 10]
        near = [t for t in track if abs(t[0] - frame) <= 10]
        if hero and near and min(math.hypot(t[1] - hero[0][1], t[2] - hero[0][2]) for t in near) <= reach:
            caused.append(frame)
    expect(caused, "%s should cost the hero hit points through %s within %.1f units: losses %s, %s at %s" %
           (name, source, reach, losses, source, sorted(sources)[:10]))
    return caused


def play_enemy_level(player, writer, work, scene, name, colour):
    """The level played with the hero left standing at the spawn: the probe's lines and the enemy's track; the enemy
    shows in its colour in a dumped frame and moves more than two units over the run."""
    lines = play_level_from(player, writer, work, scene, ENEMY_RUN_FRAMES, shown=ENEMY_SHOWN_FRAMES)
    track = enemy_track(lines, name)
    expect(len(track) > 20, "%s should be placed and active in %s: %d probe lines" % (name, scene, len(track)))
    shown = [frame for frame in ENEMY_SHOWN_FRAMES
             if colour_spans(os.path.join(work, "frame-%d.png" % frame), colour)[1]]
    expect(shown, "%s should show in its colour in a dumped frame of %s" % (name, scene))
    xs = [t[1] for t in track]
    expect(max(xs) - min(xs) > 2.0, "%s should move: x from %.2f to %.2f" % (name, min(xs), max(xs)))
    return lines, track


def case_homing_flyer(player, writer, work):
    # FirstArea_5's homing flyer, in the first view: it flies straight at
    # the standing hero's head, touches him (a hit point) and keeps away
    # until it is four units off, then comes back: its distance to the hero
    # falls below one unit and rises past three again after.
    lines, track = play_enemy_level(player, writer, work, "FirstArea_5", "HomingFlyer", FLYER_COLOUR)
    hero = (HERO_SPAWN_X, HERO_STANDING_Y + 0.5)
    distances = [(frame, math.hypot(x - hero[0], y - hero[1])) for frame, x, y in track]
    close = [frame for frame, d in distances if d < 1.0]
    expect(close, "the flyer should reach the hero: %s" % distances[::10])
    expect(any(d > 3.0 for frame, d in distances if frame > close[0]), "the flyer should keep away after its touch")
    expect_enemy_hits(lines, "HomingFlyer", track, "HazardZone::PlayerHit", 1.2)


def case_jumping_attacker(player, writer, work):
    # FirstArea_7's jumping attacker walks at the standing hero and, with him
    # within reach ahead, leaps at him (its height rises over a unit above
    # its walk) and lands on him: a hit point.
    lines, track = play_enemy_level(player, writer, work, "FirstArea_7", "JumpingAttacker", ATTACKER_COLOUR)
    expect(max(y for _, _, y in track) > HERO_STANDING_Y + 1.0, "the attacker should leap: %s" % track[::10])
    expect_enemy_hits(lines, "JumpingAttacker", track, "HazardZone::PlayerHit", 1.2)


def case_melee_walker(player, writer, work):
    # SecondArea_3's melee walker walks at the standing hero, stops within
    # reach and strikes: its strike animation's frame hurts the hero through
    # the attack cycle's hit, not by touch.
    lines, track = play_enemy_level(player, writer, work, "SecondArea_3", "MeleeWalker", ATTACKER_COLOUR)
    expect_enemy_hits(lines, "MeleeWalker", track, "EnemyBase::PlayerHit", 1.5)


def case_charging_walker(player, writer, work):
    # ThirdArea_3's charging walker walks at the standing hero, stops, then
    # charges through him at over three units a second (a hit point) and
    # turns after its charge.
    lines, track = play_enemy_level(player, writer, work, "ThirdArea_3", "ChargingWalker", ATTACKER_COLOUR)
    speeds = [abs(b[1] - a[1]) / ((b[0] - a[0]) / 60.0) for a, b in zip(track, track[1:]) if b[0] > a[0]]
    expect(max(speeds) > 3.0, "the walker should charge: fastest %.2f units a second" % max(speeds))
    expect_enemy_hits(lines, "ChargingWalker", track, "HazardZone::PlayerHit", 1.2)


def case_bomber_flyer(player, writer, work):
    # FourthArea_1's bomber flies in to its anchor, hovers over the standing
    # hero, bobbing, and drops its bombs on him: a bomb's burst catches him.
    lines, track = play_enemy_level(player, writer, work, "FourthArea_1", "BomberFlyer", BOMBER_COLOUR)
    over = [y for frame, x, y in track if abs(x - HERO_SPAWN_X) < 0.5]
    expect(over and max(over) - min(over) > 0.3, "the bomber should hover over the hero, bobbing: %s" % track[::10])
    caught = expect_enemy_hits(lines, "BomberFlyer", track, "Explosion::PlayerCaught", 6.0)
    expect(caught[0] > 150, "a bomb should catch the hero only after the bomber came over him: %s" % caught)


def case_hopping_shooter(player, writer, work):
    # ThirdArea_10, the hopping shooter's arena on its floor at y = -20: it
    # hops after the standing hero (landing on him costs a hit point), then
    # jumps to the nearer edge and fires its shots, whose bursts catch him;
    # it never sinks below its floor.
    lines, track = play_enemy_level(player, writer, work, "ThirdArea_10", "HoppingShooter", HOPPER_COLOUR)
    ground = HOPPER_FLOOR_Y + HOPPER_HALF_HEIGHT
    expect(min(y for _, _, y in track) >= ground - 0.01, "the shooter sank below its floor: %s" % track[::10])
    expect(max(y for _, _, y in track) > ground + 2.0, "the shooter should hop: %s" % track[::10])
    expect_enemy_hits(lines, "HoppingShooter", track, "HazardZone::PlayerHit", 1.6)
    expect_enemy_hits(lines, "HoppingShooter", track, "Explosion::PlayerCaught", 30.0)


# The level's five touch buttons as the touch layout places them on a 1136 x 640 screen (the narrow screen's offsets
# from the bottom corners of the UI camera's view): left, right, attack, jump and ranged.
LEVEL_TOUCH_BUTTONS = ((-6.8125 + 0.75, -3.375), (-6.8125 + 3.25, -3.375), (6.8125 - 3.25, -3.375),
                       (6.8125 - 0.75, -3.375), (6.8125 - 0.75, -3.875 + 3.0))
# While the controller is plugged in its stick (joystick 1's x axis) is pushed left from frame 120 to 180.
CONTROLLER_INPUT = ("20 touch 0 down %d %d\n40 touch 0 up %d %d\n60 controller attach\n120 axis 1 0 -1.0\n"
                    "180 axis 1 0 0\n300 controller detach\n" % (ui_touch_point(LEVEL_TOUCH_BUTTONS[1]) * 2))
CONTROLLER_STICK_FRAMES = (120, 180)
CONTROLLER_SHOWN_FRAMES = (50, 200, 440)


def case_touch_buttons_controller(player, writer, work):
    # FirstArea_3 with the touch buttons: the five show at their places and
    # work (a finger on the right button moves the hero right); a game
    # controller plugged in at frame 60 hides all five within the watcher's
    # poll of a second, its stick walks the hero left, and pulled out at
    # frame 300 they show again.
    lines = play_level_from(player, writer, work, "FirstArea_3", 450, CONTROLLER_INPUT, CONTROLLER_SHOWN_FRAMES)
    shown = {}
    for frame in CONTROLLER_SHOWN_FRAMES:
        width, height, channels, rows = read_png(os.path.join(work, "frame-%d.png" % frame))
        shown[frame] = [colour_near(rows, channels, point, TOUCH_BUTTON_COLOUR, 0.1) for point in LEVEL_TOUCH_BUTTONS]
    expect(all(shown[50]) and all(shown[440]), "the five touch buttons should show without a controller: %s" % shown)
    expect(not any(shown[200]), "a connected controller should hide the touch buttons: %s" % shown)
    moved = [s for s in probe_samples(lines) if s[0] <= 50]
    expect(moved and moved[-1][1] > HERO_SPAWN_X + 0.5, "the right button should move the hero right: %s" % moved[-2:])
    # The recorded stick reaches the game while the software controller is
    # plugged in (its polling leaves the recorded axis alone).
    x = {s[0]: s[1] for s in probe_samples(lines)}
    start, end = CONTROLLER_STICK_FRAMES
    expect(x[end] < x[start] - 1.0, "the controller's stick pushed left should walk the hero left: x %.2f at frame %d, "
           "%.2f at %d" % (x[start], start, x[end], end))


# The intro's four story pages, each showing one picture in its flat colour
# (coin, boss, walker, gate: tools/GameDataWriter/LevelSprites.cpp), stepped
# by taps at the screen's centre; the last tap ends the intro.
INTRO_PAGE_COLOURS = ((250, 210, 40), (120, 40, 160), (200, 40, 40), (70, 70, 90))
INTRO_PAGE_TAPS = (60, 120, 180, 240)
INTRO_SHOWN_FRAMES = (50, 110, 170, 230)
INTRO_CAPTION_BOX = ((30, 20), (160, 70))


def case_intro_pages(player, writer, work):
    # A first launch's intro tells its story: the game's caption at the top
    # left and the first page; each tap at the centre brings in the next
    # page (its picture shows, the earlier page's is gone), the fourth ends
    # the intro, which stores its flag and goes on to FirstArea_1.
    bundle = write_probe_bundle(writer, work, first_area=False)
    recorded = "".join("%d touch 0 down %d %d\n%d touch 0 up %d %d\n" % ((frame,) + PAGE_TAP + (frame + 2,) + PAGE_TAP)
                       for frame in INTRO_PAGE_TAPS)
    scenes, _ = play_flow(player, work, bundle, 300, recorded)
    expect([name for name, _ in scenes] == ["Startup", "Intro", "FirstArea_1"] and scenes[2][1] > INTRO_PAGE_TAPS[-1],
           "the last page's tap should end the intro into FirstArea_1: %s" % scenes)
    expect(saved_preferences(os.path.join(work, "home")).get("IntroSeen") == "1", "the intro's end left IntroSeen unset")
    shown = os.path.join(work, "shown")
    os.makedirs(os.path.join(shown, "home"))
    path = os.path.join(shown, "intro.input")
    with open(path, "w") as out:
        out.write(recorded)
    status, stdout, stderr = run_player(player, shown, ["-batchmode", "-headless", "-fastframes", "-frames", "235",
                                                        "-bundle", bundle, "-screen", "1136x640@1", "-input", path] +
                                        [a for frame in INTRO_SHOWN_FRAMES for a in ("-dumpframes", str(frame))])
    expect(status == 0, "the shown run failed:\n%s" % stderr[-2000:])
    for page, frame in enumerate(INTRO_SHOWN_FRAMES):
        width, height, channels, rows = read_png(os.path.join(shown, "frame-%d.png" % frame))
        colours = set(tuple(row[x * channels:x * channels + 3]) for row in rows[::4] for x in range(0, width, 4))
        present = [colour in colours for colour in INTRO_PAGE_COLOURS]
        expect(present == [i == page for i in range(len(INTRO_PAGE_COLOURS))],
               "frame %d should show page %d's picture alone: %s" % (frame, page + 1, present))
        (left, top), (right, bottom) = INTRO_CAPTION_BOX
        white = sum(1 for y in range(top, bottom) for x in range(left, right) if min(rows[y][x * channels:x * channels + 3]) > 200)
        expect(white > 50, "frame %d should show the caption at the top left" % frame)


# FirstArea_1's first play: the attack button shows once the hero reaches x = 3, the ranged one once past x = 10
# (tools/GameDataWriter/FirstAreaLevel.cpp); the frames before, between and after, and a second play's first frame.
CONTROLS_RUN = "10 press right\n300 release right\n"
CONTROLS_SHOWN_FRAMES = (60, 140, 200)
# The keys' hint panel under the HUD's top row (8 units wide at y = 2.2, the results panels' colour), in view from
# the start until the hero's first input (frame 10): a point of it clear of its text.
KEYS_HINT_POINT = (-3.8, 2.2)
KEYS_HINT_FRAME = 5
CONTROLS_WANTED = {60: (True, True, False, True, False), 140: (True, True, True, True, False),
                   200: (True, True, True, True, True)}


def touch_buttons_shown(path):
    width, height, channels, rows = read_png(path)
    return tuple(colour_near(rows, channels, point, TOUCH_BUTTON_COLOUR, 0.1) for point in LEVEL_TOUCH_BUTTONS)


def case_first_level_controls(player, writer, work):
    # A new player's FirstArea_1 shows the keys until the hero first moves,
    # and its touch controls once, as the hero meets them: the move and jump
    # buttons from the start, the attack button
    # from the trigger before the walker, the ranged button from the one
    # past it. The first play stores that they were shown: a second play in
    # the same home shows all five from its start and no keys' hint.
    bundle = write_probe_bundle(writer, work)
    recorded = os.path.join(work, "controls.input")
    with open(recorded, "w") as out:
        out.write(CONTROLS_RUN)
    first = os.path.join(work, "first")
    os.makedirs(first)
    status, stdout, stderr = run_player(player, first, ["-batchmode", "-headless", "-fastframes", "-frames", "210",
                                                        "-bundle", bundle, "-screen", "1136x640@1", "-input", recorded] +
                                        [a for frame in (KEYS_HINT_FRAME,) + CONTROLS_SHOWN_FRAMES
                                         for a in ("-dumpframes", str(frame))])
    expect(status == 0, "the first play failed:\n%s" % stderr[-2000:])
    hint = []
    for frame in (KEYS_HINT_FRAME, CONTROLS_SHOWN_FRAMES[0]):
        width, height, channels, rows = read_png(os.path.join(first, "frame-%d.png" % frame))
        hint.append(colour_near(rows, channels, KEYS_HINT_POINT, RESULTS_PANEL_COLOUR, 0.1))
    expect(hint == [True, False], "the keys' hint should show until the hero's first input: %s" % hint)
    shown = {frame: touch_buttons_shown(os.path.join(first, "frame-%d.png" % frame)) for frame in CONTROLS_SHOWN_FRAMES}
    expect(shown == CONTROLS_WANTED, "the first play should bring in the attack, then the ranged button: %s" % shown)
    expect(read_preferences(os.path.join(first, "home")).get("FirstLevelControlsShown") == "1",
           "the first play should store FirstLevelControlsShown")
    status, stdout, stderr = run_player(player, first, ["-batchmode", "-headless", "-fastframes", "-frames", "30",
                                                        "-bundle", bundle, "-screen", "1136x640@1", "-dumpframes", "20"])
    expect(status == 0, "the second play failed:\n%s" % stderr[-2000:])
    again = touch_buttons_shown(os.path.join(first, "frame-20.png"))
    expect(all(again), "a second play should show all five buttons at once: %s" % (again,))
    width, height, channels, rows = read_png(os.path.join(first, "frame-20.png"))
    expect(not colour_near(rows, channels, KEYS_HINT_POINT, RESULTS_PANEL_COLOUR, 0.1),
           "a second play should not show the keys' hint again")


# The wider screen of the edge check: the UI camera's half-height of 3.84 units spans 720 pixels there.
WIDE_SCREEN = (1280, 720)


def wide_touch(frame, x, y):
    """A tap on the UI camera's world point (x, y) of the 1280 x 720 screen."""
    scale = WIDE_SCREEN[1] / (2.0 * UI_HALF_HEIGHT)
    px, py = round(WIDE_SCREEN[0] / 2 + x * scale), round(WIDE_SCREEN[1] / 2 + y * scale)
    return "%d touch 0 down %d %d\n%d touch 0 up %d %d\n" % (frame, px, py, frame + 2, px, py)


# The menu's screens one after another, each tapped 20 frames past a probe's look so no screen slides while it
# looks: the title, the main menu, the areas, the first area's levels, back twice to the title, the shop's grid,
# back, the options and their touch controls.
WIDE_MENU_WALK = (wide_touch(80, 0.0, -1.5) + wide_touch(140, -2.5, 0.0) + wide_touch(200, -4.0, 0.0) +
                  "260 press escape\n262 release escape\n320 press escape\n322 release escape\n" +
                  wide_touch(380, 0.0, -3.175) + "440 press escape\n442 release escape\n" +
                  wide_touch(500, *OPTIONS_TAP) + wide_touch(560, *CONTROLS_TAP))
# The bonus grid by keys (return, the right arrow, return; then back twice to the title), then the shop's grid, an
# upgrade's purchase view and, with no coins, its Buy button's refusal.
WIDE_SHOP_WALK = ("40 press return\n42 release return\n120 press right\n122 release right\n160 press return\n"
                  "162 release return\n260 press escape\n262 release escape\n320 press escape\n322 release escape\n" +
                  wide_touch(380, 0.0, -3.175) + wide_touch(440, -4.0, 1.25) + wide_touch(500, 0.0, -0.9))
# The intro's four pages stepped by taps at the centre (the last ends it), and the ending's six.
WIDE_INTRO_TAPS = "".join(wide_touch(frame, 0.0, 0.0) for frame in (80, 140, 200, 260))
WIDE_ENDING_TAPS = "".join(wide_touch(frame, 0.0, 0.0) for frame in (80, 140, 200, 260, 320, 380))
WIDE_LEVEL_RUN = "10 press right\n420 release right\n"
WIDE_PAUSE = "80 press escape\n82 release escape\n"


# A frame before the pause (escape at frame 80) and one in the pause view.
WIDE_PAUSE_SHOWN = (60, 150)
PAUSE_PANEL_WIDTH = 3.4


def expect_pause_view_clear(folder):
    """Before the pause the keys' hint shows (a panel of the results' colour wider than the pause view's); in the
    pause view the panels of that colour are the pause view's alone (one region, as wide as its panel), and no slot
    of the HUD's top row touches it."""
    scale = WIDE_SCREEN[1] / (2.0 * UI_HALF_HEIGHT)
    widths = []
    for frame in WIDE_PAUSE_SHOWN:
        width, height, channels, rows = read_png(os.path.join(folder, "frame-%d.png" % frame))
        panels = [r for r in colour_regions(width, height, channels, rows, RESULTS_PANEL_COLOUR) if len(r) > 1000]
        widths.append([max(x for x, _ in r) - min(x for x, _ in r) + 1 for r in panels])
    expect(len(widths[0]) == 1 and widths[0][0] > 6 * scale,
           "frame %d should show the keys' hint: the panels' widths %s" % (WIDE_PAUSE_SHOWN[0], widths[0]))
    expect(len(widths[1]) == 1 and abs(widths[1][0] - PAUSE_PANEL_WIDTH * scale) <= 3,
           "frame %d should show the pause view's panel alone, %.0f wide: the panels' widths %s" %
           (WIDE_PAUSE_SHOWN[1], PAUSE_PANEL_WIDTH * scale, widths[1]))
    touching = []
    for region in colour_regions(width, height, channels, rows, HUD_SLOT_COLOUR):
        left, right = min(x for x, _ in region) - 1, max(x for x, _ in region) + 1
        top, bottom = min(y for _, y in region) - 1, max(y for _, y in region) + 1
        ring = [(x, y) for x in range(max(left, 0), min(right, width - 1) + 1)
                for y in range(max(top, 0), min(bottom, height - 1) + 1)]
        if any(tuple(rows[y][x * channels:x * channels + 3]) == RESULTS_PANEL_COLOUR for x, y in ring):
            touching.append((left + 1, top + 1))
    expect(not touching, "frame %d: HUD slots at %s touch the pause view's panel" % (WIDE_PAUSE_SHOWN[1], touching))


def case_screen_edges_wide(player, writer, work):
    # On a 1280 x 720 screen, as on the 1136 x 640 one of every other case
    # (their runs check it too), nothing the UI camera draws is cut by the
    # screen's edge when the probe looks: the menu's screens from the title
    # to the shop, the bonus grid, the shop's purchase view and refusal, the
    # intro's pages, FirstArea_1 played to its results, its pause view (clear
    # of the HUD's top row and the keys' hint), the timed level's clock and
    # its results, the boss level's HUD with the boss's bar through the
    # fight and the ending's pages.
    screen = ["-screen", "%dx%d@1" % WIDE_SCREEN]

    def run(name, bundle, frames, recorded, seeded, shown=()):
        folder = os.path.join(work, name)
        os.makedirs(folder)
        seed_preferences(os.path.join(folder, "home"), seeded)
        path = os.path.join(folder, "recorded.input")
        with open(path, "w") as out:
            out.write(recorded)
        return play(player, folder, bundle, frames, screen + ["-input", path] +
                    [a for frame in shown for a in ("-dumpframes", str(frame))])

    menus = write_probe_bundle(writer, work, first_area=False)
    level = write_probe_bundle(writer, work)
    ending = write_bundle_starting_in(writer, work, "Ending")
    timed = write_bundle_starting_in(writer, work, "FirstArea_2")
    with open(write_boss_strikes(work)) as strikes:
        boss_fight = strikes.read()
    # A first play, paused before the hero moves: the keys' hint shows until
    # the pause and stands aside for the pause view.
    runs = {"menu": (menus, 700, WIDE_MENU_WALK, {"IntroSeen": 1}, ()),
            "shop": (menus, 560, WIDE_SHOP_WALK, {"IntroSeen": 1}, ()),
            "intro": (menus, 300, WIDE_INTRO_TAPS, {}, ()),
            "level": (level, 720, WIDE_LEVEL_RUN, {"IntroPanSeen": 1, "FirstLevelControlsShown": 1}, ()),
            "pause": (level, 200, WIDE_PAUSE, {"IntroPanSeen": 1}, WIDE_PAUSE_SHOWN),
            "ending": (ending, 440, WIDE_ENDING_TAPS, {}, ()),
            "timed": (timed, 600, TIMED_RUN, {}, ()),
            "boss": (write_boss_bundle(writer, work), 460, boss_fight, {"IntroPanSeen": 1}, ())}
    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        lines = dict(zip(runs, pool.map(lambda name: run(name, *runs[name]), runs)))
    for name, wanted in (("menu", (1, 2, 3, 8, 9, 12)), ("shop", (6, 12, 13, 14))):
        states = [state for _, state in menu_states(lines[name])]
        for state in wanted:
            expect(state in states, "the wide %s walk should reach state %d: %s" % (name, state, sorted(set(states))))
    scenes = [scene for scene, _ in scenes_started(lines["intro"])]
    expect(scenes == ["Startup", "Intro", "FirstArea_1"], "the wide intro should end into FirstArea_1: %s" % scenes)
    expect(any(name == "LevelSession::LevelCompleted" for _, name in probe_events(lines["level"])),
           "the wide run should reach the results")
    expect_pause_view_clear(os.path.join(work, "pause"))
    pages = [step for _, step in ending_steps(lines["ending"])]
    expect(pages[-2:] == ["page=8", "SequenceEnded"], "the wide ending should reach its last page: %s" % pages)
    expect(any(name == "LevelSession::LevelCompleted" for _, name in probe_events(lines["timed"])),
           "the wide timed run should reach its results")
    expect(any(name == "HitPoints::Died" for _, name in probe_events(lines["boss"])), "the wide boss fight should end in its death")


# A new player's first minutes: the intro's skip button tapped, FirstArea_1 run through by holding right (past the
# walker and the spikes, a hit point each), the results' Next tapped.
FRESH_START_INPUT = (SKIP_TAP + "100 press right\n600 release right\n700 touch 0 down %d %d\n702 touch 0 up %d %d\n"
                     % (CHAIN_NEXT_TOUCH * 2))


def play_chain_piece(player, work, bundle, frames, name, recorded):
    """One piece of the fresh home's run: a launch in the run's folder, so its home (and the progress the earlier
    pieces stored there) carries on; the probe's lines and the preferences stored after it."""
    path = os.path.join(work, name + ".input")
    with open(path, "w") as out:
        out.write(recorded)
    # A launch of thousands of frames takes the sanitizer build's player minutes.
    lines = play(player, work, bundle, frames, ["-screen", "1136x640@1", "-input", path], timeout=max(240, frames // 8))
    return lines, saved_preferences(os.path.join(work, "home"))


# Each area's last level (and the fourth area's first) run through by holding right, striking every eight frames and
# jumping every 24: the walkers fall, the spikes, traps and shots are jumped; the level completes at about frame 340.
AREA_END_INPUT = "".join(sorted(["20 press right\n"] +
                                [line for f in range(30, 700, 8) for line in ("%d press x\n" % f, "%d release x\n" % (f + 2))] +
                                [line for f in range(40, 700, 24)
                                 for line in ("%d press space\n" % f, "%d release space\n" % (f + 14))],
                                key=lambda line: int(line.split()[0])))
# The area levels that open the next area, and what each unlocks.
AREA_ENDS = (("FirstArea_10", "SecondArea_1"), ("SecondArea_10", "ThirdArea_1"), ("ThirdArea_10", "FourthArea_1"),
             ("FourthArea_1", "FourthArea_2"))


# The boss level's camera pan (IntroCameraPan): the camera starts 6.5 units right of its place, waits 2 s and glides
# back in 2 s while the hero's controls are taken; the right key held from frame 30 to 140 moves nothing, held again
# from 300 it runs the hero.
INTRO_PAN_OFFSET = 6.5
INTRO_PAN_END_FRAME = 4 * 60
INTRO_PAN_INPUT = "30 press right\n140 release right\n300 press right\n340 release right\n"


# A new player's first visit of the boss level: the camera pan holds the hero for four seconds and the boss comes
# three seconds later than for one who has seen it ("IntroPanSeen", which the pan stores); the recorded fight starts
# as the pan ends.
BOSS_FIRST_VISIT_FRAMES = INTRO_PAN_END_FRAME


def case_fresh_home_run(player, writer, work):
    # A fresh home carried through the game's pieces in turn, each launch
    # playing on the progress the earlier ones stored: the start-up scene
    # sends a new player to the intro, the skip button to FirstArea_1, whose
    # controls are shown once; played to its exit by holding right, it
    # completes, unlocks FirstArea_2 and stores the coins, and the results'
    # Next loads FirstArea_2. FirstArea_2, the timed level, run through its
    # targets, unlocks FirstArea_3 and pays its records on top of the coins
    # saved; each area's last level, run through, unlocks the next area, and
    # FourthArea_1 its second level; FourthArea_2 run to its exit unlocks the
    # boss level and its results' Next loads it; the boss, later on this
    # first visit, struck down opens the gate to the ending, whose pages lead
    # to the menu. The coins grow at every level. (The levels between are not played: the
    # pieces start in the level they play.)
    bundle = write_probe_bundle(writer, work, first_area=False)
    lines, preferences = play_chain_piece(player, work, bundle, 800, "start", FRESH_START_INPUT)
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == ["Startup", "Intro", "FirstArea_1", "FirstArea_2"] and scenes[3][1] > 700,
           "the fresh run should go through the intro and FirstArea_1 to FirstArea_2 at Next: %s" % scenes)
    for key, value in (("IntroSeen", "1"), ("FirstArea_2", "1"), ("FirstLevelControlsShown", "1"), ("Coins", "3")):
        expect(preferences.get(key) == value, "the fresh run should store %s = %s: %s" % (key, value, preferences))
    coins = [int(preferences["Coins"])]

    lines, preferences = play_chain_piece(player, work, write_bundle_starting_in(writer, work, "FirstArea_2"), 400,
                                          "timed", TIMED_RUN)
    expect(preferences.get("FirstArea_3") == "1" and "FirstArea_2_BestTime" in preferences,
           "the timed level should unlock FirstArea_3 and store its best time: %s" % preferences)
    coins.append(int(preferences.get("Coins", "0")))

    # The areas' last levels: each completion unlocks the next area's first
    # level (the fourth area's first, its second).
    for scene, unlocked in AREA_ENDS:
        lines, preferences = play_chain_piece(player, work, write_bundle_starting_in(writer, work, scene), 400, scene,
                                              AREA_END_INPUT)
        expect(preferences.get(unlocked) == "1", "%s should unlock %s: %s" % (scene, unlocked, preferences))
        coins.append(int(preferences.get("Coins", "0")))

    # FourthArea_2's coins take the total past 1500 with nothing bought: the
    # shop's hint comes before the results; its OK, then the results' Next.
    ok = ui_touch_point(RESULTS_HINT_BUTTON)
    lines, preferences = play_chain_piece(player, work, write_bundle_starting_in(writer, work, "FourthArea_2"), 860,
                                          "chain", "10 press right\n400 release right\n500 touch 0 down %d %d\n"
                                          "502 touch 0 up %d %d\n760 touch 0 down %d %d\n762 touch 0 up %d %d\n" %
                                          (ok + ok + CHAIN_NEXT_TOUCH * 2))
    scenes = scenes_started(lines)
    expect([name for name, _ in scenes] == ["FourthArea_2", BOSS_LEVEL] and preferences.get(BOSS_LEVEL) == "1",
           "FourthArea_2 should unlock the boss level and Next load it: %s %s" % (scenes, preferences))
    expect(int(preferences.get("Coins", "0")) > 1500 and preferences.get("ResultsHintShown") == "1",
           "FourthArea_2 should take the coins past 1500 and show the shop's hint: %s" % preferences)
    coins.append(int(preferences.get("Coins", "0")))

    with open(write_boss_strikes(work, BOSS_FIRST_VISIT_FRAMES)) as strikes:
        lines, preferences = play_chain_piece(player, work, write_boss_bundle(writer, work), 1200, "boss", strikes.read())
    expect([name for name, _ in scenes_started(lines)] == [BOSS_LEVEL, "Ending"],
           "the boss struck down should open the way to the ending: %s" % scenes_started(lines))
    expect(preferences.get("IntroPanSeen") == "1", "the boss level's first visit should store IntroPanSeen: %s" % preferences)

    taps = "".join("%d touch 0 down %d %d\n%d touch 0 up %d %d\n" % ((frame,) + PAGE_TAP + (frame + 2,) + PAGE_TAP)
                   for frame in range(40, 281, 40)) + "300 touch 0 down %d %d\n302 touch 0 up %d %d\n" % (MENU_TAP + MENU_TAP)
    lines, preferences = play_chain_piece(player, work, write_bundle_starting_in(writer, work, "Ending"), 420, "ending", taps)
    expect([name for name, _ in scenes_started(lines)] == ["Ending", "MainMenu"],
           "the ending's pages should lead to the menu: %s" % scenes_started(lines))
    expect(all(a < b for a, b in zip(coins, coins[1:])), "every level should add to the coins saved before it: %s" % coins)
    for key in ("IntroSeen", "FirstArea_2", "FirstArea_3", BOSS_LEVEL, "FirstArea_2_BestTime") + tuple(u for _, u in AREA_ENDS):
        expect(key in preferences, "the home should keep %s through the run: %s" % (key, preferences))



def camera_samples(lines):
    return [(int(m.group(1)), float(m.group(2))) for m in map(CAMERA_LINE.match, lines) if m]


def case_boss_intro_pan(player, writer, work):
    # A new player's first visit of the boss level shows the arena: the
    # camera stands 6.5 units right of the hero, stays 2 s, glides back
    # over 2 s, and the hero does not move for the right key meanwhile;
    # the pan stores "IntroPanSeen" and the boss's first stalk comes 3 s
    # later than on the second visit, in the same home, where the camera
    # starts at the hero and the key runs it at once.
    bundle = write_boss_bundle(writer, work)
    recorded = os.path.join(work, "pan.input")
    with open(recorded, "w") as out:
        out.write(INTRO_PAN_INPUT)
    visits = []
    for visit in ("first", "second"):
        lines = play(player, work, bundle, 360, ["-input", recorded])
        stalks = [frame for frame, state, _ in boss_states(lines) if state == "Stalk"]
        expect(stalks, "the boss never stalked on the %s visit" % visit)
        visits.append((dict(camera_samples(lines)), {s[0]: s[1] for s in probe_samples(lines)}, stalks[0],
                       saved_preferences(os.path.join(work, "home"))))
    (first_camera, first_hero, first_stalk, first_saved), (second_camera, second_hero, second_stalk, _) = visits
    start = first_hero[1]
    expect(abs(first_camera[1] - (start + INTRO_PAN_OFFSET)) < 0.01 and abs(first_camera[100] - first_camera[1]) < 0.01,
           "the first visit's camera should stand %g right of the hero for 2 s: %s" % (INTRO_PAN_OFFSET, first_camera))
    gliding = [first_camera[f] for f in sorted(first_camera) if 120 <= f <= INTRO_PAN_END_FRAME + 5]
    expect(all(a >= b for a, b in zip(gliding, gliding[1:])) and abs(gliding[-1] - start) < 0.05,
           "the camera should glide back to the hero by frame %d: %s" % (INTRO_PAN_END_FRAME, gliding))
    expect(all(abs(x - start) < 0.01 for f, x in first_hero.items() if f <= INTRO_PAN_END_FRAME),
           "the hero moved while the pan held the controls: %s" % first_hero)
    expect(first_hero[max(first_hero)] > start + 1.0, "the hero should run once the pan gave the controls back")
    expect(first_saved.get("IntroPanSeen") == "1", "the pan should store IntroPanSeen: %s" % first_saved)
    expect(abs(second_camera[1] - start) < 0.01 and second_hero[50] > start + 1.0,
           "the second visit should show no pan: camera %s, hero %s" % (second_camera.get(1), second_hero.get(50)))
    expect(abs((first_stalk - second_stalk) - 180) <= 2,
           "the boss should first stalk 3 s later on the first visit: frames %d and %d" % (first_stalk, second_stalk))


# The level grid's tiles on the menu (tools/GameDataWriter/MenuScenes.cpp): two rows of five from (-5, 1.625), 2.5
# apart, the second row 2.25 lower; the area screen's tiles at -4, 0 and 4.
def level_tile(number):
    return -5.0 + 2.5 * ((number - 1) % 5), 1.625 - 2.25 * ((number - 1) // 5)


AREA_TILES = (-4.0, 0.0, 4.0)


def menu_walk_to(area, level):
    """Taps from the title to a level of an area: the start prompt, Play, the area, the level's tile; the level loads
    at frame 304."""
    x, y = level_tile(level)
    return menu_touch(60, 0.0, -1.5) + menu_touch(130, -2.5, 0.0) + menu_touch(200, AREA_TILES[area - 1], 0.0) + \
        menu_touch(270, x, y)


MENU_LEVEL_START = 304
# The second area's launch runs past ThirdArea_1, which SecondArea_10 opens; the third's past ThirdArea_10, which
# ThirdArea_9 opens, and stops before the boss level (the hero falls now and then, and plays the level again).
AREA_TWO_END = 9500
AREA_THREE_END = 8400


def level_run_pattern(start, end):
    """Recorded input that plays one area level after another from frame `start`: cycles of 240 frames, each running
    right for 192 frames with a jump (the touch jump button, held 14 frames) every 24, the strike and the shot keys
    pressed in the jump's frame, then back left for 40 frames (to the exit, for a hero that jumped past it), with two
    more taps on the jump button. On a results screen the jump is the HUD's Next, which the same frame's strike (menu)
    or shot (retry) never outruns; no key the menus' navigation presses with is held. A tap at the shop hint's OK
    every 30 frames lets the results come on for a player rich enough for the shop."""
    jump = ui_touch_point(JUMP_DEFAULT)
    ok = ui_touch_point(RESULTS_HINT_BUTTON)
    events = []
    for cycle in range(start, end, 240):
        events += [(cycle, "press right"), (cycle + 192, "release right"), (cycle + 196, "press left"),
                   (cycle + 236, "release left")]
        for frame in range(cycle + 10, cycle + 180, 24):
            events += [(frame, "touch 0 down %d %d" % jump), (frame + 14, "touch 0 up %d %d" % jump),
                       (frame, "press x"), (frame + 2, "release x"), (frame, "press z"), (frame + 2, "release z")]
        for frame in (cycle + 200, cycle + 224):
            events += [(frame, "touch 3 down %d %d" % jump), (frame + 2, "touch 3 up %d %d" % jump)]
    for frame in range(start + 46, end, 30):
        events += [(frame, "touch 2 down %d %d" % ok), (frame + 2, "touch 2 up %d %d" % ok)]
    return "".join("%d %s\n" % event for event in sorted(events, key=lambda event: event[0]))


def shifted_input(recorded, frames):
    return "".join("%d %s\n" % (int(line.split(" ", 1)[0]) + frames, line.split(" ", 1)[1])
                   for line in recorded.strip().split("\n"))


def input_cut_at(recorded, frame):
    """The recorded input's lines before `frame`, with every key still pressed released and every finger still down
    lifted at `frame`."""
    kept, pressed, down = [], set(), {}
    for line in recorded.strip().split("\n"):
        parts = line.split()
        if int(parts[0]) >= frame:
            continue
        kept.append(line)
        if parts[1] == "press":
            pressed.add(parts[2])
        elif parts[1] == "release":
            pressed.discard(parts[2])
        elif parts[1] == "touch" and parts[3] == "down":
            down[parts[2]] = (parts[4], parts[5])
        elif parts[1] == "touch" and parts[3] == "up":
            down.pop(parts[2], None)
    ends = ["%d release %s" % (frame, key) for key in sorted(pressed)]
    ends += ["%d touch %s up %s %s" % ((frame, finger) + at) for finger, at in sorted(down.items())]
    return "\n".join(kept + ends) + "\n"


def case_menu_area_run(player, writer, work):
    # A fresh home played by taps and keys only, each launch starting at
    # the start-up scene of the game's own order: the intro's skip button,
    # FirstArea_1 to its exit and the results' Next; then the menu's taps
    # (start, Play, the first area, level 2) to the timed level, played
    # through its targets; then the taps to level 3, from where every level
    # of the first area is played in turn, each results' Next loading the
    # next, until FirstArea_10 opens the second area (no retry and no death
    # on the way); the second and the third area each from its tile, now
    # open; and ThirdArea_10 from its tile to the boss, the ending and the
    # menu. Each level's completion stores the next level and the coins
    # grow.
    bundle = write_probe_bundle(writer, work, first_area=False)
    lines, preferences = play_chain_piece(player, work, bundle, 800, "start", FRESH_START_INPUT)
    expect([name for name, _ in scenes_started(lines)] == ["Startup", "Intro", "FirstArea_1", "FirstArea_2"],
           "the fresh home should go through the intro and FirstArea_1 to FirstArea_2: %s" % scenes_started(lines))
    coins = [int(preferences.get("Coins", "0"))]

    lines, preferences = play_chain_piece(player, work, bundle, 760, "timed",
                                          menu_walk_to(1, 2) + shifted_input(TIMED_RUN, MENU_LEVEL_START - 1))
    expect([name for name, _ in scenes_started(lines)] == ["Startup", "MainMenu", "FirstArea_2"],
           "the menu's taps should load FirstArea_2: %s" % scenes_started(lines))
    expect(preferences.get("FirstArea_3") == "1", "the timed level should open FirstArea_3: %s" % preferences)
    coins.append(int(preferences.get("Coins", "0")))

    end = 6150
    lines, preferences = play_chain_piece(player, work, bundle, end, "first-area",
                                          menu_walk_to(1, 3) + level_run_pattern(MENU_LEVEL_START, end))
    scenes = [name for name, _ in scenes_started(lines)]
    wanted = ["Startup", "MainMenu"] + ["FirstArea_%d" % n for n in range(3, 11)] + ["SecondArea_1"]
    expect(scenes == wanted, "the first area's levels should follow one another by Next: %s" % scenes)
    expect(not [frame for frame, name, value in probe_event_values(lines) if name == "LevelSession::Damaged" and value == 0],
           "the hero should not die on the way")
    for n in range(4, 11):
        expect(preferences.get("FirstArea_%d" % n) == "1", "FirstArea_%d should be open: %s" % (n, preferences))
    expect(preferences.get("SecondArea_1") == "1", "FirstArea_10 should open the second area: %s" % preferences)
    coins.append(int(preferences.get("Coins", "0")))
    expect(all(a < b for a, b in zip(coins, coins[1:])), "every launch should add to the coins: %s" % coins)

    # The second area from its tile, now open, to ThirdArea_1; the third
    # from its tile through ThirdArea_9, which opens ThirdArea_10.
    for area, name, end, wanted in ((2, "SecondArea", AREA_TWO_END, ["SecondArea_%d" % n for n in range(1, 11)] + ["ThirdArea_1"]),
                                    (3, "ThirdArea", AREA_THREE_END, ["ThirdArea_%d" % n for n in range(1, 11)])):
        lines, preferences = play_chain_piece(player, work, bundle, end, name,
                                              menu_walk_to(area, 1) + level_run_pattern(MENU_LEVEL_START, end))
        scenes = [scene for scene, _ in scenes_started(lines)]
        # A level the hero falls in starts again (the pattern does not dodge everything); the launch may go on
        # into the next area's levels, but not to the boss.
        played = [scene for i, scene in enumerate(scenes) if i == 0 or scene != scenes[i - 1]]
        expect(played[:len(wanted) + 2] == ["Startup", "MainMenu"] + wanted and BOSS_LEVEL not in played,
               "the %s's levels should follow one another by Next: %s" % (name, scenes))
        last = wanted[-1]
        expect(preferences.get(last) == "1", "%s should be open: %s" % (last, preferences))
        coins.append(int(preferences.get("Coins", "0")))

    # ThirdArea_10 from its tile, then FourthArea_1 and FourthArea_2 by
    # Next, whose Next loads the boss level. Where the boss level starts is
    # read from a run in a copy of the home (the same progress, so the same
    # frames); the run itself stops the pattern there, fights the boss on
    # this first visit (the camera pan first), walks through the gate to
    # the ending and taps its pages and the last page's menu button.
    walk = menu_walk_to(3, 10) + level_run_pattern(MENU_LEVEL_START, 3400)
    rehearsal = os.path.join(work, "rehearsal")
    shutil.copytree(os.path.join(work, "home"), os.path.join(rehearsal, "home"))
    rehearsed, _ = play_chain_piece(player, rehearsal, bundle, 3400, "boss-walk", walk)
    boss_start = dict(scenes_started(rehearsed)).get(BOSS_LEVEL)
    expect(boss_start is not None, "FourthArea_2's Next should load the boss level: %s" % scenes_started(rehearsed))
    with open(write_boss_strikes(work, BOSS_FIRST_VISIT_FRAMES)) as strikes:
        fight = shifted_input("\n".join(line for line in strikes.read().split("\n") if line and not line.startswith("#")),
                              boss_start - 1)
    ending_taps = "".join("%d touch 4 down %d %d\n%d touch 4 up %d %d\n" % ((frame,) + PAGE_TAP + (frame + 2,) + PAGE_TAP) +
                          "%d touch 5 down %d %d\n%d touch 5 up %d %d\n" % ((frame + 20,) + MENU_TAP + (frame + 22,) + MENU_TAP)
                          for frame in range(boss_start + 1150, boss_start + 1800, 40))
    recorded = sorted((input_cut_at(walk, boss_start - 10) + fight + ending_taps).strip().split("\n"),
                      key=lambda line: int(line.split()[0]))
    lines, preferences = play_chain_piece(player, work, bundle, boss_start + 1850, "boss", "\n".join(recorded) + "\n")
    scenes = [scene for scene, _ in scenes_started(lines)]
    expect(scenes == ["Startup", "MainMenu", "ThirdArea_10", "FourthArea_1", "FourthArea_2", BOSS_LEVEL, "Ending", "MainMenu"],
           "the last launch should go through the fourth area and the boss to the ending and the menu: %s" % scenes)
    expect(any(state == "Gone" for _, state, _ in boss_states(lines)), "the boss should have fallen")
    for key in ("FourthArea_1", "FourthArea_2", BOSS_LEVEL, "IntroPanSeen"):
        expect(preferences.get(key) == "1", "the run should have stored %s: %s" % (key, preferences))
    coins.append(int(preferences.get("Coins", "0")))
    expect(all(a <= b for a, b in zip(coins, coins[1:])), "the coins should never shrink: %s" % coins)


def case_area_stage(player, writer, work):
    # A level grid's area button once the level before its scene opened it:
    # with FourthArea_3 open (the session stores it when FourthArea_2 is
    # done), taps on the start prompt, Play and the third area show area 3's
    # grid with its area button open, and a tap on it loads the boss level.
    run = os.path.join(work, "run")
    seed_preferences(os.path.join(run, "home"), {"IntroSeen": 1, "IntroPanSeen": 1, "FourthArea_3": 1})
    recorded = menu_touch(60, 0.0, -1.5) + menu_touch(130, -2.5, 0.0) + menu_touch(200, AREA_TILES[2], 0.0) + \
        menu_touch(270, *AREA_STAGE_TILE)
    scenes, states = play_flow(player, run, write_probe_bundle(writer, work, first_area=False), 340, recorded, 260)
    expect([name for name, _ in scenes] == ["Startup", "MainMenu", "FourthArea_3"] and scenes[2][1] > 270,
           "the third area's button should load the boss level: %s" % scenes)
    seen = [value for i, (_, value) in enumerate(states) if i == 0 or value != states[i - 1][1]]
    expect(seen == [0, 1, 2, 5], "the menu should go title, main menu, areas, area 3: %s" % seen)
    _, _, channels, rows = read_png(os.path.join(run, "frame-260.png"))
    shows = menu_pixel(rows, channels, AREA_STAGE_TILE[0] - 1.5, AREA_STAGE_TILE[1])
    expect(shows == MENU_BUTTON_COLOUR, "area 3's area button should show open, not %s" % (shows,))


# The area button below each level grid (the director places it 2.875 below the centre).
AREA_STAGE_TILE = (0.0, -2.875)


CASES = {
    "game-bundle": case_game_bundle,
    "game-script": case_game_script,
    "game-orientation": case_game_orientation,
    "damaged-files": case_damaged_files,
    "flipped-files": case_flipped_files,
    "game-data": case_game_data,
    "first-area-fall": case_first_area_fall,
    "first-area-run": case_first_area_run,
    "first-area-strike": case_first_area_strike,
    "scene-flow": case_scene_flow,
    "timed-level-run": case_timed_level_run,
    "first-area-full-run": case_first_area_full_run,
    "first-area-pause": case_first_area_pause,
    "boss-patterns": case_boss_patterns,
    "boss-defeat": case_boss_defeat,
    "ending-pages": case_ending_pages,
    "timed-level-results": case_timed_level_results,
    "timed-level-time-up": case_timed_level_time_up,
    "first-area-results": case_first_area_results,
    "boss-level-hud": case_boss_level_hud,
    "menu-touch-layout": case_menu_touch_layout,
    "first-area-devices": case_first_area_devices,
    "title-game-center": case_title_game_center,
    "audio-output-once": case_audio_output_once,
    "boss-fight-mix": case_boss_fight_mix,
    "sprite-blend": case_sprite_blend,
    "terrain-check": case_terrain_check,
    "screen-multisampling": case_screen_multisampling,
    "walker-patrol": case_walker_patrol,
    "bonus-level-run": case_bonus_level_run,
    "level-chain": case_level_chain,
    "menu-keys": case_menu_keys,
    "intro-keys": case_intro_keys,
    "trap-cycle": case_trap_cycle,
    "shooter-fire": case_shooter_fire,
    "homing-flyer": case_homing_flyer,
    "jumping-attacker": case_jumping_attacker,
    "melee-walker": case_melee_walker,
    "charging-walker": case_charging_walker,
    "bomber-flyer": case_bomber_flyer,
    "hopping-shooter": case_hopping_shooter,
    "touch-buttons-controller": case_touch_buttons_controller,
    "intro-pages": case_intro_pages,
    "first-level-controls": case_first_level_controls,
    "screen-edges-wide": case_screen_edges_wide,
    "fresh-home-run": case_fresh_home_run,
    "boss-intro-pan": case_boss_intro_pan,
    "menu-area-run": case_menu_area_run,
    "area-stage": case_area_stage,
    "scene-music": case_scene_music,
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
