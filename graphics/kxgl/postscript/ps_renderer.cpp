/*
 * Turns drawing calls into PostScript text written to the page's file, over the default renderer
 * ops. Ps_Render_State carries the saturation, the scale, the page offset and the colour last
 * written. Viewports and clips arrive in drawing pixels. page_box converts them to page points,
 * on_page holds them to the printable area, and write_clip emits them. to_device projects vertices
 * into page points and keeps a padded bounding box. The draw functions use that box to test
 * against the clip, and polygons also use it to size a stipple fill. Only one renderer may exist
 * per driver.
 */
#include "graphics/kxgl/postscript/ps_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/postscript/ps_driver.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/surface.h"
#include "support/osi/osi.h"

namespace {

// Device values beyond this are far off any page.
constexpr float kFar = 1.0e8f;
// The largest stipple fill drawn: a page of some 450 inches.
constexpr int32_t kLargestStipple = 32768;

// Layout of each entry in the device-points buffer; to_device reserves space using its size.
struct ps_point {
  float x, y;
};

Ps_Render_State* state_of(Kxgl_Renderer* r) { return ps_render_state_of(r); }

// Prefers the given surface's file and falls back to the renderer's own surface.
FILE* file_of(Kxgl_Renderer* r, Kxgl_Surface* surface) {
  if (FILE* f = ps_surface_file(surface)) return f;
  return r ? ps_surface_file(r->surface) : nullptr;
}


// Clamping before conversion keeps huge values inside int32_t; the cast truncates toward zero, so
// 3.7 gives 3 and -2.5 gives -2.
int32_t whole(float v) { return int32_t(std::clamp(v, -kFar, kFar)); }

// The printable area in the drawing's points, (0, 0) its lower left corner.
Kxgl_Box page_area(Kxgl_Renderer* r) {
  // With no driver, w and h stay 0 and the area is {0, -1, -1, 0}, which holds no pixel; a 612 x
  // 792 page gives {0, 791, 611, 0}.
  int32_t w = 0, h = 0;
  Ps_Driver* driver = ps_driver_of(r ? r->driver : nullptr);
  if (driver) driver->get_page_size(driver, &w, &h);
  // Whole points, as clip records hold pixels.
  return {0, h - 1, w - 1, 0};
}

// A clip of the page held to the printable area.
Kxgl_Box on_page(Kxgl_Renderer* r, Kxgl_Box box) {
  const Kxgl_Box page = page_area(r);
  box.left = std::max(box.left, page.left);
  box.bottom = std::max(box.bottom, page.bottom);
  box.right = std::min(box.right, page.right);
  box.top = std::min(box.top, page.top);
  return box;
}

// A clip record holds whole pixels: on paper its right and top pixels reach
// one point further than their corners.
void write_clip(FILE* f, const Kxgl_Box& b) {
  // Adding 1 to right and top makes the path cover the last pixel: left 0 and right 611 give a
  // path from 0 to 612.
  const double left = b.left, bottom = b.bottom, right = b.right + 1.0, top = b.top + 1.0;
  fprintf(f, "initclip NP %2.2f %2.2f MT %2.2f %2.2f LT %2.2f %2.2f LT %2.2f %2.2f LT CP clip\n", left, bottom, left,
          top, right, top, right, bottom);
}

// Colour channels of 0 to 255 as SRGB, the saturation changed by the factor
// when it is neither 0 nor 1.
void write_color(FILE* f, const Ps_Render_State* s, uint16_t red, uint16_t green, uint16_t blue) {
  // Both 0 and 1 leave colours alone; 0 is not taken as a request to remove all colour.
  if (s->saturation != 1.0f && s->saturation != 0.0f) {
    float h = 0, sat = 0, v = 0;
    rgb_to_hsv(red, green, blue, &h, &sat, &v);
    hsv_to_rgb(h, std::clamp(sat * s->saturation, 0.0f, 1.0f), v, &red, &green, &blue);
  }
  // Channels of 0 to 255 become fractions of 0 to 1.
  fprintf(f, "%.4f %.4f %.4f SRGB\n", int16_t(red) / 255.0, int16_t(green) / 255.0, int16_t(blue) / 255.0);
}

// In RGB mode the colour is set straight into the state, packed.
void write_direct_color(FILE* f, Ps_Render_State* s) {
  // written_color is also set by set_color, so a colour already on the page is not written again.
  if (s->color == s->written_color) return;
  s->written_color = s->color;
  // The packed layout is red in the low byte, then green, then blue: 0xFF8000 gives red 0, green
  // 0x80, blue 0xFF.
  write_color(f, s, s->color & 0xFF, s->color >> 8 & 0xFF, s->color >> 16 & 0xFF);
}

// Points on the pixels the screen lights: a screen takes the pixel a
// point falls in, so a line runs through that pixel's centre and a fill's
// edge lies on its corner (the screen fills the pixels whose centres lie
// inside, as paper does with every point inside).
double on_grid(float v, bool line) { return std::floor(double(v)) + (line ? 0.5 : 0.0); }

// Callers guarantee at least two points. A line point such as 10.3 becomes 10.5, while a fill
// point becomes 10.0.
void write_path(FILE* f, const Kxgl_Device_Points& b, bool line) {
  const auto* p = static_cast<const ps_point*>(b.points);
  fprintf(f, "NP %2.2f %2.2f MT", on_grid(p[0].x, line), on_grid(p[0].y, line));
  for (int32_t i = 1; i < b.count; ++i) fprintf(f, " %2.2f %2.2f LT", on_grid(p[i].x, line), on_grid(p[i].y, line));
}

// The device box of the last conversion as a clip rectangle (bottom-up).
Kxgl_Rect device_box(const Kxgl_Device_Points& b, int32_t grow) {
  // The device bounds already carry one point of padding from to_device; grow widens them further
  // by the line width.
  return {b.min_x - grow, b.max_y + grow, b.max_x + grow, b.min_y - grow, 1};
}

void draw_lines(Kxgl_Renderer* r, Kxgl_Surface* surface, bool closed) {
  Ps_Render_State* state = state_of(r);
  FILE* f = file_of(r, surface);
  // Fewer than two points draws nothing.
  if (!state || !f || r->point_count < 2) return;
  r->ops->to_device(r, &r->device_points, kxgl_renderer_vertices(r), r->point_count);
  const Kxgl_Device_Points& b = r->device_points;
  // Growing by the line width keeps a thick stroke whose centre line lies just outside the clip
  // from being dropped.
  Kxgl_Rect box = device_box(b, whole(state->line_width));
  // A count below 2 means to_device rejected a far point. clip_rect fails when the grown box
  // misses the clip, and then no text is written at all.
  if (b.count < 2 || !r->ops->clip_rect(r, &box)) return;
  write_direct_color(f, state);
  write_path(f, b, true);
  fprintf(f, closed ? " CP stroke\n" : " stroke\n");
}

}  // namespace

const Kxgl_Renderer_Ops* ps_renderer_ops() {
  // Ops not listed here come from the defaults. ps_render_state_of recognises this renderer by its
  // to_device entry, so that entry must stay ps_renderer_to_device.
  static const Kxgl_Renderer_Ops ops = kxgl_renderer_ops_over(kxgl_renderer_defaults, {
                                                                                           .clear_layer = ps_renderer_clear_layer,
                                                                                           .add_layer = ps_renderer_add_layer,
                                                                                           .remove_layer = ps_renderer_remove_layer,
                                                                                           .set_viewport = ps_renderer_set_viewport,
                                                                                           .pop_viewport = ps_renderer_pop_viewport,
                                                                                           .set_clip = ps_renderer_set_clip,
                                                                                           .get_clip = ps_renderer_get_clip,
                                                                                           .pop_clip = ps_renderer_pop_clip,
                                                                                           .clip_rect = ps_renderer_clip_rect,
                                                                                           .select_layer = ps_renderer_select_layer,
                                                                                           .set_color = ps_renderer_set_color,
                                                                                           .set_line_width = ps_renderer_set_line_width,
                                                                                           .set_line_style = ps_renderer_set_line_style,
                                                                                           .to_device = ps_renderer_to_device,
                                                                                           .draw_polyline = ps_renderer_draw_polyline,
                                                                                           .draw_closed_polyline = ps_renderer_draw_closed_polyline,
                                                                                           .draw_polygon = ps_renderer_draw_polygon,
                                                                                       });
  return &ops;
}

Kxgl_Renderer* ps_renderer_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level, uint32_t full_mask) {
  // One renderer draws the page.
  if (!driver || driver->renderer_count > 0) return nullptr;
  // The renderer exists before its state; if the state cannot be made, the renderer is discarded
  // and null is returned.
  Kxgl_Renderer* r = kxgl_renderer_new(sizeof(Kxgl_Renderer), driver, colors, level, full_mask, ps_renderer_ops());
  if (!r) return nullptr;
  r->state = ps_render_state_new(driver, colors);
  if (!r->state) return kxgl_discard(r);
  // Initialisation runs only once r->state is set.
  kxgl_renderer_init(r);
  return r;
}

Ps_Render_State* ps_render_state_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors) {
  auto* state = static_cast<Ps_Render_State*>(kxgl_render_state_new(driver, colors, sizeof(Ps_Render_State)));
  if (!state) return nullptr;
  // The setting is read in thousandths: 1500 gives 1.5, which raises saturation, and 500 lowers
  // it.
  state->saturation = float(double(driver->settings->get(driver->settings, 54)) / 1000.0);
  // Until the print fits the drawing, a pixel is a point.
  state->scale = 1.0f;
  return state;
}

Ps_Render_State* ps_render_state_of(Kxgl_Renderer* r) {
  // The to_device check rejects renderers of other devices. The size check stops a smaller base
  // state from being cast to Ps_Render_State.
  if (!r || !r->state || r->ops->to_device != ps_renderer_to_device) return nullptr;
  if (r->state->size < sizeof(Ps_Render_State)) return nullptr;
  return static_cast<Ps_Render_State*>(r->state);
}

// A clear paints the clip in the background colour (colour 0), as the
// screen's clear does: the page shows what the window shows.
void ps_renderer_clear_layer(Kxgl_Renderer* r) {
  Ps_Render_State* s = state_of(r);
  FILE* f = file_of(r, r ? r->surface : nullptr);
  Kxgl_Display_Colors* colors = r && r->driver ? r->driver->display_colors : nullptr;
  if (!s || !f || !s->clip || !colors) return;
  uint16_t red = 0, green = 0, blue = 0;
  // Displays without a palette give a packed device colour for index 0; otherwise the table's
  // entry 0 is used if one exists, and black if not.
  if (!colors->palette && colors->device_color) {
    const uint32_t packed = colors->device_color(colors, 0);
    red = packed & 0xFF;
    green = packed >> 8 & 0xFF;
    blue = packed >> 16 & 0xFF;
  } else if (colors->get_color && colors->color_count > 0) {
    colors->get_color(colors, 0, &red, &green, &blue);
  }
  // The fill sits inside gsave/grestore, so the page's current colour is the same afterwards.
  const Kxgl_Box b = on_page(r, *s->clip);
  fprintf(f, "gsave ");
  write_color(f, s, red, green, blue);
  fprintf(f, "NP %d %d MT %d %d LT %d %d LT %d %d LT CP fill grestore\n", b.left, b.bottom, b.left, b.top + 1,
          b.right + 1, b.top + 1, b.right + 1, b.bottom);
}
// Layers are not drawn on paper, so adding one reports 0 and removing one does nothing.
int32_t ps_renderer_add_layer(Kxgl_Renderer*, uint32_t) { return 0; }
void ps_renderer_remove_layer(Kxgl_Renderer*, uint32_t) {}

// The drawing's pixels on the page: the print options' scale and offset.
// They apply only where points and clips reach the page, so that whatever
// the run-time projects, reads back and sets again (a clip window, a child
// CRT's viewport) stays in the drawing's pixels, as on the screen.
namespace {
// With scale 0.5, page (36, 72) and a 640 x 480 box at (100, 200), left is 86 and bottom is 172.
// The result is {86, 411, 405, 172}.
Kxgl_Box page_box(const Ps_Render_State* s, int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t left = s->page_x + whole(float(x) * s->scale), bottom = s->page_y + whole(float(y) * s->scale);
  const int32_t w = whole(float(width) * s->scale), h = whole(float(height) * s->scale);
  return {left, bottom + h - 1, left + w - 1, bottom};
}
}  // namespace

void ps_renderer_set_viewport(Kxgl_Renderer* r, int32_t x, int32_t y, int32_t width, int32_t height) {
  Ps_Render_State* s = state_of(r);
  if (!s) return;
  // The generic call keeps the viewport in drawing pixels; only clips[0], the base of the clip
  // stack, is put in page points.
  kxgl_renderer_set_viewport(r, x, y, width, height);
  s->clips[0] = page_box(s, x, y, width, height);
}

void ps_renderer_pop_viewport(Kxgl_Renderer* r) {
  Ps_Render_State* s = state_of(r);
  // The pop stops at the first viewport and never steps below it.
  if (s && s->viewport && s->viewport > &s->viewports[0]) s->viewport--;
}

void ps_renderer_set_clip(Kxgl_Renderer* r, int32_t x, int32_t y, int32_t width, int32_t height) {
  Ps_Render_State* s = state_of(r);
  if (!s) return;
  // The clip is converted to page points before the generic call. Width and height are recovered
  // from the box, so 86 to 405 gives 320.
  const Kxgl_Box b = page_box(s, x, y, width, height);
  kxgl_renderer_set_clip(r, b.left, b.bottom, b.right - b.left + 1, b.top - b.bottom + 1);
  *s->clip = on_page(r, *s->clip);
  // The record is held to the page first, so the written clip never reaches past the printable
  // area.
  if (FILE* f = file_of(r, r->surface)) write_clip(f, *s->clip);
}

// The clip in the drawing's pixels: the pixels whose points it touches.
void ps_renderer_get_clip(Kxgl_Renderer* r, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  Ps_Render_State* s = state_of(r);
  if (!s || !s->clip) return;
  // When scale is not positive, or is not a number, the clip cannot be converted back, so the
  // generic clip is returned.
  if (!(s->scale > 0.0f)) {
    kxgl_renderer_get_clip(r, x, y, width, height);
    return;
  }
  const Kxgl_Box& c = *s->clip;
  const double scale = s->scale;
  const auto pixel = [](double v) { return int32_t(std::clamp(v, -double(kFar), double(kFar))); };
  // Near edges round down and far edges round up, so a partly covered pixel counts. With scale 0.5
  // and page_x 36, left 86 gives 100 and right 405 gives ceil(740) - 1 = 739: a width of 640, the
  // pixels page_box started from.
  const int32_t left = pixel(std::floor((c.left - s->page_x) / scale));
  const int32_t bottom = pixel(std::floor((c.bottom - s->page_y) / scale));
  const int32_t right = pixel(std::ceil((c.right + 1.0 - s->page_x) / scale)) - 1;
  const int32_t top = pixel(std::ceil((c.top + 1.0 - s->page_y) / scale)) - 1;
  if (x) *x = left;
  if (y) *y = bottom;
  if (width) *width = std::max(right - left + 1, 0);
  if (height) *height = std::max(top - bottom + 1, 0);
}

void ps_renderer_pop_clip(Kxgl_Renderer* r) {
  Ps_Render_State* s = state_of(r);
  // The base clip is never popped.
  if (!s || !s->clip || s->clip == &s->clips[0]) return;
  s->clip--;
  // The clip being returned to is written again, because the page still has the popped one;
  // write_clip begins with initclip.
  if (FILE* f = file_of(r, r->surface)) write_clip(f, on_page(r, *s->clip));
}

bool ps_renderer_clip_rect(Kxgl_Renderer* r, Kxgl_Rect* box) {
  Ps_Render_State* s = state_of(r);
  if (!s || !s->clip || !box) return false;
  const Kxgl_Box& c = *s->clip;
  box->left = std::max(box->left, c.left);
  box->top = std::min(box->top, c.top);
  box->right = std::min(box->right, c.right);
  box->bottom = std::max(box->bottom, c.bottom);
  // The comparison is strict, so a box of zero width or height counts as missing the clip.
  // Coordinates run bottom-up, so bottom must be below top.
  return box->bottom < box->top && box->left < box->right;
}

void ps_renderer_select_layer(Kxgl_Renderer* r, uint32_t id) {
  if (!r) return;
  // Layers are not printed: the id is only masked, and every layer draws to the page's surface.
  r->layer_selector = id & r->full_mask;
  r->current_surface = r->surface;
}

void ps_renderer_set_color(Kxgl_Renderer* r, uint32_t index) {
  Ps_Render_State* s = state_of(r);
  Kxgl_Display_Colors* colors = r && r->driver ? r->driver->display_colors : nullptr;
  if (!s || !colors) return;
  s->color = index;
  // An index the table does not hold prints black.
  uint16_t red = 0, green = 0, blue = 0;
  const auto i = static_cast<int32_t>(index);
  // The device_color path passes the index on unchecked. The table path checks the range, and an
  // index outside it leaves black.
  if (!colors->palette && colors->device_color) {
    const uint32_t packed = colors->device_color(colors, i);
    red = packed & 0xFF;
    green = packed >> 8 & 0xFF;
    blue = packed >> 16 & 0xFF;
  } else if (colors->get_color && i >= 0 && i < colors->color_count) {
    colors->get_color(colors, i, &red, &green, &blue);
  }
  // Recording the index here stops write_direct_color from writing the same colour again before
  // the next primitive.
  s->written_color = index;
  if (FILE* f = file_of(r, r->surface)) write_color(f, s, red, green, blue);
}

void ps_renderer_set_line_width(Kxgl_Renderer* r, float width) {
  Ps_Render_State* s = state_of(r);
  // The comparison runs before the width is sanitised, so a repeated width writes nothing.
  if (!s || width == s->line_width) return;
  // A width no page can hold prints as the thinnest line.
  if (!std::isfinite(width) || width < 0.0f || width > 1.0e4f) width = 0.0f;
  s->line_width = width;
  if (FILE* f = file_of(r, r->surface)) fprintf(f, "%.1f setlinewidth\n", double(width));
}

void ps_renderer_set_line_style(Kxgl_Renderer* r, Kxgl_Line_Style* style) {
  Ps_Render_State* s = state_of(r);
  if (!s || !style || style == s->line_style) return;
  s->line_style = style;
  s->line_kind = style->kind;
  FILE* f = file_of(r, r->surface);
  if (!f) return;
  // A run_byte_count of 16 writes only 8 entries, and the count never goes past the run_bytes
  // array.
  uint32_t count = style->run_byte_count == 16 ? 8 : style->run_byte_count;
  count = std::min<uint32_t>(count, sizeof style->run_bytes);
  fprintf(f, "[");
  for (uint32_t i = 0; i < count; ++i) fprintf(f, " %d", style->run_bytes[i]);
  fprintf(f, "] 0 setdash\n");
}

void ps_page_point(Kxgl_Renderer* r, float* x, float* y) {
  const Ps_Render_State* s = state_of(r);
  // With scale 0.5 and page (36, 72), the pixel (100, 200) becomes (86, 172).
  if (!s || !x || !y) return;
  *x = float(s->page_x) + *x * s->scale;
  *y = float(s->page_y) + *y * s->scale;
}

void ps_renderer_to_device(Kxgl_Renderer* r, Kxgl_Device_Points* b, const Kxgl_Point* v, int32_t count) {
  Kxgl_Render_State* state = r ? r->state : nullptr;
  if (!b) return;
  // The count is reset first, so any early return leaves an empty buffer and the primitive is
  // skipped.
  b->count = 0;
  if (!state || !state->matrix || !v || count <= 0) return;
  if (!kxgl_device_points_reserve(b, count, sizeof(ps_point))) return;
  const float* m = state->matrix;
  auto* out = static_cast<ps_point*>(b->points);
  float min_x = kFar, min_y = kFar, max_x = -kFar, max_y = -kFar;
  for (int32_t i = 0; i < count; ++i) {
    // The matrix is a 4 x 4 array with its translation in m[12] and m[13].
    float x = m[0] * v[i].x + m[4] * v[i].y + m[12];
    float y = m[1] * v[i].x + m[5] * v[i].y + m[13];
    if (state->normalised) {
      x = x * state->x_scale + state->x_offset;
      y = y * state->y_scale + state->y_offset;
    }
    ps_page_point(r, &x, &y);
    // A point no page holds (or no number) leaves the primitive undrawn.
    if (!(std::fabs(x) < kFar && std::fabs(y) < kFar)) return;
    out[i] = {x, y};
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  b->count = count;
  // The bounds are padded by one whole point to cover fractional ends: x from 10.3 to 20.7 gives 9
  // and 21.
  b->min_x = whole(min_x) - 1;
  b->min_y = whole(min_y) - 1;
  b->max_x = whole(max_x) + 1;
  b->max_y = whole(max_y) + 1;
}

void ps_renderer_draw_polyline(Kxgl_Renderer* r, Kxgl_Surface* surface) { draw_lines(r, surface, false); }

void ps_renderer_draw_closed_polyline(Kxgl_Renderer* r, Kxgl_Surface* surface) { draw_lines(r, surface, true); }

void ps_renderer_draw_polygon(Kxgl_Renderer* r, Kxgl_Surface* surface) {
  Ps_Render_State* state = state_of(r);
  FILE* f = file_of(r, surface);
  // A polygon needs a fill pattern and at least three points.
  if (!state || !f || !state->fill_pattern || r->point_count < 3) return;
  r->ops->to_device(r, &r->device_points, kxgl_renderer_vertices(r), r->point_count);
  const Kxgl_Device_Points& b = r->device_points;
  // A fill has no stroke width, so the box is not grown.
  Kxgl_Rect box = device_box(b, 0);
  if (b.count < 3 || !r->ops->clip_rect(r, &box)) return;
  write_direct_color(f, state);
  write_path(f, b, false);
  fprintf(f, " CP");
  Kxgl_Pattern* pattern = state->fill_pattern;
  if (pattern->kind == KXGL_PATTERN_SOLID) {
    fprintf(f, " fill\n");
  } else if (pattern->kind == KXGL_PATTERN_STIPPLE) {
    // The polygon path becomes the page's clip while the stipple covers its bounding box. pop_clip
    // then writes the restored clip, starting with initclip, which ends the path's clip.
    r->ops->push_clip(r);
    fprintf(f, " clip\n");
    ps_fill_stipple(r->surface, r, pattern);
    r->ops->pop_clip(r);
  } else {
    // Colour images are not printed: the path is left unpainted.
    fprintf(f, "\n");
  }
}

// Each row repeats one 32-bit pattern word across its width, and pattern rows cycle every 32 rows.
// flip inverts them. bits must hold (width + 31) / 32 words for each row.
void ps_expand_stipple(uint32_t* bits, int32_t width, int32_t height, const uint32_t* rows, bool flip) {
  if (!bits || !rows || width <= 0 || height <= 0) return;
  const int32_t words = (width + 31) / 32;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t word = flip ? ~rows[y % 32] : rows[y % 32];
    std::fill_n(bits + size_t(y) * size_t(words), words, word);
  }
}

void ps_pattern_surface_prepare(Kxgl_Surface* surface, int32_t w, int32_t h, Kxgl_Pattern* pattern) {
  Ps_Surface* s = ps_surface_of(surface);
  if (!s || !pattern || !pattern->data || w <= 0 || h <= 0) return;
  // A surface already large enough keeps its bits and is not filled again.
  if (s->bits && s->width >= w && s->height >= h) return;
  // Both sides round up to multiples of 32: 100 x 50 becomes 128 x 64, which takes 128 / 8 * 64 =
  // 1024 bytes.
  const int32_t w32 = (w + 31) & ~31, h32 = (h + 31) & ~31;
  void* grown = realloc(s->bits, size_t(w32) / 8 * size_t(h32));
  if (!grown) return;
  s->bits = static_cast<uint32_t*>(grown);
  s->width = s->bits_width = w32;
  s->height = s->bits_height = h32;
  uint32_t rows[32];
  // The pattern data are read as 32 rows of 32 bits.
  memcpy(rows, pattern->data, sizeof rows);
  ps_expand_stipple(s->bits, w32, h32, rows, false);
}

void ps_fill_stipple(Kxgl_Surface* surface, Kxgl_Renderer* r, Kxgl_Pattern* pattern) {
  FILE* f = file_of(r, surface);
  // A stipple that has a texture, a renderer of another device, or a missing file writes nothing.
  if (!pattern || pattern->kind != KXGL_PATTERN_STIPPLE || pattern->texture || !f || !state_of(r)) return;
  const Kxgl_Device_Points& b = r->device_points;
  // The box comes from the last to_device call, which is the polygon just drawn. Each side is
  // capped at kLargestStipple.
  const int32_t left = b.min_x, bottom = b.min_y;
  const int32_t w = std::min(b.max_x - b.min_x, kLargestStipple), h = std::min(b.max_y - b.min_y, kLargestStipple);
  if (w <= 0 || h <= 0) return;
  Kxgl_Driver* driver = r->driver;
  // A cached surface made for another device is released and replaced by a pattern surface from
  // this driver.
  if (pattern->cached_surface && pattern->cached_surface->type_tag != KXGL_TAG_POSTSCRIPT_SURFACE)
    kxgl_release(pattern->cached_surface);
  if (!pattern->cached_surface && driver && driver->make_surface)
    kxgl_assign(pattern->cached_surface, driver->make_surface(driver, driver->display_colors,
                                                              KXGL_SURFACE_PATTERN, 0, 0, 0, 0, 0, 0));
  Ps_Surface* ps = ps_surface_of(pattern->cached_surface);
  if (!ps) return;
  ps_pattern_surface_prepare(ps, w, h, pattern);
  if (!ps->bits || ps->width < w || ps->height < h) return;
  // Width rounds up to whole 32-bit words, so 100 gives 128 and 4 words. Columns past the box stay
  // inside the polygon's clip. stride follows the surface's own width.
  const int32_t w32 = (w + 31) & ~31, words = w32 / 32, stride = ps->width / 32;
  fprintf(f, "gsave\n");
  fprintf(f, "%d %d translate", left, bottom);
  fprintf(f, " %d %d scale\n", w32, h);
  fprintf(f, "%d %d true", w32, h);
  fprintf(f, " [%d 0 0 %d 0 0]\n", w32, h);
  fprintf(f, "{<");
  // Rows are written from the bottom of the box upward, as hex words; the last row closes the
  // procedure.
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = ps->bits + size_t(y) * size_t(stride);
    for (int32_t i = 0; i < words; ++i) fprintf(f, "%08X ", row[i]);
    fprintf(f, y + 1 < h ? "\n" : ">}\n");
  }
  fprintf(f, "imagemask\n");
  fprintf(f, "grestore\n");
}
