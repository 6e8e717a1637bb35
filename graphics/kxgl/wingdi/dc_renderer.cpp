// The WinGDI renderer: conversion to device pixels, colour selection and the
// drawing slots. Each primitive records what it touched in the surface's
// dirty rectangle and stamp, and on a layer it is drawn a second time into
// the layer's one-bit mask so that composition knows which pixels are opaque.
#include "graphics/kxgl/wingdi/dc_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/wingdi/dc_driver.h"
#include "graphics/kxgl/wingdi/dc_pattern_fill.h"
#include "graphics/kxgl/wingdi/dc_surface.h"

namespace {

// 640 × 480 × 3 = 921600 bytes; converted images up to this size use a static buffer, larger ones
// a malloc'd one.
constexpr size_t kStaticImageBytes = 640 * 480 * 3;

// Truncated toward zero and taken as a signed 16-bit value.
int16_t device16(float v) {
  // Every point passes here: the usual range takes one conversion.
  if (v > -2147483648.0f && v < 2147483648.0f) return static_cast<int16_t>(static_cast<int32_t>(v));
  // Outside the int32 range: a NaN or infinity gives 0, a finite value the int32 limit, of which
  // the cast keeps the low 16 bits (1e10 → INT32_MAX → -1).
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(v > 0 ? INT32_MAX : INT32_MIN);
}

// Inclusive edges, the last field marking the rectangle valid.
void add_dirty(Kxgl_Surface* s, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Kxgl_Rect r{left, top, right, bottom, 1};
  s->add_dirty_rect(s, &r);
}

// The mask pass: the same primitive again on the companion mask, in the
// second reserved colour.
template <typename Draw>
void mask_pass(Kxgl_Renderer* r, Dc_Surface* s, Draw draw) {
  // Runs only when the surface needs a full refresh, tracks a mask, has a companion and has
  // display colours.
  if (!s->full_refresh || !s->mask_tracking || !s->companion || !r->state || !s->display_colors) return;
  Kxgl_Display_Colors* colors = s->display_colors;
  const uint32_t saved = r->state->color;
  // Index color_count - reserved_count + 1: with 256 colours and 2 reserved, index 255.
  r->state->color = colors->device_color(colors, colors->color_count - colors->reserved_count + 1);
  draw(s->companion);
  // Restored so the caller's later primitives keep their colour.
  r->state->color = saved;
}

// A path through the device points: filled or stroked.
void path_of(gdi_dc* dc, const gdi_point* p, int32_t n) {
  // Needs at least one point; callers pass two or more. The figure is closed, so stroking draws
  // the last-to-first edge too.
  gdi_begin_path(dc);
  gdi_move_to(dc, p[0].x, p[0].y, nullptr);
  gdi_polyline_to(dc, p + 1, n - 1);
  gdi_close_figure(dc);
  gdi_end_path(dc);
}

// A solid style or one with dash runs is drawn by the GDI pen; any other bit pattern goes through
// dc_draw_styled_segment.
bool solid_or_runs(const Kxgl_Line_Style* ls) { return ls->bits == 0xFFFF || ls->run_count > 0; }

// Makes room for one more point after the converted ones.
bool room_for_one_more(Kxgl_Device_Points* b) {
  // Grows by exactly one point, for the copy of the first point that closes the figure.
  if (b->capacity > b->count) return true;
  // On failure the old buffer stays valid and the closed styled figure is skipped.
  void* grown = realloc(b->points, sizeof(gdi_point) * size_t(b->count + 1));
  if (!grown) return false;
  b->points = grown;
  b->capacity = b->count + 1;
  return true;
}

// Shared by the open and closed polylines.
void draw_lines(Kxgl_Renderer* r, Kxgl_Surface* surface, bool closed) {
  Dc_Surface* s = dc_surface_of(surface);
  Kxgl_Render_State* state = r ? r->state : nullptr;
  // Open and closed lines alike need at least two points.
  if (!s || !state || !state->line_style || r->point_count < 2 || !s->dc) return;
  if (closed && !s->display_colors) return;
  dc_renderer_to_device(r, &r->device_points, kxgl_renderer_vertices(r), r->point_count);
  Kxgl_Device_Points& b = r->device_points;
  if (b.count < 2) return;
  // The box is widened by the pen width, five times over for closed lines: width 2 closed gives a
  // 10-pixel margin.
  const int64_t grow = (closed ? 5 : 1) * int64_t(dc_pen_width(state));
  // Computed in 64 bits and clamped, so a saturated pen width cannot overflow the rectangle.
  auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  Kxgl_Rect box{held(b.min_x - grow), held(b.min_y - grow), held(b.max_x + grow), held(b.max_y + grow), 1};
  // A box clipped away returns before any pen is selected, stamp taken or dirty area added.
  if (!r->ops->clip_rect(r, &box)) return;
  const bool outline = dc_outline_setting(r) > 0;
  const bool solid = state->line_style->bits == 0xFFFF;
  // Set before the pen is chosen, so the cache key includes the outline flag; dashed open lines
  // keep the flag unset.
  if (outline && (closed || solid)) r->ops->set_outline_flag(r, 1);
  dc_select_pen(s, r);
  gdi_point* p = dc_device_points(r);
  const int32_t n = b.count;
  if (solid_or_runs(state->line_style)) {
    if (closed) {
      path_of(s->dc, p, n);
      gdi_stroke_path(s->dc);
    } else {
      gdi_polyline(s->dc, p, n);
    }
  } else if (!closed) {
    // Each segment is dashed on its own, so the pattern restarts at every vertex.
    for (int32_t i = 0; i + 1 < n; ++i) dc_draw_styled_segment(r, s, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
  } else if (room_for_one_more(&b)) {
    // Fetched again: growing may have moved the buffer.
    p = dc_device_points(r);
    p[n] = p[0];
    for (int32_t i = 0; i < n; ++i) dc_draw_styled_segment(r, s, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
  }
  // The dirty area is the widened, clipped box, not the exact stroke.
  s->stamp = kxgl_next_stamp();
  s->add_dirty_rect(s, &box);
  // The same primitive again on the companion mask, with closed unchanged.
  mask_pass(r, s, [&](Kxgl_Surface* mask) { draw_lines(r, mask, closed); });
  if (outline) r->ops->set_outline_flag(r, 0);
}

}  // namespace

Kxgl_Renderer* dc_renderer_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level, uint32_t full_mask) {
  // The renderer is made with this back end's slots; its state is created afterwards and released
  // with it on failure.
  Kxgl_Renderer* r = kxgl_renderer_new(sizeof(Kxgl_Renderer), driver, colors, level, full_mask, dc_renderer_ops());
  if (!r) return nullptr;
  r->state = kxgl_render_state_new(driver, colors, sizeof(Kxgl_Render_State));
  if (!r->state) {
    kxgl_unref(r);
    return nullptr;
  }
  kxgl_renderer_init(r);
  return r;
}

// 0 when there is no renderer, driver or settings.
kxgl_setting dc_outline_setting(Kxgl_Renderer* r) {
  Kxgl_Settings* s = r && r->driver ? r->driver->settings : nullptr;
  return s ? s->get(s, KXGL_KEY_OUTLINE_FLAG) : 0;
}

void dc_renderer_set_color(Kxgl_Renderer* r, uint32_t index) {
  Kxgl_Surface* s = r ? r->surface : nullptr;
  if (!r || !r->state || !s || !s->display_colors) return;
  // The index is turned into a device colour through the surface's display colours.
  r->state->color = s->display_colors->device_color(s->display_colors, static_cast<int32_t>(index));
}

void dc_renderer_to_device(Kxgl_Renderer* r, Kxgl_Device_Points* b, const Kxgl_Point* v, int32_t count) {
  Kxgl_Render_State* state = r ? r->state : nullptr;
  // On any missing input, or a failed reserve, the buffer is left as it was, count included.
  if (!state || !state->matrix || !b || !v || count <= 0) return;
  if (!kxgl_device_points_reserve(b, count, sizeof(gdi_point))) return;
  const float* m = state->matrix;
  // Device y runs downward: with height 30, y 5 becomes 29 - 5 = 24.
  const int32_t height = r->surface ? r->surface->height : 0;
  auto* out = static_cast<gdi_point*>(b->points);
  // The box is gathered in locals: stores of the points could otherwise
  // land on it, and each point would read it back from memory.
  const bool normalised = state->normalised;
  const float x_scale = state->x_scale, x_offset = state->x_offset;
  const float y_scale = state->y_scale, y_offset = state->y_offset;
  // Start at the opposite extremes, so the first point sets all four.
  int32_t min_x = INT32_MAX, min_y = INT32_MAX, max_x = INT32_MIN, max_y = INT32_MIN;
  auto put = [&](int32_t i, float dx, float dy) {
    if (normalised) {
      dx = dx * x_scale + x_offset;
      dy = dy * y_scale + y_offset;
    }
    // py is computed in int and cut to 16 bits again, so flipping a far value wraps the way the
    // cast does.
    const int32_t px = device16(dx), py = static_cast<int16_t>(height - 1 - device16(dy));
    out[i].x = px;
    out[i].y = py;
    min_x = std::min(min_x, px);
    max_x = std::max(max_x, px);
    min_y = std::min(min_y, py);
    max_y = std::max(max_y, py);
  };
  // The order of the float operations is kept so that results match the
  // original pixel for pixel; terms with a zero element are left out (a
  // non-finite coordinate times zero would be no number). Adding a zero
  // offset changes no truncated value.
  const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5], m12 = m[12], m13 = m[13];
  // Turned: all four linear terms are non-zero. Upright: only scale terms. Any other mix takes the
  // general loop, which tests each term.
  const bool turned = m0 != 0.0f && m5 != 0.0f && m1 != 0.0f && m4 != 0.0f;
  const bool upright = m0 != 0.0f && m5 != 0.0f && m1 == 0.0f && m4 == 0.0f;
  int32_t done = 0;
#if defined(__SSE2__)
  // Only the turned and upright cases are vectorised; the general case always starts from point 0.
  if (turned || upright) {
    // Two points at a time, one per half of a vector, with the very same
    // float operations per coordinate as below.
    const __m128 m05 = _mm_setr_ps(m0, m5, m0, m5), m41 = _mm_setr_ps(m4, m1, m4, m1);
    const __m128 offset = _mm_setr_ps(m12, m13, m12, m13);
    const __m128 scale = _mm_setr_ps(x_scale, y_scale, x_scale, y_scale);
    const __m128 shift = _mm_setr_ps(x_offset, y_offset, x_offset, y_offset);
    // far is the value cvttps gives for out-of-range and NaN input; top holds height - 1 in the y
    // lanes only.
    const __m128i far = _mm_set1_epi32(INT32_MIN), top = _mm_setr_epi32(0, height - 1, 0, height - 1);
    // All-ones in the y lanes, to pick the flipped y and keep x as is.
    const __m128i y_lanes = _mm_setr_epi32(0, -1, 0, -1);
    __m128i low = _mm_set1_epi32(INT16_MAX), high = _mm_set1_epi32(INT16_MIN);
    // Keeps the low 16 bits and sign-extends them, as the scalar int16_t cast does.
    auto to_16 = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
    // Pairs only; an odd last point is left to the scalar loop.
    for (; done + 2 <= count; done += 2) {
      const __m128 p = _mm_loadu_ps(&v[done].x);  // x0 y0 x1 y1
      __m128 d = _mm_mul_ps(p, m05);
      // The shuffle swaps x and y in each pair, so adding (y, x) × (m4, m1) gives x·m0 + y·m4 and
      // y·m5 + x·m1, the scalar order.
      if (turned) d = _mm_add_ps(d, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)), m41));
      d = _mm_add_ps(d, offset);
      if (normalised) d = _mm_add_ps(_mm_mul_ps(d, scale), shift);
      const __m128i whole = _mm_cvttps_epi32(d);
      // Far-off and non-finite values come out as INT32_MIN: those points
      // take the careful way.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, far)) != 0) break;
      const __m128i cut = to_16(whole);
      const __m128i flipped = to_16(_mm_sub_epi32(top, cut));
      const __m128i device = _mm_or_si128(_mm_andnot_si128(y_lanes, cut), _mm_and_si128(y_lanes, flipped));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[done]), device);
      // Values of 16 bits kept in 32: their halves compare as 16-bit values.
      low = _mm_min_epi16(low, device);
      high = _mm_max_epi16(high, device);
    }
    // The vector extremes seed the locals, which the scalar put keeps updating for the remaining
    // points.
    if (done > 0) {
      alignas(16) int32_t l[4], h[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(l), low);
      _mm_store_si128(reinterpret_cast<__m128i*>(h), high);
      min_x = std::min(l[0], l[2]), min_y = std::min(l[1], l[3]);
      max_x = std::max(h[0], h[2]), max_y = std::max(h[1], h[3]);
    }
  }
#endif
  if (turned) {
    // Turned: every term counts, and no point needs a test.
    for (int32_t i = done; i < count; ++i) {
      const float x = v[i].x, y = v[i].y;
      // Same operation order as the vector path: x·m0 + y·m4 + m12.
      put(i, x * m0 + y * m4 + m12, y * m5 + x * m1 + m13);
    }
  } else if (upright) {
    for (int32_t i = done; i < count; ++i) put(i, v[i].x * m0 + m12, v[i].y * m5 + m13);
  } else {
    // General case: each zero term is skipped, so an infinite coordinate times a zero term never
    // produces NaN.
    for (int32_t i = 0; i < count; ++i) {
      const float x = v[i].x, y = v[i].y;
      float dx = m0 == 0.0f ? 0.0f : x * m0;
      float dy = m5 == 0.0f ? 0.0f : y * m5;
      if (m4 != 0.0f) dx += y * m4;
      if (m1 != 0.0f) dy += x * m1;
      put(i, dx + m12, dy + m13);
    }
  }
  b->min_x = min_x;
  b->max_x = max_x;
  b->min_y = min_y;
  b->max_y = max_y;
  // The count is set last; a point that failed to convert still leaves count points.
  b->count = count;
}

void dc_renderer_draw_polygon(Kxgl_Renderer* r, Kxgl_Surface* surface) {
  Dc_Surface* s = dc_surface_of(surface);
  Kxgl_Render_State* state = r ? r->state : nullptr;
  if (!s || !state || !state->fill_pattern || r->point_count < 3 || !s->dc) return;
  dc_renderer_to_device(r, &r->device_points, kxgl_renderer_vertices(r), r->point_count);
  Kxgl_Device_Points& b = r->device_points;
  // Fewer than three converted points: no polygon is drawn and no mask pass runs.
  if (b.count < 3) return;
  Kxgl_Rect box{b.min_x, b.min_y, b.max_x, b.max_y, 1};
  if (!r->ops->clip_rect(r, &box)) return;
  gdi_point* p = dc_device_points(r);
  const int32_t n = b.count;
  Kxgl_Pattern* pattern = state->fill_pattern;
  if (pattern->kind == KXGL_PATTERN_SOLID) {
    dc_select_brush(s, r);
    gdi_rect rect;
    // A 4-point axis-aligned polygon is filled with one pattern blit: corners 5 to 25 give width
    // 21, edges included.
    if (dc_polygon_is_rectangle(p, n, &rect)) {
      // One fill for the common rectangle; it includes its right and
      // bottom edges like the path fill does.
      gdi_pat_blt(s->dc, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, GDI_PATCOPY);
    } else {
      path_of(s->dc, p, n);
      gdi_fill_path(s->dc);
    }
    s->stamp = kxgl_next_stamp();
    s->add_dirty_rect(s, &box);
  } else {
    // For an RGBA pattern one pixel wider or taller than the device span, the matching points move
    // by 1: pattern width 16 with p[0].x 10 and p[3].x 25 moves p[2].x and p[3].x up by one.
    if (pattern->kind == KXGL_PATTERN_RGBA && n >= 4) {
      // An image drawn at one pixel per unit covers exactly its own size.
      if (pattern->width - (p[3].x - p[0].x) == 1) ++p[2].x, ++p[3].x;
      if (pattern->height - (p[3].y - p[1].y) == 1) ++p[0].y, ++p[3].y;
    }
    // The fill is clipped to the polygon region, ANDed with the surface clip, and runs only when
    // that region is non-empty.
    if (gdi_region* region = gdi_create_polygon_region(p, n, GDI_WINDING)) {
      int kind = GDI_SIMPLEREGION;
      if (s->clip) kind = gdi_combine_region(region, region, s->clip, GDI_RGN_AND);
      gdi_rect rb;
      if (kind != GDI_REGION_ERROR && gdi_get_region_box(region, &rb) != GDI_NULLREGION) {
        gdi_select_clip_region(s->dc, region);
        dc_surface_fill_pattern(s, r, pattern, n, p, r->point_count, kxgl_renderer_vertices(r));
        s->stamp = kxgl_next_stamp();
        // Region boxes exclude their right and bottom edges; the dirty rectangle includes them,
        // hence the -1.
        add_dirty(s, rb.left, rb.top, rb.right - 1, rb.bottom - 1);
        // The surface's own clip is put back for the next primitive.
        gdi_select_clip_region(s->dc, s->clip);
      }
      gdi_delete_object(region);
    }
  }
  // Runs for both fill kinds, even when the pattern region came out empty.
  mask_pass(r, s, [&](Kxgl_Surface* mask) { dc_renderer_draw_polygon(r, mask); });
}

void dc_renderer_draw_closed_polyline(Kxgl_Renderer* r, Kxgl_Surface* surface) { draw_lines(r, surface, true); }
void dc_renderer_draw_polyline(Kxgl_Renderer* r, Kxgl_Surface* surface) { draw_lines(r, surface, false); }

// GDI calls are issued as each primitive is drawn, so there is nothing to flush.
void dc_renderer_flush(Kxgl_Renderer*) {}

void dc_renderer_draw_point(Kxgl_Renderer* r, Kxgl_Surface* surface, float x, float y) {
  Dc_Surface* s = dc_surface_of(surface);
  if (!s || !r || !r->state || !s->dc) return;
  const Kxgl_Point v{x, y};
  dc_renderer_to_device(r, &r->device_points, &v, 1);
  if (r->device_points.count < 1) return;
  dc_select_pen(s, r);
  const gdi_point p = dc_device_points(r)[0];
  // GDI polylines leave out their last pixel, so a line of length 2 sets p.x and p.x + 1.
  const gdi_point line[2] = {p, {p.x + 2, p.y}};
  gdi_polyline(s->dc, line, 2);
  s->stamp = kxgl_next_stamp();
  // The two pixels the point sets.
  add_dirty(s, p.x, p.y, p.x + 1, p.y);
  mask_pass(r, s, [&](Kxgl_Surface* mask) { dc_renderer_draw_point(r, mask, x, y); });
}

void dc_renderer_draw_image(Kxgl_Renderer* r, Kxgl_Surface* surface, float x, float y, int32_t width,
                            int32_t height, const void* image) {
  Dc_Surface* s = dc_surface_of(surface);
  if (!image || width <= 0 || height <= 0 || !s || !r || !r->state || !s->dc) return;
  gdi_dib_header h;
  memcpy(&h, image, sizeof h);
  // Accepts only 24- or 16-bit images with positive width and non-zero height; a negative height
  // is a top-down image, and its size is taken as positive.
  if (h.size < sizeof h || (h.bit_count != 24 && h.bit_count != 16) || h.width <= 0 || h.height == 0) return;
  const int32_t image_w = h.width, image_h = h.height < 0 ? -h.height : h.height;
  const auto* pixels = static_cast<const uint8_t*>(image) + h.size;
  const size_t stride = size_t(gdi_dib_stride(image_w, h.bit_count));
  float dx = x, dy = y;
  r->ops->world_to_device(r, &dx, &dy);
  const int32_t view_top = r->state->viewport ? r->state->viewport->top : 0;
  const auto left = static_cast<int32_t>(dx);
  // The converted point gives the image's left edge; its top is view_top - dy - height.
  const auto top = static_cast<int32_t>(view_top - dy - height);
  const Kxgl_Rect drawn{left, top, left + width - 1, top + height - 1, 1};
  // Tracked before drawing, and still tracked if the copy below gives up.
  kxgl_track_rect(&drawn);
  // Only a 24-bit image at its own size is drawn straight from the caller's pixels.
  if (h.bit_count == 24 && image_w == width && image_h == height) {
    gdi_stretch_dib_bits(s->dc, left, top, width, height, 0, 0, image_w, image_h, pixels, stride * size_t(image_h),
                         &h, nullptr, GDI_SRCCOPY);
  } else {
    // Another size, or 16 bits: a 24-bit copy first, its rows a whole number
    // of 32-bit words wide (the width rounded to the nearest multiple of 4).
    int32_t w4 = (width + 4) & ~3;
    // Example: width 6 → 8 (two black columns added), width 5 → 4 (one column dropped), width 1 →
    // 0, and nothing is drawn.
    if (w4 - width > 2) w4 -= 4;
    if (w4 <= 0) return;
    static uint8_t static_buffer[kStaticImageBytes];
    const size_t bytes = size_t(w4) * 3 * size_t(height);
    // The static buffer is used when it fits; otherwise a malloc'd copy, freed after drawing.
    uint8_t* copy = bytes <= sizeof static_buffer ? static_buffer : static_cast<uint8_t*>(malloc(bytes));
    if (!copy) return;
    // Nearest-neighbour scaling: an image 2 wide drawn 4 wide has fx 0.5, so columns 0..3 read
    // source columns 0, 0, 1, 1.
    const double fx = double(image_w) / width, fy = double(image_h) / height;
    for (int32_t row = 0; row < height; ++row) {
      // Source rows are read with their padding, as stored.
      const uint8_t* src = pixels + size_t(std::min(int32_t(row * fy), image_h - 1)) * stride;
      uint8_t* dst = copy + size_t(row) * size_t(w4) * 3;
      for (int32_t col = 0; col < w4; ++col, dst += 3) {
        // Padding columns past the drawn width are black.
        if (col >= width) {
          dst[0] = dst[1] = dst[2] = 0;
          continue;
        }
        const int32_t sc = std::min(int32_t(col * fx), image_w - 1);
        if (h.bit_count == 24) {
          memcpy(dst, src + size_t(sc) * 3, 3);
        } else {
          // 5-5-5 little-endian: blue from bits 0-4 times 8, green from bits 5-9, red from bits
          // 10-14, each landing in a byte's top five bits; 0x7FFF gives 248, 248, 248.
          const uint16_t p = uint16_t(src[size_t(sc) * 2] | src[size_t(sc) * 2 + 1] << 8);
          dst[0] = uint8_t((p & 31) * 8);
          dst[1] = uint8_t((p & 0x3E0) >> 2);
          dst[2] = uint8_t((p & 0x7C00) >> 7);
        }
      }
    }
    // The source header is copied, then changed to the uncompressed 24-bit copy of width w4.
    gdi_dib_header ch = h;
    ch.width = w4;
    ch.height = h.height < 0 ? -height : height;
    ch.bit_count = 24;
    ch.compression = 0;
    ch.size_image = uint32_t(bytes);
    // Drawn w4 wide, padding columns included.
    gdi_stretch_dib_bits(s->dc, left, top, w4, height, 0, 0, w4, height, copy, bytes, &ch, nullptr, GDI_SRCCOPY);
    if (copy != static_buffer) free(copy);
  }
}

void dc_draw_styled_segment(Kxgl_Renderer* r, Dc_Surface* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const Kxgl_Line_Style* ls = r && r->state ? r->state->line_style : nullptr;
  // Nothing is drawn without dash groups or for a zero-length segment.
  if (!ls || ls->group_count == 0 || !s || !s->dc || (x0 == x1 && y0 == y1)) return;
  const double angle = std::atan2(double(y1 - y0), double(x1 - x0));
  const double c = std::cos(angle), sn = std::sin(angle);
  // At most 8 groups per 16-unit repeat, each a start and end distance along the segment.
  const uint32_t groups = std::min<uint32_t>(ls->group_count, 8);
  double bx = x0, by = y0;
  for (;;) {
    for (uint32_t g = 0; g < groups; ++g) {
      const double first = ls->groups[g][0], last = ls->groups[g][1];
      const auto ax = int32_t(bx + first * c), ay = int32_t(by + first * sn);
      auto ex = int32_t(bx + last * c), ey = int32_t(by + last * sn);
      // A run starting outside the segment's box ends drawing; one ending outside is cut at (x1,
      // y1). From (0, 0) to (40, 0) with groups [0, 3] and [8, 11]: runs 0-3, 8-11, 16-19 and so
      // on, then a single pixel at 40.
      if (dc_point_outside_box(ax, ay, x0, y0, x1, y1)) return;
      const bool end = dc_point_outside_box(ex, ey, x0, y0, x1, y1) != 0;
      if (end) ex = x1, ey = y1;
      // A run whose ends meet is set as one pixel, since a line of length zero draws none.
      if (ax == ex && ay == ey) {
        gdi_set_pixel(s->dc, ax, ay, r->state->color);
      } else {
        gdi_move_to(s->dc, ax, ay, nullptr);
        gdi_line_to(s->dc, ex, ey);
      }
      if (end) return;
    }
    // Each repeat moves the base 16 units along the segment's direction.
    bx += 16 * c;
    by += 16 * sn;
  }
}

// The box includes its edges: a point on an edge counts as inside, giving 0.
int32_t dc_point_outside_box(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return x < std::min(x0, x1) || x > std::max(x0, x1) || y < std::min(y0, y1) || y > std::max(y0, y1) ? 1 : 0;
}

// The first edge may be horizontal or vertical; the other three edges must then alternate.
// (5,5),(25,5),(25,20),(5,20) gives the box 5, 5, 25, 20.
int32_t dc_polygon_is_rectangle(const gdi_point* p, int32_t count, gdi_rect* box) {
  if (!p || count != 4) return 0;
  int32_t other_x, other_y;
  if (p[0].y == p[1].y) {
    if (p[1].x != p[2].x || p[2].y != p[3].y || p[3].x != p[0].x) return 0;
    other_x = p[1].x;
    other_y = p[3].y;
  } else if (p[0].x == p[1].x) {
    if (p[1].y != p[2].y || p[2].x != p[3].x || p[3].y != p[0].y) return 0;
    other_x = p[3].x;
    other_y = p[1].y;
  } else {
    return 0;
  }
  // The box spans p[0] and the opposite corner, whatever the winding.
  if (box) *box = {std::min(p[0].x, other_x), std::min(p[0].y, other_y), std::max(p[0].x, other_x),
                   std::max(p[0].y, other_y)};
  return 1;
}

// The slots that turn vertices into pixels; the rest are the defaults.
const Kxgl_Renderer_Ops* dc_renderer_ops() {
  static constexpr Kxgl_Renderer_Ops overrides = {
      .set_color = dc_renderer_set_color,
      .to_device = dc_renderer_to_device,
      .draw_polyline = dc_renderer_draw_polyline,
      .draw_closed_polyline = dc_renderer_draw_closed_polyline,
      .draw_polygon = dc_renderer_draw_polygon,
      .flush = dc_renderer_flush,
      .draw_point = dc_renderer_draw_point,
      .draw_image = dc_renderer_draw_image,
  };
  // Built once: the listed slots replace the defaults, and every renderer made by dc_renderer_new
  // shares this record.
  static const Kxgl_Renderer_Ops ops = kxgl_renderer_ops_over(kxgl_renderer_defaults, overrides);
  return &ops;
}
