// Paths (figures built between begin and end, then filled or stroked) and
// lines drawn with wide geometric pens.
//
// Device point (x, y) is the centre of pixel (x, y), so wide lines are handed
// to the rasteriser moved by half a pixel. A filled path holds every pixel
// whose centre lies inside it (left and top edges inside, right and bottom
// edges outside), set here row by row, and, in addition, the pixels of its
// outline, so a rectangle path from (0, 0) to (10, 5) fills 11 x 6 pixels.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace {

// Coordinates beyond this cannot be represented by the rasteriser.
constexpr int kCoordLimit = 1 << 22;

int64_t held_coord(int32_t v) { return v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v; }

double coord(int32_t v) { return double(held_coord(v)) + 0.5; }

void add_figure(cairo_t* cr, const gdi_point* points, int count, bool closed) {
  cairo_move_to(cr, coord(points[0].x), coord(points[0].y));
  for (int i = 1; i < count; ++i) cairo_line_to(cr, coord(points[i].x), coord(points[i].y));
  if (closed) cairo_close_path(cr);
}

cairo_line_cap_t cap_of(uint32_t style) {
  switch (style & GDI_PS_ENDCAP_MASK) {
    case GDI_PS_ENDCAP_SQUARE: return CAIRO_LINE_CAP_SQUARE;
    case GDI_PS_ENDCAP_FLAT: return CAIRO_LINE_CAP_BUTT;
    default: return CAIRO_LINE_CAP_ROUND;
  }
}

cairo_line_join_t join_of(uint32_t style) {
  switch (style & GDI_PS_JOIN_MASK) {
    case GDI_PS_JOIN_BEVEL: return CAIRO_LINE_JOIN_BEVEL;
    case GDI_PS_JOIN_MITER: return CAIRO_LINE_JOIN_MITER;
    default: return CAIRO_LINE_JOIN_ROUND;
  }
}

void add_stroke_extents(cairo_t* cr, gdi_rect* touched) {
  double x0, y0, x1, y1;
  cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
  if (x1 > x0 && y1 > y0) gdi_rect_add(touched, {int(x0) - 1, int(y0) - 1, int(x1) + 1, int(y1) + 1});
}

void end_path(gdi_dc* dc) {
  dc->path.clear();
  dc->path_points.clear();
  dc->path_state = gdi_dc::PATH_NONE;
}

const gdi_point* points_of(const gdi_dc* dc, const gdi_figure& f) { return dc->path_points.data() + f.first; }

void set_stroke(cairo_t* cr, const gdi_pen* pen) {
  cairo_set_line_width(cr, pen->width);
  cairo_set_line_cap(cr, cap_of(pen->style));
  cairo_set_line_join(cr, join_of(pen->style));
  cairo_set_miter_limit(cr, 10.0);
  double dashes[GDI_MAX_DASHES];
  for (int i = 0; i < pen->dash_count; ++i) dashes[i] = pen->dashes[i];
  cairo_set_dash(cr, dashes, pen->dash_count, 0.0);
}

// The pixels a shape through these points may reach, grown by `grow`
// (right and bottom exclusive).
pixman_box32_t reach_of(const gdi_point* points, int count, int64_t grow, pixman_box32_t box) {
  for (int i = 0; i < count; ++i) {
    box.x1 = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(box.x1, points[i].x - grow)));
    box.y1 = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(box.y1, points[i].y - grow)));
    box.x2 = int32_t(std::min<int64_t>(INT32_MAX, std::max<int64_t>(box.x2, points[i].x + grow + 1)));
    box.y2 = int32_t(std::min<int64_t>(INT32_MAX, std::max<int64_t>(box.y2, points[i].y + grow + 1)));
  }
  return box;
}

constexpr pixman_box32_t kNothing{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

// A bitmap of the target's size to shape in, kept from one use to the next.
struct scratch_bitmap {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0, height = 0;
  ~scratch_bitmap() { release(); }
  void release() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
    width = height = 0;
  }
  cairo_t* context(int w, int h) {
    if (cr && w == width && h == height) return cr;
    release();
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      release();
      return nullptr;
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    width = w;
    height = h;
    return cr;
  }
};
scratch_bitmap scratch;

// How the rasteriser settles the pixels near a shape's edges depends on the
// clip and on the size of what it draws on. A shape that crosses the edge of
// a clip that is part of a drawing (gdi_clip_to_part) is therefore shaped as
// the whole drawing shapes it: on a bitmap of the target's size that holds
// the target's pixels inside the clip, under the whole drawing's clip; those
// pixels are then copied back. False when the shape needs nothing of this
// and is drawn as usual.
template <typename Shape>
bool shape_in_part(gdi_dc* dc, gdi_bitmap* target, gdi_color color, pixman_box32_t reach, gdi_rect* touched,
                   Shape shape) {
  if (!dc->clip_is_part || !dc->clip || target->bits_per_pixel != 32) return false;
  reach.x1 = std::max(reach.x1, 0);
  reach.y1 = std::max(reach.y1, 0);
  reach.x2 = std::min(reach.x2, target->width);
  reach.y2 = std::min(reach.y2, target->height);
  if (reach.x1 >= reach.x2 || reach.y1 >= reach.y2) return true;
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(gdi_region_data(dc->clip), &n);
  int meeting = 0;
  for (int i = 0; i < n; ++i) {
    const pixman_box32_t& b = boxes[i];
    if (!gdi_box_meets(b, reach)) continue;
    // Wholly inside one rectangle, the clip changes nothing.
    if (gdi_box_holds(b, reach)) return false;
    ++meeting;
  }
  if (meeting == 0) return true;
  cairo_t* cr = scratch.context(target->width, target->height);
  if (!cr) return false;
  gdi_bitmap_begin_pixels(target);
  cairo_surface_flush(scratch.surface);
  uint8_t* data = cairo_image_surface_get_data(scratch.surface);
  const size_t stride = size_t(cairo_image_surface_get_stride(scratch.surface));
  auto each_part = [&](auto visit) {
    for (int i = 0; i < n; ++i) {
      const int x0 = std::max(boxes[i].x1, reach.x1), x1 = std::min(boxes[i].x2, reach.x2);
      const int y0 = std::max(boxes[i].y1, reach.y1), y1 = std::min(boxes[i].y2, reach.y2);
      if (x0 < x1 && y0 < y1) visit(x0, y0, x1, y1);
    }
  };
  each_part([&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      memcpy(reinterpret_cast<uint32_t*>(data + size_t(y) * stride) + x0, gdi_row32(target, y) + x0,
             size_t(x1 - x0) * 4);
  });
  cairo_surface_mark_dirty(scratch.surface);
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  if (dc->part_of_whole) {
    const gdi_rect& w = dc->whole;
    cairo_rectangle(cr, w.left, w.top, w.right - w.left, w.bottom - w.top);
    cairo_clip(cr);
  }
  gdi_cairo_set_color(cr, dc, target, color);
  shape(cr);
  cairo_restore(cr);
  cairo_surface_flush(scratch.surface);
  gdi_rect drawn{0, 0, 0, 0};
  each_part([&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      memcpy(gdi_row32(target, y) + x0, reinterpret_cast<const uint32_t*>(data + size_t(y) * stride) + x0,
             size_t(x1 - x0) * 4);
    gdi_rect_add(&drawn, {x0, y0, x1, y1});
  });
  gdi_bitmap_end_rect(target, drawn);
  if (dc->kind == GDI_DC_WINDOW) gdi_rect_add(touched, drawn);
  return true;
}

// A lone solid segment has neither joins nor dashes, the parts of a stroke
// whose pixels a clip moves: inside a part that lies within the whole
// drawing's clip it is set as under that clip.
bool lone_segment_in_whole(const gdi_dc* dc, const gdi_pen* pen, int count, bool closed) {
  if (count != 2 || closed || pen->dash_count != 0) return false;
  if (!dc->clip_is_part || !dc->clip || !dc->part_of_whole) return true;
  const pixman_box32_t* e = pixman_region32_extents(gdi_region_data(dc->clip));
  const gdi_rect& w = dc->whole;
  return e->x1 >= w.left && e->y1 >= w.top && e->x2 <= w.right && e->y2 <= w.bottom;
}

}  // namespace

bool gdi_stroke_wide(gdi_dc* dc, gdi_bitmap* target, const gdi_pen* pen, const gdi_point* points,
                     int count, bool closed, gdi_rect* touched) {
  if (count < 1) return false;
  // A miter reaches at most half the limit times the width past a point.
  const pixman_box32_t reach = reach_of(points, count, int64_t(pen->width) * 5 + 2, kNothing);
  cairo_t* cr = gdi_cairo_for(dc, target, &reach);
  if (!cr) return false;
  if (!lone_segment_in_whole(dc, pen, count, closed) &&
      shape_in_part(dc, target, pen->color, reach, touched, [&](cairo_t* s) {
        set_stroke(s, pen);
        add_figure(s, points, count, closed);
        cairo_stroke(s);
      })) {
    return true;
  }
  gdi_cairo_set_color(cr, dc, target, pen->color);
  set_stroke(cr, pen);
  add_figure(cr, points, count, closed);
  if (dc->kind == GDI_DC_WINDOW) add_stroke_extents(cr, touched);
  cairo_stroke(cr);
  return true;
}

bool gdi_path_add_point(gdi_dc* dc, gdi_point p, bool new_figure) {
  std::vector<gdi_figure>& path = dc->path;
  std::vector<gdi_point>& points = dc->path_points;
  if (new_figure) {
    // A figure of a lone point gives way to the next move.
    if (!path.empty() && !path.back().closed && path.back().count == 1)
      points.back() = p;
    else {
      path.push_back({int(points.size()), 1, false});
      points.push_back(p);
    }
    return true;
  }
  if (path.empty() || path.back().closed) {
    path.push_back({int(points.size()), 1, false});
    points.push_back(dc->position);
  }
  points.push_back(p);
  ++path.back().count;
  return true;
}

bool gdi_begin_path(gdi_dc* dc) {
  if (!dc) return false;
  dc->path.clear();
  dc->path_points.clear();
  dc->path_state = gdi_dc::PATH_OPEN;
  return true;
}

bool gdi_close_figure(gdi_dc* dc) {
  if (!dc || dc->path_state != gdi_dc::PATH_OPEN || dc->path.empty() || dc->path.back().closed)
    return false;
  gdi_figure& f = dc->path.back();
  f.closed = true;
  dc->position = points_of(dc, f)[0];
  return true;
}

bool gdi_end_path(gdi_dc* dc) {
  if (!dc || dc->path_state != gdi_dc::PATH_OPEN) return false;
  dc->path_state = gdi_dc::PATH_CLOSED;
  return true;
}

namespace {

// A filled path's inside, row by row: every pixel whose centre (a device
// point) lies inside the figures, under the context's fill mode. A centre
// on an edge counts when the edge is a left or top one; the outline drawn
// after covers every such pixel anyway.
struct fill_edge {
  int64_t top, bottom;  // rows top <= y < bottom
  int64_t x0, y0;       // the upper end
  int64_t dx, dy;       // dy > 0
  int dir;              // +1 going down as drawn, -1 going up
  // Where it crosses the current row, x0 + (y - y0) dx / dy, as q + r / dy
  // (0 <= r < dy), and the step from row to row likewise: no division
  // after the first row.
  int64_t q, r, step_q, step_r;

  void start(int64_t y) {
    floor_div(x0 * dy + (y - y0) * dx, dy, &q, &r);
    floor_div(dx, dy, &step_q, &step_r);
  }
  void next_row() {
    q += step_q;
    r += step_r;
    // Without a branch: whether the remainder wraps follows the edge's
    // slope, which the processor cannot guess.
    const int64_t wraps = -int64_t(r >= dy);
    r -= dy & wraps;
    q -= wraps;
  }
  // The first pixel whose centre lies at or right of the crossing.
  int64_t first_pixel() const { return q + (r > 0); }

  static void floor_div(int64_t a, int64_t b, int64_t* q, int64_t* r) {
    *q = a / b;
    *r = a % b;
    if (*r < 0) {
      *r += b;
      --*q;
    }
  }
};

struct fill_crossing {
  int64_t x;  // the first pixel at or right of the edge
  int dir;
};

// The spans of pixels inside, for every row the figures cover inside `rows`
// (top inclusive, bottom exclusive); `each(y, x0, x1)` gets them.
template <typename Each>
void inside_spans(const gdi_dc* dc, int64_t row_top, int64_t row_bottom, Each each) {
  // Kept from fill to fill: most fills are small, and would spend more on
  // the memory than on the rows.
  thread_local std::vector<fill_edge> edges;
  edges.clear();
  for (const gdi_figure& f : dc->path) {
    if (f.count < 2) continue;
    const gdi_point* p = points_of(dc, f);
    for (int i = 0; i < f.count; ++i) {
      const gdi_point a = p[i], b = p[(i + 1) % f.count];
      const int64_t ax = held_coord(a.x), ay = held_coord(a.y), bx = held_coord(b.x), by = held_coord(b.y);
      if (ay == by) continue;
      if (ay < by)
        edges.push_back({ay, by, ax, ay, bx - ax, by - ay, 1, 0, 0, 0, 0});
      else
        edges.push_back({by, ay, bx, by, ax - bx, ay - by, -1, 0, 0, 0, 0});
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const fill_edge& a, const fill_edge& b) { return a.top < b.top; });
  int64_t last = edges.front().bottom;
  for (const fill_edge& e : edges) last = std::max(last, e.bottom);
  last = std::min(last, row_bottom);
  const bool winding = dc->poly_fill_mode == GDI_WINDING;
  thread_local std::vector<fill_edge*> active;
  active.clear();
  thread_local std::vector<fill_crossing> row;
  size_t next = 0;
  int64_t ending = INT64_MAX;  // the first row past an active edge's end
  for (int64_t y = std::max(row_top, edges.front().top); y < last; ++y) {
    if (y >= ending) {
      active.erase(std::remove_if(active.begin(), active.end(), [y](const fill_edge* e) { return e->bottom <= y; }),
                   active.end());
      ending = INT64_MAX;
      for (const fill_edge* e : active) ending = std::min(ending, e->bottom);
    }
    for (; next < edges.size() && edges[next].top <= y; ++next) {
      fill_edge& e = edges[next];
      if (e.bottom <= y) continue;
      e.start(y);
      active.push_back(&e);
      ending = std::min(ending, e.bottom);
    }
    if (active.empty()) {
      if (next == edges.size()) break;
      y = edges[next].top - 1;
      continue;
    }
    if (active.size() == 2) {
      // The usual row of a convex figure: inside between its two edges
      // under either rule.
      const int64_t xa = active[0]->first_pixel(), xb = active[1]->first_pixel();
      if (xa != xb) each(y, std::min(xa, xb), std::max(xa, xb));
    } else {
      row.clear();
      for (const fill_edge* e : active) row.push_back({e->first_pixel(), e->dir});
      // Crossings at the same pixel leave nothing between them, so their
      // order among themselves does not matter.
      std::sort(row.begin(), row.end(), [](const fill_crossing& a, const fill_crossing& b) { return a.x < b.x; });
      int wind = 0;
      for (size_t k = 0; k + 1 < row.size(); ++k) {
        wind += row[k].dir;
        const bool in = winding ? wind != 0 : (k % 2 == 0);
        if (in && row[k].x < row[k + 1].x) each(y, row[k].x, row[k + 1].x);
      }
    }
    for (fill_edge* e : active) e->next_row();
  }
}

// Sets the inside of the figures under the context's clip.
void fill_inside(gdi_dc* dc, gdi_bitmap* target, uint32_t pixel, gdi_rect* touched) {
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const gdi_point& p : dc->path_points) {
    x0 = std::min(x0, held_coord(p.x)), x1 = std::max(x1, held_coord(p.x));
    y0 = std::min(y0, held_coord(p.y)), y1 = std::max(y1, held_coord(p.y));
  }
  if (x0 > x1) return;
  // The clip's rectangles (or the bitmap's) that meet the figures' box; they
  // come in bands from the top.
  const pixman_box32_t bounds{int32_t(std::max<int64_t>(x0, 0)), int32_t(std::max<int64_t>(y0, 0)),
                              int32_t(std::min<int64_t>(x1 + 1, target->width)),
                              int32_t(std::min<int64_t>(y1 + 1, target->height))};
  if (bounds.x1 >= bounds.x2 || bounds.y1 >= bounds.y2) return;
  int n = 1;
  const pixman_box32_t whole{0, 0, target->width, target->height};
  const pixman_box32_t* boxes = &whole;
  if (dc->clip) boxes = pixman_region32_rectangles(gdi_region_data(dc->clip), &n);
  const int first = gdi_first_box_reaching(boxes, n, bounds.y1);
  if (first == n || boxes[first].y1 >= bounds.y2) return;
  int band = first;
  gdi_rect drawn{0, 0, 0, 0};
  inside_spans(dc, std::max(bounds.y1, boxes[first].y1), bounds.y2, [&](int64_t y, int64_t sx0, int64_t sx1) {
    while (band < n && boxes[band].y2 <= y) ++band;
    sx0 = std::max<int64_t>(sx0, bounds.x1);
    sx1 = std::min<int64_t>(sx1, bounds.x2);
    for (int i = band; i < n && boxes[i].y1 <= y; ++i) {
      const int a = int(std::max<int64_t>(sx0, boxes[i].x1)), z = int(std::min<int64_t>(sx1, boxes[i].x2));
      if (a >= z) continue;
      if (target->bits_per_pixel == 1)
        memset(gdi_row8(target, int(y)) + a, int(pixel), size_t(z - a));
      else
        gdi_fill32(gdi_row32(target, int(y)) + a, size_t(z - a), pixel);
      gdi_rect_add(&drawn, {a, int(y), z, int(y) + 1});
    }
  });
  gdi_bitmap_end_rect(target, drawn);
  gdi_rect_add(touched, drawn);
}

}  // namespace

bool gdi_fill_path(gdi_dc* dc) {
  if (!dc || dc->path_state != gdi_dc::PATH_CLOSED) return false;
  gdi_bitmap* target = gdi_dc_target(dc);
  const gdi_brush* brush = dc->brush;
  if (!target || !brush || brush->null_brush) {
    end_path(dc);
    return target != nullptr;
  }
  gdi_rect touched{0, 0, 0, 0};
  gdi_bitmap_begin_pixels(target);
  fill_inside(dc, target, gdi_pixel_for(dc, target, brush->color), &touched);
  // The outline's own pixels belong to the filled area.
  gdi_pen outline{};
  outline.style = GDI_PS_SOLID;
  outline.width = 1;
  outline.color = brush->color;
  gdi_line_style style;
  gdi_line_style_init(&style, dc, target, &outline);
  gdi_bitmap_begin_pixels(target);
  for (const gdi_figure& f : dc->path) {
    gdi_thin_lines(dc, target, &style, points_of(dc, f), f.count, f.count, f.count == 1, &touched);
  }
  gdi_bitmap_end_rect(target, touched);
  end_path(dc);
  gdi_dc_changed(dc, touched);
  return true;
}

bool gdi_stroke_path(gdi_dc* dc) {
  if (!dc || dc->path_state != gdi_dc::PATH_CLOSED) return false;
  gdi_bitmap* target = gdi_dc_target(dc);
  const gdi_pen* pen = dc->pen;
  gdi_rect touched{0, 0, 0, 0};
  if (target && pen && (pen->style & GDI_PS_STYLE_MASK) != GDI_PS_NULL) {
    if (gdi_pen_is_thin(pen)) {
      gdi_line_style style;
      gdi_line_style_init(&style, dc, target, pen);
      gdi_bitmap_begin_pixels(target);
      for (const gdi_figure& f : dc->path) {
        if (f.count > 1)
          gdi_thin_lines(dc, target, &style, points_of(dc, f), f.count, f.closed ? f.count : f.count - 1, false,
                         &touched);
      }
      gdi_bitmap_end_rect(target, touched);
    } else {
      for (const gdi_figure& f : dc->path)
        gdi_stroke_wide(dc, target, pen, points_of(dc, f), f.count, f.closed, &touched);
    }
  }
  end_path(dc);
  gdi_dc_changed(dc, touched);
  return target != nullptr;
}
