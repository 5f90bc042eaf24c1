#!/usr/bin/env python3
"""The player end to end, started as a user starts it.

Usage: player_acceptance.py <case> <player executable> <work folder> [<data writer>]

Each case runs the player in a fresh home (ORVEL_HOME) on the default
bundle beside the executable, or on a damaged copy of it, and checks its
exit status and output. Exit status 0: passed, 1: failed, 77: skipped (the
reason is printed).

deterministic: two -fastframes runs with the same recorded input show the
same frames.

network-idle: 30 headless frames with the bundle's network manager log no
network line.

canvas-screenshot: a bundle our data writer writes with its canvas check
scene first (the writer is the fourth argument), played for three frames:
the screenshot shows the nine-sliced image with its corners unstretched, the
raw image's texels and the text's glyphs with their shadow at its offset.

layout-screenshot: a bundle our data writer writes with its layout check scene
first, played for three frames at -screen 1136x640@1 and at -screen
640x1136@1: both screenshots show the column's 20 rows in order, at the
group's padding and spacing and as wide as the screen less the padding, all
scaled by the factor the canvas scaler computes for the screen.

event-tap: a bundle our data writer writes with its event check scene first,
played with an input file that taps the button image at the screen's centre:
the frame dumped before the tap shows the red lamp image beside the button,
the one dumped after it shows the lamp gone and the button still there.

controls-tap: a bundle our data writer writes with its controls check scene
first, played with an input file that holds a press on the button, lets it
go, then drags the scroll view's list up and lets it go while moving: the
frame dumped before shows the red panel and the first row at the view's top,
the one dumped during the press the button's pressed tint, the one dumped
at the end the panel gone, the list moved on to a lower row, the scrollbar's
handle lower and the mask hiding the rows that left the view.

input-field-tap: a bundle our data writer writes with its input field check
scene first, played with an input file that taps the field, types on the
shell's on-screen keyboard and presses its Done: the probe logs the
submitted text once, typing before the tap is reported and left out, and the
frame dumped before shows the green placeholder in the field, the one dumped
at the end white glyphs where it was and no placeholder.
"""
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

SKIP = 77
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "Segmentation fault")
DEVICE_LINE = "Graphics device: OpenGL ES 3.0 (renderer 11)"
# The system log's word on what paces the frames.
BACK_TO_BACK_LINE = "Frames: back to back at the fixed frame time"
PACED_LINE = "Frames: paced by the display link"


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run_player(player, work, arguments, bundle=None, extra_environment=None, timeout=240):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    environment = dict(os.environ)
    environment.update({"ORVEL_HOME": home, "LIBGL_ALWAYS_SOFTWARE": "1", "LP_NUM_THREADS": "0"})
    environment.pop("ORVEL_BUNDLE", None)
    if bundle is not None:
        environment["ORVEL_BUNDLE"] = bundle
    environment.update(extra_environment or {})
    completed = subprocess.run([player] + arguments, cwd=work, env=environment, capture_output=True,
                               timeout=timeout)
    stdout = completed.stdout.decode("utf-8", "replace")
    stderr = completed.stderr.decode("utf-8", "replace")
    for mark in SANITIZER_MARKS:
        expect(mark not in stderr, "the player reported \"%s\":\n%s" % (mark, stderr[-4000:]))
    return completed.returncode, stdout, stderr


def expect_in_order(lines, wanted, what):
    """Each wanted line appears after the previous one (others may come between)."""
    position = 0
    for line in wanted:
        while position < len(lines) and lines[position] != line:
            position += 1
        expect(position < len(lines), "%s lacks %r after the lines before it:\n%s" % (what, line, "\n".join(lines[:200])))
        position += 1


def last_line(text):
    lines = [line for line in text.splitlines() if line.strip() != ""]
    return lines[-1] if lines else ""


def read_png(path):
    """Width, height, channels and rows of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG file" % path)
    position = 8
    width = height = 0
    channels = 4
    compressed = b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            expect(depth == 8 and colour in (2, 6), "the PNG is not 8-bit RGB or RGBA (depth %d, colour type %d)" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            compressed += body
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for row in range(height):
        start = row * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[i] = (line[i] + predictor) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


LAUNCH_LINES = ["", "-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                "Requesting Resolution: 640x1136", "Initialize engine version: 1.0.0f1", "-> applicationWillTerminate()"]


def case_headless(player, work):
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "3"])
    expect(status == 0, "exit status %d, not 0:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect_in_order(stdout.split("\n"), LAUNCH_LINES, "standard output")
    expect("-> registered durnex modules 0x" in stderr, "standard error lacks the module registration line")
    expect("Screen: headless" in stderr, "the run was not headless")
    expect(DEVICE_LINE in stdout, "the player did not create the OpenGL ES 3.0 device")
    # The data's script manager lists the engine's own script image.
    expect("Unable to find type [OrvelEngine.dll]OrvelEngine.Component" not in stdout,
           "the engine's script image was not loaded")
    # Standard output is a pipe, which has no position: console lines reach
    # the system log (standard error) too.
    expect("Initialize engine version: 1.0.0f1" in stderr, "the console's lines did not reach the system log")


def case_screenshot(player, work):
    shot = os.path.join(work, "shot.png")
    if os.path.exists(shot):
        os.remove(shot)
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "3", "-screenshot", shot])
    expect(status == 0, "exit status %d:\n%s" % (status, stderr[-3000:]))
    expect(DEVICE_LINE in stdout, "the player did not create the OpenGL ES 3.0 device:\n%s" % stdout[-3000:])
    expect(os.path.exists(shot), "no screenshot was written:\n%s" % stdout[-3000:])
    width, height, channels, rows = read_png(shot)
    expect((width, height) == (640, 1136), "the screenshot is %d x %d, not 640 x 1136" % (width, height))
    # The first scene: the camera's background at the corners, the lit cube
    # in the middle, warmed by the directional light's colour.
    expect(len(rows) == height and all(len(row) == width * channels for row in rows), "the screenshot's rows are short")
    corner = tuple(rows[2][channels * 2:channels * 2 + 3])
    middle = rows[height // 2]
    centre = tuple(middle[channels * (width // 2):channels * (width // 2) + 3])
    expect(centre != corner, "the middle shows the background %s, not the cube" % (corner,))
    expect(centre[0] >= centre[1] >= centre[2] and centre[0] > 60,
           "the cube's middle %s is not lit by the warm light" % (centre,))


def case_screen(player, work):
    # A one-frame run: the screenshot is filed before the game's first shown frame.
    shot = os.path.join(work, "small.png")
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "1", "-screen", "160x120@1",
                                                      "-screenshot", shot])
    expect(status == 0, "exit status %d:\n%s" % (status, stderr[-3000:]))
    expect("Requesting Resolution: 160x120" in stdout, "the screen switch was not used:\n%s" % stdout[-3000:])
    width, height, channels, rows = read_png(shot)
    expect((width, height) == (160, 120), "the screenshot is %d x %d, not 160 x 120" % (width, height))


def case_canvas_screenshot(player, work, writer):
    bundle = os.path.join(work, "canvas-bundle")
    written = subprocess.run([writer, "--canvas-check", bundle], cwd=work, capture_output=True, timeout=240)
    expect(written.returncode == 0, "the writer failed (%d):\n%s" % (written.returncode,
                                                                  written.stderr.decode("utf-8", "replace")[-3000:]))
    shot = os.path.join(work, "canvas.png")
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-fastframes", "-frames", "3",
                                                       "-bundle", bundle, "-screenshot", shot])
    expect(status == 0, "exit status %d:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect("Exception" not in stdout, "the canvas scripts raised:\n%s" % stdout[-3000:])
    expect(os.path.exists(shot), "no screenshot was written:\n%s" % stdout[-3000:])
    width, height, channels, rows = read_png(shot)
    expect((width, height) == (1136, 640), "the screenshot is %d x %d, not 1136 x 640" % (width, height))
    centre_x, centre_y = width // 2, height // 2

    def pixel(x, y):
        """The pixel x right of and y above the screen's centre (the canvas's units)."""
        row = rows[height - 1 - (centre_y + y)]
        at = channels * (centre_x + x)
        return tuple(row[at:at + 3])

    def near(shown, wanted, what):
        expect(all(abs(a - b) <= 2 for a, b in zip(shown, wanted)), "%s shows %s, not %s" % (what, shown, wanted))

    red, green, blue, black = (255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0)
    # The image, 192 x 192 around (0, 200) from a 64-pixel sprite: nine
    # slices keep the 8-pixel corners, which stretched would be 24.
    left, bottom = -96, 104
    near(pixel(left + 1, bottom + 1), red, "the image's bottom-left corner")
    near(pixel(left + 7, bottom + 7), red, "the corner's far pixel")
    near(pixel(left + 12, bottom + 3), green, "the bottom edge past the corner")
    near(pixel(left + 12, bottom + 12), blue, "the centre past the corner")
    near(pixel(95, 295), red, "the image's top-right corner")
    near(pixel(0, 200), blue, "the image's centre")
    near(pixel(-100, 200), black, "the background beside the image")
    # The raw image, 128 x 128 at the centre: texel (x, y) 32 pixels a side.
    for y in range(4):
        for x in range(4):
            wanted = (255 if x % 2 == 0 else 0, 255 if y >= 2 else 0, 255 if x >= 2 else 0)
            near(pixel(-64 + 16 + 32 * x, -64 + 16 + 32 * y), wanted, "raw texel (%d, %d)" % (x, y))
    # The text, 600 x 160 around (0, -200): white glyphs, their blue shadow 4 right and 4 down.
    white_box, blue_box = [None] * 4, [None] * 4

    def grow(box, x, y):
        box[0] = x if box[0] is None else min(box[0], x)
        box[1] = y if box[1] is None else min(box[1], y)
        box[2] = x if box[2] is None else max(box[2], x)
        box[3] = y if box[3] is None else max(box[3], y)

    for y in range(-300, -99):
        for x in range(-320, 320):
            r, g, b = pixel(x, y)
            if r > 200 and g > 200 and b > 200:
                grow(white_box, x, y)
            elif b > 200 and r < 60 and g < 60:
                grow(blue_box, x, y)
    expect(white_box[0] is not None, "the text's glyphs do not show")
    expect(blue_box[0] is not None, "the text's shadow does not show")
    expect(white_box[0] >= -300 and white_box[2] <= 300 and white_box[1] >= -280 and white_box[3] <= -120,
           "the glyphs %s leave the text's rect" % (white_box,))
    # Centred by their advances: the glyphs' own sides differ by a few pixels at this size.
    expect(abs((white_box[0] + white_box[2]) / 2.0) <= 12, "the glyphs %s are not centred" % (white_box,))
    expect(abs(blue_box[2] - white_box[2] - 4) <= 1 and abs(blue_box[1] - white_box[1] + 4) <= 1,
           "the shadow %s is not 4 right of and below the glyphs %s" % (blue_box, white_box))


# The layout check scene's column (tools/GameDataWriter/GameDataNames.h).
LAYOUT_ROWS, LAYOUT_ROW_HEIGHT, LAYOUT_SPACING = 20, 16.0, 6.0
LAYOUT_PAD_LEFT, LAYOUT_PAD_RIGHT, LAYOUT_PAD_TOP = 10, 14, 12


def layout_row_colour(i):
    return (40 + 10 * i, 220 - 9 * i, 90 + 3 * i)


def case_layout_screenshot(player, work, writer):
    bundle = os.path.join(work, "layout-bundle")
    written = subprocess.run([writer, "--layout-check", bundle], cwd=work, capture_output=True, timeout=240)
    expect(written.returncode == 0, "the writer failed (%d):\n%s" % (written.returncode,
                                                                  written.stderr.decode("utf-8", "replace")[-3000:]))
    for screen_width, screen_height in ((1136, 640), (640, 1136)):
        shot = os.path.join(work, "layout-%dx%d.png" % (screen_width, screen_height))
        status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-fastframes", "-frames", "3",
                                                           "-screen", "%dx%d@1" % (screen_width, screen_height),
                                                           "-bundle", bundle, "-screenshot", shot])
        expect(status == 0, "exit status %d:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
        expect("Exception" not in stdout, "the layout scripts raised:\n%s" % stdout[-3000:])
        expect(os.path.exists(shot), "no screenshot was written:\n%s" % stdout[-3000:])
        width, height, channels, rows = read_png(shot)
        expect((width, height) == (screen_width, screen_height),
               "the screenshot is %d x %d, not %d x %d" % (width, height, screen_width, screen_height))
        # The scaler's factor: half by width, half by height against 800 x 600.
        factor = ((width / 800.0) * (height / 600.0)) ** 0.5

        def pixel(x, y_from_top):
            row = rows[y_from_top]
            return tuple(row[channels * x:channels * x + 3])

        def is_colour(shown, wanted):
            return all(abs(a - b) <= 2 for a, b in zip(shown, wanted))

        probe_x = int(width * 0.6)
        for i in range(LAYOUT_ROWS):
            what = "%d x %d, row %d" % (width, height, i)
            top = LAYOUT_PAD_TOP + i * (LAYOUT_ROW_HEIGHT + LAYOUT_SPACING)
            middle = int((top + LAYOUT_ROW_HEIGHT / 2) * factor)
            colour = layout_row_colour(i)
            shown = pixel(probe_x, middle)
            expect(is_colour(shown, colour), "%s shows %s at its middle, not %s" % (what, shown, colour))
            if i + 1 < LAYOUT_ROWS:
                gap = pixel(probe_x, int((top + LAYOUT_ROW_HEIGHT + LAYOUT_SPACING / 2) * factor))
                expect(sum(gap) <= 6, "%s: the spacing below it shows %s, not the background" % (what, gap))
            first = next((x for x in range(width) if is_colour(pixel(x, middle), colour)), None)
            last = next((x for x in range(width - 1, -1, -1) if is_colour(pixel(x, middle), colour)), None)
            expect(first is not None and abs(first - LAYOUT_PAD_LEFT * factor) <= 1.5,
                   "%s starts at %s, not %.1f" % (what, first, LAYOUT_PAD_LEFT * factor))
            expect(last is not None and abs(last + 1 - (width - LAYOUT_PAD_RIGHT * factor)) <= 1.5,
                   "%s ends at %s, not %.1f" % (what, last, width - LAYOUT_PAD_RIGHT * factor))
            glyphs = 0
            for y in range(int(top * factor), int((top + LAYOUT_ROW_HEIGHT) * factor)):
                for x in range(width // 4):
                    r, g, b = pixel(x, y)
                    if r >= colour[0] and g >= colour[1] and b >= colour[2] and r + g + b > sum(colour) + 90:
                        glyphs += 1
            expect(glyphs > 2, "%s: its number does not show" % what)
        above = pixel(probe_x, int(LAYOUT_PAD_TOP * factor / 2))
        expect(sum(above) <= 6, "%d x %d: the top padding shows %s" % (width, height, above))


def case_event_tap(player, work, writer):
    bundle = os.path.join(work, "event-bundle")
    written = subprocess.run([writer, "--event-check", bundle], cwd=work, capture_output=True, timeout=240)
    expect(written.returncode == 0, "the writer failed (%d):\n%s" % (written.returncode,
                                                                  written.stderr.decode("utf-8", "replace")[-3000:]))
    tap = os.path.join(work, "tap.input")
    with open(tap, "w") as recorded:
        recorded.write("10 touch 0 down 568 320\n12 touch 0 up 568 320\n")
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-fastframes", "-frames", "20",
                                                       "-bundle", bundle, "-input", tap, "-dumpframes", "8",
                                                       "-dumpframes", "18"])
    expect(status == 0, "exit status %d:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect("Exception" not in stdout, "the event scripts raised:\n%s" % stdout[-3000:])
    shown = {}
    for frame in (8, 18):
        path = os.path.join(work, "frame-%d.png" % frame)
        expect(os.path.exists(path), "frame %d was not dumped:\n%s" % (frame, stdout[-3000:]))
        width, height, channels, rows = read_png(path)
        expect((width, height) == (1136, 640), "frame %d is %d x %d, not 1136 x 640" % (frame, width, height))

        def pixel(x, y):
            """The pixel x right of and y above the screen's centre (the canvas's units)."""
            row = rows[height - 1 - (height // 2 + y)]
            at = channels * (width // 2 + x)
            return tuple(row[at:at + 3])

        shown[frame] = {"button": pixel(0, 0), "lamp": pixel(350, 0)}
    expect(shown[8]["lamp"] == (255, 0, 0), "before the tap the lamp shows %s, not red" % (shown[8]["lamp"],))
    expect(shown[8]["button"] == (255, 255, 255), "before the tap the button shows %s" % (shown[8]["button"],))
    expect(shown[18]["lamp"] == (0, 0, 0), "after the tap the lamp still shows %s" % (shown[18]["lamp"],))
    expect(shown[18]["button"] == (255, 255, 255), "after the tap the button shows %s" % (shown[18]["button"],))


def case_controls_tap(player, work, writer):
    bundle = os.path.join(work, "controls-bundle")
    written = subprocess.run([writer, "--controls-check", bundle], cwd=work, capture_output=True, timeout=240)
    expect(written.returncode == 0, "the writer failed (%d):\n%s" % (written.returncode,
                                                                  written.stderr.decode("utf-8", "replace")[-3000:]))
    # The button's centre is 300 left of and 50 below the screen's centre;
    # the view spans 100..400 right of it and 150 each way up and down.
    lines = ["10 touch 0 down 268 270", "20 touch 0 up 268 270", "24 touch 1 down 818 200"]
    lines += ["%d touch 1 move 818 %d" % (25 + step, 200 + 30 * (step + 1)) for step in range(5)]
    lines += ["30 touch 1 up 818 350"]
    script = os.path.join(work, "controls.input")
    with open(script, "w") as recorded:
        recorded.write("\n".join(lines) + "\n")
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-fastframes", "-frames", "60",
                                                       "-bundle", bundle, "-input", script, "-dumpframes", "8",
                                                       "-dumpframes", "18", "-dumpframes", "58"])
    expect(status == 0, "exit status %d:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect("Exception" not in stdout, "the control scripts raised:\n%s" % stdout[-3000:])
    frames = {}
    for frame in (8, 18, 58):
        path = os.path.join(work, "frame-%d.png" % frame)
        expect(os.path.exists(path), "frame %d was not dumped:\n%s" % (frame, stdout[-3000:]))
        width, height, channels, rows = read_png(path)
        expect((width, height) == (1136, 640), "frame %d is %d x %d, not 1136 x 640" % (frame, width, height))
        frames[frame] = (width, height, channels, rows)

    def pixel(frame, x, y):
        """The pixel x right of and y above the screen's centre (the canvas's units)."""
        width, height, channels, rows = frames[frame]
        row = rows[height - 1 - (height // 2 + y)]
        at = channels * (width // 2 + x)
        return tuple(row[at:at + 3])

    def handle_top(frame):
        """The highest canvas row of the scrollbar's yellow handle."""
        top = None
        for y in range(-150, 150):
            red, green, blue = pixel(frame, 430, y)
            if red > 200 and green > 200 and blue < 60:
                top = y
        return top

    expect(pixel(8, -300, 200) == (255, 0, 0), "before the tap the panel shows %s, not red" % (pixel(8, -300, 200),))
    expect(pixel(8, -300, -50) == (255, 255, 255), "before the tap the button shows %s" % (pixel(8, -300, -50),))
    expect(pixel(8, 250, 75) == (40, 0, 200), "before the drag the view shows %s, not the first row" % (pixel(8, 250, 75),))
    pressed = pixel(18, -300, -50)
    expect(all(abs(channel - 200) <= 2 for channel in pressed), "the held button shows %s, not 200" % (pressed,))
    expect(pixel(58, -300, 200) == (0, 0, 0), "after the tap the panel still shows %s" % (pixel(58, -300, 200),))
    expect(pixel(58, -300, -50) == (255, 255, 255), "after the tap the button shows %s" % (pixel(58, -300, -50),))
    moved = pixel(58, 250, 75)
    expect(moved[2] == 200 and moved[0] > 40, "after the drag the view's top shows %s, not a lower row" % (moved,))
    for y in (160, 200, 240):
        expect(pixel(58, 150, y) == (0, 0, 0), "above the view the rows show through the mask at %d: %s" % (y, pixel(58, 150, y)))
    before, after = handle_top(8), handle_top(58)
    expect(before is not None and after is not None, "the scrollbar's handle is not drawn")
    expect(before >= 145 and after < before - 10, "the handle's top went from %s to %s" % (before, after))


def case_input_field_tap(player, work, writer):
    bundle = os.path.join(work, "input-field-bundle")
    written = subprocess.run([writer, "--input-field-check", bundle], cwd=work, capture_output=True, timeout=240)
    expect(written.returncode == 0, "the writer failed (%d):\n%s" % (written.returncode,
                                                                  written.stderr.decode("utf-8", "replace")[-3000:]))
    # The field spans 200 each way left and right of the screen's centre and
    # 40 up and down. Typing at frame 4 comes before any input has the keyboard.
    lines = ["4 type lost", "10 touch 0 down 568 320", "12 touch 0 up 568 320", "20 type HI", "21 type T",
             "22 type !", "23 keyboard backspace", "26 keyboard done"]
    script = os.path.join(work, "field.input")
    with open(script, "w") as recorded:
        recorded.write("\n".join(lines) + "\n")
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-fastframes", "-frames", "40",
                                                       "-bundle", bundle, "-input", script, "-dumpframes", "8",
                                                       "-dumpframes", "38"])
    expect(status == 0, "exit status %d:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect("Exception" not in stdout, "the field's scripts raised:\n%s" % stdout[-3000:])
    expect("Recorded input: no text input has the on-screen keyboard at frame 4; its keyboard event is left out"
           in stderr, "the typing before the tap was not reported:\n%s" % stderr[-3000:])
    expect(stderr.count("no text input has the on-screen keyboard") == 1,
           "typing after the tap found no keyboard open:\n%s" % stderr[-3000:])
    expect("lost" not in stdout + stderr, "the typed text reached the log")
    submitted = [line for line in stdout.splitlines() if line.startswith("SubmitProbe ")]
    expect(len(submitted) == 1, "the field submitted %d times, not once:\n%s" % (len(submitted), "\n".join(submitted)))
    expect(submitted[0].endswith(' submitted="HIT"'), "the field submitted %r, not \"HIT\"" % submitted[0])
    ink = {}
    for frame in (8, 38):
        path = os.path.join(work, "frame-%d.png" % frame)
        expect(os.path.exists(path), "frame %d was not dumped:\n%s" % (frame, stdout[-3000:]))
        width, height, channels, rows = read_png(path)
        expect((width, height) == (1136, 640), "frame %d is %d x %d, not 1136 x 640" % (frame, width, height))
        white = green = 0
        left = None
        for y in range(-38, 38):
            row = rows[height - 1 - (height // 2 + y)]
            for x in range(-198, 198):
                at = channels * (width // 2 + x)
                r, g, b = row[at:at + 3]
                if r > 200 and g > 200 and b > 200:
                    white += 1
                    left = x if left is None else min(left, x)
                elif g > 100 and r < 40:
                    green += 1
        ink[frame] = (white, green, left)
    expect(ink[8][1] > 100 and ink[8][0] == 0, "before the tap the field shows %d green and %d white pixels, not the"
           " placeholder alone" % (ink[8][1], ink[8][0]))
    expect(ink[38][0] > 100, "after done the field shows %d white pixels, not the text's glyphs" % ink[38][0])
    expect(ink[38][1] == 0, "after done the placeholder still shows (%d green pixels)" % ink[38][1])
    expect(ink[38][2] < -160, "the text starts at %d, not at the field's left like the placeholder" % ink[38][2])


def copy_player_folder(player, bundle):
    """The player's folder as a bundle of its own, at `bundle`."""
    shutil.rmtree(bundle, ignore_errors=True)
    # The other cases' work folders lie beside the player too, made and
    # removed while this one copies: none of them is part of the bundle.
    shutil.copytree(os.path.dirname(player), bundle,
                    ignore=shutil.ignore_patterns("CMakeFiles", "acceptance-*", "game-acceptance-*", "*.a"))
    return bundle


def damaged_bundle(player, work, damage):
    bundle = copy_player_folder(player, os.path.join(work, "bundle"))
    damage(os.path.join(bundle, "Data", "mainData"))
    return bundle


def expect_start_failure(status, stdout, stderr, reason):
    expect(status == 1, "exit status %d, not 1:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect(reason in stdout, "standard output lacks %r:\n%s" % (reason, stdout[-3000:]))
    expect(last_line(stdout) == "   engine intialization failed",
           "the last line is %r, not the start-up failure" % last_line(stdout))


def case_empty_bundle(player, work):
    bundle = os.path.join(work, "empty")
    shutil.rmtree(bundle, ignore_errors=True)
    os.makedirs(bundle)
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "3"], bundle=bundle)
    expect_start_failure(status, stdout, stderr, "No mainData file was found, quitting player!")


PRELOAD_FAILURE = "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   i=0"


def case_truncated_data(player, work):
    def cut(path):
        with open(path, "r+b") as data:
            data.truncate(100)
    bundle = damaged_bundle(player, work, cut)
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "3"], bundle=bundle)
    expect_start_failure(status, stdout, stderr, PRELOAD_FAILURE)


def case_random_data(player, work):
    def scramble(path):
        size = os.path.getsize(path)
        generator = random.Random(20261217)
        with open(path, "wb") as data:
            data.write(bytes(generator.randrange(256) for _ in range(size)))
    bundle = damaged_bundle(player, work, scramble)
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "3"], bundle=bundle)
    expect_start_failure(status, stdout, stderr, PRELOAD_FAILURE)


def case_window(player, work):
    # SDL's offscreen driver gives a window with an ES context where EGL
    # allows; a run that could not get one says so and runs headless.
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-frames", "1"],
                                        extra_environment={"SDL_VIDEODRIVER": "offscreen"})
    if "Screen: a window" not in stderr:
        for line in stdout.splitlines():
            if line.startswith("No window:"):
                print("skipped: " + line)
                sys.exit(SKIP)
    expect(status == 0, "exit status %d:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect("Screen: a window" in stderr, "no window was opened:\n%s" % stderr[-3000:])
    expect_in_order(stdout.split("\n"), LAUNCH_LINES, "standard output")
    # In a window the display link paces the frames, at the fixed frame time too.
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-fastframes", "-frames", "2"],
                                        extra_environment={"SDL_VIDEODRIVER": "offscreen"})
    expect(status == 0 and "Screen: a window" in stderr and PACED_LINE in stderr,
           "a window's -fastframes run was not paced by the display link (status %d):\n%s" % (status, stderr[-3000:]))


def case_sigterm(player, work):
    # Without -frames a headless run lasts 300 frames; SIGTERM ends it early
    # through the application's termination.
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    environment = dict(os.environ)
    environment.update({"ORVEL_HOME": home, "LIBGL_ALWAYS_SOFTWARE": "1", "LP_NUM_THREADS": "0"})
    environment.pop("ORVEL_BUNDLE", None)
    process = subprocess.Popen([player, "-batchmode", "-headless"], cwd=work, env=environment,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seen = []
    for raw in process.stdout:
        seen.append(raw.decode("utf-8", "replace").rstrip("\n"))
        if seen[-1] == "Initialize engine version: 1.0.0f1":
            break
    time.sleep(1.0)
    process.send_signal(signal.SIGTERM)
    rest, errors = process.communicate(timeout=120)
    seen += rest.decode("utf-8", "replace").split("\n")
    errors = errors.decode("utf-8", "replace")
    for mark in SANITIZER_MARKS:
        expect(mark not in errors, "the player reported \"%s\":\n%s" % (mark, errors[-4000:]))
    expect(process.returncode == 0, "exit status %d after SIGTERM:\n%s" % (process.returncode, errors[-3000:]))
    expect_in_order(seen, LAUNCH_LINES, "standard output")


def default_bundle(player, work):
    """A copy of the default bundle beside the player, in a folder of its own."""
    return copy_player_folder(player, os.path.join(work, "copied-bundle"))


def case_bundle_switch(player, work):
    # -bundle names the folder the way ORVEL_BUNDLE does: a copy plays, an
    # empty folder is refused with the start-up's own reason.
    bundle = default_bundle(player, work)
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "2", "-bundle", bundle])
    expect(status == 0, "exit status %d with -bundle:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect(DEVICE_LINE in stdout, "the bundle's scene did not start:\n%s" % stdout[-3000:])
    # A folder relative to the working folder, as a user types it.
    relative = os.path.relpath(bundle, work)
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "2", "-bundle", relative])
    expect(status == 0 and DEVICE_LINE in stdout, "exit status %d with -bundle %s:\n%s\n%s"
           % (status, relative, stdout[-3000:], stderr[-3000:]))
    empty = os.path.join(work, "empty")
    os.makedirs(empty, exist_ok=True)
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "2", "-bundle", empty])
    expect_start_failure(status, stdout, stderr, "No mainData file was found, quitting player!")
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "1", "-bundle"])
    expect(status == 0 and "-bundle needs the bundle's folder" in stderr,
           "a -bundle without its folder was not reported (status %d):\n%s" % (status, stderr[-3000:]))


def case_dumpframes(player, work):
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "4", "-dumpframes", "2",
                                                      "-dumpframes", "1", "-dumpframes", "9", "-dumpframes", "x"])
    expect(status == 0, "exit status %d:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    for frame in (1, 2):
        path = os.path.join(work, "frame-%d.png" % frame)
        expect(os.path.exists(path), "frame %d was not written as %s:\n%s" % (frame, path, stderr[-3000:]))
        width, height, channels, rows = read_png(path)
        expect((width, height) == (640, 1136), "frame %d is %d x %d, not 640 x 1136" % (frame, width, height))
        corner = tuple(rows[2][channels * 2:channels * 2 + 3])
        middle = rows[height // 2]
        centre = tuple(middle[channels * (width // 2):channels * (width // 2) + 3])
        expect(centre != corner, "frame %d shows the background %s in the middle, not the cube" % (frame, corner))
    # Frames the run never shows, and bad numbers, are reported, never a crash.
    expect(not os.path.exists(os.path.join(work, "frame-9.png")), "a frame beyond the run was written")
    expect("-dumpframes 9: the run ends after frame 4; no such frame is written" in stderr,
           "the frame beyond the run was not reported:\n%s" % stderr[-3000:])
    expect("-dumpframes needs a positive frame number; \"x\" is left out" in stderr,
           "the bad frame number was not reported:\n%s" % stderr[-3000:])


RECORDED_INPUT = """# buttons, axes and touches, frame by frame
0 press space
1 press joystick 1 button 0
2 axis 1 0 0.5
2 touch 0 down 320 568
3 touch 0 move 340 600
3 touch 1 down 100 100
4 touch 0 up 340 600
4 touch 1 cancel 100 100
5 release space
5 release joystick 1 button 0
5 axis 1 0 0
"""


def case_input(player, work):
    good = os.path.join(work, "good.input")
    with open(good, "w") as out:
        out.write(RECORDED_INPUT)
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "6", "-input", good])
    expect(status == 0, "exit status %d with recorded input:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    expect("Recorded input: 11 events from \"%s\"" % good in stderr, "the recorded input was not read:\n%s" % stderr[-3000:])
    # A missing file and each kind of malformed line: a clear error naming
    # the file (and line), the run going on without recorded input.
    bad_files = [
        ("1 press space\n2 press no such key\n", "line 2: \"no such key\" is not a key or button name"),
        ("x press space\n", "line 1: \"x\" is not a frame number"),
        ("\n# c\n3 touch 0 move 1 2\n", "line 3: finger 0 is not down"),
        ("1 touch 0 down 1\n", "line 1: touch needs a finger"),
        ("1 axis 1 0 7\n", "line 1: \"7\" is not an axis value"),
        ("1 axis 0 0 0.5\n", "line 1: \"0\" is not a joystick"),
        ("1 jump\n", "line 1: \"jump\" is not an event"),
        ("4 press space\n2 release space\n", "line 2: frame 2 comes after frame 4"),
        ("1 press sp\x00ace\n", "line 1: the file is not text"),
    ]
    for number, (text, reason) in enumerate(bad_files):
        path = os.path.join(work, "bad-%d.input" % number)
        with open(path, "w") as out:
            out.write(text)
        status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "2", "-input", path])
        expect(status == 0, "exit status %d with %r:\n%s" % (status, text, stderr[-3000:]))
        expect(("Recorded input \"%s\", %s" % (path, reason)) in stderr and "without recorded input" in stderr,
               "%r was not reported as %r:\n%s" % (text, reason, stderr[-3000:]))
    missing = os.path.join(work, "missing.input")
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "2", "-input", missing])
    expect(status == 0, "exit status %d with a missing input file" % status)
    expect("Recorded input: cannot open \"%s\": No such file or directory" % missing in stderr,
           "the missing input file was not reported:\n%s" % stderr[-3000:])


def case_deterministic(player, work):
    # Two headless runs at the fixed frame time, whose frames run back to
    # back, with the same recorded input show the same frame, byte for byte.
    recorded = os.path.join(work, "run.input")
    with open(recorded, "w") as out:
        out.write(RECORDED_INPUT)
    shots = []
    for run in range(2):
        folder = os.path.join(work, "run-%d" % run)
        os.makedirs(folder)
        status, stdout, stderr = run_player(player, folder, ["-batchmode", "-headless", "-fastframes", "-frames", "5",
                                                            "-dumpframes", "4", "-input", recorded])
        expect(status == 0, "run %d: exit status %d:\n%s" % (run, status, stderr[-3000:]))
        expect(BACK_TO_BACK_LINE in stderr, "run %d's frames were not back to back:\n%s" % (run, stderr[-3000:]))
        path = os.path.join(folder, "frame-4.png")
        expect(os.path.exists(path), "run %d wrote no frame 4:\n%s" % (run, stderr[-3000:]))
        shots.append(open(path, "rb").read())
    expect(shots[0] == shots[1], "the two runs' frame 4 differ (%d and %d bytes)" % (len(shots[0]), len(shots[1])))


def case_capture_next_frame(player, work):
    # A shown frame read back for a file (as -dumpframes and -screenshot do)
    # leaves the next frame as a run without that capture shows it.
    frames = []
    for run, dumped in enumerate(((3,), (2, 3))):
        folder = os.path.join(work, "run-%d" % run)
        os.makedirs(folder)
        arguments = ["-batchmode", "-headless", "-fastframes", "-frames", "4"]
        for frame in dumped:
            arguments += ["-dumpframes", str(frame)]
        status, stdout, stderr = run_player(player, folder, arguments)
        expect(status == 0, "run %d: exit status %d:\n%s" % (run, status, stderr[-3000:]))
        for frame in dumped:
            expect(os.path.exists(os.path.join(folder, "frame-%d.png" % frame)),
                   "run %d wrote no frame %d:\n%s" % (run, frame, stderr[-3000:]))
        frames.append(read_png(os.path.join(folder, "frame-3.png")))
    expect(frames[0] == frames[1], "frame 3 after a captured frame 2 differs from frame 3 of a run without the capture")


# Lines the network manager and its peer layer would log.
NETWORK_MARKS = ("Unhandled message", "NetPeer:", "NetworkManager", "network interface", "disconnected from",
                 "connection request")


def case_network_idle(player, work):
    """The bundle's network manager loads with the other global managers and
    its peer, never started, is pumped every frame without a word."""
    status, stdout, stderr = run_player(player, work, ["-batchmode", "-headless", "-frames", "30"])
    expect(status == 0, "exit status %d, not 0:\n%s\n%s" % (status, stdout[-3000:], stderr[-3000:]))
    for mark in NETWORK_MARKS:
        for stream, text in (("standard output", stdout), ("standard error", stderr)):
            expect(mark not in text, "%s holds a network line (\"%s\"):\n%s" % (stream, mark, text[-3000:]))


CASES = {
    "network-idle": case_network_idle,
    "sigterm": case_sigterm,
    "screen": case_screen,
    "headless": case_headless,
    "screenshot": case_screenshot,
    "empty-bundle": case_empty_bundle,
    "truncated-data": case_truncated_data,
    "random-data": case_random_data,
    "window": case_window,
    "bundle-switch": case_bundle_switch,
    "dumpframes": case_dumpframes,
    "input": case_input,
    "deterministic": case_deterministic,
    "capture-next-frame": case_capture_next_frame,
}
# Cases that also run the data writer, given as the fourth argument.
WRITER_CASES = {
    "canvas-screenshot": case_canvas_screenshot,
    "layout-screenshot": case_layout_screenshot,
    "event-tap": case_event_tap,
    "controls-tap": case_controls_tap,
    "input-field-tap": case_input_field_tap,
}


def main():
    plain = len(sys.argv) == 4 and sys.argv[1] in CASES
    written = len(sys.argv) == 5 and sys.argv[1] in WRITER_CASES
    if not plain and not written:
        print(__doc__)
        return 2
    case, player, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        if written:
            WRITER_CASES[case](player, work, os.path.abspath(sys.argv[4]))
        else:
            CASES[case](player, work)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
