// Records and helpers shared by the modules of the drawing layer.
#pragma once

#include <cairo.h>
#include <pixman.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/gdi/gdi.h"

enum gdi_dc_kind { GDI_DC_SCREEN, GDI_DC_WINDOW, GDI_DC_MEMORY };

struct gdi_window_buffer;

struct gdi_figure {
  int first, count;  // in the path's points
  bool closed;
};

struct gdi_dc {
  gdi_dc_kind kind;
  void* window;
  gdi_window_buffer* buffer;  // window contexts
  gdi_bitmap* bitmap;         // memory contexts: the selected bitmap
  gdi_pen* pen;
  gdi_brush* brush;
  gdi_palette* palette;
  gdi_region* clip;  // own copy, or null for none
  uint32_t clip_serial;
  bool clip_is_part;  // see gdi_clip_to_part
  bool part_of_whole;  // the clip is part of `whole`, else of no clip
  gdi_rect whole;
  int bk_mode, stretch_mode, poly_fill_mode, map_mode;
  uint32_t text_align;
  gdi_color text_color, bk_color;
  gdi_point position;
  // Path under construction (open) or finished (closed) until filled or stroked.
  enum { PATH_NONE, PATH_OPEN, PATH_CLOSED } path_state;
  std::vector<gdi_figure> path;
  std::vector<gdi_point> path_points;
};

// Objects.
void gdi_object_hold(gdi_object* object);
void gdi_object_drop(gdi_object* object);  // frees a deleted object at 0

// Bitmaps.
gdi_bitmap* gdi_bitmap_new(int width, int height, int bits_per_pixel);
// A 32-bit bitmap over memory it does not own (freeing it leaves the memory).
gdi_bitmap* gdi_bitmap_over(uint8_t* data, int width, int height, int stride);
void gdi_bitmap_free(gdi_bitmap* bitmap);
// Puts the bitmap over other memory it does not own, or (null data) over
// memory of its own (of its size unless one is given), holding its pixels
// when `keep`.
bool gdi_bitmap_rebase(gdi_bitmap* bitmap, uint8_t* data, int width, int height, int stride, bool keep);
// A bitmap over a window's memory is made to follow it before its pixels are
// touched; one that is freed lets the window go.
void gdi_window_bitmap_follow(gdi_bitmap* bitmap);
// A fill left for later is made before the pixels are touched.
void gdi_bitmap_fill_pending(gdi_bitmap* bitmap);
void gdi_bitmap_drop_pending(gdi_bitmap* bitmap);
inline void gdi_bitmap_ready(gdi_bitmap* bitmap) {
  if (bitmap && bitmap->window_buffer) gdi_window_bitmap_follow(bitmap);
  if (bitmap && bitmap->pending_fill) gdi_bitmap_fill_pending(bitmap);
}
void gdi_window_bitmap_freed(gdi_bitmap* bitmap);
// Memory of its own for it, with its pixels when `keep`; false (still over
// the window's memory) when there is none.
bool gdi_window_bitmap_unlend(gdi_bitmap* bitmap, bool keep);
// Copying a bitmap over a window's memory to that window's context at the
// same place: shown, nothing copied. False when it is not that case.
bool gdi_show_window_bitmap(gdi_dc* dst, int x, int y, int width, int height, gdi_dc* src, int sx, int sy);
bool gdi_bitmap_resize(gdi_bitmap* bitmap, int width, int height);  // keeps the top-left
// Copies the top-left of `from` that fits into rows of the same depth.
void gdi_copy_top_left(uint8_t* to, int to_stride, int width, int height, gdi_bitmap* from);
inline uint32_t* gdi_row32(const gdi_bitmap* b, int y) {
  return reinterpret_cast<uint32_t*>(b->data + size_t(y) * size_t(b->stride));
}
inline uint8_t* gdi_row8(const gdi_bitmap* b, int y) { return b->data + size_t(y) * size_t(b->stride); }
// Before and after touching pixels without the drawing library.
void gdi_bitmap_begin_pixels(gdi_bitmap* bitmap);
void gdi_bitmap_end_pixels(gdi_bitmap* bitmap, int x, int y, int width, int height);
// Before the vector library draws on the bitmap: it is told what changed
// behind its back, and its drawing is flushed at the next begin.
void gdi_bitmap_cairo_ready(gdi_bitmap* bitmap);
inline void gdi_bitmap_end_rect(gdi_bitmap* bitmap, gdi_rect r);

// Sets n 32-bit pixels. The C library fills with the widest stores the
// processor has, which a portable build's own loop does not reach; short
// runs cost less without a call, as four-pixel stores that overlap at the
// end instead of a loop whose end the processor would guess wrong.
inline void gdi_fill32(uint32_t* at, size_t n, uint32_t pixel) {
  static_assert(sizeof(wchar_t) == sizeof(uint32_t));
  if (n >= 16) {
    std::wmemset(reinterpret_cast<wchar_t*>(at), static_cast<wchar_t>(pixel), n);
    return;
  }
  const uint32_t four[4] = {pixel, pixel, pixel, pixel};
  if (n >= 8) {
    std::memcpy(at, four, sizeof four);
    std::memcpy(at + 4, four, sizeof four);
    std::memcpy(at + n - 8, four, sizeof four);
    std::memcpy(at + n - 4, four, sizeof four);
  } else if (n >= 4) {
    std::memcpy(at, four, sizeof four);
    std::memcpy(at + n - 4, four, sizeof four);
  } else {
    for (size_t i = 0; i < n; ++i) at[i] = pixel;
  }
}

// The first k and the last k of n pixels (k <= n <= 2k), which together are
// all of them: both read before either is written.
template <size_t k>
inline void gdi_copy_ends32(uint32_t* to, const uint32_t* from, size_t n) {
  uint32_t head[k], tail[k];
  std::memcpy(head, from, sizeof head);
  std::memcpy(tail, from + n - k, sizeof tail);
  std::memcpy(to, head, sizeof head);
  std::memcpy(to + n - k, tail, sizeof tail);
}

// Copies n 32-bit pixels between places that do not overlap; short copies,
// as in gdi_fill32, as stores that overlap at the end instead of a call.
inline void gdi_copy32(uint32_t* to, const uint32_t* from, size_t n) {
  if (n > 8)
    std::memcpy(to, from, n * sizeof(uint32_t));
  else if (n >= 4)
    gdi_copy_ends32<4>(to, from, n);
  else if (n >= 2)
    gdi_copy_ends32<2>(to, from, n);
  else if (n == 1)
    *to = *from;
}

// Geometry of a device-independent bitmap as this layer reads or writes it.
struct gdi_dib_shape {
  int width, rows, stride, bits;
  bool top_down;
};
bool gdi_dib_shape_of(const gdi_dib_header* header, gdi_dib_shape* out);
// The scan line that holds image row y (counted from the top).
inline int gdi_dib_scan_of(const gdi_dib_shape& d, int y) { return d.top_down ? y : d.rows - 1 - y; }
// DIB pixel x of a scan line as 0x00RRGGBB.
uint32_t gdi_dib_pixel(const gdi_dib_shape& d, const uint8_t* scan, int x, const gdi_rgb_quad* colors);

// The bitmap a context draws into (null: nothing to draw on). Window
// contexts follow the window's client size first.
gdi_bitmap* gdi_dc_target(gdi_dc* dc);
// Shows a changed device rectangle when the context belongs to a window.
void gdi_dc_changed(gdi_dc* dc, gdi_rect rect);

// Colours. A pixel value is what the target stores: 0x00RRGGBB for colour
// bitmaps, 0x00 or 0xFF for monochrome ones.
uint32_t gdi_resolve_rgb(const gdi_dc* dc, gdi_color color);  // 0x00RRGGBB
uint32_t gdi_pixel_for(const gdi_dc* dc, const gdi_bitmap* target, gdi_color color);
inline uint32_t gdi_rgb_to_pixel(gdi_color c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
inline gdi_color gdi_pixel_to_rgb(uint32_t p) { return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16; }
inline uint8_t gdi_mono_of_rgb(uint32_t rgb) {
  // The nearer of black and white.
  return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) >= 383 ? 0xFF : 0x00;
}

// Clipping: the parts of `area` (device pixels, exclusive right and bottom)
// that lie inside both the target and the context's clip region.
struct gdi_clip_rects {
  pixman_region32_t region;
  int count;
  const pixman_box32_t* boxes;
};
void gdi_clip_begin(gdi_dc* dc, const gdi_bitmap* target, gdi_rect area, gdi_clip_rects* out);
void gdi_clip_end(gdi_clip_rects* clip);
bool gdi_dc_clip_contains(const gdi_dc* dc, int x, int y);

// A drawing context on the target with the context's clip applied, or null.
// A shape that reaches no further than `reach` may be given only the
// rectangles of the clip that meet it.
cairo_t* gdi_cairo_for(gdi_dc* dc, gdi_bitmap* target, const pixman_box32_t* reach = nullptr);
void gdi_cairo_set_color(cairo_t* cr, const gdi_dc* dc, const gdi_bitmap* target, gdi_color color);

// Regions.
pixman_region32_t* gdi_region_data(gdi_region* region);

// Boxes of a clip region (right and bottom exclusive): whether two meet, and
// whether one holds the other, each asked without a branch for every side.
inline bool gdi_box_meets(const pixman_box32_t& a, const pixman_box32_t& b) {
  return (a.x1 < b.x2) & (b.x1 < a.x2) & (a.y1 < b.y2) & (b.y1 < a.y2);
}
inline bool gdi_box_holds(const pixman_box32_t& outer, const pixman_box32_t& inner) {
  return (outer.x1 <= inner.x1) & (inner.x2 <= outer.x2) & (outer.y1 <= inner.y1) & (inner.y2 <= outer.y2);
}
// A region's boxes come in bands from the top: the first that reaches below
// row y, found by halving.
inline int gdi_first_box_reaching(const pixman_box32_t* boxes, int n, int y) {
  int i = 0;
  for (int hi = n; i < hi;) {
    const int mid = i + (hi - i) / 2;
    if (boxes[mid].y2 <= y) i = mid + 1; else hi = mid;
  }
  return i;
}
uint32_t gdi_next_clip_serial();

// Lines with one-pixel pens, shared by lines, paths and fills.
struct gdi_line_style {
  const gdi_pen* pen;
  uint32_t pixel;     // ink
  uint32_t gap_pixel; // gaps in opaque background mode
  bool opaque_gaps;
  int dash_index;     // where the style stands, carried across segments
  uint32_t dash_left;
};
void gdi_line_style_init(gdi_line_style* style, gdi_dc* dc, const gdi_bitmap* target, const gdi_pen* pen);
// Draws from a to b; the end pixel is drawn only when `last` is set. The
// pixels written are added to `touched`; the caller ends the pixel access.
void gdi_thin_line(gdi_dc* dc, gdi_bitmap* target, gdi_line_style* style, gdi_point a, gdi_point b,
                   bool last, gdi_rect* touched);
// The `segments` lines from each point to the next, the last point's line
// going round to the first, each drawn as gdi_thin_line draws it.
void gdi_thin_lines(gdi_dc* dc, gdi_bitmap* target, gdi_line_style* style, const gdi_point* points, int count,
                    int segments, bool last, gdi_rect* touched);
bool gdi_pen_is_thin(const gdi_pen* pen);

// Device rectangles are worked out in 64 bits and held to a range far beyond
// any bitmap, so that no edge overflows however far away it lies.
constexpr int64_t GDI_FAR = int64_t(1) << 30;
inline int32_t gdi_held(int64_t v) { return int32_t(v < -GDI_FAR ? -GDI_FAR : v > GDI_FAR ? GDI_FAR : v); }
inline gdi_rect gdi_rect_of(int64_t x, int64_t y, int64_t w, int64_t h) {
  return {gdi_held(x), gdi_held(y), gdi_held(x + w), gdi_held(y + h)};
}
inline void gdi_rect_add(gdi_rect* r, gdi_rect add) {
  if (add.left >= add.right || add.top >= add.bottom) return;
  if (r->left >= r->right || r->top >= r->bottom) { *r = add; return; }
  if (add.left < r->left) r->left = add.left;
  if (add.top < r->top) r->top = add.top;
  if (add.right > r->right) r->right = add.right;
  if (add.bottom > r->bottom) r->bottom = add.bottom;
}
inline void gdi_bitmap_end_rect(gdi_bitmap* bitmap, gdi_rect r) { gdi_rect_add(&bitmap->cairo_stale, r); }
