// Paths (figures built between begin and end, then filled or stroked) and
// lines drawn with wide geometric pens.
//
// Device point (x, y) is the centre of pixel (x, y), so shapes are handed to
// the rasteriser moved by half a pixel. A filled path holds every pixel whose
// centre lies inside it (left and top edges inside, right and bottom edges
// outside) and, in addition, the pixels of its outline, so a rectangle path
// from (0, 0) to (10, 5) fills 11 x 6 pixels.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"

namespace {

// Coordinates beyond this cannot be represented by the rasteriser.
constexpr int kCoordLimit = 1 << 22;

double coord(int32_t v) {
  return (v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v) + 0.5;
}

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

void add_extents(cairo_t* cr, bool fill, gdi_rect* touched) {
  double x0, y0, x1, y1;
  if (fill)
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  else
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
  if (x1 > x0 && y1 > y0) gdi_rect_add(touched, {int(x0) - 1, int(y0) - 1, int(x1) + 1, int(y1) + 1});
}

void end_path(gdi_dc* dc) {
  dc->path.clear();
  dc->path_points.clear();
  dc->path_state = gdi_dc::PATH_NONE;
}

const gdi_point* points_of(const gdi_dc* dc, const gdi_figure& f) { return dc->path_points.data() + f.first; }

}  // namespace

bool gdi_stroke_wide(gdi_dc* dc, gdi_bitmap* target, const gdi_pen* pen, const gdi_point* points,
                     int count, bool closed, gdi_rect* touched) {
  cairo_t* cr = gdi_cairo_for(dc, target);
  if (!cr || count < 1) return false;
  gdi_cairo_set_color(cr, dc, target, pen->color);
  cairo_set_line_width(cr, pen->width);
  cairo_set_line_cap(cr, cap_of(pen->style));
  cairo_set_line_join(cr, join_of(pen->style));
  cairo_set_miter_limit(cr, 10.0);
  double dashes[GDI_MAX_DASHES];
  for (int i = 0; i < pen->dash_count; ++i) dashes[i] = pen->dashes[i];
  cairo_set_dash(cr, dashes, pen->dash_count, 0.0);
  add_figure(cr, points, count, closed);
  if (dc->kind == GDI_DC_WINDOW) add_extents(cr, false, touched);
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

bool gdi_fill_path(gdi_dc* dc) {
  if (!dc || dc->path_state != gdi_dc::PATH_CLOSED) return false;
  gdi_bitmap* target = gdi_dc_target(dc);
  const gdi_brush* brush = dc->brush;
  if (!target || !brush || brush->null_brush) {
    end_path(dc);
    return target != nullptr;
  }
  gdi_rect touched{0, 0, 0, 0};
  if (cairo_t* cr = gdi_cairo_for(dc, target)) {
    gdi_cairo_set_color(cr, dc, target, brush->color);
    cairo_set_fill_rule(cr, dc->poly_fill_mode == GDI_WINDING ? CAIRO_FILL_RULE_WINDING
                                                              : CAIRO_FILL_RULE_EVEN_ODD);
    for (const gdi_figure& f : dc->path)
      if (f.count > 1) add_figure(cr, points_of(dc, f), f.count, true);
    if (dc->kind == GDI_DC_WINDOW) add_extents(cr, true, &touched);
    cairo_fill(cr);
  }
  // The outline's own pixels belong to the filled area.
  gdi_pen outline{};
  outline.style = GDI_PS_SOLID;
  outline.width = 1;
  outline.color = brush->color;
  gdi_line_style style;
  gdi_line_style_init(&style, dc, target, &outline);
  gdi_bitmap_begin_pixels(target);
  for (const gdi_figure& f : dc->path) {
    const gdi_point* p = points_of(dc, f);
    for (int i = 0; i < f.count; ++i)
      gdi_thin_line(dc, target, &style, p[i], p[(i + 1) % f.count], f.count == 1, &touched);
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
        const gdi_point* p = points_of(dc, f);
        const int segments = f.closed ? f.count : f.count - 1;
        for (int i = 0; i < segments && f.count > 1; ++i)
          gdi_thin_line(dc, target, &style, p[i], p[(i + 1) % f.count], false, &touched);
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
