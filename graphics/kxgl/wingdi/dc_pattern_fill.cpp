// Pattern fills: one-bit stipples and colour images tiled into a bitmap held
// by a pattern surface, then copied onto the polygon with a parallelogram
// blit, so images turn, scale and shear with the current transformation. The
// caller has made the polygon the destination's clip region.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/wingdi/dc_pattern_fill.h"
#include "graphics/kxgl/wingdi/dc_surface.h"

namespace {

// Larger tiled bitmaps than this are not made (the fill then draws nothing).
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(1) << 26;

int g_transparency = -1;  // read once, at the first fill

int32_t round_up(int32_t v, int32_t step) { return step > 0 ? (v + step - 1) / step * step : v; }

bool size_ok(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

// The tiled size of a pattern for a needed size.
bool tiled_size(const Kxgl_Pattern* p, int32_t need_w, int32_t need_h, int32_t* w, int32_t* h) {
  if (need_w <= 0 || need_h <= 0) return false;
  if (p->kind == KXGL_PATTERN_RGBA) {
    if (p->width <= 0 || p->height <= 0) return false;
    *w = round_up(round_up(need_w, p->width), 32);
    *h = round_up(need_h, p->height);
  } else {
    *w = round_up(need_w, 32);
    *h = round_up(need_h, 32);
  }
  return size_ok(*w, *h);
}

// Puts a new bitmap into a pattern surface's context: the first bitmap taken
// out is kept as the context's own, any later one is deleted.
void install_bitmap(Dc_Surface* s, gdi_bitmap* bitmap, int32_t w, int32_t h) {
  if (!bitmap) return;
  gdi_bitmap* out = s->dc ? gdi_select(s->dc, bitmap) : nullptr;
  if (!out) {
    gdi_delete_object(bitmap);
    return;
  }
  if (!s->previous_bitmap)
    s->previous_bitmap = out;
  else if (out != s->previous_bitmap)
    gdi_delete_object(out);
  s->own_bitmap = bitmap;
  s->width = w;
  s->height = h;
}

void set_mask_bitmap(Dc_Surface* m, gdi_bitmap* bitmap, int32_t w, int32_t h) {
  gdi_delete_object(m->own_bitmap);
  m->own_bitmap = bitmap;
  m->width = bitmap ? w : 0;
  m->height = bitmap ? h : 0;
}

// The coverage of a tiled pattern (1 where it paints).
std::vector<uint8_t> coverage_bits(const Kxgl_Pattern* p, int32_t w, int32_t h, bool force) {
  std::vector<uint8_t> bits(size_t(w / 8) * size_t(h));
  if (p->kind == KXGL_PATTERN_RGBA) {
    dc_build_alpha_mask(bits.data(), w, h, static_cast<const uint8_t*>(p->data), p->width, p->height, false, force);
  } else {
    dc_expand_stipple(bits.data(), w, h, static_cast<const uint8_t*>(p->data), true);
    for (uint8_t& b : bits) b = uint8_t(~b);
  }
  return bits;
}

double length(gdi_point a, gdi_point b) { return std::hypot(double(b.x - a.x), double(b.y - a.y)); }

}  // namespace

void dc_expand_stipple(uint8_t* bits, int32_t width, int32_t height, const uint8_t* rows, bool flip) {
  const size_t row_bytes = size_t(width / 8);
  for (int32_t r = 0; r < height; ++r) {
    const int32_t source = flip ? 31 - (r % 32) : r % 32;
    const uint8_t* word = rows + size_t(source) * 4;
    uint8_t* out = bits + size_t(r) * row_bytes;
    for (size_t g = 0; g + 4 <= row_bytes; g += 4)
      for (int i = 0; i < 4; ++i) out[g + size_t(i)] = uint8_t(~word[i]);
  }
}

void dc_tile_image(uint32_t* pixels, int32_t width, int32_t height, const uint8_t* image, int32_t image_width,
                   int32_t image_height, bool flip) {
  for (int32_t r = 0; r < height; ++r) {
    const int32_t sr = flip ? image_height - 1 - r % image_height : r % image_height;
    const uint8_t* src = image + size_t(sr) * size_t(image_width) * 4;
    uint32_t* out = pixels + size_t(r) * size_t(width);
    for (int32_t c = 0; c < width; ++c) {
      const uint8_t* p = src + size_t(c % image_width) * 4;
      out[c] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
}

void dc_build_alpha_mask(uint8_t* bits, int32_t width, int32_t height, const uint8_t* image, int32_t image_width,
                         int32_t image_height, bool flip, bool force) {
  const size_t row_bytes = size_t(width / 8);
  memset(bits, force ? 0xFF : 0x00, row_bytes * size_t(height));
  if (force) return;
  for (int32_t r = 0; r < height; ++r) {
    const int32_t sr = flip ? image_height - 1 - r % image_height : r % image_height;
    const uint8_t* src = image + size_t(sr) * size_t(image_width) * 4;
    uint8_t* out = bits + size_t(r) * row_bytes;
    for (int32_t c = 0; c < width; ++c)
      if (src[size_t(c % image_width) * 4 + 3]) out[c >> 3] |= uint8_t(0x80 >> (c & 7));
  }
}

void dc_point_bounds(gdi_rect* box, const gdi_point* points, int32_t count) {
  if (!box || !points || count <= 0) return;
  *box = {points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (int32_t i = 0; i < count; ++i) {
    box->left = std::min(box->left, points[i].x);
    box->top = std::min(box->top, points[i].y);
    box->right = std::max(box->right, points[i].x);
    box->bottom = std::max(box->bottom, points[i].y);
  }
}

void dc_vertex_bounds(float* min_x, float* min_y, float* max_x, float* max_y, const Kxgl_Point* v, int32_t count) {
  if (!v || count <= 0) return;
  *min_x = v[0].x;
  *min_y = v[0].y;
  *max_x = v[0].x + 1.0f;
  *max_y = v[0].y + 1.0f;
  for (int32_t i = 0; i < count; ++i) {
    *min_x = std::min(*min_x, v[i].x);
    *min_y = std::min(*min_y, v[i].y);
    *max_x = std::max(*max_x, v[i].x);
    *max_y = std::max(*max_y, v[i].y);
  }
}

void dc_clamp_quad(gdi_point* d, int32_t screen_width, int32_t screen_height) {
  if (d[0].x == d[2].x || d[0].y == d[1].y) return;  // only turned quads
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    const int32_t x = std::clamp(d[i].x, 0, screen_width), y = std::clamp(d[i].y, 0, screen_height);
    changed |= x != d[i].x || y != d[i].y;
  }
  if (changed) {
    d[0] = {0, 0};
    d[1] = {screen_width, 0};
    d[2] = {0, screen_height};
  }
}

gdi_bitmap* dc_pattern_mask_bitmap(int32_t width, int32_t height, bool force, Kxgl_Pattern* pattern) {
  if (!pattern || !pattern->data) return nullptr;
  if (pattern->kind != KXGL_PATTERN_RGBA && pattern->kind != KXGL_PATTERN_STIPPLE) return nullptr;
  int32_t w, h;
  if (!tiled_size(pattern, width, height, &w, &h)) return nullptr;
  const std::vector<uint8_t> bits = coverage_bits(pattern, w, h, force);
  return gdi_create_bitmap(w, h, 1, bits.data());
}

void dc_pattern_surface_prepare(Kxgl_Surface* pattern_surface, int32_t width, int32_t height, Kxgl_Pattern* pattern) {
  Dc_Surface* s = dc_surface_of(pattern_surface);
  Dc_Surface* m = s ? dc_surface_of(s->companion) : nullptr;
  if (!s || !pattern || !m || !pattern->data) return;
  if (s->width >= width && s->height >= height && s->own_bitmap) return;
  int32_t w, h;
  if (pattern->kind != KXGL_PATTERN_RGBA && pattern->kind != KXGL_PATTERN_STIPPLE) return;
  if (!tiled_size(pattern, width, height, &w, &h)) return;
  if (pattern->kind == KXGL_PATTERN_RGBA) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    dc_tile_image(pixels.data(), w, h, static_cast<const uint8_t*>(pattern->data), pattern->width, pattern->height,
                  false);
    if (s->realize_palette) s->realize_palette(s, 0);
    const gdi_dib_header header{40, w, -h, 1, 32, 0, 0, 0, 0, 0, 0};
    install_bitmap(s, gdi_create_dib_bitmap(dc_front_dc(s->driver), &header, pixels.data(), pixels.size() * 4, nullptr),
                   w, h);
    std::vector<uint8_t> bits(size_t(w / 8) * size_t(h));
    dc_build_alpha_mask(bits.data(), w, h, static_cast<const uint8_t*>(pattern->data), pattern->width,
                        pattern->height, false, false);
    set_mask_bitmap(m, gdi_create_bitmap(w, h, 1, bits.data()), w, h);
  } else {
    // The tiled stipple holds 0 where the pattern is set, so those pixels
    // take the text colour; the mask holds the pattern's own bits.
    std::vector<uint8_t> bits(size_t(w / 8) * size_t(h));
    dc_expand_stipple(bits.data(), w, h, static_cast<const uint8_t*>(pattern->data), true);
    install_bitmap(s, gdi_create_bitmap(w, h, 1, bits.data()), w, h);
    for (uint8_t& b : bits) b = uint8_t(~b);
    set_mask_bitmap(m, gdi_create_bitmap(w, h, 1, bits.data()), w, h);
  }
}

void dc_surface_fill_pattern(Kxgl_Surface* destination, Kxgl_Renderer* renderer, Kxgl_Pattern* pattern,
                             int32_t point_count, const gdi_point* points, int32_t vertex_count,
                             const Kxgl_Point* vertices) {
  if (g_transparency < 0) g_transparency = getenv("WINGDI_TRANSPARENCY") ? 1 : 0;
  Dc_Surface* dst = dc_surface_of(destination);
  Kxgl_Render_State* state = renderer ? renderer->state : nullptr;
  if (!dst || !state || !pattern || !dst->dc || !points || point_count <= 0) return;
  const bool image = pattern->texture != 0;
  gdi_point d[3];
  int32_t x0 = 0, y0 = 0, x1, y1;
  Kxgl_Driver* driver = dst->driver;
  if (image) {
    if (!vertices || vertex_count <= 0) return;
    float min_x, min_y, max_x, max_y;
    dc_vertex_bounds(&min_x, &min_y, &max_x, &max_y, vertices, vertex_count);
    const Kxgl_Point corners[3] = {{min_x, max_y}, {max_x, max_y}, {min_x, min_y}};
    Kxgl_Device_Points converted{};
    renderer->ops->to_device(renderer, &converted, corners, 3);
    const bool ok = converted.count == 3;
    if (ok) memcpy(d, converted.points, sizeof d);
    free(converted.points);
    if (!ok) return;
    x1 = static_cast<int32_t>(max_x - min_x);
    y1 = static_cast<int32_t>(max_y - min_y);
    // An image mapped at one pixel per unit spans one pixel less than its
    // size between its corners; growing the quad by that pixel makes it
    // cover exactly its w x h pixels. This is the image's true mapping, not
    // a change the source must follow, so it happens before the copy below.
    if (x1 + 1 - (d[1].x - d[0].x) == 1) ++d[1].x;
    if (y1 + 1 - (d[2].y - d[0].y) == 1) ++d[2].y;
  } else {
    gdi_rect box;
    dc_point_bounds(&box, points, point_count);
    box.left = std::clamp(box.left, 0, dst->width);
    box.right = std::clamp(box.right, 0, dst->width);
    box.top = std::clamp(box.top, 0, dst->height);
    box.bottom = std::clamp(box.bottom, 0, dst->height);
    // Whole 16-pixel steps keep the stipple's phase fixed to the surface, so
    // neighbouring polygons join seamlessly.
    box.left &= ~15;
    box.top &= ~15;
    d[0] = {box.left, box.top};
    d[1] = {box.right + 1, box.top};
    d[2] = {box.left, box.bottom + 1};
    x1 = box.right - box.left;
    y1 = box.bottom - box.top;
  }
  gdi_point copy[3] = {d[0], d[1], d[2]};
  if (image && driver && driver->settings && pattern->kind == KXGL_PATTERN_RGBA && !state->normalised) {
    Kxgl_Settings* set = driver->settings;
    if (set->get(set, KXGL_KEY_DRAWING_CRT) > 0)
      dc_clamp_quad(d, int32_t(set->get(set, KXGL_KEY_SCREEN_WIDTH)), int32_t(set->get(set, KXGL_KEY_SCREEN_HEIGHT)));
  }
  if (!dc_surface_of(pattern->cached_surface)) {
    if (!driver || !driver->make_surface) return;
    kxgl_assign(pattern->cached_surface,
                driver->make_surface(driver, dst->display_colors, KXGL_SURFACE_PATTERN, 0, 0, 0, 0, 0, 0));
  }
  Dc_Surface* ps = dc_surface_of(pattern->cached_surface);
  dc_pattern_surface_prepare(ps, x1 - x0 + 1, y1 - y0 + 1, pattern);
  if (!image) gdi_set_text_color(dst->dc, state->color);
  Dc_Surface* pm = ps ? dc_surface_of(ps->companion) : nullptr;
  // A pattern that could not be tiled has nothing to copy: the context
  // still holds the stock bitmap it was made with.
  if (!ps || !pm || !ps->dc || !ps->own_bitmap || x1 < x0 || y1 < y0) return;
  const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  int32_t sx = x0, sy = y0, sw = w, sh = h;
  if (memcmp(d, copy, sizeof d) != 0) {
    // The clamp moved the corners: narrow the source around its centre by
    // as much.
    const double a = length(copy[0], copy[1]), b = length(copy[0], copy[2]);
    const double fx = a > 0 ? (d[1].x - d[0].x) / a : 1.0, fy = b > 0 ? (d[2].y - d[0].y) / b : 1.0;
    const double cx = (x1 - x0) / 2.0, cy = (y1 - y0) / 2.0;
    sx = static_cast<int32_t>(cx - fx * cx);
    sy = static_cast<int32_t>(cy - fy * cy);
    sw = static_cast<int32_t>(w * fx);
    sh = static_cast<int32_t>(h * fy);
  }
  gdi_set_stretch_mode(dst->dc, GDI_COLORONCOLOR);
  if (!dst->one_bit) {
    gdi_bitmap* mask = image && !g_transparency ? nullptr : pm->own_bitmap;
    gdi_plg_blt(dst->dc, d, ps->dc, sx, sy, sw, sh, mask, sx, sy);
    return;
  }
  // A layer's mask: the pattern's coverage.
  gdi_dc* memory = gdi_create_compatible_dc(dc_front_dc(driver));
  gdi_bitmap* coverage = dc_pattern_mask_bitmap(w, h, !g_transparency, pattern);
  gdi_bitmap* previous = coverage ? gdi_select(memory, coverage) : nullptr;
  if (previous) {
    if (image)
      gdi_plg_blt(dst->dc, d, memory, sx, sy, sw, sh, nullptr, 0, 0);
    else
      gdi_bit_blt(dst->dc, d[0].x, d[0].y, w, h, memory, x0, y0, 0xCCEE0086);
    gdi_select(memory, previous);
  }
  gdi_delete_object(coverage);
  gdi_delete_dc(memory);
}

void dc_reset_transparency_mode() { g_transparency = -1; }
