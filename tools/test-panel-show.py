#!/usr/bin/env python3
"""End-to-end test of the instrument panel under an X server of its own.

    test-panel-show.py <panel> [screenshot.png] [-- option...]

Starts the panel with the data directory of its environment and checks, on
screenshots of the X server:
  - every instrument's face is drawn inside its extent, and the logo near
    (630, 157) in the frame's world units;
  - later screenshots differ from the first inside every moving instrument
    and nowhere else;
  - a click on the switch's upper position changes its picture and one on
    its lower position brings the first picture back, and the logic trace
    shows the SWITCH events consumed by ATN MAIN in its state Wait;
  - closing the window ends the program with exit code 0 and no sanitizer
    report.
With a second argument the first screenshot is also saved as a PNG. Options
after "--" go to the panel; with -OpenGL the window must be titled
"panel - OpenGL".
Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import panel_procs  # noqa: E402  (beside this script)
import xvfb  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 1024

# Frame MAIN's window: the root CRT shows it fitted to the window's aspect.
FRAME_WINDOW = (25.7289, 1244.67, 137.822, 910.658)

# Extents (x min, x max, y min, y max) in world units.
INSTRUMENTS = {
    "ADF": (1063.13, 1260.96, 331.995, 529.821),
    "adi": (528.698, 803.306, 593.233, 837.329),
    "air_spd_go": (253.309, 479.527, 556.704, 782.922),
    "altimeter_go": (1011.83, 1181.41, 569.198, 738.783),
    "dme_go": (284.852, 482.678, 259.759, 490.936),
    "hsi_go": (532.977, 800.848, 229.663, 497.936),
    "alt_go": (872.758, 949.022, 578.287, 774.287),
    "vert_spd": (857.156, 1029.34, 337.726, 519.47),
}
MOVING = INSTRUMENTS
SWITCH = (67.2279, 101.796, 642.469, 711.273)
SWITCH_ON_AREA = (64.8979, 103.822, 677.134, 710.247)
SWITCH_OFF_AREA = (64.8979, 103.822, 642.327, 677.134)
LOGO = (630.512, 157.583)


Skip = xvfb.Skip


class Fail(Exception):
    pass


class NotYet(Fail):
    """What a wait looks for is not there yet."""


need = xvfb.need
exit_skippable = xvfb.exit_skippable


def start_xvfb():
    try:
        return xvfb.start(SCREEN_W, SCREEN_H)
    except RuntimeError as e:
        raise Fail(str(e))


class Shot:
    def __init__(self, data):
        # P6 header: magic, width, height, maximum, each followed by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Fail("the screenshot is not a P6 picture")
        self.w, self.h = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def at(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.pixels[i:i + 3])


def screenshot(env, save_png=None):
    data = subprocess.run([need("import"), "-window", "root", "-depth", "8", "ppm:-"], env=env, check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    if save_png:
        subprocess.run([need("import"), "-window", "root", save_png], env=env, check=True,
                       stderr=subprocess.DEVNULL)
    return Shot(data)


def world_to_screen(client):
    """The mapping of the root CRT: the frame window fitted to the client's
    aspect, centred, y up."""
    cx, cy, cw, ch = client
    x1, x2, y1, y2 = FRAME_WINDOW
    w, h = x2 - x1, y2 - y1
    aspect = ch / cw
    if h / w >= aspect:
        d = (h / aspect - w) / 2
        x1, x2 = x1 - d, x2 + d
    else:
        d = (w * aspect - h) / 2
        y1, y2 = y1 - d, y2 + d

    def to_screen(x, y):
        px = cx + (x - x1) / (x2 - x1) * cw
        py = cy + (y2 - y) / (y2 - y1) * ch
        return int(px), int(py)
    return to_screen


def box(to_screen, extent, margin=0):
    x_min, x_max, y_min, y_max = extent
    left, bottom = to_screen(x_min, y_min)
    right, top = to_screen(x_max, y_max)
    return (max(left - margin, 0), max(top - margin, 0), min(right + margin, SCREEN_W - 1),
            min(bottom + margin, SCREEN_H - 1))


def colours_in(shot, rect, step=2):
    left, top, right, bottom = rect
    seen = {}
    for y in range(top, bottom + 1, step):
        for x in range(left, right + 1, step):
            c = shot.at(x, y)
            seen[c] = seen.get(c, 0) + 1
    return seen


def changed_pixels(a, b, rect=None):
    left, top, right, bottom = rect or (0, 0, a.w - 1, a.h - 1)
    out = []
    for y in range(top, bottom + 1):
        row = y * a.w * 3
        ra = a.pixels[row + left * 3:row + (right + 1) * 3]
        rb = b.pixels[row + left * 3:row + (right + 1) * 3]
        if ra == rb:
            continue
        for x in range(left, right + 1):
            i = (x - left) * 3
            if ra[i:i + 3] != rb[i:i + 3]:
                out.append((x, y))
    return out


def inside(p, rects):
    return any(r[0] <= p[0] <= r[2] and r[1] <= p[1] <= r[3] for r in rects)


# Ceilings of the waits below: only a hung program reaches them, not one
# slowed by a busy machine, sanitizers or a software renderer.
CEILING = 150


def wait_until(what, probe, seconds=CEILING):
    """probe()'s first true result, looked for until the ceiling; at the
    ceiling, Fail with what (or with the last NotYet the probe raised)."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            result = probe()
            if result:
                return result
            last = Fail(what)
        except NotYet as e:
            last = e
        if time.monotonic() > deadline:
            raise last
        time.sleep(0.2)


def wait_for_window(env):
    deadline = time.monotonic() + CEILING
    while time.monotonic() < deadline:
        found = subprocess.run([need("xdotool"), "search", "--onlyvisible", "--name", "."], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
        if found:
            return found[0].decode()
        time.sleep(0.2)
    raise Fail("no window appeared")


def check_title(env, window, title):
    deadline = time.monotonic() + CEILING
    name = ""
    while time.monotonic() < deadline:
        name = subprocess.run([need("xdotool"), "getwindowname", window], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode().strip()
        if name == title:
            return
        time.sleep(0.1)
    raise Fail("the window is titled \"%s\", not \"%s\"" % (name, title))


def client_geometry(env, window):
    out = subprocess.run([need("xdotool"), "getwindowgeometry", "--shell", window], env=env, check=True,
                         stdout=subprocess.PIPE).stdout.decode()
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def close_window(env, window, program):
    """Closes the panel's window as its user does: the panel is to end at
    once, with code 0."""
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(here, "x11-close-window.py"), window], env=env, check=True)
    try:
        code = program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Fail("the panel did not end after its window was closed")
    if code != 0:
        raise Fail("exit code %d after the window was closed" % code)


def check_faces(shot, to_screen):
    for name, extent in INSTRUMENTS.items():
        seen = colours_in(shot, box(to_screen, extent, -4))
        bright = sum(n for c, n in seen.items() if min(c) >= 200)
        if len(seen) < 3 or bright < 10:
            raise Fail("%s is not drawn inside its extent (%d colours, %d bright samples)" % (name, len(seen), bright))
    # The banner: light lettering on dark metal centred on its place, and a
    # cyan rule on either side of it.
    x, y = to_screen(*LOGO)
    seen = colours_in(shot, (x - 150, y - 8, x + 150, y + 8), step=1)
    lettering = sum(n for c, n in seen.items() if min(c) >= 180)
    dark = sum(n for c, n in seen.items() if max(c) <= 90)
    rules = []
    for side in (-1, 1):
        left = x + side * 250 if side > 0 else x - 400
        rule = colours_in(shot, (left, y - 8, left + 150, y + 8), step=1)
        rules.append(sum(n for c, n in rule.items() if c[0] < 40 and c[2] > 120 and c[1] > 90))
    if lettering < 100 or dark < lettering or min(rules) < 100:
        raise Fail("no logo near (630, 157): %d light and %d dark pixels around (%d, %d), rules of %s pixels" %
                   (lettering, dark, x, y, rules))


def moved_instruments(a, b, to_screen):
    """The moving instruments that differ between a and b; Fail when a pixel
    outside them changed."""
    regions = [box(to_screen, e, 3) for e in MOVING.values()]
    changes = changed_pixels(a, b)
    stray = [p for p in changes if not inside(p, regions)]
    if stray:
        raise Fail("%d pixels changed outside the moving instruments, first at %s" % (len(stray), stray[0]))
    return {name for name, e in MOVING.items() if any(inside(p, [box(to_screen, e)]) for p in changes)}


def main():
    args = sys.argv[1:]
    options = []
    if "--" in args:
        options = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    if len(args) < 1:
        print("usage: test-panel-show.py <panel> [screenshot.png] [-- option...]", file=sys.stderr)
        return 2
    panel = os.path.abspath(args[0])
    save_png = args[1] if len(args) > 1 else None
    title = "panel - OpenGL" if "-OpenGL" in options else "panel - WinGDI"
    for tool in ("Xvfb", "xdotool", "import"):
        need(tool)
    server, display = start_xvfb()
    log = tempfile.NamedTemporaryFile(prefix="panel_", suffix=".log", delete=False)
    program = None
    try:
        env = dict(os.environ, DISPLAY=display)
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("WAYLAND_DISPLAY", None)
        program = subprocess.Popen([panel, "-trace_logic_full"] + options, env=env, stdout=log, stderr=log)
        window = wait_for_window(env)
        check_title(env, window, title)
        client = client_geometry(env, window)
        to_screen = world_to_screen(client)

        # The first picture: the faces are looked for on the screen until
        # they are all there.
        def faces():
            shot = screenshot(env, save_png)
            try:
                check_faces(shot, to_screen)
            except Fail as e:
                raise NotYet(str(e))
            return shot

        first = wait_until("the faces were never drawn", faces)
        # Motion: screenshots until every moving instrument has differed from
        # the first picture; nothing outside them may ever change.
        still = set(MOVING)

        def moved():
            still.difference_update(moved_instruments(first, screenshot(env), to_screen))
            if still:
                raise NotYet(", ".join(sorted(still)) + " did not move between the screenshots")
            return True

        wait_until("", moved)

        # The switch: a click on its upper position turns it on. The logic
        # trace says when the event was taken; the screen then shows it.
        switch_box = box(to_screen, SWITCH)
        before = screenshot(env)

        def switch_events():
            log.flush()
            return open(log.name, errors="replace").read().count("EVENT MATCHED : SWITCH")

        x_min, x_max, y_min, y_max = SWITCH_ON_AREA
        x, y = to_screen((x_min + x_max) / 2, (y_min + y_max * 3) / 4)
        subprocess.run([need("xdotool"), "mousemove", str(x), str(y), "click", "1"], env=env, check=True)
        wait_until("no SWITCH event in the logic trace after a click at (%d, %d)" % (x, y),
                   lambda: switch_events() >= 1)
        wait_until("the switch's picture did not change after the click at (%d, %d)" % (x, y),
                   lambda: changed_pixels(before, screenshot(env), switch_box))
        # A click on its lower position turns it off again: the first picture.
        x_min, x_max, y_min, y_max = SWITCH_OFF_AREA
        x, y = to_screen((x_min + x_max) / 2, (y_min * 3 + y_max) / 4)
        subprocess.run([need("xdotool"), "mousemove", str(x), str(y), "click", "1"], env=env, check=True)
        wait_until("no second SWITCH event in the logic trace after a click at (%d, %d)" % (x, y),
                   lambda: switch_events() >= 2)
        wait_until("the switch did not show \"off\" again after the click at (%d, %d)" % (x, y),
                   lambda: not changed_pixels(before, screenshot(env), switch_box))
        log.flush()
        trace = open(log.name, errors="replace").read()
        switch_at = trace.find("EVENT MATCHED : SWITCH")
        if switch_at < 0:
            raise Fail("no SWITCH event in the logic trace")
        if trace.count("EVENT MATCHED : SWITCH") != 2:
            raise Fail("%d SWITCH events in the logic trace after two clicks" % trace.count("EVENT MATCHED : SWITCH"))
        block = trace[trace.rfind("ATN TRACE", 0, switch_at):trace.find("\n\n", switch_at) + 1 or None]
        for line in ("ATN : MAIN", "STATE : Wait", "EVENT CONSUMED"):
            if line not in block:
                raise Fail("the SWITCH trace lacks \"%s\":\n%s" % (line, block))

        close_window(env, window, program)
        program = None
        log.flush()
        if panel_procs.sanitizer_report(log.name):
            raise Fail("sanitizer report in the panel's output")
        return 0
    except Fail as e:
        print("test-panel-show: " + str(e))
        log.flush()
        text = open(log.name, errors="replace").read()
        print("--- panel's output (last 4000 characters):")
        print(text[-4000:])
        return 1
    finally:
        if program:
            program.kill()
            program.wait()
        server.terminate()
        server.wait()
        os.unlink(log.name)


if __name__ == "__main__":
    exit_skippable("test-panel-show", main)
