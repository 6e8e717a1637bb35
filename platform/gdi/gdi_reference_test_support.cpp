// Straight drawing with the 2-D library, as a caller without this layer
// would write it: one drawing context per canvas, antialiasing off.
#include "platform/gdi/gdi_reference_test_support.h"

#include <cairo.h>

// Owns both the image surface and the cairo context drawn on it; gdi_ref_free destroys the context
// before the surface it draws on.
struct gdi_ref_canvas {
  cairo_surface_t* surface;
  cairo_t* cr;
};

namespace {

// Each 0..255 channel from gdi_red, gdi_green and gdi_blue is scaled to cairo's 0..1 range, so a
// channel of 255 becomes 1.0 and 128 about 0.502.
void set_color(cairo_t* cr, gdi_color c) {
  cairo_set_source_rgb(cr, gdi_red(c) / 255.0, gdi_green(c) / 255.0, gdi_blue(c) / 255.0);
}

// Every point is moved by half a pixel onto its pixel centre, so a one-pixel stroke with
// antialiasing off covers whole pixels instead of straddling two rows. The first point is read
// unconditionally, so n must be at least one.
void add_points(cairo_t* cr, const gdi_point* p, int n) {
  cairo_move_to(cr, p[0].x + 0.5, p[0].y + 0.5);
  for (int i = 1; i < n; ++i) cairo_line_to(cr, p[i].x + 0.5, p[i].y + 0.5);
}

// The matrix that takes the source rectangle onto the parallelogram.
cairo_matrix_t placement(const gdi_point p[3], int sx, int sy, int w, int h) {
  // Columns scale the source width onto the edge p[0]→p[1] and the source height onto p[0]→p[2],
  // with p[0] as origin; the translate then moves (sx, sy) onto p[0]. For p = (10,10), (30,10),
  // (10,20) with w = 20, h = 10 and sx = sy = 0, both scales are 1 and the source lands at
  // (10,10).
  cairo_matrix_t m;
  cairo_matrix_init(&m, double(p[1].x - p[0].x) / w, double(p[1].y - p[0].y) / w,
                    double(p[2].x - p[0].x) / h, double(p[2].y - p[0].y) / h, p[0].x, p[0].y);
  cairo_matrix_translate(&m, -sx, -sy);
  return m;
}

}  // namespace

gdi_ref_canvas* gdi_ref_new(int width, int height, bool mask) {
  auto* c = new gdi_ref_canvas;
  // Mask canvases get one alpha byte per pixel, colour canvases 32-bit pixels with an unused alpha
  // byte.
  c->surface = cairo_image_surface_create(mask ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, width, height);
  c->cr = cairo_create(c->surface);
  // With antialiasing off every pixel is either fully painted or left alone, so results can be
  // compared pixel for pixel.
  cairo_set_antialias(c->cr, CAIRO_ANTIALIAS_NONE);
  return c;
}

void gdi_ref_free(gdi_ref_canvas* c) {
  if (!c) return;
  cairo_destroy(c->cr);
  cairo_surface_destroy(c->surface);
  delete c;
}

void gdi_ref_polyline(gdi_ref_canvas* c, const gdi_point* points, int count, int width,
                      uint32_t pen_style, const uint32_t* dashes, int dash_count, gdi_color color) {
  cairo_t* cr = c->cr;
  set_color(cr, color);
  // Widths below one, zero included, are stroked one pixel wide.
  cairo_set_line_width(cr, width < 1 ? 1 : width);
  const uint32_t cap = pen_style & GDI_PS_ENDCAP_MASK, join = pen_style & GDI_PS_JOIN_MASK;
  // Flat caps map to butt, square to square, and any other cap bits to round; joins likewise fall
  // back to round unless miter or bevel.
  cairo_set_line_cap(cr, cap == GDI_PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                         : cap == GDI_PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, join == GDI_PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                          : join == GDI_PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_ROUND);
  double d[GDI_MAX_DASHES];
  // Dash lengths are converted to the doubles cairo wants; a dash count of zero turns dashing off.
  for (int i = 0; i < dash_count && i < GDI_MAX_DASHES; ++i) d[i] = dashes[i];
  cairo_set_dash(cr, d, dash_count, 0);
  add_points(cr, points, count);
  cairo_stroke(cr);
}

void gdi_ref_fill(gdi_ref_canvas* c, const gdi_point* points, int count, bool even_odd, gdi_color color) {
  cairo_t* cr = c->cr;
  set_color(cr, color);
  cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  add_points(cr, points, count);
  // Closing the path joins the last point back to the first, so callers need not repeat the first
  // point.
  cairo_close_path(cr);
  cairo_fill(cr);
}

void gdi_ref_rect(gdi_ref_canvas* c, int x, int y, int width, int height, gdi_color color) {
  set_color(c->cr, color);
  cairo_rectangle(c->cr, x, y, width, height);
  cairo_fill(c->cr);
}

void gdi_ref_copy(gdi_ref_canvas* dst, int x, int y, int width, int height, gdi_ref_canvas* src,
                  int sx, int sy) {
  cairo_t* cr = dst->cr;
  cairo_save(cr);
  // The source operator replaces the destination pixels instead of blending over them; save and
  // restore keep it from affecting later drawing on this context.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Offsetting the source by x - sx, y - sy puts source pixel (sx, sy) at destination (x, y).
  cairo_set_source_surface(cr, src->surface, x - sx, y - sy);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
}

void gdi_ref_parallelogram(gdi_ref_canvas* dst, const gdi_point points[3], gdi_ref_canvas* src,
                           int sx, int sy, int width, int height, gdi_ref_canvas* mask) {
  cairo_t* cr = dst->cr;
  cairo_save(cr);
  // After this transform, coordinates are in source space, which is why the rectangle filled below
  // is the source rectangle itself.
  const cairo_matrix_t m = placement(points, sx, sy, width, height);
  cairo_transform(cr, &m);
  cairo_set_source_surface(cr, src->surface, 0, 0);
  // Nearest filtering makes each destination pixel take exactly one source pixel, with no
  // interpolation between neighbours.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  if (mask) {
    cairo_pattern_t* mp = cairo_pattern_create_for_surface(mask->surface);
    cairo_pattern_set_filter(mp, CAIRO_FILTER_NEAREST);
    // The mask's alpha, read in the same transformed source coordinates, decides where the source
    // is painted; without a mask the fill of the source rectangle does.
    cairo_mask(cr, mp);
    cairo_pattern_destroy(mp);
  } else {
    cairo_rectangle(cr, sx, sy, width, height);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}
