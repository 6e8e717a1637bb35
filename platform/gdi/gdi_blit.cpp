// Raster operations: pattern fills, block copies, masked copies, copies onto
// a parallelogram and scaled device-independent bitmaps. The drawing library
// has no bitwise operations, so these walk the pixels themselves, one clip
// rectangle at a time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace {

// The operation codes carried out, by their ternary byte.
enum : uint8_t { OP_BLACK = 0x00, OP_DEST = 0xAA, OP_SRC = 0xCC, OP_OR = 0xEE, OP_PAT = 0xF0 };

bool op_known(uint8_t op) {
  return op == OP_BLACK || op == OP_DEST || op == OP_SRC || op == OP_OR || op == OP_PAT;
}

inline uint32_t apply(uint8_t op, uint32_t d, uint32_t s, uint32_t p) {
  switch (op) {
    case OP_BLACK: return 0;
    case OP_SRC: return s;
    case OP_OR: return d | s;
    case OP_PAT: return p;
    default: return d;
  }
}

// Turns source pixels into destination pixels (see gdi.h for the rules).
struct converter {
  enum { SAME, MONO_TO_COLOR, COLOR_TO_MONO } mode;
  uint32_t ink, paper;  // MONO_TO_COLOR: for 0 and for 1
  uint32_t bk;          // COLOR_TO_MONO: the colour that becomes white
  int src_bpp;
};

converter converter_for(const gdi_dc* dst, const gdi_bitmap* d, const gdi_bitmap* s) {
  converter c{converter::SAME, 0, 0, 0, s->bits_per_pixel};
  if (s->bits_per_pixel == 1 && d->bits_per_pixel != 1) {
    c.mode = converter::MONO_TO_COLOR;
    c.ink = gdi_resolve_rgb(dst, dst->text_color);
    c.paper = gdi_resolve_rgb(dst, dst->bk_color);
  } else if (s->bits_per_pixel != 1 && d->bits_per_pixel == 1) {
    c.mode = converter::COLOR_TO_MONO;
    c.bk = gdi_resolve_rgb(dst, dst->bk_color);
  }
  return c;
}

inline uint32_t fetch(const gdi_bitmap* s, int x, int y) {
  return s->bits_per_pixel == 1 ? gdi_row8(s, y)[x] : gdi_row32(s, y)[x];
}

inline uint32_t convert(const converter& c, uint32_t p) {
  switch (c.mode) {
    case converter::MONO_TO_COLOR: return p ? c.paper : c.ink;
    case converter::COLOR_TO_MONO: return (p & 0xFFFFFF) == c.bk ? 0xFF : 0x00;
    default: return p;
  }
}

inline uint32_t load(const gdi_bitmap* d, int x, int y) { return fetch(d, x, y); }
inline void store(gdi_bitmap* d, int x, int y, uint32_t p) {
  if (d->bits_per_pixel == 1)
    gdi_row8(d, y)[x] = uint8_t(p ? 0xFF : 0);
  else
    gdi_row32(d, y)[x] = p;
}

// The pixels a source rectangle is read from. A source that is also the
// destination is copied first, so overlapping copies read what was there.
struct source_view {
  const gdi_bitmap* bitmap;
  gdi_bitmap* copy;
  int dx, dy;  // source = destination + (dx, dy)
};

source_view view_source(gdi_bitmap* src, gdi_bitmap* dst, int dx, int dy, gdi_rect area) {
  source_view v{src, nullptr, dx, dy};
  if (src != dst) return v;
  const int w = area.right - area.left, h = area.bottom - area.top;
  v.copy = gdi_bitmap_new(w, h, src->bits_per_pixel);
  if (!v.copy) return v;
  const int bpp = src->bits_per_pixel == 1 ? 1 : 4;
  for (int y = 0; y < h; ++y)
    memcpy(gdi_row8(v.copy, y), gdi_row8(src, area.top + dy + y) + size_t(area.left + dx) * bpp,
           size_t(w) * bpp);
  v.bitmap = v.copy;
  v.dx = -area.left;
  v.dy = -area.top;
  return v;
}

// The destination rectangle whose source (and mask) pixels exist.
gdi_rect source_bounded(int x, int y, int w, int h, const gdi_bitmap* s, int sx, int sy) {
  gdi_rect r = gdi_rect_of(x, y, w, h);
  if (s) {
    const int64_t ox = int64_t(x) - sx, oy = int64_t(y) - sy;
    r.left = std::max(r.left, gdi_held(ox));
    r.top = std::max(r.top, gdi_held(oy));
    r.right = std::min(r.right, gdi_held(ox + s->width));
    r.bottom = std::min(r.bottom, gdi_held(oy + s->height));
  }
  return r;
}

bool valid_dc_pair(gdi_dc* dst, gdi_dc* src, gdi_bitmap** d, gdi_bitmap** s) {
  *d = gdi_dc_target(dst);
  *s = gdi_dc_target(src);
  return *d && *s;
}

// Fills the clipped boxes of a rectangle with one pixel value.
void fill_boxes(gdi_bitmap* target, const gdi_clip_rects& clip, uint32_t pixel) {
  const int bpp = target->bits_per_pixel == 1 ? 8 : 32;
  for (int i = 0; i < clip.count; ++i) {
    const pixman_box32_t& b = clip.boxes[i];
    pixman_fill(reinterpret_cast<uint32_t*>(target->data), target->stride / 4, bpp, b.x1, b.y1,
                b.x2 - b.x1, b.y2 - b.y1, bpp == 8 ? (pixel ? 0xFF : 0) : pixel);
  }
}

void finish(gdi_dc* dc, gdi_bitmap* target, gdi_rect area) {
  area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, target->width),
          std::min(area.bottom, target->height)};
  gdi_bitmap_end_rect(target, area);
  gdi_dc_changed(dc, area);
}

// A copy of the source at (sx, sy) to (x, y), into the clipped parts of
// area: draw(clip, view, converter) writes the pixels, with the source (and
// the mask, when there is one) readable and seen through a view that is a
// copy when the source is the target itself; then the area is marked
// changed. The shift is taken only when something is drawn: coordinates at
// the ends of the integer range clip to nothing first.
template <typename Draw>
void blit_translated(gdi_dc* dst, gdi_bitmap* d, gdi_bitmap* s, gdi_bitmap* mask, gdi_rect area, int x, int y,
                     int sx, int sy, Draw draw) {
  gdi_clip_rects clip;
  gdi_clip_begin(dst, d, area, &clip);
  if (clip.count > 0) {
    gdi_bitmap_begin_pixels(s);
    if (mask) gdi_bitmap_begin_pixels(mask);
    gdi_bitmap_begin_pixels(d);
    const pixman_box32_t* e = pixman_region32_extents(&clip.region);
    const source_view v = view_source(s, d, sx - x, sy - y, {e->x1, e->y1, e->x2, e->y2});
    draw(clip, v, converter_for(dst, d, s));
    gdi_bitmap_free(v.copy);
  }
  gdi_clip_end(&clip);
  finish(dst, d, area);
}

// One row of a translated copy with the operation `op`.
void copy_row(gdi_bitmap* d, int y, int x0, int x1, const source_view& v, const converter& c,
              uint8_t op, uint32_t pat) {
  const int sy = y + v.dy;
  if (op == OP_SRC && c.mode == converter::SAME) {
    const int bpp = d->bits_per_pixel == 1 ? 1 : 4;
    memcpy(gdi_row8(d, y) + size_t(x0) * bpp, gdi_row8(v.bitmap, sy) + size_t(x0 + v.dx) * bpp,
           size_t(x1 - x0) * bpp);
    return;
  }
  if (op == OP_OR && c.mode == converter::SAME && d->bits_per_pixel != 1) {
    uint32_t* dr = gdi_row32(d, y);
    const uint32_t* sr = gdi_row32(v.bitmap, sy) + v.dx;
    for (int x = x0; x < x1; ++x) dr[x] |= sr[x];
    return;
  }
  for (int x = x0; x < x1; ++x)
    store(d, x, y, apply(op, load(d, x, y), convert(c, fetch(v.bitmap, x + v.dx, sy)), pat));
}

}  // namespace

bool gdi_pat_blt(gdi_dc* dc, int x, int y, int width, int height, uint32_t rop) {
  gdi_bitmap* target = gdi_dc_target(dc);
  if (!target || width <= 0 || height <= 0) return false;
  rop &= 0xFFFFFF;
  uint32_t pixel;
  if (rop == GDI_BLACKNESS) {
    pixel = 0;
  } else if (rop == GDI_PATCOPY) {
    if (!dc->brush || dc->brush->null_brush) return true;
    pixel = gdi_pixel_for(dc, target, dc->brush->color);
  } else {
    return false;
  }
  const gdi_rect area = gdi_rect_of(x, y, width, height);
  gdi_clip_rects clip;
  gdi_clip_begin(dc, target, area, &clip);
  gdi_bitmap_begin_pixels(target);
  fill_boxes(target, clip, pixel);
  gdi_clip_end(&clip);
  finish(dc, target, area);
  return true;
}

bool gdi_pat_blt_later(gdi_dc* dc, int x, int y, int width, int height) {
  gdi_bitmap* target = gdi_dc_target(dc);
  if (!target || width <= 0 || height <= 0) return false;
  if (dc->kind != GDI_DC_MEMORY || target->bits_per_pixel != 32) return gdi_pat_blt(dc, x, y, width, height, GDI_PATCOPY);
  if (!dc->brush || dc->brush->null_brush) return true;
  auto* pending = new (std::nothrow) pixman_region32_t;
  if (!pending) return gdi_pat_blt(dc, x, y, width, height, GDI_PATCOPY);
  gdi_clip_rects clip;
  gdi_clip_begin(dc, target, gdi_rect_of(x, y, width, height), &clip);
  pixman_region32_init(pending);
  pixman_region32_copy(pending, &clip.region);
  gdi_clip_end(&clip);
  target->pending_fill = pending;
  target->pending_pixel = gdi_pixel_for(dc, target, dc->brush->color);
  return true;
}

void gdi_bitmap_drop_pending(gdi_bitmap* bitmap) {
  auto* pending = static_cast<pixman_region32_t*>(bitmap->pending_fill);
  if (!pending) return;
  bitmap->pending_fill = nullptr;
  pixman_region32_fini(pending);
  delete pending;
}

void gdi_bitmap_fill_pending(gdi_bitmap* bitmap) {
  auto* pending = static_cast<pixman_region32_t*>(bitmap->pending_fill);
  if (!pending) return;
  // Taken off first: the fill itself must not come back here.
  bitmap->pending_fill = nullptr;
  gdi_clip_rects clip;
  clip.region = *pending;
  clip.boxes = pixman_region32_rectangles(pending, &clip.count);
  gdi_bitmap_begin_pixels(bitmap);
  fill_boxes(bitmap, clip, bitmap->pending_pixel);
  const pixman_box32_t* e = pixman_region32_extents(pending);
  gdi_bitmap_end_rect(bitmap, {e->x1, e->y1, e->x2, e->y2});
  pixman_region32_fini(pending);
  delete pending;
}

bool gdi_bit_blt(gdi_dc* dst, int x, int y, int width, int height, gdi_dc* src, int sx, int sy,
                 uint32_t rop) {
  rop &= 0xFFFFFF;
  if (rop == GDI_BLACKNESS || rop == GDI_PATCOPY) return gdi_pat_blt(dst, x, y, width, height, rop);
  if (rop != GDI_SRCCOPY && rop != GDI_SRCPAINT) return false;
  // A bitmap over the window's own memory holds what the window would get.
  if (rop == GDI_SRCCOPY && gdi_show_window_bitmap(dst, x, y, width, height, src, sx, sy)) return true;
  gdi_bitmap *d, *s;
  if (!valid_dc_pair(dst, src, &d, &s) || width <= 0 || height <= 0) return false;
  const uint8_t op = uint8_t(rop >> 16);
  const gdi_rect area = source_bounded(x, y, width, height, s, sx, sy);
  blit_translated(dst, d, s, nullptr, area, x, y, sx, sy,
                  [&](const gdi_clip_rects& clip, const source_view& v, const converter& c) {
                    for (int i = 0; i < clip.count; ++i)
                      for (int row = clip.boxes[i].y1; row < clip.boxes[i].y2; ++row)
                        copy_row(d, row, clip.boxes[i].x1, clip.boxes[i].x2, v, c, op, 0);
                  });
  return true;
}

bool gdi_mask_blt(gdi_dc* dst, int x, int y, int width, int height, gdi_dc* src, int sx, int sy,
                  gdi_bitmap* mask, int mx, int my, uint32_t rop4) {
  if (!mask) return gdi_bit_blt(dst, x, y, width, height, src, sx, sy, rop4 & 0xFFFFFF);
  const uint8_t fore = uint8_t(rop4 >> 16), back = uint8_t(rop4 >> 24);
  if (!op_known(fore) || !op_known(back) || mask->kind != GDI_BITMAP || mask->bits_per_pixel != 1)
    return false;
  gdi_bitmap *d, *s;
  if (!valid_dc_pair(dst, src, &d, &s) || width <= 0 || height <= 0) return false;
  const uint32_t pat = dst->brush && !dst->brush->null_brush ? gdi_pixel_for(dst, d, dst->brush->color) : 0;
  gdi_rect area = source_bounded(x, y, width, height, s, sx, sy);
  const gdi_rect m = source_bounded(x, y, width, height, mask, mx, my);
  area = {std::max(area.left, m.left), std::max(area.top, m.top), std::min(area.right, m.right),
          std::min(area.bottom, m.bottom)};
  blit_translated(dst, d, s, mask, area, x, y, sx, sy, [&](const gdi_clip_rects& clip, const source_view& v,
                                                           const converter& c) {
    const bool copy_or_paint = fore == OP_SRC && back == OP_OR && c.mode == converter::SAME &&
                               d->bits_per_pixel != 1;
    for (int i = 0; i < clip.count; ++i) {
      const pixman_box32_t& b = clip.boxes[i];
      for (int row = b.y1; row < b.y2; ++row) {
        const uint8_t* mr = gdi_row8(mask, row - y + my) - x + mx;
        if (copy_or_paint) {
          // Composing a layer through its coverage mask: drawn pixels are
          // copied, undrawn ones (black) ORed in, which leaves the
          // destination as it was.
          uint32_t* dr = gdi_row32(d, row);
          const uint32_t* sr = gdi_row32(v.bitmap, row + v.dy) + v.dx;
          for (int col = b.x1; col < b.x2; ++col) dr[col] = mr[col] ? sr[col] : dr[col] | sr[col];
          continue;
        }
        for (int col = b.x1; col < b.x2; ++col) {
          const uint8_t op = mr[col] ? fore : back;
          store(d, col, row,
                apply(op, load(d, col, row), convert(c, fetch(v.bitmap, col + v.dx, row + v.dy)), pat));
        }
      }
    }
  });
  return true;
}

bool gdi_plg_blt(gdi_dc* dst, const gdi_point points[3], gdi_dc* src, int sx, int sy, int width,
                 int height, gdi_bitmap* mask, int mx, int my) {
  gdi_bitmap *d, *s;
  if (!points || !valid_dc_pair(dst, src, &d, &s) || width <= 0 || height <= 0) return false;
  if (mask && (mask->kind != GDI_BITMAP || mask->bits_per_pixel != 1)) return false;
  // Source (u, v) lands on p0 + u/w (p1 - p0) + v/h (p2 - p0); invert that.
  const double ax = (double(points[1].x) - points[0].x) / width, ay = (double(points[1].y) - points[0].y) / width;
  const double bx = (double(points[2].x) - points[0].x) / height, by = (double(points[2].y) - points[0].y) / height;
  const double det = ax * by - bx * ay;
  if (std::fabs(det) < 1e-12) return false;
  const double iux = by / det, iuy = -bx / det, ivx = -ay / det, ivy = ax / det;
  // A pixel that spans millions of source pixels is a parallelogram of no
  // area, as flat as a zero determinant.
  constexpr double kMaxStep = double(1 << 24);
  if (std::fabs(iux) > kMaxStep || std::fabs(iuy) > kMaxStep || std::fabs(ivx) > kMaxStep ||
      std::fabs(ivy) > kMaxStep)
    return false;
  const int64_t cx[4] = {points[0].x, points[1].x, points[2].x,
                         int64_t(points[1].x) + points[2].x - points[0].x};
  const int64_t cy[4] = {points[0].y, points[1].y, points[2].y,
                         int64_t(points[1].y) + points[2].y - points[0].y};
  const int64_t left = *std::min_element(cx, cx + 4), right = *std::max_element(cx, cx + 4);
  const int64_t top = *std::min_element(cy, cy + 4), bottom = *std::max_element(cy, cy + 4);
  const gdi_rect area{gdi_held(left), gdi_held(top), gdi_held(right + 1), gdi_held(bottom + 1)};
  // Source pixels outside the source (or mask) bitmap are not drawn.
  const int64_t u_end = std::min<int64_t>(width, int64_t(s->width) - sx);
  const int64_t v_end = std::min<int64_t>(height, int64_t(s->height) - sy);
  const int64_t u_begin = std::max<int64_t>(0, -int64_t(sx)), v_begin = std::max<int64_t>(0, -int64_t(sy));
  const int64_t mu_begin = mask ? std::max<int64_t>(0, -int64_t(mx)) : 0;
  const int64_t mv_begin = mask ? std::max<int64_t>(0, -int64_t(my)) : 0;
  const int64_t mu_end = mask ? int64_t(mask->width) - mx : width, mv_end = mask ? int64_t(mask->height) - my : height;
  const int64_t ulo = std::max(u_begin, mu_begin), uhi = std::min(u_end, mu_end);
  const int64_t vlo = std::max(v_begin, mv_begin), vhi = std::min(v_end, mv_end);
  gdi_clip_rects clip;
  gdi_clip_begin(dst, d, area, &clip);
  if (clip.count > 0 && ulo < uhi && vlo < vhi) {
    gdi_bitmap_begin_pixels(s);
    if (mask) gdi_bitmap_begin_pixels(mask);
    gdi_bitmap_begin_pixels(d);
    // Reading from the bitmap being drawn: take the source rectangle first.
    const source_view view = view_source(
        s, d, 0, 0, {sx + int(ulo), sy + int(vlo), sx + int(uhi), sy + int(vhi)});
    const int ox = view.copy ? view.dx : 0, oy = view.copy ? view.dy : 0;
    const converter c = converter_for(dst, d, s);
    constexpr double kOne = 4294967296.0;  // 32 fraction bits
    const int64_t du = std::llround(iux * kOne), dv = std::llround(ivx * kOne);
    for (int i = 0; i < clip.count; ++i) {
      const pixman_box32_t& b = clip.boxes[i];
      for (int row = b.y1; row < b.y2; ++row) {
        const double rx = b.x1 + 0.5 - double(points[0].x), ry = row + 0.5 - double(points[0].y);
        const double u0 = iux * rx + iuy * ry, v0 = ivx * rx + ivy * ry;
        // Only the columns whose source pixel exists are walked; a column
        // more on each side is left to the test in the walk.
        double first = b.x1, last = b.x2 - 1;
        auto narrow = [&](double start, double step, int64_t lo, int64_t hi) {
          if (step == 0) {
            if (start < double(lo) || start >= double(hi)) last = first - 1;
            return;
          }
          double a = (double(lo) - start) / step, z = (double(hi) - start) / step;
          if (a > z) std::swap(a, z);
          first = std::max(first, b.x1 + std::floor(a) - 1);
          last = std::min(last, b.x1 + std::ceil(z) + 1);
        };
        narrow(u0, iux, ulo, uhi);
        narrow(v0, ivx, vlo, vhi);
        if (first > last) continue;
        const int c0 = int(first), c1 = int(last) + 1;
        int64_t uf = std::llround((u0 + iux * (c0 - b.x1)) * kOne);
        int64_t vf = std::llround((v0 + ivx * (c0 - b.x1)) * kOne);
        for (int col = c0; col < c1; ++col, uf += du, vf += dv) {
          const int64_t u = uf >> 32, v = vf >> 32;
          if (u < ulo || u >= uhi || v < vlo || v >= vhi) continue;
          if (mask && !gdi_row8(mask, int(v) + my)[u + mx]) continue;
          store(d, col, row, convert(c, fetch(view.bitmap, int(u) + sx + ox, int(v) + sy + oy)));
        }
      }
    }
    gdi_bitmap_free(view.copy);
  }
  gdi_clip_end(&clip);
  finish(dst, d, area);
  return true;
}

int gdi_stretch_dib_bits(gdi_dc* dc, int x, int y, int width, int height, int sx, int sy,
                         int src_width, int src_height, const void* bits, size_t bits_size,
                         const gdi_dib_header* header, const gdi_rgb_quad* colors, uint32_t rop) {
  gdi_bitmap* target = gdi_dc_target(dc);
  gdi_dib_shape dib;
  rop &= 0xFFFFFF;
  if (!target || !bits || !gdi_dib_shape_of(header, &dib)) return 0;
  if (rop != GDI_SRCCOPY && rop != GDI_SRCPAINT) return 0;
  if (width == 0 || height == 0 || src_width == 0 || src_height == 0) return 0;
  if (bits_size < size_t(dib.stride) * size_t(dib.rows)) return 0;
  // Negative sizes mirror; the rectangles themselves are kept positive.
  const bool flip_x = (width < 0) != (src_width < 0), flip_y = (height < 0) != (src_height < 0);
  int64_t dx = x, dy = y, dw = width, dh = height, ssx = sx, ssy = sy, sw = src_width, sh = src_height;
  if (dw < 0) dx += dw, dw = -dw;
  if (dh < 0) dy += dh, dh = -dh;
  if (sw < 0) ssx += sw, sw = -sw;
  if (sh < 0) ssy += sh, sh = -sh;
  // The source rectangle's first row counted from the top of the image.
  const int64_t src_top = dib.top_down ? ssy : int64_t(dib.rows) - ssy - sh;
  const uint8_t op = uint8_t(rop >> 16);
  const auto* pixels = static_cast<const uint8_t*>(bits);
  const gdi_rect area = gdi_rect_of(dx, dy, dw, dh);
  gdi_clip_rects clip;
  gdi_clip_begin(dc, target, area, &clip);
  gdi_bitmap_begin_pixels(target);
  // Source columns of the destination columns that can be drawn. Every
  // index below lies in [0, size), so the products stay under 2^63.
  const pixman_box32_t* e = pixman_region32_extents(&clip.region);
  std::vector<int64_t> cols(clip.count > 0 ? size_t(e->x2 - e->x1) : 0);
  for (size_t i = 0; i < cols.size(); ++i) {
    const int64_t at = e->x1 + int64_t(i) - dx;
    const int64_t k = flip_x ? dw - 1 - at : at;
    cols[i] = ssx + (2 * k + 1) * sw / (2 * dw);
  }
  for (int b = 0; b < clip.count; ++b) {
    const pixman_box32_t& box = clip.boxes[b];
    for (int row = box.y1; row < box.y2; ++row) {
      const int64_t j = flip_y ? dh - 1 - (row - dy) : row - dy;
      const int64_t image_row = src_top + (2 * j + 1) * sh / (2 * dh);
      if (image_row < 0 || image_row >= dib.rows) continue;
      const uint8_t* scan = pixels + size_t(gdi_dib_scan_of(dib, int(image_row))) * dib.stride;
      for (int col = box.x1; col < box.x2; ++col) {
        const int64_t sc = cols[size_t(col - e->x1)];
        if (sc < 0 || sc >= dib.width) continue;
        uint32_t p = gdi_dib_pixel(dib, scan, int(sc), colors);
        if (target->bits_per_pixel == 1) p = gdi_mono_of_rgb(p);
        store(target, col, row, apply(op, load(target, col, row), p, 0));
      }
    }
  }
  gdi_clip_end(&clip);
  finish(dc, target, area);
  return int(std::min<int64_t>(dh, INT32_MAX));
}
