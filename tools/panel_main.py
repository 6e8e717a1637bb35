"""Routine 0 of frame MAIN: the panel itself.

The panel face and glare shield, a bezel with bevelled edges and corner
screws behind every instrument, the clock, the gross-weight display, the
tail-number placard, the lettering beside the altitude tape, the
annunciator strip, the switch's plate and labels, six push buttons, the
channel selector and the set and test buttons, and the knobs on the bezels.
The ring of knurls on the clock's bezel takes the lines and the rivets of
the glare shield the filled circles that the rest leaves of the prototype's
counts.
"""

import math

from panel_art import octagon, polar

LINES, FILLED_CIRCLES = 458, 80

FONT_H = {"t1": 11.91875, "lcd_16segs": 22.0}
FONT_W = {"t1": 7.74242, "lcd_16segs": 22.0}
FONT_ADV = {"t1": 11.32758, "lcd_16segs": 26.0}


def text_at(r, font, cx, cy, s, k, pen=None, style=0):
    width = (len(s) - 1) * FONT_ADV[font] + FONT_W[font]
    r.text(font, cx / k - width / 2, cy / k - FONT_H[font] / 2, s, scale=(k, k), pen=pen, style=style)


# Instrument bezels: centre, half width, half height, chamfer, screws.
BEZELS = [
    ("airspeed", 366.4, 669.8, 112, 112, 28, True),
    ("attitude", 666.3, 715.3, 136, 121, 30, True),
    ("altimeter", 1096.6, 654.0, 84, 84, 24, True),
    ("altitude tape", 910.9, 676.3, 44, 100, 12, False),
    ("dme", 383.8, 375.3, 98, 115, 30, True),
    ("hsi", 666.9, 363.8, 133, 133, 30, True),
    ("vertical speed", 943.25, 428.6, 86, 90, 24, True),
    ("adf", 1162.05, 430.9, 82.6, 98, 28, True),
    ("clock", 150.0, 375.0, 95, 95, 28, True),
    ("switch plate", 84.5, 676.9, 24, 42, 8, False),
    ("gross weight", 180.0, 768.0, 58, 42, 12, False),
    ("selector", 1158.0, 206.0, 80, 19, 6, False),
]


class Counter:
    def __init__(self, r):
        self.r = r
        self.lines = 0
        self.filled_circles = 0

    def line(self, *args, **kw):
        self.lines += 1
        self.r.line(*args, **kw)

    def fill_circle(self, *args, **kw):
        self.filled_circles += 1
        self.r.fill_circle(*args, **kw)


def bezel(c, name, cx, cy, hw, hh, ch, screws):
    r = c.r
    pts = octagon(cx, cy, hw, hh, ch)
    r.fill_poly(pts, color=21)
    # Light on the upper left edges, dark on the lower right ones.
    for i in range(8):
        a, b = pts[i], pts[(i + 1) % 8]
        nx, ny = b[1] - a[1], a[0] - b[0]  # outward normal of a counter-clockwise edge
        light = -nx + ny > 0
        c.line(a[0], a[1], b[0], b[1], pen=8 if light else 26, style=2 if light else 0)
    if screws:
        for sx, sy in ((1, 1), (-1, 1), (-1, -1), (1, -1)):
            x, y = cx + sx * (hw - ch / 2 - 6), cy + sy * (hh - ch / 2 - 6)
            screw(c, x, y, 4.2, 30 + 40 * (sx + 2 * sy))


def screw(c, x, y, radius, slot_degrees):
    c.fill_circle(x, y, radius, color=7)
    c.line(*polar(x, y, radius - 0.6, slot_degrees), *polar(x, y, radius - 0.6, slot_degrees + 180), pen=26,
           style=0)


def knob(c, x, y, radius, knurls):
    """A ridged knob: body, lit and shaded halves, cap, rim, ridges and a
    highlight."""
    r = c.r
    c.fill_circle(x, y, radius, color=17)
    r.fill_sector(x, y, radius - 1, 30, 170, color=10)
    r.fill_sector(x, y, radius - 1, 210, 350, color=26)
    c.fill_circle(x, y, radius * 0.55, color=27)
    r.circle(x, y, radius, pen=8, style=0)
    for k in range(knurls):
        d = 360.0 * k / knurls
        c.line(*polar(x, y, radius - 2.2, d), *polar(x, y, radius, d), pen=26)
    r.arc(x, y, radius * 0.4, 100, 170, pen=16)


def panel(r):
    c = Counter(r)
    # Face, glare shield and the annunciator strip's plate.
    r.fill_rect(25.7289, 181.425, 1244.67, 910.658, color=11)
    r.fill_poly([(25.7289, 910.658), (1244.67, 910.658), (1236, 906.5), (34, 906.5)], color=5)
    r.fill_rect(30, 845, 1240, 905, color=12)
    r.fill_poly([(30, 905), (1240, 905), (1236, 901.5), (34, 901.5)], color=8)
    r.fill_poly([(30, 845), (1240, 845), (1236, 848.5), (34, 848.5)], color=27)

    for name, cx, cy, hw, hh, ch, screws in BEZELS:
        bezel(c, name, cx, cy, hw, hh, ch, screws)
    for x, y in ((34, 190), (1236, 190), (34, 838), (1236, 838)):
        screw(c, x, y, 4.6, 60)

    # The decision-height knob on the attitude bezel.
    knob(c, 790.5, 606.5, 9.5, 20)
    text_at(r, "t1", 769, 598.5, "DH", 0.6, pen=4)  # in the corner the bezel leaves free

    # The clock: face, ridged bezel ring, ticks, hours, hands and its knob.
    cx, cy = 150.0, 375.0
    c.fill_circle(cx, cy, 80, color=0)
    r.circle(cx, cy, 80, pen=4, style=2)
    for k in range(60):
        d = 90 - 6 * k
        hour = k % 5 == 0
        c.line(*polar(cx, cy, 77, d), *polar(cx, cy, 77 - (9 if hour else 4.5), d), pen=2,
               style=2 if hour else 0)
    for h in [12] + list(range(1, 12)):
        x, y = polar(cx, cy, 58, 90 - 30 * h)
        text_at(r, "t1", x, y, str(h), 0.8)
    r.fill_poly([(cx - 2.5, cy - 6), (cx + 2.5, cy - 6), (cx + 1.4, cy + 40), (cx - 1.4, cy + 40)], color=20)
    tip = polar(cx, cy, 62, 90 - 6 * 52)
    r.fill_poly([(cx - 2, cy + 2), (cx + 2, cy - 2), (tip[0] + 1, tip[1] + 0.5), (tip[0] - 0.5, tip[1] - 1)])
    tip = polar(cx, cy, 68, 90 - 6 * 14)
    r.fill_poly([(cx + 0.6, cy + 0.6), (cx - 0.6, cy - 0.6), (tip[0] - 0.3, tip[1] - 0.3), (tip[0] + 0.3, tip[1] + 0.3)],
                color=1)
    c.fill_circle(cx, cy, 4, color=20)
    c.fill_circle(cx, cy, 1.6, color=1)

    # Gross weight: a two-line display with its frame.
    r.fill_rect(135, 738, 225, 790, color=9)
    r.fill_poly([(135, 790), (225, 790), (221, 786), (139, 786)], color=27)
    r.fill_poly([(135, 738), (225, 738), (221, 742), (139, 742)], color=13)
    r.outline([(124, 728), (236, 728), (236, 808), (128, 808), (124, 804), (124, 760), (124, 740), (124, 732)],
              pen=4, style=0)
    text_at(r, "t1", 180, 798, "GWT", 0.6, pen=4)
    text_at(r, "lcd_16segs", 180, 775, "1058", 0.55, pen=22)
    text_at(r, "lcd_16segs", 180, 752, "0858", 0.55)
    r.polyline([(132, 795), (132, 802), (160, 802), (200, 802), (228, 802)], pen=8)
    c.line(135, 764, 225, 764, pen=27, style=0)

    # The tail-number placard.
    r.fill_poly([(612, 188), (700, 188), (712, 200), (700, 212), (612, 212)], color=18)
    for i, ch in enumerate("N62"):
        text_at(r, "t1", 632 + 24 * i, 200, ch, 1.0, pen=9)
    r.polyline([(606, 185), (703, 185), (716, 200), (703, 215), (606, 215)], pen=8)

    # The lettering beside the altitude tape.
    for i, ch in enumerate("ALTITU"):
        text_at(r, "t1", 840, 760 - 26 * i, ch, 0.9, pen=4)

    # The annunciator strip: twelve cells of two legends each but the last.
    cells = [("BEAM", "GEN"), ("AFT", "RES"), ("SUL", "GRS"), ("THB", "MF"), ("POWER", "GEAR"), ("ML", "PITCH"),
             ("INFO", "BUS"), ("HUG", "REF"), ("REF", "XL"), ("YL", "WL"), ("GS", "GS"), ("TAS", None)]
    legend_colors = [(23, 22), (22, 23), (23, 2), (2, 22), (22, 1), (23, 1), (2, 23), (22, 2), (2, 23), (23, 22),
                     (1, 22), (18, None)]
    x0, width, gap = 262.0, 76.0, 5.0
    for i, ((upper, lower), (cu, cl)) in enumerate(zip(cells, legend_colors)):
        x = x0 + i * (width + gap)
        r.rect(x, 850, x + width, 900, pen=4, style=0)
        r.fill_rect(x + 2, 852, x + width - 2, 898, color=9)
        r.polyline([(x + 2, 852), (x + width - 2, 852), (x + width - 2, 898)], pen=27)
        c.line(x + 6, 875, x + width - 6, 875, pen=13)
        c.fill_circle(x + width - 6, 894, 1.5, color=16)
        text_at(r, "t1", x + width / 2, 887, upper, 0.7, pen=cu)
        if lower:
            text_at(r, "t1", x + width / 2, 863, lower, 0.7, pen=cl)
    r.fill_poly([(60, 858), (96, 858), (78, 890)], color=1)
    r.polyline([(254, 852), (254, 898), (258, 898)], pen=27)

    # The switch: its plate's nuts, its labels and arrows.
    for y in (709.5, 644.3):
        pts = [polar(84.5, y, 4.4, 30 + 60 * k) for k in range(6)]
        r.fill_poly(pts, color=10)
    r.fill_poly([(66, 619), (103, 619), (100, 633), (69, 633)], color=13)
    r.fill_poly([(69, 720), (100, 720), (103, 734), (66, 734)])
    text_at(r, "t1", 84.5, 626, "OFF", 0.75, pen=2)
    text_at(r, "t1", 84.5, 727, "ON", 0.75)
    r.outline([(112, 628), (118, 621), (106, 621)], pen=4)
    r.outline([(112, 721), (118, 728), (106, 728)])
    r.polyline([(60, 620), (60, 614), (109, 614), (109, 620)], pen=8)
    r.polyline([(60, 733), (60, 739), (109, 739), (109, 733)])

    # Six push buttons in two columns.
    labels = ["REAR", "FRAME", "TURB", "ROLL", "CUT", "QS"]
    for i, label in enumerate(labels):
        col, row = i % 2, i // 2
        x, y = 148 + 64 * col, 688 - 44 * row
        r.fill_poly([(x - 26, y - 14), (x + 26, y - 14), (x + 29, y - 17), (x - 23, y - 17)], color=26)
        r.fill_poly([(x - 26, y - 14), (x + 26, y - 14), (x + 26, y + 10), (x - 26, y + 10)], color=10)
        c.fill_circle(x + 20, y + 4, 2, color=23 if i % 3 else 22)
        text_at(r, "t1", x - 3, y - 2, label, 0.6, pen=9)

    # The channel selector: four windows and their frame.
    for i, label in enumerate(["001", "002", "003", "004"]):
        x = 1093 + 43 * i
        r.fill_rect(x - 17, 197, x + 17, 215, color=0)
        text_at(r, "lcd_16segs", x, 206, label, 0.42, pen=23)
        if i:
            c.line(x - 21.5, 194, x - 21.5, 218, pen=27, style=0)

    r.polyline([(1076, 189), (1076, 223), (1240, 223), (1240, 189), (1200, 189)], pen=8, style=0)

    # The set and test buttons under the clock.
    for x, label in ((95, "SET"), (205, "TEST")):
        c.fill_circle(x, 215, 9, color=17)
        c.fill_circle(x, 215, 6.5, color=16)
        r.circle(x, 215, 9, pen=26, style=0)
        text_at(r, "t1", x, 196, label, 0.6, pen=2)

    # The other knobs on the bezels: barometric setting, heading, course.
    knob(c, 1168, 584, 8.5, 18)
    knob(c, 548, 246, 9.5, 20)
    knob(c, 786, 246, 9.5, 20)

    # Rivets along the glare shield and a knurled ring round the clock.
    rivets = FILLED_CIRCLES - c.filled_circles
    assert rivets > 0
    for k in range(rivets):
        c.fill_circle(44 + k * (1182.0 / (rivets - 1)), 840.5, 1.7, color=14)
    knurls = LINES - c.lines
    assert knurls > 30, knurls
    for k in range(knurls):
        d = 360.0 * k / knurls
        c.line(*polar(150, 375, 87, d), *polar(150, 375, 92, d), pen=27, style=0)
    assert math.isclose(c.lines, LINES) and c.filled_circles == FILLED_CIRCLES
