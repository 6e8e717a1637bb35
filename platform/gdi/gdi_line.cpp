// One-pixel lines (cosmetic pens and geometric pens of width 0 or 1), the
// pen position, line-to and polylines, and single pixels.
//
// A thin line is stepped along its major axis, one pixel per step, the minor
// coordinate rounded half up; like the classic device interface it leaves out
// its last pixel, so the segments of a polyline never draw a joint twice.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

// Wide lines and path storage live with the paths.
bool gdi_stroke_wide(gdi_dc* dc, gdi_bitmap* target, const gdi_pen* pen, const gdi_point* points,
                     int count, bool closed, gdi_rect* touched);
bool gdi_path_add_point(gdi_dc* dc, gdi_point p, bool new_figure);

namespace {

// Where pixels may be written: the target and a rectangle clip answer fast,
// any other clip region is asked per pixel.
struct pixel_gate {
  gdi_dc* dc;
  int x0, y0, x1, y1;
  bool per_pixel;
};

// `span`, when given, holds every pixel that will be asked about (right and
// bottom exclusive): of a clip of many rectangles only those meeting it
// count, and when one alone does the gate is that rectangle.
// The clip rectangle that alone held the last figure, by the serial of the
// clip it belongs to (a new one for every clip selected): the next figures
// of a drawing mostly lie in it too.
struct held_by {
  uint32_t serial = 0;
  pixman_box32_t box{};
};
held_by last_held;

pixel_gate gate_for(gdi_dc* dc, const gdi_bitmap* target, const pixman_box32_t* span = nullptr) {
  pixel_gate g{dc, 0, 0, target->width, target->height, false};
  if (dc->clip) {
    pixman_region32_t* r = gdi_region_data(dc->clip);
    const pixman_box32_t* e = pixman_region32_extents(r);
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(r, &n);
    if (span && n > 1 && dc->clip_serial != 0 && last_held.serial == dc->clip_serial &&
        gdi_box_holds(last_held.box, *span)) {
      // Rectangles do not overlap: no other one meets the figure.
      e = &last_held.box;
      n = 1;
    } else if (span && n > 1) {
      const pixman_box32_t* only = nullptr;
      int meeting = 0;
      int i = gdi_first_box_reaching(boxes, n, span->y1);
      for (; i < n && meeting < 2 && boxes[i].y1 < span->y2; ++i) {
        const pixman_box32_t& b = boxes[i];
        if (gdi_box_meets(b, *span)) {
          only = &b;
          ++meeting;
        }
      }
      if (meeting == 0) {
        g.x1 = g.x0;
        return g;
      }
      if (meeting == 1) {
        e = only;
        n = 1;
        if (gdi_box_holds(*only, *span)) last_held = {dc->clip_serial, *only};
      }
    }
    if (e->x1 > g.x0) g.x0 = e->x1;
    if (e->y1 > g.y0) g.y0 = e->y1;
    if (e->x2 < g.x1) g.x1 = e->x2;
    if (e->y2 < g.y1) g.y1 = e->y2;
    if (g.x1 < g.x0) g.x1 = g.x0;
    if (g.y1 < g.y0) g.y1 = g.y0;
    g.per_pixel = n > 1;
  }
  return g;
}

inline bool gate_open(const pixel_gate& g, int x, int y) {
  if (x < g.x0 || y < g.y0 || x >= g.x1 || y >= g.y1) return false;
  return !g.per_pixel || gdi_dc_clip_contains(g.dc, x, y);
}

inline void put(gdi_bitmap* t, int x, int y, uint32_t pixel) {
  if (t->bits_per_pixel == 1)
    gdi_row8(t, y)[x] = uint8_t(pixel);
  else
    gdi_row32(t, y)[x] = pixel;
}

uint32_t dash_total(const gdi_pen* pen) {
  uint32_t total = 0;
  for (int i = 0; i < pen->dash_count; ++i) total += pen->dashes[i];
  return total;
}

void style_advance(gdi_line_style* s, int64_t units) {
  const gdi_pen* pen = s->pen;
  if (pen->dash_count == 0 || units <= 0) return;
  units %= dash_total(pen);
  while (units > 0) {
    if (uint64_t(units) < s->dash_left) {
      s->dash_left -= uint32_t(units);
      return;
    }
    units -= s->dash_left;
    s->dash_index = (s->dash_index + 1) % pen->dash_count;
    s->dash_left = pen->dashes[s->dash_index];
  }
}

// Whether the next pixel is ink, moving the style on by one pixel.
inline bool style_step(gdi_line_style* s) {
  if (s->pen->dash_count == 0) return true;
  while (s->dash_left == 0) {
    s->dash_index = (s->dash_index + 1) % s->pen->dash_count;
    s->dash_left = s->pen->dashes[s->dash_index];
  }
  const bool ink = (s->dash_index & 1) == 0;
  --s->dash_left;
  return ink;
}

// A line's walk along its major axis, set up at its first visible step.
struct walk {
  int major, minor;         // coordinates of the first pixel
  int major_step, minor_step;
  int64_t num, add, wrap;   // the minor axis moves when num reaches wrap
  int64_t count;
};

// Sets the pixels of a walk that lies wholly on the target and inside the
// gate: a pointer stepping through the rows. Returns how often the minor
// coordinate moved between its first pixel and its last.
template <typename Pixel>
int64_t step_inside(gdi_bitmap* t, Pixel ink, const walk& w, bool x_major) {
  const int x = x_major ? w.major : w.minor, y = x_major ? w.minor : w.major;
  uint8_t* at = t->data + size_t(y) * size_t(t->stride) + size_t(x) * sizeof(Pixel);
  const ptrdiff_t row = t->stride;
  const ptrdiff_t major_bytes = x_major ? w.major_step * ptrdiff_t(sizeof(Pixel)) : w.major_step * row;
  const ptrdiff_t minor_bytes = x_major ? w.minor_step * row : w.minor_step * ptrdiff_t(sizeof(Pixel));
  int64_t num = w.num, moved = 0;
  for (int64_t i = 0;; ++i) {
    *reinterpret_cast<Pixel*>(at) = ink;
    if (i + 1 >= w.count) break;
    num += w.add;
    const int64_t wraps = -int64_t(num >= w.wrap);  // as in solid_segment_inside
    num -= w.wrap & wraps;
    at += major_bytes + (minor_bytes & wraps);
    moved -= wraps;
  }
  return moved;
}

// Visits the pixels of a walk.
template <typename Pixel>
void walk_line(gdi_bitmap* t, const pixel_gate& g, gdi_line_style* style, walk w, bool x_major,
               bool plain) {
  const unsigned width = unsigned(g.x1 - g.x0), height = unsigned(g.y1 - g.y0);
  const Pixel ink = Pixel(style->pixel), gap = Pixel(style->gap_pixel);
  if (plain && w.count > 0) {
    // Both ends inside the gate: so is every pixel between them, and the
    // walk is a pointer stepping through the rows.
    const int64_t last_minor = w.minor + w.minor_step * ((w.num + w.add * (w.count - 1)) / w.wrap);
    const int64_t last_major = w.major + int64_t(w.major_step) * (w.count - 1);
    auto inside = [&](int64_t mj, int64_t mn) {
      const int64_t x = x_major ? mj : mn, y = x_major ? mn : mj;
      return x >= g.x0 && x < g.x1 && y >= g.y0 && y < g.y1;
    };
    if (inside(w.major, w.minor) && inside(last_major, last_minor)) {
      step_inside<Pixel>(t, ink, w, x_major);
      return;
    }
  }
  for (int64_t i = 0; i < w.count; ++i) {
    const int x = x_major ? w.major : w.minor, y = x_major ? w.minor : w.major;
    if (plain) {
      if (unsigned(x - g.x0) < width && unsigned(y - g.y0) < height)
        reinterpret_cast<Pixel*>(t->data + size_t(y) * size_t(t->stride))[x] = ink;
    } else {
      const bool on = style_step(style);
      if ((on || style->opaque_gaps) && gate_open(g, x, y))
        reinterpret_cast<Pixel*>(t->data + size_t(y) * size_t(t->stride))[x] = on ? ink : gap;
    }
    w.major += w.major_step;
    w.num += w.add;
    if (w.num >= w.wrap) {
      w.num -= w.wrap;
      w.minor += w.minor_step;
    }
  }
}

bool pen_draws(const gdi_pen* pen) { return pen && (pen->style & GDI_PS_STYLE_MASK) != GDI_PS_NULL; }

// Draws a polyline with the selected pen; the last point's pixel is left out.
bool draw_polyline(gdi_dc* dc, const gdi_point* points, int count) {
  gdi_bitmap* target = gdi_dc_target(dc);
  if (!target || !pen_draws(dc->pen)) return true;
  gdi_rect touched{0, 0, 0, 0};
  if (gdi_pen_is_thin(dc->pen)) {
    gdi_line_style style;
    gdi_line_style_init(&style, dc, target, dc->pen);
    gdi_bitmap_begin_pixels(target);
    gdi_thin_lines(dc, target, &style, points, count, count - 1, false, &touched);
    gdi_bitmap_end_rect(target, touched);
  } else {
    gdi_stroke_wide(dc, target, dc->pen, points, count, false, &touched);
  }
  gdi_dc_changed(dc, touched);
  return true;
}

}  // namespace

bool gdi_pen_is_thin(const gdi_pen* pen) { return pen->width <= 1; }

void gdi_line_style_init(gdi_line_style* style, gdi_dc* dc, const gdi_bitmap* target, const gdi_pen* pen) {
  style->pen = pen;
  style->pixel = gdi_pixel_for(dc, target, pen->color);
  style->opaque_gaps = dc->bk_mode == GDI_OPAQUE;
  // Only the gaps of a dashed pen in opaque mode take the background colour.
  style->gap_pixel = pen->dash_count && style->opaque_gaps ? gdi_pixel_for(dc, target, dc->bk_color) : 0;
  style->dash_index = 0;
  style->dash_left = pen->dash_count ? pen->dashes[0] : 0;
}

namespace {

// The line's pixels inside one gate, the style moved on past all of them.
void thin_line_in(gdi_bitmap* target, gdi_line_style* style, gdi_point a, gdi_point b, bool last,
                  const pixel_gate& gate, gdi_rect* touched) {
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const int64_t major = x_major ? std::llabs(dx) : std::llabs(dy);
  const int64_t minor_len = x_major ? std::llabs(dy) : std::llabs(dx);
  const int major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
  int64_t steps = last ? major + 1 : major;
  if (steps <= 0) return;
  // The usual short solid line wholly on an open gate: no clipping to work out.
  if (!gate.per_pixel && style->pen->dash_count == 0 && a.x >= gate.x0 && a.x < gate.x1 && a.y >= gate.y0 &&
      a.y < gate.y1 && b.x >= gate.x0 && b.x < gate.x1 && b.y >= gate.y0 && b.y < gate.y1) {
    // From its first pixel the walk starts half a step into the minor axis.
    const walk w{x_major ? a.x : a.y, x_major ? a.y : a.x, major_step, minor_step, major, 2 * minor_len,
                 2 * (major ? major : 1), steps};
    const int64_t moved = target->bits_per_pixel == 1 ? step_inside<uint8_t>(target, uint8_t(style->pixel), w, x_major)
                                                      : step_inside<uint32_t>(target, style->pixel, w, x_major);
    const int last_major = int(w.major + major_step * (steps - 1)), last_minor = int(w.minor + minor_step * moved);
    const int x1 = x_major ? last_major : last_minor, y1 = x_major ? last_minor : last_major;
    gdi_rect_add(touched, {std::min(a.x, x1), std::min(a.y, y1), std::max(a.x, x1) + 1, std::max(a.y, y1) + 1});
    return;
  }
  // Minor offset at step k: floor((2 k minor + major) / (2 major)). Steps
  // and lengths reach 2^32 on lines from one end of the coordinate range to
  // the other, so the numerator takes 128 bits.
  const int64_t two_major = 2 * (major ? major : 1);
  auto numerator = [&](int64_t k) { return (unsigned __int128)(2 * k) * uint64_t(minor_len) + uint64_t(major); };
  // On lines shorter than 2^30 both ways (all but far-off ones) it fits in
  // 64 bits, whose division is much cheaper.
  const bool short_line = major < (int64_t(1) << 30) && minor_len < (int64_t(1) << 30);
  auto short_numerator = [&](int64_t k) { return uint64_t(2 * k) * uint64_t(minor_len) + uint64_t(major); };
  auto offset = [&](int64_t k) {
    return int64_t(short_line ? short_numerator(k) / uint64_t(two_major) : numerator(k) / uint64_t(two_major));
  };
  // Only the steps whose major coordinate falls inside the gate (on the
  // target) are walked.
  const int64_t m0 = x_major ? a.x : a.y;
  const int64_t low = x_major ? gate.x0 : gate.y0;
  const int64_t limit = x_major ? gate.x1 : gate.y1;
  int64_t k0 = 0, k1 = steps - 1;
  if (major_step > 0) {
    if (m0 < low) k0 = low - m0;
    if (m0 + k1 >= limit) k1 = limit - 1 - m0;
  } else {
    if (m0 >= limit) k0 = m0 - (limit - 1);
    if (m0 - k1 < low) k1 = m0 - low;
  }
  // And of those only the ones whose minor coordinate falls inside it: the
  // minor offset never decreases along the walk, so they are one run.
  const int64_t minor_lo = x_major ? std::min(a.y, b.y) : std::min(a.x, b.x);
  const int64_t minor_hi = x_major ? std::max(a.y, b.y) : std::max(a.x, b.x);
  const bool minor_inside = minor_lo >= (x_major ? gate.y0 : gate.x0) && minor_hi < (x_major ? gate.y1 : gate.x1);
  if (k0 <= k1 && !minor_inside) {
    const int64_t s0 = x_major ? a.y : a.x;
    const int64_t lo = x_major ? gate.y0 : gate.x0, hi = x_major ? gate.y1 : gate.x1;
    const int64_t first_off = minor_step > 0 ? lo - s0 : s0 - (hi - 1);
    const int64_t last_off = minor_step > 0 ? hi - 1 - s0 : s0 - lo;
    // The first step whose offset reaches t: offset(k) >= t when
    // 2 k minor + major >= t two_major, worked out at once.
    auto first_reaching = [&](int64_t t) -> int64_t {
      if (t <= 0) return 0;
      if (minor_len == 0) return INT64_MAX;
      const __int128 n = (__int128)t * two_major - major + 2 * minor_len - 1, d = (__int128)2 * minor_len;
      // Lines on the bitmap take the cheaper 64-bit division.
      if (n <= INT64_MAX) return int64_t(n) / int64_t(d);
      const __int128 k = n / d;
      return k > INT64_MAX ? INT64_MAX : int64_t(k);
    };
    const int64_t from = std::clamp(first_reaching(first_off), k0, k1 + 1);
    const int64_t upto = std::clamp(first_reaching(last_off + 1), from, k1 + 1);
    k0 = from;
    k1 = upto - 1;
  }
  if (k0 > k1) {
    style_advance(style, steps);
    return;
  }
  style_advance(style, k0);
  const int64_t offset0 = offset(k0);
  const int64_t num = int64_t(short_line ? short_numerator(k0) % uint64_t(two_major)
                                         : numerator(k0) % uint64_t(two_major));
  const int64_t minor0 = (x_major ? a.y : a.x) + minor_step * offset0;
  const int64_t major0 = m0 + major_step * k0;
  const walk w{int(major0), int(minor0), major_step, minor_step, num, 2 * minor_len, two_major, k1 - k0 + 1};
  const bool plain = style->pen->dash_count == 0 && !gate.per_pixel;
  if (target->bits_per_pixel == 1)
    walk_line<uint8_t>(target, gate, style, w, x_major, plain);
  else
    walk_line<uint32_t>(target, gate, style, w, x_major, plain);
  style_advance(style, steps - 1 - k1);
  // The box of the walked pixels, from its first and last step.
  const int64_t minor1 = (x_major ? a.y : a.x) + minor_step * offset(k1);
  const int64_t major1 = m0 + major_step * k1;
  const int64_t ax = x_major ? major0 : minor0, ay = x_major ? minor0 : major0;
  const int64_t bx = x_major ? major1 : minor1, by = x_major ? minor1 : major1;
  const int lo_x = int(std::max<int64_t>(std::min(ax, bx), gate.x0));
  const int hi_x = int(std::min<int64_t>(std::max(ax, bx), gate.x1 - 1));
  const int lo_y = int(std::max<int64_t>(std::min(ay, by), gate.y0));
  const int hi_y = int(std::min<int64_t>(std::max(ay, by), gate.y1 - 1));
  if (lo_x <= hi_x && lo_y <= hi_y) gdi_rect_add(touched, {lo_x, lo_y, hi_x + 1, hi_y + 1});
}

// What a figure drawn segment by segment reports as touched: the box of its
// points, which holds every pixel it sets (and at most the one it leaves out
// at its end), instead of a box gathered pixel by pixel.
void add_span(gdi_rect* touched, const pixman_box32_t& span) {
  gdi_rect_add(touched, {span.x1, span.y1, span.x2, span.y2});
}

// Either of two values by a mask of all ones (the first) or none.
template <typename T>
inline T pick(T mask, T if_set, T if_clear) {
  return if_clear ^ ((if_set ^ if_clear) & mask);
}

// One solid segment whose ends both lie on the 32-bit target inside an open
// gate, so every pixel between them does too: the same walk as
// thin_line_in's, small enough to stay inline in the loop over a figure,
// which is where text and scales spend their time. Their segments are a few
// pixels long and turn every way, so the walk is set up, and its minor steps
// taken, with masks instead of branches the processor would guess wrong.
inline void solid_segment_inside(const gdi_bitmap* t, uint32_t ink, gdi_point a, gdi_point b, bool last) {
  const int dx = b.x - a.x, dy = b.y - a.y;
  const int sx = (dx >> 31) | 1, sy = (dy >> 31) | 1;  // -1 or 1
  const int adx = dx * sx, ady = dy * sy;
  const int x_major = -int(adx >= ady);
  const int major = pick(x_major, adx, ady), minor = adx ^ ady ^ major;
  const int steps = major + int(last);
  if (steps <= 0) return;
  const ptrdiff_t row = t->stride / ptrdiff_t(sizeof(uint32_t));
  const ptrdiff_t wide = ptrdiff_t(x_major);
  const ptrdiff_t along = pick<ptrdiff_t>(wide, sx, sy * row), aside = pick<ptrdiff_t>(wide, sy * row, sx);
  uint32_t* at = gdi_row32(t, a.y) + a.x;
  // From its first pixel the walk starts half a step into the minor axis.
  const int add = 2 * minor, wrap = 2 * (major | int(major == 0));
  int num = major;
  for (int i = 1;; ++i) {
    *at = ink;
    if (i >= steps) break;
    num += add;
    const int wraps = -int(num >= wrap);
    num -= wrap & wraps;
    at += along + (aside & ptrdiff_t(wraps));
  }
}

// One rectangle of the clip, on the target, as an open gate.
pixel_gate gate_of_box(gdi_dc* dc, const gdi_bitmap* target, const pixman_box32_t& c) {
  return {dc, std::max(c.x1, 0), std::max(c.y1, 0), std::min(c.x2, target->width), std::min(c.y2, target->height),
          false};
}

bool inside_gate(const pixel_gate& g, const pixman_box32_t& span) {
  return (span.x1 >= g.x0) & (span.x2 <= g.x1) & (span.y1 >= g.y0) & (span.y2 <= g.y1);
}

}  // namespace

void gdi_thin_lines(gdi_dc* dc, gdi_bitmap* target, gdi_line_style* style, const gdi_point* points, int count,
                    int segments, bool last, gdi_rect* touched) {
  if (count < 1) return;
  int64_t x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (int i = 1; i < count; ++i) {
    x0 = std::min<int64_t>(x0, points[i].x), x1 = std::max<int64_t>(x1, points[i].x);
    y0 = std::min<int64_t>(y0, points[i].y), y1 = std::max<int64_t>(y1, points[i].y);
  }
  // One gate for the whole figure when one rectangle of the clip (or none)
  // holds all of it: each line's own gate would be the same rectangle, or
  // one that lets nothing through where the line misses it.
  const pixman_box32_t span{gdi_held(x0), gdi_held(y0), gdi_held(x1 + 1), gdi_held(y1 + 1)};
  const pixel_gate gate = gate_for(dc, target, &span);
  const bool solid32 = style->pen->dash_count == 0 && target->bits_per_pixel == 32;
  if (solid32 && !gate.per_pixel && inside_gate(gate, span)) {
    for (int i = 0; i < segments; ++i)
      solid_segment_inside(target, style->pixel, points[i], points[i + 1 == count ? 0 : i + 1], last);
    add_span(touched, span);
    return;
  }
  if (solid32) {
    // A figure the clip cuts: most of its segments still lie inside the
    // figure's gate, or inside one of the clip's rectangles it meets, which
    // is then their open gate.
    constexpr int kMaxMeeting = 8;
    pixel_gate meeting[kMaxMeeting];
    int n = 0;
    if (!gate.per_pixel) {
      meeting[n++] = gate;
    } else {
      int boxes_count = 0;
      const pixman_box32_t* boxes = pixman_region32_rectangles(gdi_region_data(dc->clip), &boxes_count);
      for (int i = gdi_first_box_reaching(boxes, boxes_count, span.y1); i < boxes_count && n <= kMaxMeeting; ++i) {
        const pixman_box32_t& c = boxes[i];
        if (c.y1 >= span.y2) break;
        if (!gdi_box_meets(c, span)) continue;
        if (n < kMaxMeeting) meeting[n] = gate_of_box(dc, target, c);
        ++n;
      }
    }
    if (n <= kMaxMeeting) {
      for (int i = 0; i < segments; ++i) {
        const gdi_point a = points[i], b = points[i + 1 == count ? 0 : i + 1];
        const pixman_box32_t own{std::min(a.x, b.x), std::min(a.y, b.y), gdi_held(int64_t(std::max(a.x, b.x)) + 1),
                                 gdi_held(int64_t(std::max(a.y, b.y)) + 1)};
        bool held = false;
        for (int k = 0; k < n && !held; ++k) held = inside_gate(meeting[k], own);
        if (held) {
          solid_segment_inside(target, style->pixel, a, b, last);
          add_span(touched, own);
        } else if (gate.per_pixel) {
          gdi_thin_line(dc, target, style, a, b, last, touched);
        } else {
          thin_line_in(target, style, a, b, last, gate, touched);
        }
      }
      return;
    }
  }
  for (int i = 0; i < segments; ++i) {
    const gdi_point a = points[i], b = points[(i + 1) % count];
    if (gate.per_pixel)
      gdi_thin_line(dc, target, style, a, b, last, touched);
    else
      thin_line_in(target, style, a, b, last, gate, touched);
  }
}

void gdi_thin_line(gdi_dc* dc, gdi_bitmap* target, gdi_line_style* style, gdi_point a, gdi_point b,
                   bool last, gdi_rect* touched) {
  const pixman_box32_t span{gdi_held(std::min(a.x, b.x)), gdi_held(std::min(a.y, b.y)),
                            gdi_held(int64_t(std::max(a.x, b.x)) + 1), gdi_held(int64_t(std::max(a.y, b.y)) + 1)};
  const pixel_gate gate = gate_for(dc, target, &span);
  if (!gate.per_pixel || style->pen->dash_count != 0) {
    thin_line_in(target, style, a, b, last, gate, touched);
    return;
  }
  // A solid line across a clip of several rectangles: the rectangles do not
  // overlap, so the line walked through each one alone (on the target)
  // gives each pixel once, without asking the clip pixel by pixel.
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(gdi_region_data(dc->clip), &n);
  for (int i = gdi_first_box_reaching(boxes, n, span.y1); i < n; ++i) {
    const pixman_box32_t& c = boxes[i];
    if (c.y1 >= span.y2) break;
    if (!gdi_box_meets(c, span)) continue;
    const pixel_gate part = gate_of_box(dc, target, c);
    if (part.x0 < part.x1 && part.y0 < part.y1) thin_line_in(target, style, a, b, last, part, touched);
  }
}

bool gdi_move_to(gdi_dc* dc, int x, int y, gdi_point* previous) {
  if (!dc) return false;
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  if (dc->path_state == gdi_dc::PATH_OPEN) gdi_path_add_point(dc, dc->position, true);
  return true;
}

bool gdi_line_to(gdi_dc* dc, int x, int y) {
  if (!dc) return false;
  const gdi_point pts[2] = {dc->position, {x, y}};
  dc->position = pts[1];
  if (dc->path_state == gdi_dc::PATH_OPEN) return gdi_path_add_point(dc, pts[1], false);
  return draw_polyline(dc, pts, 2);
}

bool gdi_polyline(gdi_dc* dc, const gdi_point* points, int count) {
  if (!dc || !points || count < 2) return false;
  if (dc->path_state == gdi_dc::PATH_OPEN) {
    gdi_path_add_point(dc, points[0], true);
    for (int i = 1; i < count; ++i) gdi_path_add_point(dc, points[i], false);
    return true;
  }
  return draw_polyline(dc, points, count);
}

bool gdi_polyline_to(gdi_dc* dc, const gdi_point* points, int count) {
  if (!dc || !points || count < 1) return false;
  if (dc->path_state == gdi_dc::PATH_OPEN) {
    for (int i = 0; i < count; ++i) gdi_path_add_point(dc, points[i], false);
    dc->position = points[count - 1];
    return true;
  }
  std::vector<gdi_point> all(size_t(count) + 1);
  all[0] = dc->position;
  for (int i = 0; i < count; ++i) all[size_t(i) + 1] = points[i];
  dc->position = points[count - 1];
  return draw_polyline(dc, all.data(), count + 1);
}

gdi_color gdi_set_pixel(gdi_dc* dc, int x, int y, gdi_color color) {
  gdi_bitmap* target = gdi_dc_target(dc);
  if (!target || !gate_open(gate_for(dc, target), x, y)) return GDI_CLR_INVALID;
  const uint32_t pixel = gdi_pixel_for(dc, target, color);
  gdi_bitmap_begin_pixels(target);
  put(target, x, y, pixel);
  gdi_bitmap_end_pixels(target, x, y, 1, 1);
  gdi_dc_changed(dc, {x, y, x + 1, y + 1});
  return target->bits_per_pixel == 1 ? (pixel ? 0xFFFFFF : 0) : gdi_pixel_to_rgb(pixel);
}

gdi_color gdi_get_pixel(gdi_dc* dc, int x, int y) {
  gdi_bitmap* target = gdi_dc_target(dc);
  if (!target || !gate_open(gate_for(dc, target), x, y)) return GDI_CLR_INVALID;
  gdi_bitmap_begin_pixels(target);
  if (target->bits_per_pixel == 1) return gdi_row8(target, y)[x] ? 0xFFFFFF : 0;
  return gdi_pixel_to_rgb(gdi_row32(target, y)[x] & 0xFFFFFF);
}
