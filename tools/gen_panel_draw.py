#!/usr/bin/env python3
"""Generates the 56 static draw routines of the instrument panel's frame MAIN.

The panel is designed here, instrument by instrument, from the places,
extents, pivots and ranges of the frame's objects: the airspeed indicator's
scale runs linearly over its dial's angles, the compass cards are drawn
around 0, 0 for their dials to turn, the attitude ball spreads its pitch
ladder by the ball's travel per degree, the tapes lay out their labels by
their travel per value, and the switch's second state is its first
mirrored. Every element is placed in the drawing order and with the colour
rows, line styles, fonts and texts the prototype's routines have.

  gen_panel_draw.py OUTPUT           write the C++ routines
  gen_panel_draw.py --check FILE     compare FILE with what would be written
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generator_main  # noqa: E402
from panel_art import Routine, octagon, polar, rotate_point  # noqa: E402

# Font metrics: height, width, advance.
FONTS = {"t1": (11.91875, 7.74242, 11.32758), "t3": (15.48484, 10.14524, 14.874599),
         "t4": (19.07, 12.50992, 17.88866), "lcd_16segs": (22.0, 22.0, 26.0)}


def text_width(font, s):
    h, w, adv = FONTS[font]
    return (len(s) - 1) * adv + w if s else 0.0


def text_at(r, font, cx, cy, s, scale=None, pen=None, style=0):
    """A text centred on (cx, cy) in the node's coordinates."""
    sx, sy = scale if scale else (1.0, 1.0)
    h = FONTS[font][0]
    r.text(font, cx / sx - text_width(font, s) / 2, cy / sy - h / 2, s, scale=scale, pen=pen, style=style)


# ---------------------------------------------------------------------------
# Compass cards (routines 2, 32 and 39): a rim, 72 ticks inward every 5
# degrees, and twelve labels turned into place. The first label stands at the
# top; each later one is turned clockwise by another 30 degrees.

CARD_LABELS = ["33", "N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30"]


def compass_card(r, radius, label_radius, extra=None):
    r.circle(0, 0, radius, pen=2, style=0)
    for k in range(72):
        deg = 90 - 5 * k
        length = 13.7 if k % 6 == 0 else 10.0 if k % 2 == 0 else 8.5
        x1, y1 = polar(0, 0, radius, deg)
        x2, y2 = polar(0, 0, radius - length, deg)
        r.line(x1, y1, x2, y2)
    if extra:
        extra(r)
    s = 0.6
    h, w, adv = FONTS["t1"]
    labels = []
    for i, text in enumerate(CARD_LABELS):
        numeric = text[0].isdigit()
        k = s if numeric else 1.0
        x = -text_width("t1", text) / 2
        y = (label_radius - h * k) / k
        labels.append((None if i == 0 else 3600 - 300 * i, numeric, x, y, text))
    r.ring("t1", (s, s), labels)


# Needles drawn along +x (the pointer's angle 0) or straight up.
def single_needle(r, color):
    """Routines 4 and 34: a single-bar bearing needle along +x."""
    r.line(-58, 0, 50, 0, pen=color, style=2)
    r.fill_poly([(-66, -5.5), (-52, -2.5), (-52, 2.5), (-66, 5.5)])
    r.fill_poly([(47, -6), (66, 0), (47, 6)])


def double_needle(r):
    """Routines 5 and 35: a double-bar bearing needle pointing up."""
    r.outline([(-3.5, -50), (3.5, -50), (3.5, 48), (0, 52), (-3.5, 48)], pen=2, style=0)
    r.fill_poly([(-7, 48), (7, 48), (0, 66)])
    r.fill_poly([(-6, -66), (6, -66), (0, -54)])


def index_marks(r, cx, cy, inner, outer, half):
    """Eight triangles pointing at a card every 45 degrees."""
    for k in range(8):
        deg = 90 - 45 * k
        tip = polar(cx, cy, inner, deg)
        b1 = polar(cx, cy, outer, deg + math.degrees(half / outer))
        b2 = polar(cx, cy, outer, deg - math.degrees(half / outer))
        r.fill_poly([tip, b1, b2], color=2 if k == 0 else None)


# ---------------------------------------------------------------------------
# The instruments.

ADF_C = (1162.05, 430.908)
DME_C = (383.765, 358.672)
HSI_C = (666.51, 363.196)
HSI_P = (666.667, 363.873)
ADI_C = (666.336, 713.89)
ASI_C = (367.51, 674.099)
ALT_C = (1096.22, 654.391)
VSI_C = (942.046, 429.398)
SW_C = (84.3599, 676.287)


def adf(rs):
    cx, cy = ADF_C
    # The panel ends a little right of the card: the face keeps inside it.
    rs[1].fill_poly(octagon(cx, cy, 80, 92, 30), color=0)
    compass_card(rs[2], 69.942, 53.5)
    index_marks(rs[3], cx, cy, 71.2, 78, 4.2)
    rs[3].fill_rect(cx - 1.2, cy + 58, cx + 1.2, cy + 69.5)
    single_needle(rs[4], 22)
    double_needle(rs[5])
    r = rs[6]
    r.fill_circle(cx, cy, 7.5, color=0)
    r.circle(cx, cy, 7.5, pen=2, style=0)
    r.arc(cx, cy, 30, 55, 125)
    r.line(*polar(cx, cy, 30, 55), *polar(cx, cy, 24, 55))
    r.line(*polar(cx, cy, 30, 125), *polar(cx, cy, 24, 125))
    for i, ch in enumerate("ADF"):
        text_at(r, "t1", cx - 9 + 9 * i, cy + 40, ch, scale=(0.7, 0.7))


def dme(rs):
    cx, cy = DME_C
    r = rs[31]
    r.fill_poly(octagon(cx, cy + 14, 92, 112, 40), color=0)
    r.rect(306, 457.5, 373.5, 481, pen=2, style=0)
    r.rect(395, 457.5, 462.5, 481)
    r.rect(300, 453, 468, 485.5)
    for k in range(8):
        deg = 67.5 - 45 * k
        r.line(*polar(cx, cy, 72, deg), *polar(cx, cy, 78, deg))
    compass_card(rs[32], 69.942, 53.5)
    r = rs[33]
    index_marks(r, cx, cy, 71.2, 80, 4.5)
    r.outline([(296, 447), (306, 447), (303, 440), (293, 440)])
    r.outline([(471, 447), (461, 447), (464, 440), (474, 440)])
    r.fill_rect(cx - 1.5, cy - 88, cx + 1.5, cy - 81)
    single_needle(rs[34], 22)
    double_needle(rs[35])
    r = rs[36]
    for ch, dx in (("R", 9), ("V", -9), ("O", 0)):
        text_at(r, "t1", cx + dx, cy + 40, ch, scale=(0.7, 0.7), pen=2, style=0)
    text_at(r, "t1", 339.6, 449.5, "DME-1", scale=(0.55, 0.55))
    text_at(r, "t1", 428.9, 449.5, "DME-2", scale=(0.55, 0.55))
    r.rect(320, 444.5, 359.5, 454.5)
    r.rect(409, 444.5, 448.5, 454.5)
    r.fill_circle(cx, cy, 7.5, color=0)
    r.circle(cx, cy, 7.5, pen=2)
    rs[37].field("t3", -27, -6.5)


def hsi(rs):
    cx, cy = HSI_C
    r = rs[38]
    r.fill_poly([(539, cy), (590, 236), (743, 236), (794, cy), (743, 478), (590, 478)], color=0)
    r.circle(cx, cy, 118, pen=2, style=0)
    for k in range(8):  # 45-degree index lines outside the card
        deg = 90 - 45 * k
        r.line(*polar(cx, cy, 106, deg), *polar(cx, cy, 116, deg), style=2)
    r.rect(563, 478.5, 620, 496.5, style=0)
    r.rect(716, 478.5, 774, 496.5)
    r.rect(778, 300, 794, 426)  # glide-slope scale
    r.rect(582, 458, 602, 470)
    for k in range(4):  # tick pairs of the glide-slope scale
        y = 363.2 + (-49 + k * 98 / 3)
        r.line(779, y, 784, y)
        r.line(788, y, 793, y)
    for k in range(6):  # lubber and heading-set marks
        x = 655 + 4.4 * k
        r.line(x, 470, x, 476)
    r.fill_poly([(cx, 470), (cx - 6, 481), (cx + 6, 481)], color=2)
    r.fill_poly([(cx, 256), (cx - 5, 247), (cx + 5, 247)])
    r.fill_poly([(cx - 110, cy), (cx - 119, cy + 5), (cx - 119, cy - 5)])
    r.fill_poly([(cx + 110, cy), (cx + 119, cy + 5), (cx + 119, cy - 5)])
    for k in (-2, -1, 1, 2):  # glide-slope dots
        r.fill_circle(786, cy + 24.5 * k, 2.6)
    text_at(r, "t1", 591.5, 464, "MILES", scale=(0.45, 0.45), pen=2)
    text_at(r, "t1", 745, 464, "SEC", scale=(0.45, 0.45))
    text_at(r, "t1", cx, 490, "MAG", scale=(0.5, 0.5))
    r.polyline([(cx - 22, cy + 2), (cx - 5, cy + 2), (cx - 2, cy + 8), (cx, cy + 12), (cx + 2, cy + 8),
                (cx + 5, cy + 2), (cx + 22, cy + 2)], style=2)
    r.polyline([(cx - 8, cy - 16), (cx, cy - 13), (cx + 8, cy - 16), (cx, cy - 13), (cx, cy + 2), (cx, cy - 13)],
               style=2)

    def hsi_extra(c):
        c.circle(0, 0, 62)
        c.circle(0, 0, 6)
        c.circle(0, 0, 9)
        for k in (-2, -1, 1, 2):
            c.fill_circle(21 * k, 0, 2.8)
    compass_card(rs[39], 100, 82, hsi_extra)
    # The course pointer is drawn along +x; the deviation bar moves along y.
    rs[40].outline([(45, -3), (78, -3), (78, 3), (45, 3), (42, 0)], pen=2, style=0)
    rs[41].line(-40, 42.003, 40, 42.003, pen=2, style=2)
    r = rs[42]
    r.fill_poly([(78, -8), (88, -8), (99, 0), (88, 8), (78, 8)], color=2)
    r.fill_poly([(-99, -3), (-45, -3), (-42, 0), (-45, 3), (-99, 3)])
    r.line(-99, 0, 99, 0, pen=2, style=0)
    r.outline([(-99, -3), (-45, -3), (-42, 0), (-45, 3), (-99, 3)])
    # The heading bug turns with its dial; the glide-slope pointer slides.
    rs[43].fill_poly([(0, 101), (-7, 113), (7, 113)], color=2)
    rs[44].fill_poly([(780, 412.15), (791, 406), (791, 418.3)], color=2)
    rs[45].field("t4", -24, -8, scale=(0.96, 0.64))


def adi(rs):
    cx, cy = ADI_C
    rs[7].fill_poly(octagon(666.336, 715.281, 132, 118, 44), color=0)
    r = rs[8]
    per_degree = (928.98 - 713.89) / 90.0
    # Sky and ground fill one ball length (587.4, the length the ADI stacks
    # its copies by), so that copies above and below join without a gap.
    half = 587.4 / 2
    r.begin_box_test(-150, 150, 0, half)
    r.fill_rect(-150, 0, 150, half, color=19)
    r.end_test()
    r.begin_box_test(-150, 150, -half, 0)
    r.fill_rect(-150, -half, 150, 0, color=24)
    r.end_test()
    r.begin_box_test(-150, 150, -1, 1)
    r.line(-150, 0, 150, 0, pen=2, style=2)
    r.end_test()
    for sign in (1, -1):
        for pitch in range(90, 0, -10):
            y = sign * pitch * per_degree
            half = 34 if pitch % 30 == 0 else 26
            for side in (-1, 1):
                r.begin_box_test(*sorted((side * 9.0, side * half)), y - 1, y + 1)
                r.line(side * 9.0, y, side * half, y, style=0)
                r.end_test()
            for side in (-1, 1):  # the rung's ends turn towards the horizon
                x = side * (half - 3)
                start = 0 if side > 0 else 90
                if sign < 0:
                    start = 270 if side > 0 else 180
                r.begin_box_test(x - 3, x + 3, y - 3, y + 3)
                r.arc(side * (half - 3), y - sign * 3, 3, start, start + 90)
                r.end_test()
            label = "%dO" % (pitch // 10)
            for side in (-1, 1):
                tx = side * (half + 14)
                w, h = text_width("t1", label) * 0.6, FONTS["t1"][0] * 0.6
                r.begin_box_test(tx - w / 2, tx + w / 2, y - h / 2, y + h / 2)
                text_at(r, "t1", tx, y, label, scale=(0.6, 0.6))
                r.end_test()
    r = rs[9]
    # The aircraft symbol over the ball.
    r.rect(cx - 62, cy - 2.5, cx - 24, cy + 2.5, pen=2, style=0)
    r.rect(cx + 24, cy - 2.5, cx + 62, cy + 2.5)
    r.fill_poly([(cx - 20, cy - 2), (cx - 2, cy - 2), (cx + 2, cy + 2), (cx - 16, cy + 2)], color=2)
    r.line(cx + 2, cy, cx + 20, cy, pen=2, style=3)
    r.polyline([(cx - 16, cy - 12), (cx, cy - 3), (cx + 16, cy - 12)], style=2)
    r.fill_circle(cx, cy, 2.5)
    r.fill_circle(cx - 43, cy, 1.5, color=0)
    r.fill_circle(cx + 43, cy, 1.5)
    r.fill_circle(cx, cy - 3, 1.2)
    # Glide-slope pointer (sc1) and localizer bar (sc2) slide from their first positions.
    rs[10].fill_poly([(752, 764.328), (762, 758.5), (762, 770.2)], color=2)
    rs[11].rect(569.192, 617.908, 763.48, 812.653, pen=2, style=2)
    rs[12].polyline([(632.3, 622.5), (637.293, 631), (642.3, 622.5)], pen=2, style=2)
    # The roll scale: marks every 5 degrees over 125 each way, placed by
    # turning the frame about its origin; each mark is given where that turn
    # takes it onto the ring about the ball's pivot.
    r = rs[13]
    ring = 84.0
    r.circle(cx, cy, ring, pen=2, style=0)
    r.push_matrix()
    positions = [0] + [a for k in range(1, 26) for a in (5 * k, -5 * k)]
    triangles = {30, -30, 45, -45, 60, -60, 90, -90}
    doubled = {10, -10, 20, -20}
    for a in positions:
        if a:
            r.restore_rotate(a * 10)
        ux, uy = rotate_point(cx, cy, -a)
        dx, dy = ux - cx, uy - cy  # where the turn by a takes the unturned mark
        long_mark = a % 30 == 0 or abs(a) in (10, 20, 45)
        length = 8 if long_mark else 4
        half = 1.0 if a == 0 else 0.6
        r.fill_rect(cx - half + dx, cy + ring + dy, cx + half + dx, cy + ring + length + dy, color=2)
        if a in doubled:
            r.fill_rect(cx - 0.8 + dx, cy + ring + 9 + dy, cx + 0.8 + dx, cy + ring + 11.5 + dy, color=0)
        if a in triangles:
            r.fill_poly([(cx + dx, cy + ring + 8.5 + dy), (cx - 2.6 + dx, cy + ring + 13 + dy),
                         (cx + 2.6 + dx, cy + ring + 13 + dy)], color=2)
    r.pop()
    rs[14].line(596.197, 596.5, 596.197, 610, pen=2, style=2)
    r = rs[15]
    for k in range(11):
        x = 596.197 + k * (729.461 - 596.197) / 10
        length = 5 if k % 5 == 0 else 3
        r.line(x, 613.5, x, 613.5 - length, pen=2, style=0)
    r.line(596.197, 613.5, 729.461, 613.5)
    r.fill_poly([(cx, cy + 83), (cx - 5, cy + 74), (cx + 5, cy + 74)])


# Airspeed: 0 kt at 91.3 degrees, 450 kt at 129.9 degrees, clockwise.
def asi_angle(v):
    return 91.3 - v * 321.4 / 450


def airspeed(rs):
    cx, cy = ASI_C
    r = rs[16]
    r.fill_circle(cx, cy, 104, color=0)
    r.circle(cx, cy, 104, pen=5, style=2)
    rs[17].field("t1", -9.5, -5.5, scale=(0.85, 0.74))
    r = rs[18]
    for v in list(range(60, 200, 2)) + list(range(200, 451, 5)):
        major = v % 10 == 0 if v < 200 else v % 50 == 0
        mid = v % 10 == 0 if v < 200 else v % 25 == 0
        length = 13 if major else 9 if mid else 5.5
        r.line(*polar(cx, cy, 98, asi_angle(v)), *polar(cx, cy, 98 - length, asi_angle(v)), pen=2, style=0)
    for v in (60, 100, 120, 140, 160, 180, 200, 250, 300, 350, 400, 450):
        r.line(*polar(cx, cy, 98, asi_angle(v)), *polar(cx, cy, 85, asi_angle(v)), style=2)
    for v in (175, 230, 345):  # placard speeds
        r.line(*polar(cx, cy, 99, asi_angle(v)), *polar(cx, cy, 104, asi_angle(v)), style=3)
    labels = [(200, "200"), (60, "60"), (100, "100"), (120, "120"), (140, "140"), (160, "160"), (180, "180"),
              (450, "450"), (400, "400"), (350, "350"), (300, "300"), (250, "250")]
    for v, s in labels:
        x, y = polar(cx, cy, 72, asi_angle(v))
        text_at(r, "t1", x, y, s, scale=(0.62, 0.62))
    text_at(r, "t1", 334, 629.5, "MACH", scale=(0.5, 0.5))
    text_at(r, "t1", cx, cy + 24, "AIRSPEED", scale=(0.55, 0.55))
    r.fill_poly([(377.2, 707.4), (393.3, 707.4), (393.3, 744.5), (377.2, 744.5)], color=17)
    r.fill_poly([(395, 718), (405, 718), (405, 735), (395, 735)])
    r.fill_poly([(353, 621), (384, 621), (384, 638), (353, 638)])
    r.rect(351, 715.5, 406.5, 737.5, pen=11, style=0)
    r.rect(377.2, 707.4, 393.3, 744.5)
    r.rect(351.5, 620, 385.5, 639)
    r.circle(cx, cy, 98, pen=2)
    r.arc(cx, cy, 101.5, asi_angle(450), asi_angle(350), style=3)
    # The drum's digits: 14.136 apart, "0" in the window at the start.
    r = rs[19]
    step = (733.574 - 592.214) / 10
    top = 726.0
    digits = [(10, "0")] + [(k, str(k)) for k in range(10)]
    r.set_pen(2, 0)
    for k, d in digits:
        y = top - k * step - FONTS["t1"][0] / 2
        r.begin_y_test(y, y + FONTS["t1"][0])
        r.text("t1", 385.246 - FONTS["t1"][1] / 2, y, d)
        r.end_test()
    # The max-speed pointer and the needle (both drawn where their dials say).
    r = rs[20]
    r.fill_rect(-1.8, 15, 1.8, 86, color=2)
    r.fill_rect(-1.8, 30, 1.8, 44, color=26)
    r.fill_poly([(-4, 86), (4, 86), (0, 97)], color=2)
    r = rs[21]
    r.fill_poly([(-14, -4.2), (-30, -3), (-30, 3), (-14, 4.2)], color=23)
    r.fill_poly([(-30, -3), (-80, -2), (-80, 2), (-30, 3)])
    r.fill_poly([(14, -6), (30, -5), (30, 5), (14, 6)], color=26)
    r.fill_poly([(-80, -2), (-96, 0), (-80, 2)], color=23)
    r.fill_poly([(30, -5), (36, 0), (30, 5)], color=26)
    r.fill_rect(-14, -2, 14, 2, color=25)
    r.fill_circle(0, 0, 8, color=26)
    r = rs[22]
    d = 2356 / 10.0
    r.fill_poly([polar(0, 0, 92, d), polar(0, 0, 101, d + 3.2), polar(0, 0, 110, d), polar(0, 0, 101, d - 3.2)],
                color=2)
    rs[23].text("t1", 396.1, 720.5, "0", scale=None, pen=2, style=0)


# Altimeter: 0 to 9 around the dial, 50 ticks.
def altimeter(rs):
    cx, cy = ALT_C
    r = rs[24]
    r.fill_circle(cx, cy, 76, color=5)
    r.circle(cx, cy, 76, pen=0, style=2)
    r.circle(cx, cy, 71, pen=11, style=0)
    r.circle(cx, cy, 5, pen=2)
    for k in range(50):
        deg = 90 - 7.2 * k
        length = 10 if k % 5 == 0 else 5
        r.line(*polar(cx, cy, 70, deg), *polar(cx, cy, 70 - length, deg), pen=2, style=2 if k % 5 == 0 else 0)
    # The counter box's brackets out to the dial's ring.
    r.line(cx - 56, 624.8, cx - 48.2, 624.8, style=0)
    r.line(cx + 48.8, 624.8, cx + 56, 624.8)
    r.line(cx, 619, cx, 631)  # between the two counter windows
    # The numerals stand just inside the ticks, small enough to clear the
    # counter windows above and below the pivot.
    order = ["4", "5", "ALT", "O", "6", "1", "2", "3", "7", "8", "9"]
    for s in order:
        if s == "ALT":
            text_at(r, "t1", cx + 22, cy - 12, "ALT", scale=(0.5, 0.5))
            continue
        k = 0 if s == "O" else int(s)
        x, y = polar(cx, cy, 55, 90 - 36 * k)
        text_at(r, "t1", x, y, s, scale=(0.72, 0.72))
    r.rect(1074, 668.5, 1134.5, 690.5, pen=17, style=0)
    r.rect(1110.8, 668.5, 1134.5, 690.5)
    r.rect(1050.5, 617.5, 1090.5, 632.5)
    r.rect(1102.5, 617.5, 1142.5, 632.5)
    r.rect(1048, 615, 1145, 635)
    r.arc(cx, cy, 60, 200, 340, pen=11, style=0)
    r = rs[25]
    r.line(0, 0, 16, 0, pen=2, style=2)
    r.fill_poly([(-6, -2.5), (-48, -2.5), (-56, -1.5), (-62, 0), (-56, 1.5), (-48, 2.5), (-6, 2.5)])
    # Index marks beside the counter windows, upright so that none reads as
    # a minus sign before the digits.
    r = rs[26]
    r.line(1071.5, 675, 1071.5, 684, pen=2, style=0)
    r.line(1137, 675, 1137, 684)
    r.line(1070.5, 635, 1070.5, 637.5)
    r.line(1122.5, 635, 1122.5, 637.5)
    rs[27].field("t1", -20.5, -5.5, scale=(0.9, 0.9))
    r = rs[28]
    step = (678.438 - 530.234) / 10
    top = 679.6
    r.set_pen(2, 0)
    for k, s in [(10, "OO")] + [(k, "%dO" % k if k else "OO") for k in range(10)]:
        y = top - k * step - FONTS["t1"][0] * 0.8 / 2
        r.begin_y_test(y, y + FONTS["t1"][0] * 0.8)
        r.text("t1", (1122.5 - text_width("t1", s) * 0.8 / 2) / 0.8, y / 0.8, s, scale=(0.8, 0.8))
        r.end_test()
    rs[29].field("t1", 630.425, 856.036, scale=(1.89, 0.63))
    rs[30].fill_rect(1074, 666.5, 1134.5, 668, color=2)


def alt_tape(rs):
    r = rs[49]
    r.fill_poly([(874.5, 580), (947.5, 580), (947.5, 773), (874.5, 773), (873, 676.5)], color=0)
    r.rect(893.645, 650.298, 949.022, 772.289, pen=2, style=0)
    r.rect(880, 580.5, 920, 600)
    r.rect(875.5, 604, 891, 772)
    r.fill_poly([(891.5, 711), (884, 706), (884, 716)], color=2)
    # The tape: 0.318 per unit, 0 at the pointer at the start.
    r = rs[50]
    per = (921.728 - 603.337) / 1000
    y0 = 711.3
    r.fill_rect_culled(896, y0 - 1000 * per - 12, 947, y0 + 12, color=0)
    for v in range(0, 1001, 10):
        y = y0 - v * per
        length = 8 if v % 100 == 0 else 5 if v % 50 == 0 else 3
        r.line_culled(896, y, 896 + length, y, pen=2, style=0)
    for v in range(20, 1000, 20):
        y = y0 - v * per
        r.line_culled(947 - (5 if v % 100 == 0 else 2.5), y, 947, y)
    for v, s in [(0, "OOO"), (0, "OOO"), (100, "1OO"), (100, "1OO"), (200, "2OO"), (300, "3OO"), (400, "4OO"),
                 (500, "5OO"), (600, "6OO"), (700, "7OO"), (800, "8OO"), (900, "9OO"), (900, "9OO"),
                 (1000, "1000"), (1000, "1000")]:
        y = y0 - v * per - FONTS["t1"][0] * 0.7 / 2
        r.begin_y_test(y, y + FONTS["t1"][0] * 0.7)
        r.text("t1", (922 - text_width("t1", s) * 0.7 / 2) / 0.7, y / 0.7, s, scale=(0.7, 0.7))
        r.end_test()
    r = rs[51]
    r.fill_poly([(893.6, 711.3), (903, 703.5), (903, 719.1)], color=23)
    r.fill_poly([(949, 711.3), (941.5, 705.5), (941.5, 717.1)])
    r.fill_poly([(903, 703.5), (941.5, 705.5), (941.5, 706.7), (903, 704.8)])
    r.fill_poly([(903, 717.8), (941.5, 715.9), (941.5, 717.1), (903, 719.1)])
    r.fill_poly([(880.5, 602.5), (919.5, 602.5), (916, 600.5), (884, 600.5)], color=2)
    r.fill_poly([(887, 600.5), (913, 600.5), (900, 589)], color=0)
    r.outline([(874, 711.3), (882, 704), (892, 704), (892, 718.6), (882, 718.6)], pen=2, style=0)
    r.fill_rect(875.5, 709.8, 880, 712.8, color=23)
    r.fill_circle(885, 711.3, 1.6)
    r.fill_poly([(883, 720.5), (891, 720.5), (891, 725), (887, 727), (883, 725)], color=0)
    rs[52].field("t1", 884.968, 584.96)


def vsi_angle(v):
    return 157.2 - (v + 6) * 151.3 / 12


def vertical_speed(rs):
    cx, cy = VSI_C
    r = rs[53]
    r.fill_poly([(cx - 79, cy), (cx - 40, cy - 74), (cx + 40, cy - 74), (cx + 79, cy), (cx + 40, cy + 74),
                 (cx - 40, cy + 74)], color=0)
    r.circle(cx, cy, 76, pen=5, style=2)
    r.circle(cx, cy, 70, pen=11, style=0)
    for k in range(25):
        v = -6 + 0.5 * k
        major = v == int(v) and int(v) in (-6, -4, -2, -1, 0, 1, 2, 4, 6)
        length = 10 if major else 5
        r.line(*polar(cx, cy, 69, vsi_angle(v)), *polar(cx, cy, 69 - length, vsi_angle(v)), pen=2, style=0)
    r.line(*polar(cx, cy, 76, vsi_angle(-6)), *polar(cx, cy, 84, vsi_angle(-6)), style=2)
    r.line(*polar(cx, cy, 76, vsi_angle(6)), *polar(cx, cy, 84, vsi_angle(6)))
    for v, s in [(1, "1"), (2, "2"), (4, "4"), (6, "6"), (-4, "4"), (-2, "2"), (-1, "1"), (0.5, ".5"),
                 (-0.5, ".5"), (0, "O")]:
        radius = {0.5: 60, 0: 33, 1: 49}.get(abs(v), 46)
        x, y = polar(cx, cy, radius, vsi_angle(v))
        k = {0.5: 0.42, 0: 0.6, 1: 0.6}.get(abs(v), 0.75)
        text_at(r, "t1", x, y, s, scale=(k, k), pen=2)
    r.arc(cx, cy, 73, vsi_angle(0), vsi_angle(-6), pen=17, style=3)
    r.arc(cx, cy, 73, vsi_angle(6), vsi_angle(0), pen=11, style=3)
    r.fill_circle(cx, cy, 6, color=14)
    r = rs[54]
    r.rect(-10, -2, 10, 2, pen=2, style=0)
    r.fill_rect(-58, -2, -10, 2)
    r.fill_poly([(-58, -3.5), (-70, 0), (-58, 3.5)])
    r = rs[55]
    text_at(r, "t1", cx, cy - 28, "VERTICAL", scale=(0.6, 0.6), pen=2, style=0)
    text_at(r, "t1", cx, cy - 40, "SPEED", scale=(0.6, 0.6))


# The switch: the lever up (state 2, "on") and, mirrored, down (state 1).
def switch(rs):
    cx, cy = SW_C
    r = rs[46]
    r.fill_rect(70, 650, 99, 703, color=13)
    r.fill_circle(cx, cy, 10, color=10)
    r.circle(cx, cy, 10, pen=16, style=0)
    r.circle(cx, cy, 7, pen=3)
    r.line(70, 650, 99, 650, pen=11)
    r.line(99, 650, 99, 703)

    def lever(rr, colors, y):
        c1, c2, c3, c4 = colors
        rr.fill_poly([(cx - 4.2, y(cy)), (cx + 4.2, y(cy)), (cx + 2.8, y(cy + 24)), (cx - 2.8, y(cy + 24))], color=c1)
        rr.fill_poly([(cx - 4.2, y(cy)), (cx - 1, y(cy)), (cx - 0.6, y(cy + 24)), (cx - 2.8, y(cy + 24))], color=c2)
        rr.fill_poly([(cx + 1.5, y(cy)), (cx + 4.2, y(cy)), (cx + 2.8, y(cy + 24)), (cx + 1, y(cy + 24))], color=c3)
        # The collar on the far side of the pivot; the mirror turns it over
        # with the rest.
        rr.fill_sector(cx, y(cy), 5.9, 200, 340, color=c4)
        rr.fill_circle(cx, y(cy + 27.5), 4.8, color=c1)

    lever(rs[47], (7, 6, 8, 3), lambda v: v)
    r = rs[48]
    r.push_scale(1, -1)
    lever(r, (15, 16, 12, 8), lambda v: -(2 * cy - v))
    r.pop()


def routines():
    slots = {n: [n] for n in range(24)}
    slots[17] = [17, 24]
    for n in range(24, 28):
        slots[n] = [n + 1]
    slots[27] = [28, 29]
    for n in range(28, 38):
        slots[n] = [n + 2]
    slots[37] = [39, 40]
    for n in range(38, 46):
        slots[n] = [n + 3]
    slots[45] = [48, 49]
    for n in range(46, 56):
        slots[n] = [n + 4]
    rs = {n: Routine(n, "", slots[n]) for n in range(56)}
    import panel_main  # noqa: E402  (routine 0, the panel itself)
    panel_main.panel(rs[0])
    adf(rs)
    dme(rs)
    hsi(rs)
    adi(rs)
    airspeed(rs)
    altimeter(rs)
    alt_tape(rs)
    vertical_speed(rs)
    switch(rs)
    return rs


def generate():
    rs = routines()
    out = ["// Generated by tools/gen_panel_draw.py; do not edit.",
           "// The static drawing of frame MAIN: one routine per static node, each drawing",
           "// in the node's frame with the frame's colours and the template's texture,",
           "// line styles and fonts.",
           "#include \"app/frame_main_draw.h\"",
           "#include \"graphics/gil/gil.h\"",
           "#include \"graphics/port/font_front.h\"",
           "",
           "using namespace frame_MAIN;",
           "",
           "namespace {",
           ""]
    bodies = []
    # A routine that draws what an earlier one draws (the same card on two
    # instruments) calls that one, so that the drawing stands once.
    first_drawing = {}
    for n in range(56):
        arrays, body = rs[n].emit()
        drawing = tuple(body[1:])
        if not arrays and drawing in first_drawing:
            body = [body[0], "  frame_MAIN_draw_%d(node);" % first_drawing[drawing], "}"]
        else:
            first_drawing.setdefault(drawing, n)
            out.extend(arrays)
        bodies.append((n, body))
    out.append("")
    out.append("}  // namespace")
    for n, body in bodies:
        out.append("")
        out.append("// Slot%s %s." % ("s" if len(rs[n].slots) > 1 else "", " and ".join(map(str, rs[n].slots))))
        out.extend(body)
    return "\n".join(out) + "\n"


def main(argv):
    return generator_main.run(argv, "gen_panel_draw", __doc__, generate, {})


if __name__ == "__main__":
    sys.exit(main(sys.argv))
