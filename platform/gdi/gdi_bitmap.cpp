// Bitmaps: their pixel stores, monochrome bitmaps from packed bits, and the
// conversions to and from device-independent bitmaps.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace {

constexpr int kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(1) << 26;

// Rejects zero or negative sides and caps the pixel count at 2^26. The product is taken in 64 bits
// so that 32767 × 32767 cannot overflow an int. For example, 30000 × 30000 is 900,000,000 pixels,
// which is over the cap and refused.
bool size_ok(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         int64_t(width) * height <= kMaxPixels;
}

// Caches the surface's data pointer, stride and size, and resets the drawn flag and the stale
// rectangle. It must run after every surface change, because the cached pointer belongs to the old
// surface.
void attach_surface(gdi_bitmap* b, cairo_surface_t* s) {
  b->surface = s;
  b->cairo_drew = false;
  b->cairo_stale = gdi_rect{0, 0, 0, 0};
  b->data = cairo_image_surface_get_data(s);
  b->stride = cairo_image_surface_get_stride(s);
  b->width = cairo_image_surface_get_width(s);
  b->height = cairo_image_surface_get_height(s);
}

// 1-bit bitmaps are stored as A8, one byte per pixel holding 0 or 0xFF; the rest are RGB24 in
// 32-bit words. A failed create still returns an error surface, which has to be destroyed before
// returning null.
cairo_surface_t* new_surface(int width, int height, int bits_per_pixel) {
  cairo_surface_t* s = cairo_image_surface_create(
      bits_per_pixel == 1 ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// The cached cairo context draws on the current surface, so it is destroyed before that surface is
// replaced or freed.
void drop_context(gdi_bitmap* b) {
  if (b->context) cairo_destroy(static_cast<cairo_t*>(b->context));
  b->context = nullptr;
  b->context_clip = 0;
  b->context_part = false;
}

}  // namespace

// Accepts only uncompressed 1-, 24- and 32-bit headers. A negative height means the rows are
// stored top-down: a height of -3 gives 3 rows with top_down set.
bool gdi_dib_shape_of(const gdi_dib_header* h, gdi_dib_shape* out) {
  if (!h || h->size < sizeof(gdi_dib_header) || h->compression != 0) return false;
  if (h->bit_count != 1 && h->bit_count != 24 && h->bit_count != 32) return false;
  if (h->width <= 0 || h->width > kMaxSide || h->height == 0 || h->height < -kMaxSide ||
      h->height > kMaxSide)
    return false;
  out->width = h->width;
  out->rows = h->height < 0 ? -h->height : h->height;
  out->top_down = h->height < 0;
  out->bits = h->bit_count;
  out->stride = gdi_dib_stride(h->width, h->bit_count);
  return true;
}

namespace {

uint32_t quad_rgb(const gdi_rgb_quad* colors, int index) {
  // Without a colour table, index 0 is black and 1 is white. With a table, the entry is packed as
  // 0xRRGGBB.
  if (!colors) return index ? 0xFFFFFF : 0;
  const gdi_rgb_quad& q = colors[index];
  return uint32_t(q.red) << 16 | uint32_t(q.green) << 8 | q.blue;
}

}  // namespace

uint32_t gdi_dib_pixel(const gdi_dib_shape& d, const uint8_t* scan, int x, const gdi_rgb_quad* colors) {
  switch (d.bits) {
    // Bits run most significant first. For x = 9 that is byte 1 shifted right by 6. 24-bit pixels
    // are stored blue, green, red; for 32-bit, the top byte of the word is dropped.
    case 1: return quad_rgb(colors, scan[x >> 3] >> (7 - (x & 7)) & 1);
    case 24: return uint32_t(scan[3 * x + 2]) << 16 | uint32_t(scan[3 * x + 1]) << 8 | scan[3 * x];
    default: return reinterpret_cast<const uint32_t*>(scan)[x] & 0xFFFFFF;
  }
}

gdi_bitmap* gdi_bitmap_new(int width, int height, int bits_per_pixel) {
  // Only 1 and 32 bits per pixel are made here.
  if (!size_ok(width, height) || (bits_per_pixel != 1 && bits_per_pixel != 32)) return nullptr;
  cairo_surface_t* s = new_surface(width, height, bits_per_pixel);
  if (!s) return nullptr;
  auto* b = new gdi_bitmap{};
  b->kind = GDI_BITMAP;
  b->bits_per_pixel = bits_per_pixel;
  attach_surface(b, s);
  return b;
}

gdi_bitmap* gdi_bitmap_over(uint8_t* data, int width, int height, int stride) {
  // Wraps caller memory. The stride must hold width * 4 bytes and be a multiple of 4, as RGB24
  // requires.
  if (!data || !size_ok(width, height) || stride < width * 4 || stride % 4 != 0) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, height, stride);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto* b = new gdi_bitmap{};
  b->kind = GDI_BITMAP;
  b->bits_per_pixel = 32;
  attach_surface(b, s);
  return b;
}

void gdi_bitmap_free(gdi_bitmap* bitmap) {
  if (!bitmap) return;
  // Order matters: the window's hold is released and the pending fill and context are dropped
  // before the surface goes.
  if (bitmap->window_buffer) gdi_window_bitmap_freed(bitmap);
  gdi_bitmap_drop_pending(bitmap);
  drop_context(bitmap);
  cairo_surface_destroy(static_cast<cairo_surface_t*>(bitmap->surface));
  delete bitmap;
}

bool gdi_bitmap_resize(gdi_bitmap* bitmap, int width, int height) {
  if (!bitmap || !size_ok(width, height)) return false;
  // A same-size request returns true without reallocating. Otherwise rebase with keep set copies
  // the overlapping top-left pixels.
  gdi_bitmap_ready(bitmap);
  if (bitmap->window_buffer && !gdi_window_bitmap_unlend(bitmap, true)) return false;
  if (width == bitmap->width && height == bitmap->height) return true;
  return gdi_bitmap_rebase(bitmap, nullptr, width, height, 0, true);
}

void gdi_copy_top_left(uint8_t* to, int to_stride, int width, int height, gdi_bitmap* from) {
  // Flushes cairo's pending drawing first. It then copies the overlap, e.g. a 10×5 source into a
  // 4×8 target gives 5 rows of 16 bytes; mono rows use 1 byte per pixel.
  gdi_bitmap_begin_pixels(from);
  const int rows = std::min(height, from->height);
  const size_t bytes = size_t(std::min(width, from->width)) * (from->bits_per_pixel == 1 ? 1 : 4);
  for (int y = 0; y < rows; ++y) memcpy(to + size_t(y) * size_t(to_stride), gdi_row8(from, y), bytes);
}

bool gdi_bitmap_rebase(gdi_bitmap* bitmap, uint8_t* data, int width, int height, int stride, bool keep) {
  if (!bitmap) return false;
  cairo_surface_t* s = nullptr;
  // Caller memory is only wrapped for 32-bit bitmaps. Without data, a new surface is made, and a
  // non-positive size keeps the current one.
  if (data) {
    if (bitmap->bits_per_pixel != 32 || !size_ok(width, height) || stride < width * 4 || stride % 4 != 0)
      return false;
    s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return false;
    }
  } else {
    if (width <= 0 || height <= 0) {
      width = bitmap->width;
      height = bitmap->height;
    }
    if (!(s = new_surface(width, height, bitmap->bits_per_pixel))) return false;
  }
  if (keep) {
    // The old pixels are copied before the old surface is destroyed. mark_dirty tells cairo they
    // were written behind its back.
    gdi_copy_top_left(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), width, height, bitmap);
    cairo_surface_mark_dirty(s);
  }
  drop_context(bitmap);
  cairo_surface_destroy(static_cast<cairo_surface_t*>(bitmap->surface));
  attach_surface(bitmap, s);
  return true;
}

void gdi_bitmap_begin_pixels(gdi_bitmap* bitmap) {
  // Flushes only when cairo has drawn since the last direct pixel access.
  if (!bitmap->cairo_drew) return;
  bitmap->cairo_drew = false;
  cairo_surface_flush(static_cast<cairo_surface_t*>(bitmap->surface));
}

void gdi_bitmap_end_pixels(gdi_bitmap* bitmap, int x, int y, int width, int height) {
  // Grows the stale rectangle. Cairo is told about it only when gdi_bitmap_cairo_ready runs.
  gdi_rect_add(&bitmap->cairo_stale, gdi_rect_of(x, y, width, height));
}

void gdi_bitmap_cairo_ready(gdi_bitmap* bitmap) {
  gdi_rect& r = bitmap->cairo_stale;
  // An empty stale rectangle is skipped. cairo_drew is then set, so the next direct access
  // flushes.
  if (r.left < r.right && r.top < r.bottom)
    cairo_surface_mark_dirty_rectangle(static_cast<cairo_surface_t*>(bitmap->surface), r.left, r.top,
                                       r.right - r.left, r.bottom - r.top);
  r = gdi_rect{0, 0, 0, 0};
  bitmap->cairo_drew = true;
}

gdi_bitmap* gdi_create_compatible_bitmap(gdi_dc*, int width, int height) {
  return gdi_bitmap_new(width, height, 32);
}

gdi_bitmap* gdi_create_bitmap(int width, int height, int bits_per_pixel, const void* bits) {
  if (bits_per_pixel != 1) return nullptr;
  gdi_bitmap* b = gdi_bitmap_new(width, height, 1);
  // Null bits return the surface as newly made, which the tests expect to read as black.
  if (!b || !bits) return b;
  // Source rows are padded to 16-bit words: a width of 20 gives 2 words, 4 bytes.
  const int row_bytes = ((width + 15) / 16) * 2;
  const auto* src = static_cast<const uint8_t*>(bits);
  // Glyph caches make these by the thousand: eight pixels a source byte.
  static const auto spread = [] {
    // Each byte expands to eight 0x00/0xFF pixels, leftmost bit first. For example, 0xC0 becomes
    // FF FF 00 00 00 00 00 00.
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i) table[v][i] = (v >> (7 - i) & 1) ? 0xFF : 0x00;
    return table;
  }();
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + size_t(y) * row_bytes;
    uint8_t* d = gdi_row8(b, y);
    int x = 0;
    for (; x + 8 <= width; x += 8) memcpy(d + x, spread[s[x >> 3]].data(), 8);
    // The last partial byte writes only width - x pixels, so its padding bits are never stored.
    if (x < width) memcpy(d + x, spread[s[x >> 3]].data(), size_t(width - x));
  }
  gdi_bitmap_end_pixels(b, 0, 0, width, height);
  return b;
}

gdi_bitmap* gdi_create_dib_bitmap(gdi_dc* dc, const gdi_dib_header* header, const void* bits,
                                  size_t bits_size, const gdi_rgb_quad* colors) {
  if (!header || header->width <= 0 || header->height == 0) return nullptr;
  // Negated in 64 bits, so the most negative int height cannot overflow.
  const int64_t rows = header->height < 0 ? -int64_t(header->height) : header->height;
  if (rows > kMaxSide) return nullptr;
  gdi_bitmap* b = gdi_bitmap_new(header->width, int(rows), 32);
  // The bitmap is always 32-bit. If the given bits cannot be converted, for example because the
  // buffer is too short, it is freed and null is returned.
  if (b && bits && !gdi_set_dib_bits(dc, b, 0, int(rows), bits, bits_size, header, colors)) {
    gdi_bitmap_free(b);
    return nullptr;
  }
  return b;
}

bool gdi_get_bitmap_size(const gdi_bitmap* bitmap, int* width, int* height, int* bits_per_pixel) {
  if (!bitmap || bitmap->kind != GDI_BITMAP) return false;
  gdi_bitmap_ready(const_cast<gdi_bitmap*>(bitmap));
  if (width) *width = bitmap->width;
  if (height) *height = bitmap->height;
  if (bits_per_pixel) *bits_per_pixel = bitmap->bits_per_pixel;
  return true;
}

int gdi_set_dib_bits(gdi_dc* dc, gdi_bitmap* bitmap, int first, int count, const void* bits,
                     size_t bits_size, const gdi_dib_header* header, const gdi_rgb_quad* colors) {
  gdi_dib_shape d;
  // Returns the number of scan lines written, or 0 on failure.
  if (!bitmap || !bits || !gdi_dib_shape_of(header, &d) || first < 0 || count <= 0) return 0;
  gdi_bitmap_ready(bitmap);
  if (first >= d.rows) return 0;
  // Clamps the count before the size check. For example, with first 0 and count 5 over 2 rows,
  // only 2 strides are needed.
  if (count > d.rows - first) count = d.rows - first;
  if (bits_size < size_t(d.stride) * size_t(count)) return 0;
  const auto* src = static_cast<const uint8_t*>(bits);
  // DIB columns beyond the bitmap are dropped, and bitmap columns beyond the DIB are left
  // untouched.
  const int cols = d.width < bitmap->width ? d.width : bitmap->width;
  gdi_bitmap_begin_pixels(bitmap);
  for (int s = first; s < first + count; ++s) {
    // The row returned for scan s is used as y; rows past the bitmap's height are skipped.
    const int y = gdi_dib_scan_of(d, s);
    if (y >= bitmap->height) continue;
    // The bits start at scan `first`, so the offset is relative to it.
    const uint8_t* scan = src + size_t(s - first) * d.stride;
    if (bitmap->bits_per_pixel == 1) {
      uint8_t* row = gdi_row8(bitmap, y);
      for (int x = 0; x < cols; ++x) row[x] = gdi_mono_of_rgb(gdi_dib_pixel(d, scan, x, colors));
    } else {
      uint32_t* row = gdi_row32(bitmap, y);
      for (int x = 0; x < cols; ++x) row[x] = gdi_dib_pixel(d, scan, x, colors);
    }
  }
  // The whole bitmap is marked stale, even when only some rows were written.
  gdi_bitmap_end_pixels(bitmap, 0, 0, bitmap->width, bitmap->height);
  return count;
}

int gdi_get_dib_bits(gdi_dc* dc, gdi_bitmap* bitmap, int first, int count, void* bits,
                     size_t bits_size, gdi_dib_header* header, gdi_rgb_quad* colors) {
  if (!bitmap || !header) return 0;
  gdi_bitmap_ready(bitmap);
  // A width and height both zero are filled from the bitmap. The height stays positive, so the
  // rows come out bottom-up.
  if (header->width == 0 && header->height == 0) {
    header->width = bitmap->width;
    header->height = bitmap->height;
  }
  gdi_dib_shape d;
  if (!gdi_dib_shape_of(header, &d)) return 0;
  // size_image is set before the bits are checked. A call with null bits therefore works as a size
  // query and returns 1.
  header->size_image = uint32_t(d.stride) * uint32_t(d.rows);
  // The 1-bit table is always black, then white.
  if (colors && d.bits == 1) {
    colors[0] = {0, 0, 0, 0};
    colors[1] = {255, 255, 255, 0};
  }
  if (!bits) return 1;
  if (first < 0 || count <= 0 || first >= d.rows) return 0;
  if (count > d.rows - first) count = d.rows - first;
  if (bits_size < size_t(d.stride) * size_t(count)) return 0;
  auto* out = static_cast<uint8_t*>(bits);
  const int cols = d.width < bitmap->width ? d.width : bitmap->width;
  gdi_bitmap_begin_pixels(bitmap);
  for (int s = first; s < first + count; ++s) {
    uint8_t* scan = out + size_t(s - first) * d.stride;
    // The scan is zeroed so that padding, and columns beyond the bitmap, read as 0.
    memset(scan, 0, size_t(d.stride));
    const int y = gdi_dib_scan_of(d, s);
    if (y >= bitmap->height) continue;
    for (int x = 0; x < cols; ++x) {
      const uint32_t rgb = bitmap->bits_per_pixel == 1 ? (gdi_row8(bitmap, y)[x] ? 0xFFFFFF : 0)
                                                       : gdi_row32(bitmap, y)[x] & 0xFFFFFF;
      if (d.bits == 1) {
        // Bits are set leftmost first: x = 31 sets 0x01 in byte 3.
        if (gdi_mono_of_rgb(rgb)) scan[x >> 3] |= uint8_t(0x80 >> (x & 7));
      } else if (d.bits == 32) {
        // Written blue, green, red; the fourth byte stays zero from the memset.
        scan[4 * x] = uint8_t(rgb);
        scan[4 * x + 1] = uint8_t(rgb >> 8);
        scan[4 * x + 2] = uint8_t(rgb >> 16);
      } else {
        scan[3 * x] = uint8_t(rgb);
        scan[3 * x + 1] = uint8_t(rgb >> 8);
        scan[3 * x + 2] = uint8_t(rgb >> 16);
      }
    }
  }
  return count;
}
