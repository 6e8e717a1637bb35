#!/usr/bin/env python3
"""Generates the panel's four compiled-in stroke fonts.

t1, t3 and t4 are one design at three sizes, converted from the Hershey
simplex roman font (Debian package hershey-fonts-data). The Hershey Fonts
were originally created by Dr. A. V. Hershey while working at the U. S.
National Bureau of Standards. The format of the Font data in that
distribution was originally created by James Hurt, Cognition, Inc., 900
Technology Park Drive, Billerica, MA 01821. Every glyph keeps its strokes
(at most four), fitted into the font's fixed-pitch cell: the cap height
fills the font's height, the ink is centred in the width, and the few glyphs
wider than the cell allows are narrowed. Two-point strokes become separate
segments (kind 3), longer ones polylines (kind 6). Control codes that are
not white space hold symbols drawn here.

lcd_16segs is a sixteen-segment display font designed here: segments are
separate lines (kind 3), the dots filled squares (kind 5).

  gen_stroke_fonts.py OUTPUT           write the C++ tables
  gen_stroke_fonts.py --check FILE     compare FILE with what would be written;
                                       exit 77 (skipped) without the source font
"""

import math
import sys

import generator_main
from generator_main import f32, num

SOURCE = "/usr/share/hershey-fonts/futural.jhf"

# name, height, width, gap, line gap (the sixth metric); values as stated,
# written as decimals so that the compiler takes the nearest float.
TEXT_FONTS = [("t1", "11.91875", "7.74242", "3.58516", "3", "11.32758"),
              ("t3", "15.48484", "10.14524", "4.72936", "3", "14.874599"),
              ("t4", "19.07", "12.50992", "5.37874", "3", "17.88866")]
LCD_FONT = ("lcd_16segs", "22", "22", "4", "4", "26")

# Codes of the text fonts that draw nothing: white space, the cancel code
# and everything past 126.
TEXT_EMPTY = {9, 10, 13, 24, 32} | set(range(127, 256))

# Hershey units: y grows downwards, capitals stand from -12 to the baseline
# at 9; a cell is 14 units wide and no glyph gets wider than 19.
CAP_TOP, BASELINE, CELL, WIDEST = -12, 9, 14.0, 19.0


def read_jhf(path):
    """The glyphs of a Hershey font file in file order: lists of strokes."""
    glyphs = []
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip():
                continue
            count = int(line[5:8])
            body = line[8:]
            strokes = [[]]
            for i in range(1, count):
                a, b = body[2 * i], body[2 * i + 1]
                if a == " " and b == "R":
                    strokes.append([])
                else:
                    strokes[-1].append((ord(a) - ord("R"), ord(b) - ord("R")))
            glyphs.append([s for s in strokes if s])
    return glyphs


def circle(cx, cy, r, n=16):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n + 1)]


def arrow(direction):
    """A long arrow on the cell's middle line (up, down, left, right)."""
    shaft = {"up": [(0, 9), (0, -12)], "down": [(0, -12), (0, 9)],
             "left": [(7, -1.5), (-7, -1.5)], "right": [(-7, -1.5), (7, -1.5)]}[direction]
    tip = shaft[1]
    head = {"up": [(-5, -7), tip, (5, -7)], "down": [(-5, 4), tip, (5, 4)],
            "left": [(-2, -6.5), tip, (-2, 3.5)], "right": [(2, -6.5), tip, (2, 3.5)]}[direction]
    return [shaft, head]


# Symbols of the control codes that have a glyph, in Hershey units.
CONTROL_GLYPHS = {
    0: [[(-6, -12), (6, -12), (6, 9), (-6, 9), (-6, -12)]],  # a box: no such character
    1: [circle(0, -1.5, 6)],
    2: [[(-6, -7.5), (6, -7.5), (6, 4.5), (-6, 4.5), (-6, -7.5)]],
    3: [[(0, -8.5), (7, 4.5), (-7, 4.5), (0, -8.5)]],
    4: [[(0, -9.5), (7, -1.5), (0, 6.5), (-7, -1.5), (0, -9.5)]],
    5: [[(0, -9.5), (0, 6.5)], [(-8, -1.5), (8, -1.5)]],
    6: [[(-6, -7.5), (6, 4.5)], [(6, -7.5), (-6, 4.5)]],
    7: [[(0, -9.5), (0, 6.5)], [(-7, -5.5), (7, 2.5)], [(7, -5.5), (-7, 2.5)]],
    8: [circle(0, -8, 4)],  # degree sign
    11: arrow("up"),
    12: arrow("down"),
    14: arrow("left"),
    15: arrow("right"),
    16: [[(-6, -8.5), (7, -1.5), (-6, 5.5), (-6, -8.5)]],
    17: [[(6, -8.5), (-7, -1.5), (6, 5.5), (6, -8.5)]],
    18: [[(0, -12), (0, 9)], [(-5, -7), (0, -12), (5, -7)], [(-5, 4), (0, 9), (5, 4)]],
    19: [[(0, -9.5), (0, 2.5)], [(-8, -3.5), (8, -3.5)], [(-8, 7), (8, 7)]],  # plus-minus
    20: [[(0, 5.5), (7, -8.5), (-7, -8.5), (0, 5.5)]],
    21: [[(-7, -1.5), (-2, 6.5), (8, -11)]],  # check mark
    22: [[(-3, -12), (-3, 9)], [(3, -12), (3, 9)]],
    23: [[(-8, -14), (8, -14)]],  # overline
    25: [[(-5, -6.5), (5, 3.5)], [(5, -6.5), (-5, 3.5)]],  # multiplication sign
    26: [[(-8, -1.5), (8, -1.5)], circle(0, -7, 1, 8), circle(0, 4, 1, 8)],  # division sign
    27: [[(7, -10), (-7, -4), (7, 2)], [(-7, 6), (7, 6)]],  # less or equal
    28: [[(-7, -10), (7, -4), (-7, 2)], [(-7, 6), (7, 6)]],  # greater or equal
    29: [[(-8, -4.5), (8, -4.5)], [(-8, 1.5), (8, 1.5)], [(4, -10), (-4, 7)]],  # not equal
    30: [[(-8, -3), (-4, -5.5), (0, -3), (4, -0.5), (8, -3)], [(-8, 3), (-4, 0.5), (0, 3), (4, 5.5), (8, 3)]],
    31: [circle(0, -1.5, 1, 8)],  # middle dot
}


def fit_text_glyph(strokes, height, width):
    """Hershey strokes to font units: baseline at 0, ink centred in the cell."""
    sy = height / (BASELINE - CAP_TOP)
    sx = width / CELL
    xs = [x for s in strokes for x, _ in s]
    left, right = min(xs), max(xs)
    if right - left > WIDEST:
        sx *= WIDEST / (right - left)
    centre = (left + right) / 2.0
    return [[((x - centre) * sx + width / 2.0, (BASELINE - y) * sy) for x, y in s] for s in strokes]


def text_font_glyphs(source, height, width):
    """{code: [stroke, ...]} for every code that has a glyph."""
    glyphs = {}
    for code in range(256):
        if code in TEXT_EMPTY:
            continue
        strokes = source[code - 32] if code >= 32 else CONTROL_GLYPHS[code]
        glyphs[code] = fit_text_glyph(strokes, float(height), float(width))
    return glyphs


# ---------------------------------------------------------------------------
# The sixteen-segment font.

L, R, MX = 1.5, 20.5, 11.0
B, T, MY = 1.0, 21.0, 11.0
E = 1.25  # the gap at each end of a segment
SEGMENTS = {
    "a1": ((L + E, T), (MX - E, T)), "a2": ((MX + E, T), (R - E, T)),
    "b": ((R, T - E), (R, MY + E)), "c": ((R, MY - E), (R, B + E)),
    "d2": ((R - E, B), (MX + E, B)), "d1": ((MX - E, B), (L + E, B)),
    "e": ((L, B + E), (L, MY - E)), "f": ((L, MY + E), (L, T - E)),
    "g1": ((L + E, MY), (MX - E, MY)), "g2": ((MX + E, MY), (R - E, MY)),
    "h": ((L + E, T - E), (MX - E, MY + E)), "i": ((MX, T - E), (MX, MY + E)),
    "j": ((R - E, T - E), (MX + E, MY + E)), "k": ((MX - E, MY - E), (L + E, B + E)),
    "l": ((MX, MY - E), (MX, B + E)), "m": ((MX + E, MY - E), (R - E, B + E)),
}
SEGMENT_ORDER = ["a1", "a2", "b", "c", "d2", "d1", "e", "f", "g1", "g2", "h", "i", "j", "k", "l", "m"]
DOTS = {"low": [(MX - 1.5, B - 1.0), (MX + 1.5, B - 1.0), (MX + 1.5, B + 2.0), (MX - 1.5, B + 2.0)],
        "high": [(MX - 1.5, 14.0), (MX + 1.5, 14.0), (MX + 1.5, 17.0), (MX - 1.5, 17.0)]}

# Characters with a glyph of their own; every other code but the space
# shows all sixteen segments.
LCD_CHARS = {
    "0": "a1 a2 b c d2 d1 e f j k", "1": "b c j", "2": "a1 a2 b g2 g1 e d1 d2", "3": "a1 a2 b c d2 d1 g2",
    "4": "f g1 g2 b c", "5": "a1 a2 f g1 g2 c d2 d1", "6": "a1 a2 f e d1 d2 c g2 g1", "7": "a1 a2 b c",
    "8": "a1 a2 b c d2 d1 e f g1 g2", "9": "a1 a2 b c d2 d1 f g1 g2",
    "A": "a1 a2 b c e f g1 g2", "B": "a1 a2 b c d2 d1 i l g2", "C": "a1 a2 f e d1 d2",
    "D": "a1 a2 b c d2 d1 i l", "E": "a1 a2 f e d1 d2 g1", "F": "a1 a2 f e g1", "G": "a1 a2 f e d1 d2 c g2",
    "H": "f e b c g1 g2", "I": "a1 a2 i l d1 d2", "J": "b c d2 d1 e", "K": "f e g1 j m", "L": "f e d1 d2",
    "M": "f e b c h j", "N": "f e b c h m", "O": "a1 a2 b c d2 d1 e f", "P": "a1 a2 b f e g1 g2",
    "Q": "a1 a2 b c d2 d1 e f m", "R": "a1 a2 b f e g1 g2 m", "S": "a1 a2 f g1 g2 c d2 d1", "T": "a1 a2 i l",
    "U": "f e d1 d2 c b", "V": "f e k j", "W": "f e b c k m", "X": "h j k m", "Y": "h j l",
    "Z": "a1 a2 j k d1 d2",
    '"': "f i", "#": "b c i l g1 g2 d1 d2", "$": "a1 a2 f g1 g2 c d2 d1 i l", "%": "a1 f g1 i l g2 c d2 j k",
    "&": "a1 h i g1 e d1 d2 m", "'": "i", "(": "j m", ")": "h k", "*": "g1 g2 h i j k l m", "+": "g1 g2 i l",
    ",": "k", "-": "g1 g2", ".": "low", "/": "j k", ":": "low high", ";": "high k", "<": "j m",
    "=": "g1 g2 d1 d2", ">": "h k", "?": "a1 a2 b g2 l", "@": "a1 a2 b e f d1 d2 i g2", "[": "a2 i l d2",
    "\\": "h m", "]": "a1 i l d1", "^": "k m", "_": "d1 d2", "`": "h", "{": "a2 i l d2 g1", "|": "i l",
    "}": "a1 i l d1 g2",
}


# ---------------------------------------------------------------------------
# Output.

class FontWriter:
    """Collects one font's points, point lists and glyph nodes."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.points = []
        self.point_at = {}  # a tuple of points already stored -> offset
        self.lists = []  # (count, offset)
        self.nodes = []  # (kind, data expression, next index or None)
        self.comments = {}  # first point offset -> comment

    def add_points(self, pts, comment=None):
        key = tuple((f32(round(x, 4)), f32(round(y, 4))) for x, y in pts)
        if key in self.point_at:
            return self.point_at[key]
        offset = len(self.points)
        self.points.extend(key)
        self.point_at[key] = offset
        if comment:
            self.comments[offset] = comment
        return offset

    def add_list(self, pts, comment=None):
        offset = self.add_points(pts, comment)
        self.lists.append((len(pts), offset))
        return "&%s_lists[%d]" % (self.prefix, len(self.lists) - 1)

    def add_chain(self, parts):
        """parts: (kind, data expression); returns the first node's index."""
        first = len(self.nodes)
        for i, (kind, data) in enumerate(parts):
            self.nodes.append((kind, data, first + i + 1 if i + 1 < len(parts) else None))
        return first

    def render(self, out, table_name, chains):
        p = self.prefix
        out.append("const Glyph_Point %s_points[%d] = {" % (p, len(self.points)))
        line = []
        for i, (x, y) in enumerate(self.points):
            if i in self.comments and line:
                out.append("    " + " ".join(line))
                line = []
            if i in self.comments:
                out.append("    // %s" % self.comments[i])
            line.append("{%s, %s}," % (num(x), num(y)))
            if len(line) == 4:
                out.append("    " + " ".join(line))
                line = []
        if line:
            out.append("    " + " ".join(line))
        out.append("};")
        if self.lists:
            out.append("const Glyph_Point_List %s_lists[%d] = {" % (p, len(self.lists)))
            for i in range(0, len(self.lists), 4):
                out.append("    " + " ".join("{%d, %s_points + %d}," % (n, p, o) for n, o in self.lists[i:i + 4]))
            out.append("};")
        out.append("extern const Glyph_Record %s_nodes[%d];" % (p, len(self.nodes)))
        out.append("const Glyph_Record %s_nodes[%d] = {" % (p, len(self.nodes)))
        for kind, data, nxt in self.nodes:
            follow = "&%s_nodes[%d]" % (p, nxt) if nxt is not None else "nullptr"
            out.append("    {%d, %s, %s}," % (kind, data, follow))
        out.append("};")
        out.append("}  // namespace")
        out.append("")
        out.append("const Glyph_Record* const %s[256] = {" % table_name)
        cells = [("&%s_nodes[%d]" % (p, chains[c])) if c in chains else "&empty_glyph" for c in range(256)]
        for i in range(0, 256, 4):
            out.append("    " + " ".join(x + "," for x in cells[i:i + 4]) + "  // %d" % i)
        out.append("};")
        out.append("")
        out.append("namespace {")


def text_font(out, name, height, width, source):
    w = FontWriter(name)
    chains = {}
    for code, strokes in sorted(text_font_glyphs(source, height, width).items()):
        label = "%d" % code if code < 33 or chr(code) == "\\" else "%d %s" % (code, chr(code))
        parts = []
        for s in strokes:
            if len(s) == 2:
                parts.append((3, "%s_points + %d" % (name, w.add_points(s, label if not parts else None))))
            else:
                parts.append((6, w.add_list(s, label if not parts else None)))
        chains[code] = w.add_chain(parts)
    out.append("// %s: %d glyphs" % (name, len(chains)))
    w.render(out, "kx_%s_glyphs" % name, chains)


def lcd_font(out):
    name = "lcd"
    w = FontWriter(name)
    seg = {s: "%s_points + %d" % (name, w.add_points(SEGMENTS[s], s)) for s in SEGMENT_ORDER}
    dot = {d: w.add_list(DOTS[d], d + " dot") for d in ("low", "high")}
    chains = {}
    for ch, spec in LCD_CHARS.items():
        chains[ord(ch)] = w.add_chain([(5, dot[s]) if s in dot else (3, seg[s]) for s in spec.split()])
    shared = w.add_chain([(3, seg[s]) for s in SEGMENT_ORDER])
    for code in range(256):
        if code != 32 and code not in chains:
            chains[code] = shared
    out.append("// lcd_16segs: %d glyphs of their own, the sixteen segments for %d codes" %
               (len(LCD_CHARS), sum(1 for c in chains.values() if c == shared)))
    w.render(out, "kx_lcd_16segs_glyphs", chains)


def generate():
    source = read_jhf(SOURCE)
    out = ["// Generated by tools/gen_stroke_fonts.py; do not edit.",
           "//",
           "// t1, t3 and t4 are converted from the Hershey simplex roman font.",
           "// The Hershey Fonts were originally created by Dr. A. V. Hershey while",
           "// working at the U. S. National Bureau of Standards. The format of the",
           "// Font data in that distribution was originally created by James Hurt,",
           "// Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821.",
           "#include \"app/stroke_fonts.h\"",
           "",
           "#include \"graphics/fnt/font_io.h\"",
           "#include \"graphics/port/font_front.h\"",
           "",
           "namespace {",
           "",
           "const Glyph_Record empty_glyph = {};",
           ""]
    for name, height, width, *_ in TEXT_FONTS:
        text_font(out, name, height, width, source)
        out.append("")
    lcd_font(out)
    out.append("// The glyph index words of the font records.")
    for name, *_ in TEXT_FONTS + [LCD_FONT]:
        out.append("const KX_stroke_font_index %s_index = {kx_%s_glyphs};" % (name, name))
    out.append("}  // namespace")
    out.append("")
    for name, height, width, gap, line_gap, advance in TEXT_FONTS + [LCD_FONT]:
        values = [v + ("f" if "." in v else ".0f") for v in (height, width, "0", "0", gap, line_gap, advance)]
        out.append("const KX_font_record kx_%s_font = {KX_FONT_FORMAT_STROKE, \"%s\", 256, {%s}, %s, &%s_index};" %
                   (name, name, ", ".join(values[:6]), values[6], name))
    # Trailing empty namespace blocks are left out.
    text = "\n".join(out) + "\n"
    return text.replace("namespace {\n}  // namespace\n", "")


def main(argv):
    return generator_main.run(argv, "gen_stroke_fonts", __doc__, generate, {SOURCE: "hershey-fonts-data"})


if __name__ == "__main__":
    sys.exit(main(sys.argv))
