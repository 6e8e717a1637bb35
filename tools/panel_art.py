"""The drawing language of the panel's static draw routines.

A Routine collects the elements of one draw routine in drawing order: fills,
outlines, lines, circles, arcs, sectors, texts, rings of dial labels, and
groups drawn only when they overlap the clip. emit() turns it into straight-
line C++ over the graphics interface layer, adding the attribute calls each
element needs where they change: the solid texture and fill colour before a
fill, the line style and pen colour before a stroke, anti-aliasing off for a
run of elements drawn without it, the circle resolution before every circle,
arc and sector, and the font before a text. The layer shares one current
colour between fills and strokes, so an element without a colour of its own
draws in the colour that is current.

Coordinates are frame coordinates for nodes fixed to the frame and relative
to the moving part's transform below a moving part; angles of arcs and
sectors are degrees, rotations tenths of a degree.
"""

import math

from generator_main import num

CIRCLE_RESOLUTION = 40
FONT_ROWS = {"lcd_16segs": 0, "t1": 1, "t3": 2, "t4": 3}


def rotate_point(x, y, degrees, cx=0.0, cy=0.0):
    a = math.radians(degrees)
    dx, dy = x - cx, y - cy
    return cx + dx * math.cos(a) - dy * math.sin(a), cy + dx * math.sin(a) + dy * math.cos(a)


def polar(cx, cy, r, degrees):
    a = math.radians(degrees)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def octagon(cx, cy, half_w, half_h, chamfer):
    """A rectangle with cut corners, counter-clockwise from the right edge."""
    return [(cx + half_w, cy - half_h + chamfer), (cx + half_w, cy + half_h - chamfer),
            (cx + half_w - chamfer, cy + half_h), (cx - half_w + chamfer, cy + half_h),
            (cx - half_w, cy + half_h - chamfer), (cx - half_w, cy - half_h + chamfer),
            (cx - half_w + chamfer, cy - half_h), (cx + half_w - chamfer, cy - half_h)]


class Element:
    """One call of the layer with what it needs set before it."""

    def __init__(self, kind, args, needs, points=None, text=None, font=None):
        self.kind = kind  # the layer function's name without KX_prim_ / KX_
        self.args = args
        self.needs = needs  # {"fill": row|None, "pen": row|None, "style": row, "aa": 0/1, "font": row, "res": 1}
        self.points = points  # constant point array, when the call takes one
        self.text = text
        self.font = font


class Routine:
    def __init__(self, number, node, slots):
        self.number = number
        self.node = node  # what the routine draws, for the comment
        self.slots = slots
        self.body = []  # Elements and structure markers, in order
        self.field_text = False

    # ---- fills (drawn without anti-aliasing)
    def fill_rect(self, x1, y1, x2, y2, color=None):
        self._add("fill_rect", [x1, y1, x2, y2], fill=color)

    def fill_poly(self, points, color=None):
        n = len(points)
        if 3 <= n <= 8 and n != 7:
            self._add("fill_polygon%d" % n, [], fill=color, points=points)
        else:
            self._add("fill_polygon", [n], fill=color, points=points)

    def fill_circle(self, x, y, r, color=None):
        self._add("fill_circle", [x, y, r], fill=color, res=1)

    def fill_sector(self, x, y, r, start, end, color=None):
        self._add("fill_sector", [x, y, r, start, end], fill=color, res=1)

    # ---- strokes (anti-aliased unless aa=0)
    def line(self, x1, y1, x2, y2, pen=None, style=0, aa=1):
        self._add("draw_line", [x1, y1, x2, y2], pen=pen, style=style, aa=aa)

    def rect(self, x1, y1, x2, y2, pen=None, style=0, aa=1):
        self._add("draw_rect", [x1, y1, x2, y2], pen=pen, style=style, aa=aa)

    def polyline(self, points, pen=None, style=0, aa=1):
        self._stroke_points("draw_polyline", points, pen, style, aa)

    def outline(self, points, pen=None, style=0, aa=1):
        self._stroke_points("draw_polygon", points, pen, style, aa)

    def circle(self, x, y, r, pen=None, style=0, aa=1):
        self._add("draw_circle", [x, y, r], pen=pen, style=style, aa=aa, res=1)

    def arc(self, x, y, r, start, end, pen=None, style=0, aa=1):
        self._add("draw_arc", [x, y, r, start, end], pen=pen, style=style, aa=aa, res=1)

    # ---- culled primitives of the tapes
    def line_culled(self, x1, y1, x2, y2, pen=None, style=0):
        self._add("draw_line_culled", [x1, y1, x2, y2], pen=pen, style=style, aa=1)

    def fill_rect_culled(self, x1, y1, x2, y2, color=None):
        self._add("fill_rect_culled", [x1, y1, x2, y2], fill=color)

    # ---- texts
    def text(self, font, x, y, s, scale=None, pen=None, style=0):
        needs = {"font": FONT_ROWS[font], "pen": pen, "style": style, "aa": 1}
        if scale:
            self.body.append(("push_scale", scale))
        self.body.append(Element("draw_text", [float(x), float(y)], needs, text=s, font=font))
        if scale:
            self.body.append(("pop",))

    def field(self, font, x, y, scale=None):
        """The parent Output Field's text."""
        self.field_text = True
        needs = {"font": FONT_ROWS[font], "pen": 2, "style": 0, "aa": 1}
        if scale:
            self.body.append(("push_scale", scale))
        self.body.append(Element("draw_text", [float(x), float(y)], needs, text=None, font=font))
        if scale:
            self.body.append(("pop",))

    def ring(self, font, scale, labels, pen=None, style=0):
        """Labels around a dial: labels is [(rotation in tenths or None for the
        first, numeric, x, y, text)]."""
        self.body.append(("push_scale", scale))
        for rotation, numeric, x, y, s in labels:
            if rotation is not None:
                self.body.append(("restore_rotate", rotation))
                if numeric:
                    self.body.append(("scale", scale))
            self.body.append(Element("draw_text", [float(x), float(y)], {"font": FONT_ROWS[font], "pen": pen, "style": style,
                                                          "aa": 1}, text=s, font=font))
        self.body.append(("pop",))

    # ---- transforms and groups
    def push_matrix(self):
        self.body.append(("push_matrix",))

    def restore_rotate(self, tenths):
        self.body.append(("restore_rotate", tenths))

    def rotate(self, tenths):
        self.body.append(("rotate", tenths))

    def push_scale(self, sx, sy):
        self.body.append(("push_scale", (sx, sy)))

    def pop(self):
        self.body.append(("pop",))

    def begin_box_test(self, xmin, xmax, ymin, ymax):
        self.body.append(("box_test", (xmin, xmax, ymin, ymax)))

    def begin_y_test(self, ymin, ymax):
        self.body.append(("y_test", (ymin, ymax)))

    def end_test(self):
        self.body.append(("end_test",))

    def set_pen(self, pen, style):
        """The pen's colour and line style for the elements that follow,
        set where the routine has them rather than with an element."""
        self.body.append(("pen", pen, style))

    def _stroke_points(self, kind, points, pen, style, aa):
        # The library has elements of its own for 3, 4 and 5 points.
        n = len(points)
        if n in (3, 4, 5):
            self._add("%s%d" % (kind, n), [], pen=pen, style=style, aa=aa, points=points)
        else:
            self._add(kind, [n], pen=pen, style=style, aa=aa, points=points)

    def _add(self, kind, args, fill=None, pen=None, style=None, aa=0, points=None, res=0):
        # A general polygon or polyline takes its point count first.
        args = [a if i == 0 and kind in ("fill_polygon", "draw_polygon", "draw_polyline") else float(a)
                for i, a in enumerate(args)]
        needs = {"aa": aa}
        if kind.startswith("fill"):
            needs["fill"] = fill
            needs["aa"] = 0
        else:
            needs["pen"] = pen
            needs["style"] = style
        if res:
            needs["res"] = 1
        self.body.append(Element(kind, args, needs, points=points))

    # ---- what the routine holds
    def elements(self):
        return [e for e in self.body if isinstance(e, Element)]

    def colors(self):
        rows = {item[1] for item in self.body if isinstance(item, tuple) and item[0] == "pen"}
        for e in self.elements():
            for key in ("fill", "pen"):
                if e.needs.get(key) is not None:
                    rows.add(e.needs[key])
        return sorted(rows)

    def texts(self):
        return [e.text for e in self.elements() if e.kind == "draw_text" and e.text is not None]

    # ---- C++
    def emit(self):
        name = "frame_MAIN_draw_%d" % self.number
        arrays = []
        code = []
        state = {"aa": 1}  # anti-aliasing is on between routines
        depth = 1
        saved = []  # the state at the start of each open overlap test

        def put(line):
            code.append("  " * depth + line)

        for item in self.body:
            if not isinstance(item, Element):
                op = item[0]
                if op == "push_scale":
                    put("KX_prim_push_scale(%s, %s);" % (num(item[1][0]), num(item[1][1])))
                elif op == "scale":
                    put("KX_prim_scale(%s, %s);" % (num(item[1][0]), num(item[1][1])))
                elif op == "restore_rotate":
                    put("KX_prim_restore_rotate(%d);" % item[1])
                elif op == "rotate":
                    put("KX_prim_rotate(%d);" % item[1])
                elif op == "push_matrix":
                    put("KX_prim_push_matrix();")
                elif op == "pop":
                    put("KX_prim_pop_matrix();")
                elif op == "box_test":
                    put("if (KX_prim_box_overlaps_clip(%s)) {" % ", ".join(num(v) for v in item[1]))
                    depth += 1
                    saved.append(dict(state))
                elif op == "y_test":
                    put("if (KX_prim_yrange_overlaps_clip(%s)) {" % ", ".join(num(v) for v in item[1]))
                    depth += 1
                    saved.append(dict(state))
                elif op == "end_test":
                    depth -= 1
                    put("}")
                    # What the skipped block would have set is not known after it.
                    before = saved.pop()
                    for key in set(state) | set(before):
                        if state.get(key) != before.get(key):
                            state[key] = "unknown"
                elif op == "pen":
                    if state.get("style") != item[2]:
                        put("KX_set_pen_linestyle(linestyle(%d));" % item[2])
                        state["style"] = item[2]
                    if state.get("color") != item[1]:
                        put("KX_set_pen_color(color(f, %d));" % item[1])
                        state["color"] = item[1]
                continue
            e = item
            needs = e.needs
            if needs["aa"] != state["aa"]:
                put("KX_set_antialias(%d);" % needs["aa"])
                state["aa"] = needs["aa"]
            if "fill" in needs:
                if state.get("texture") != 0:
                    put("KX_set_texture(texture(0));")
                    state["texture"] = 0
                if needs["fill"] is not None and state.get("color") != needs["fill"]:
                    put("KX_set_fill_color(color(f, %d));" % needs["fill"])
                    state["color"] = needs["fill"]
            if "font" in needs and state.get("font") != needs["font"]:
                put("KX_select_font(font(%d), 0);" % needs["font"])
                state["font"] = needs["font"]
            if needs.get("style") is not None and state.get("style") != needs["style"]:
                put("KX_set_pen_linestyle(linestyle(%d));" % needs["style"])
                state["style"] = needs["style"]
            if needs.get("pen") is not None and state.get("color") != needs["pen"]:
                put("KX_set_pen_color(color(f, %d));" % needs["pen"])
                state["color"] = needs["pen"]
            if needs.get("res"):
                put("KX_prim_set_circle_resolution(%d);" % CIRCLE_RESOLUTION)
            args = [num(v) if isinstance(v, float) else str(v) for v in e.args]
            if e.points is not None:
                array = "p%d_%d" % (self.number, len(arrays))
                flat = ", ".join("%s, %s" % (num(x), num(y)) for x, y in e.points)
                arrays.append("const float %s[%d] = {%s};" % (array, 2 * len(e.points), flat))
                args.append(array)
            if e.kind == "draw_text":
                text = "field_text(node)" if e.text is None else '"%s"' % e.text
                put("KX_draw_text(%s, %s, %s);" % (args[0], args[1], text))
            else:
                put("KX_prim_%s(%s);" % (e.kind, ", ".join(args)))
        head = ["void %s(gnode* node) {" % name, "  frame_instance* f = frame_of(node);",
                "  KX_select_layer(layer_of(node));"]
        return arrays, head + code + ["}"]
