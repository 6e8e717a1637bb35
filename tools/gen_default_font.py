#!/usr/bin/env python3
"""Generates the bitmaps of the built-in default glyph font.

The glyphs are taken from the public-domain misc-fixed 10x20 bitmap font
(Debian package xfonts-base), cropped to their ink and fitted to the boxes
the default font states for its telling characters; every other glyph keeps
its own ink box. The result is a C++ table of 128 character records and
1289 bitmap words in the glyph-font layout: rows bottom-up, one 16-bit word
per row (no glyph is wider than 16), most significant bit leftmost.

  gen_default_font.py OUTPUT           write the table
  gen_default_font.py --check FILE     compare FILE with what would be written;
                                       exit 77 (skipped) without the source font
"""

import gzip
import struct
import sys

import generator_main

SOURCE = "/usr/share/fonts/X11/misc/10x20.pcf.gz"
TOTAL_WORDS = 1289

# Characters without a glyph; each advances by 13.
NO_GLYPH = {0, 32, 34, 94, 96, 126, 127} | set(range(5, 32)) | set(range(36, 40))

# code: (width, height, x offset, y offset, advance) for the telling rows.
BOXES = {1: (11, 13, 0, 0, 13), 2: (11, 13, 0, 0, 13), 3: (11, 17, 0, 0, 13), 4: (11, 17, 0, 0, 13),
         33: (2, 11, 2, 0, 6), 35: (11, 16, 0, 0, 18), 45: (9, 2, 0, 8, 18), 73: (6, 17, 0, 0, 8),
         95: (13, 2, 0, 0, 13), 105: (2, 13, 0, 0, 4)}
for c in list(range(48, 58)) + [c for c in range(65, 91) if chr(c) not in "IJST"]:
    BOXES[c] = (11, 17, 0, 0, 13)
for c in "acesoz":
    BOXES[ord(c)] = (8, 10, 0, 0, 10)
for c in "gpq":
    BOXES[ord(c)] = (8, 15, 0, -5, 10)

# Glyphs whose stated box is too narrow for the source's serifs, or whose
# slanted source strokes merge when stretched to their box: drawn here, rows
# top-down.
DRAWN = {ord("i"): ["##", "##", ".."] + ["##"] * 10,
         ord("I"): ["######"] + ["..##.."] * 15 + ["######"],
         ord("#"): (["...##..##.."] * 4 + ["###########"] * 2) * 2 + ["...##..##.."] * 4}

# Symbols at codes 1-4, taken from these characters of the source font.
SYMBOLS = {1: 0x25C6, 2: 0x2592, 3: 0x2191, 4: 0x2193}

# Rows added to free glyphs so that the table holds its stated number of
# words.
STRETCH = {ord('<'): -5, ord('>'): -5, ord('{'): -3, ord('}'): -3, ord('['): -1, ord(']'): -1,
           ord('('): -1, ord(')'): -1, ord('|'): -1}


def read_pcf(path):
    """{code point: (rows of '0'/'1' text top-down, left bearing, ascent)}."""
    data = gzip.open(path).read()
    if data[:4] != b"\x01fcp":
        raise ValueError("not a PCF font: " + path)
    (count,) = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        kind, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = offset

    def table(kind):
        offset = tables[kind]
        (fmt,) = struct.unpack_from("<i", data, offset)
        order = ">" if fmt & 4 else "<"
        return fmt, order, offset + 4

    fmt, o, at = table(1 << 2)  # metrics
    metrics = []
    if fmt & 0x100:
        (n,) = struct.unpack_from(o + "h", data, at)
        for i in range(n):
            lsb, rsb, width, ascent, descent = [b - 0x80 for b in data[at + 2 + 5 * i:at + 7 + 5 * i]]
            metrics.append((lsb, rsb, ascent, descent))
    else:
        (n,) = struct.unpack_from(o + "i", data, at)
        for i in range(n):
            lsb, rsb, width, ascent, descent, _ = struct.unpack_from(o + "6h", data, at + 4 + 12 * i)
            metrics.append((lsb, rsb, ascent, descent))

    fmt, o, at = table(1 << 3)  # bitmaps
    (n,) = struct.unpack_from(o + "i", data, at)
    offsets = struct.unpack_from(o + "%di" % n, data, at + 4)
    bits_start = at + 4 + 4 * n + 16
    pad = 1 << (fmt & 3)
    lsb_bits = not (fmt & 8)
    lsb_bytes = not (fmt & 4)
    unit = 1 << ((fmt >> 4) & 3)

    def glyph_rows(index):
        lsb, rsb, ascent, descent = metrics[index]
        width, height = rsb - lsb, ascent + descent
        stride = ((width + 7) // 8 + pad - 1) // pad * pad
        rows = []
        for r in range(height):
            raw = bytearray(data[bits_start + offsets[index] + r * stride:][:stride])
            if lsb_bytes and unit > 1:
                for u in range(0, stride, unit):
                    raw[u:u + unit] = raw[u:u + unit][::-1]
            bits = ""
            for b in raw:
                text = format(b, "08b")
                bits += text[::-1] if lsb_bits else text
            rows.append(bits[:width])
        return rows, lsb, ascent

    fmt, o, at = table(1 << 5)  # encodings
    min2, max2, min1, max1, _ = struct.unpack_from(o + "5h", data, at)
    glyphs = {}
    span = max2 - min2 + 1
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            (index,) = struct.unpack_from(o + "H", data, at + 10 + 2 * ((b1 - min1) * span + (b2 - min2)))
            if index != 0xFFFF:
                glyphs[(b1 << 8) | b2] = glyph_rows(index)
    return glyphs


def ink(rows, left, ascent):
    """The glyph cropped to its ink: rows top-down and the ink box's bottom
    row above the baseline."""
    used = [r for r, row in enumerate(rows) if "1" in row]
    if not used:
        return [], 0
    top, bottom = used[0], used[-1]
    cols = [c for c in range(len(rows[0])) if any(row[c] == "1" for row in rows)]
    cropped = [row[cols[0]:cols[-1] + 1] for row in rows[top:bottom + 1]]
    return cropped, ascent - 1 - bottom


def resize_rows(rows, target):
    """Grows or shrinks a list of rows one row at a time, each time at the row
    that is most like its neighbours, so that straight strokes get longer and
    curves and corners keep their shape."""
    rows = list(rows)
    used = [0] * len(rows)

    def likeness(i):
        near = [rows[j] for j in (i - 1, i + 1) if 0 <= j < len(rows)]
        differ = min(sum(a != b for a, b in zip(rows[i], n)) for n in near) if near else 0
        return (differ + 2 * used[i], abs(2 * i - (len(rows) - 1)))

    while len(rows) != target:
        i = min(range(len(rows)), key=likeness)
        if len(rows) < target:
            rows.insert(i, rows[i])
            used[i] += 1
            used.insert(i, used[i])
        else:
            del rows[i]
            del used[i]
    return rows


def fit(rows, width, height):
    """The glyph resized to width x height."""
    rows = resize_rows(rows, height)
    columns = ["".join(row[c] for row in rows) for c in range(len(rows[0]))]
    columns = resize_rows(columns, width)
    return ["".join(col[r] for col in columns) for r in range(height)]


def build(glyphs):
    records, words = [], []
    for code in range(128):
        if code in NO_GLYPH:
            records.append((0, 0, 0, 0, 0, 13))
            continue
        rows, bottom = ink(*glyphs[SYMBOLS.get(code, code)])
        if code in BOXES:
            width, height, x_offset, y_offset, advance = BOXES[code]
        else:
            lower = chr(code).islower()
            across, down = (1.0, 1.25) if lower else (11.0 / 8.0, 17.0 / 13.0)
            width = min(16, max(1, round(len(rows[0]) * across)))
            height = max(1, round(len(rows) * down)) + STRETCH.get(code, 0)
            x_offset = 0
            y_offset = round(bottom * down)
            advance = 10 if lower else 13
        rows = [r.replace(".", "0").replace("#", "1") for r in DRAWN[code]] if code in DRAWN else \
            fit(rows, width, height)
        records.append((len(words), width, height, x_offset, y_offset, advance))
        for row in reversed(rows):  # bottom row first
            words.append(int(row.ljust(16, "0"), 2))
    return records, words


def render(records, words):
    out = []
    out.append("// Generated by tools/gen_default_font.py from the public-domain misc-fixed")
    out.append("// 10x20 font; do not edit.")
    out.append('#include "graphics/kxgl/default_font.h"')
    out.append("")
    out.append("const Kxgl_Char_Metric kxgl_default_font_records[128] = {")
    for code, (offset, width, height, x, y, advance) in enumerate(records):
        shown = " " + repr(chr(code)) if 33 <= code < 127 else ""
        out.append("    {%d, %d, %d, %d, %d, %d},  // %d%s" % (offset, width, height, x, y, advance, code, shown))
    out.append("};")
    out.append("")
    out.append("const uint16_t kxgl_default_font_words[%d] = {" % len(words))
    for i in range(0, len(words), 10):
        out.append("    " + " ".join("0x%04X," % w for w in words[i:i + 10]))
    out.append("};")
    return "\n".join(out) + "\n"


def generate():
    records, words = build(read_pcf(SOURCE))
    if len(words) != TOTAL_WORDS:
        raise SystemExit("gen_default_font: %d bitmap words, not %d" % (len(words), TOTAL_WORDS))
    return render(records, words)


def main(argv):
    return generator_main.run(argv, "gen_default_font", __doc__, generate, {SOURCE: "xfonts-base"})


if __name__ == "__main__":
    sys.exit(main(sys.argv))
