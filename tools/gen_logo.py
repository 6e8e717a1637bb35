#!/usr/bin/env python3
"""Generates the panel's banner: a 1024 x 34 image of 32-bit RGBA pixels (top
row first), stored zlib-compressed as a C++ byte table.

The banner is brushed dark metal with a bevelled edge, an engraved inset, a
screw at each end and the lettering "FLIGHT INSTRUMENT PANEL" drawn from
the Hershey simplex strokes (Debian package hershey-fonts-data) with
anti-aliased edges. The brushing comes from a fixed pseudo-random sequence,
so the pixels are the same on every run.

  gen_logo.py OUTPUT           write the table
  gen_logo.py --check FILE     compare the pixels stored in FILE with those
                               the generator makes; exit 77 (skipped)
                               without the source font
"""

import math
import os
import re
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_stroke_fonts  # noqa: E402  (the Hershey reader)
import generator_main  # noqa: E402

WIDTH, HEIGHT = 1024, 34
TEXT = "FLIGHT INSTRUMENT PANEL"


class Image:
    def __init__(self):
        self.px = [[(0.0, 0.0, 0.0)] * WIDTH for _ in range(HEIGHT)]

    def blend(self, x, y, colour, cover):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT and cover > 0:
            r, g, b = self.px[y][x]
            c = min(cover, 1.0)
            self.px[y][x] = (r + (colour[0] - r) * c, g + (colour[1] - g) * c, b + (colour[2] - b) * c)

    def stroke(self, points, colour, width):
        """An anti-aliased polyline of the given width (pixel coordinates)."""
        half = width / 2.0
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            left, right = int(math.floor(min(x0, x1) - half - 1)), int(math.ceil(max(x0, x1) + half + 1))
            top, bottom = int(math.floor(min(y0, y1) - half - 1)), int(math.ceil(max(y0, y1) + half + 1))
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy
            for y in range(max(top, 0), min(bottom, HEIGHT - 1) + 1):
                for x in range(max(left, 0), min(right, WIDTH - 1) + 1):
                    px, py = x + 0.5, y + 0.5
                    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                    d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                    self.blend(x, y, colour, half + 0.5 - d)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                self.blend(x, y, colour, r + 0.5 - d)

    def rgba(self):
        out = bytearray()
        for row in self.px:
            for r, g, b in row:
                out += bytes((int(round(r)), int(round(g)), int(round(b)), 255))
        return bytes(out)


def brushed_background(img):
    seed = 12345
    streak = [0.0] * HEIGHT
    for y in range(HEIGHT):
        base = 62 - 30 * y / (HEIGHT - 1)
        for x in range(WIDTH):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            # Brushing runs along the rows: each pixel follows its left
            # neighbour with a little fresh noise.
            streak[y] = streak[y] * 0.85 + ((seed >> 16) % 9 - 4) * 0.6
            v = max(0.0, min(255.0, base + streak[y]))
            img.px[y][x] = (v, v, v * 1.04)
    for x in range(WIDTH):
        img.px[0][x] = (128, 128, 132)
        img.px[1][x] = (92, 92, 96)
        img.px[HEIGHT - 2][x] = (22, 22, 24)
        img.px[HEIGHT - 1][x] = (8, 8, 8)
    for y in range(HEIGHT):
        img.px[y][0] = img.px[y][1] = (100, 100, 104)
        img.px[y][WIDTH - 1] = img.px[y][WIDTH - 2] = (14, 14, 14)


def inset(img, x0, x1, y0, y1):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            r, g, b = img.px[y][x]
            img.px[y][x] = (r * 0.45, g * 0.45, b * 0.5)
    for x in range(x0, x1 + 1):
        img.px[y0][x] = (12, 12, 12)
        img.px[y1][x] = (96, 96, 100)
    for y in range(y0, y1 + 1):
        img.px[y][x0] = (12, 12, 12)
        img.px[y][x1] = (96, 96, 100)


def screw(img, cx, cy, angle):
    img.disc(cx + 0.6, cy + 0.8, 7.0, (10, 10, 10))
    img.disc(cx, cy, 6.5, (118, 118, 122))
    img.disc(cx - 0.4, cy - 0.5, 5.2, (84, 84, 88))
    dx, dy = 5.0 * math.cos(angle), 5.0 * math.sin(angle)
    img.stroke([(cx - dx, cy - dy), (cx + dx, cy + dy)], (24, 24, 26), 1.6)


def lettering(img, glyphs):
    """TEXT in capitals 15 pixels high, centred, with a cyan rule each side."""
    scale = 15.0 / 21.0
    pitch = 16.0 * scale + 5.0
    strokes = []
    for i, ch in enumerate(TEXT):
        if ch == " ":
            continue
        g = glyphs[ord(ch) - 32]
        xs = [x for s in g for x, _ in s]
        centre = (min(xs) + max(xs)) / 2.0
        for s in g:
            strokes.append([(i * pitch + (x - centre) * scale, (y + 12) * scale) for x, y in s])
    span = (len(TEXT) - 1) * pitch
    left = (WIDTH - span) / 2.0
    top = (HEIGHT - 15.0) / 2.0
    for s in strokes:  # engraving: a light edge below, the letter above
        img.stroke([(left + x + 0.7, top + y + 0.9) for x, y in s], (110, 110, 114), 1.9)
    for s in strokes:
        img.stroke([(left + x, top + y) for x, y in s], (214, 214, 218), 1.7)
    cyan = (0, 122, 154)
    gap = 22.0
    img.stroke([(48.0, HEIGHT / 2.0), (left - gap - pitch / 2, HEIGHT / 2.0)], cyan, 2.2)
    img.stroke([(left + span + pitch / 2 + gap, HEIGHT / 2.0), (WIDTH - 48.0, HEIGHT / 2.0)], cyan, 2.2)


def pixels():
    glyphs = gen_stroke_fonts.read_jhf(gen_stroke_fonts.SOURCE)
    img = Image()
    brushed_background(img)
    inset(img, 34, WIDTH - 35, 5, HEIGHT - 6)
    screw(img, 17.5, 17.0, 0.6)
    screw(img, WIDTH - 17.5, 17.0, 2.2)
    lettering(img, glyphs)
    return img.rgba()


def render(data):
    compressed = zlib.compress(data, 9)
    out = ["// Generated by tools/gen_logo.py; do not edit.",
           "// The panel's banner: %d x %d RGBA pixels, top row first, zlib-compressed." % (WIDTH, HEIGHT),
           "#include \"app/logo.h\"",
           "",
           "const int32_t kx_logo_width = %d;" % WIDTH,
           "const int32_t kx_logo_height = %d;" % HEIGHT,
           "const int32_t kx_logo_size = %d;" % len(data),
           "const int32_t kx_logo_compressed_size = %d;" % len(compressed),
           "const uint8_t kx_logo_compressed[%d] = {" % len(compressed)]
    for i in range(0, len(compressed), 16):
        out.append("    " + " ".join("0x%02X," % b for b in compressed[i:i + 16]))
    out.append("};")
    return "\n".join(out) + "\n"


def stored_pixels(text):
    """The pixels a generated file holds, or None when it cannot be read."""
    m = re.search(r"kx_logo_compressed\[\d+\] = \{(.*?)\};", text, re.S)
    if not m:
        return None
    try:
        return zlib.decompress(bytes(int(v, 16) for v in re.findall(r"0x([0-9A-F]{2})", m.group(1))))
    except zlib.error:
        return None


def same_pixels(old, new):
    """Another zlib may pack the same pixels differently: the pixels and the
    stated sizes are compared."""
    return stored_pixels(old) == stored_pixels(new) and old.split("\n")[:7] == new.split("\n")[:7]


def main(argv):
    return generator_main.run(argv, "gen_logo", __doc__, lambda: render(pixels()),
                              {gen_stroke_fonts.SOURCE: "hershey-fonts-data"}, same_pixels)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
