// WinGDI cursors and the cursor manager that makes them.
#include "graphics/kxgl/wingdi/dc_cursor.h"

#include <cstdlib>
#include <cstring>

#include "graphics/kxgl/cursor_manager.h"

namespace {

// Window-cursor hook kept by dc_set_cursor_hook; dc_cursor_apply returns false while it is null.
dc_cursor_hook g_hook;

int32_t cursor_width() { return gdi_get_system_metric(GDI_SM_CXCURSOR); }
int32_t cursor_height() { return gdi_get_system_metric(GDI_SM_CYCURSOR); }
// Bytes of a one-bit image whose rows are padded by gdi_dib_stride; every buffer here uses the
// system cursor size, so they all have one length.
size_t bits_size(int32_t w, int32_t h) { return size_t(gdi_dib_stride(w, 1)) * size_t(h); }

// Caller owns the calloc'd header, which dc_cursor_destroy frees; the negative height makes it
// top-down, and its two palette entries are black and white.
Dc_Cursor_Header* mask_header(int32_t width, int32_t height) {
  auto* h = static_cast<Dc_Cursor_Header*>(calloc(1, sizeof(Dc_Cursor_Header)));
  if (!h) return nullptr;
  h->header = {40, width, -height, 1, 1, 0, uint32_t(bits_size(width, height)), 0, 0, 2, 2};
  h->colors[0] = {0, 0, 0, 0};
  h->colors[1] = {255, 255, 255, 0};
  return h;
}

// Both headers and bit buffers at the system's cursor size.
bool make_buffers(Dc_Cursor* c) {
  // Returns false if any of the four allocations fails, but what did succeed stays on c for
  // dc_cursor_destroy to free.
  const int32_t w = cursor_width(), h = cursor_height();
  c->mask_header = mask_header(w, h);
  c->color_header = mask_header(w, h);
  c->mask_bits = static_cast<uint8_t*>(calloc(1, bits_size(w, h)));
  c->color_bits = static_cast<uint8_t*>(calloc(1, bits_size(w, h)));
  return c->mask_header && c->color_header && c->mask_bits && c->color_bits;
}

bool make_bitmaps(Dc_Cursor* c) {
  const int32_t w = cursor_width(), h = cursor_height();
  gdi_dc* screen = gdi_get_dc(nullptr);
  // The mask's rows are 32-bit words, the cursor's width a multiple of 16,
  // so they are also the 16-bit word rows a monochrome bitmap takes.
  c->mask_bitmap = gdi_create_bitmap(w, h, 1, c->mask_bits);
  // The colour bitmap is made at the screen's depth with no bits; dc_cursor_make_icon fills it
  // later from color_bits.
  const gdi_dib_header header{40, w, h, 1, uint16_t(gdi_get_device_caps(screen, GDI_CAP_BITSPIXEL)), 0, 0, 0, 0, 0, 0};
  c->color_bitmap = gdi_create_dib_bitmap(screen, &header, nullptr, 0, nullptr);
  gdi_release_dc(nullptr, screen);
  return c->mask_bitmap && c->color_bitmap && dc_cursor_make_icon(c);
}

bool load_system(Dc_Cursor* c, int32_t resource) {
  if (resource != KXGL_SYSTEM_ARROW) return false;
  gdi_cursor* arrow = gdi_load_system_cursor(GDI_CURSOR_ARROW);
  gdi_bitmap *mask = nullptr, *color = nullptr;
  // Only the arrow resource is handled; once cursor info is read, the mask and colour bitmaps it
  // hands out are deleted at the end on every path.
  if (!arrow || !gdi_get_cursor_info(arrow, &c->hot_x, &c->hot_y, &mask, &color)) return false;
  c->is_icon = 0;
  bool ok = make_buffers(c);
  if (ok) {
    // The arrow becomes a silhouette: what it covers takes the cursor's colour.
    const int32_t w = cursor_width(), h = cursor_height();
    gdi_dc* screen = gdi_get_dc(nullptr);
    // Both buffers are read from the arrow's mask; inverting the colour copy sets bits where the
    // mask is clear, and dc_cursor_make_icon gives set bits palette entry 1, the cursor's colour.
    ok = gdi_get_dib_bits(screen, mask, 0, h, c->mask_bits, bits_size(w, h), &c->mask_header->header,
                          c->mask_header->colors) > 0 &&
         gdi_get_dib_bits(screen, mask, 0, h, c->color_bits, bits_size(w, h), &c->color_header->header,
                          c->color_header->colors) > 0;
    gdi_release_dc(nullptr, screen);
    if (ok) {
      for (size_t i = 0; i < bits_size(w, h); ++i) c->color_bits[i] = uint8_t(~c->color_bits[i]);
      ok = make_bitmaps(c);
    }
  }
  gdi_delete_object(mask);
  gdi_delete_object(color);
  return ok;
}

bool load_bitmap(Dc_Cursor* c, int32_t hot_x, int32_t hot_y, int32_t width, int32_t height, const uint8_t* bits) {
  // The size limit of 16 x 16 caps the shape at 256 bits, so bytes is at most (256 + 7) / 8 = 32
  // and fits shape; a 5 x 3 shape takes (15 + 7) / 8 = 2 bytes.
  if (!bits || width <= 0 || height <= 0 || width > 16 || height > 16) return false;
  c->is_icon = 0;
  c->hot_x = hot_x;
  c->hot_y = hot_y;
  if (!make_buffers(c)) return false;
  uint8_t shape[32];
  const int32_t bytes = (width * height + 7) / 8;
  dc_cursor_convert_shape(shape, bits, bytes);
  const int32_t w = cursor_width(), h = cursor_height();
  // Outside the shape the mask is all set and the colour all clear, which the cursor shows as
  // transparent.
  dc_cursor_copy_bits(c->mask_bits, w, h, shape, width, height, false, true);
  dc_cursor_copy_bits(c->color_bits, w, h, shape, width, height, true, false);
  return make_bitmaps(c);
}


// destroy is set before fill, so dropping the only reference after a failed fill frees any partial
// buffers; show and apply are set only after a successful fill, and c is returned only if the
// manager's add succeeds.
Kxgl_Cursor* make_cursor(Kxgl_Cursor_Manager* m, int32_t shape, uint32_t color, bool (*fill)(Dc_Cursor*, const void*),
                         const void* what) {
  if (!m) return nullptr;
  auto* c = static_cast<Dc_Cursor*>(kxgl_cursor_new(sizeof(Dc_Cursor), shape, color));
  if (!c) return nullptr;
  c->destroy = dc_cursor_destroy;
  kxgl_ref(c);
  if (!fill(c, what)) {
    kxgl_unref(c);
    return nullptr;
  }
  c->show = dc_cursor_show;
  c->apply = dc_cursor_apply;
  const bool added = m->add(m, c);
  kxgl_unref(c);
  return added ? c : nullptr;
}

// Bundles the bitmap arguments so they pass through make_cursor's single const void* parameter.
struct bitmap_request {
  int32_t hot_x, hot_y, width, height;
  const uint8_t* bits;
};

}  // namespace

void dc_cursor_copy_bits(uint8_t* dst, int32_t dst_w, int32_t dst_h, const uint8_t* src, int32_t src_w,
                         int32_t src_h, bool invert, bool fill) {
  const size_t row = size_t(gdi_dib_stride(dst_w, 1));
  for (int32_t y = 0; y < dst_h; ++y)
    for (int32_t x = 0; x < dst_w; ++x) {
      bool bit = fill;
      if (y < src_h && x < src_w) {
        // The source is packed with the most significant bit first: for src_w 5, pixel (2, 1) is
        // bit 7, byte 0, mask 0x01; pixels past the source take fill.
        const size_t n = size_t(y) * size_t(src_w) + size_t(x);
        bit = (src[n >> 3] >> (7 - (n & 7)) & 1) != invert;
      }
      uint8_t& b = dst[size_t(y) * row + size_t(x >> 3)];
      const uint8_t m = uint8_t(0x80 >> (x & 7));
      b = bit ? uint8_t(b | m) : uint8_t(b & ~m);
    }
}

void dc_cursor_convert_shape(uint8_t* out, const uint8_t* shape, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) {
    // Each byte is inverted and then its bits are reversed: 0x01 becomes 0xFE and then 0x7F.
    uint8_t v = uint8_t(~shape[i]), r = 0;
    for (int b = 0; b < 8; ++b) r = uint8_t(r | ((v >> b & 1) << (7 - b)));
    out[i] = r;
  }
}

bool dc_cursor_make_icon(Dc_Cursor* c) {
  if (!c) return false;
  // A handle made for the current colour is reused; a new one is built only when the colour
  // changes.
  if (c->handle && c->handle_color == c->color) return true;
  if (!c->color_header || !c->color_bitmap || !c->mask_bitmap) return false;
  // The colour holds red in its top byte and the quad is filled blue, green, red: 0x11223300 gives
  // {0x33, 0x22, 0x11, 0}.
  c->color_header->colors[1] = {uint8_t(c->color >> 8), uint8_t(c->color >> 16), uint8_t(c->color >> 24), 0};
  const int32_t h = cursor_height();
  gdi_set_dib_bits(nullptr, c->color_bitmap, 0, h, c->color_bits, bits_size(cursor_width(), h),
                   &c->color_header->header, c->color_header->colors);
  gdi_cursor* made = gdi_create_cursor(c->hot_x, c->hot_y, c->mask_bitmap, c->color_bitmap);
  if (!made) return false;
  // The replaced cursor goes, so none is ever lost; on screen the new one
  // takes its place first.
  if (gdi_cursor* old = c->handle) {
    if (gdi_get_cursor() == old) gdi_set_cursor(made);
    gdi_destroy_cursor(old);
  }
  c->handle = made;
  c->handle_color = c->color;
  return true;
}

bool dc_cursor_show(Kxgl_Cursor* cursor, Kxgl_Driver*, int32_t, int32_t) {
  auto* c = static_cast<Dc_Cursor*>(cursor);
  if (!dc_cursor_make_icon(c)) return false;
  gdi_set_cursor(c->handle);
  return true;
}

bool dc_cursor_apply(Kxgl_Cursor* cursor, intptr_t value) {
  auto* c = static_cast<Dc_Cursor*>(cursor);
  // The icon is built first, so the hook is always given a handle for the current colour.
  if (!c || !dc_cursor_make_icon(c) || !c->handle || !g_hook) return false;
  g_hook(value, c->handle);
  return true;
}

void dc_set_cursor_hook(dc_cursor_hook hook) {
  // Only the first hook is kept; later calls leave it as it is.
  if (!g_hook) g_hook = hook;
}

void dc_cursor_destroy(Kxgl_Object* object) {
  auto* c = static_cast<Dc_Cursor*>(object);
  if (!c) return;
  gdi_delete_object(c->mask_bitmap);
  gdi_delete_object(c->color_bitmap);
  free(c->mask_bits);
  free(c->color_bits);
  free(c->mask_header);
  free(c->color_header);
  gdi_destroy_cursor(c->handle);
  kxgl_cursor_free(c);
}

Kxgl_Cursor* dc_cursor_manager_create_from_system(Kxgl_Cursor_Manager* m, int32_t shape, uint32_t color,
                                                  int32_t resource) {
  // resource is passed by address; the lambda reads it back while make_cursor is still running.
  return make_cursor(m, shape, color,
                     [](Dc_Cursor* c, const void* r) { return load_system(c, *static_cast<const int32_t*>(r)); },
                     &resource);
}

Kxgl_Cursor* dc_cursor_manager_create_from_bitmap(Kxgl_Cursor_Manager* m, int32_t shape, uint32_t color,
                                                  int32_t hot_x, int32_t hot_y, int32_t width, int32_t height,
                                                  const uint8_t* bits) {
  const bitmap_request request{hot_x, hot_y, width, height, bits};
  return make_cursor(m, shape, color,
                     [](Dc_Cursor* c, const void* q) {
                       const auto* r = static_cast<const bitmap_request*>(q);
                       return load_bitmap(c, r->hot_x, r->hot_y, r->width, r->height, r->bits);
                     },
                     &request);
}

void dc_cursor_manager_create_defaults(Kxgl_Cursor_Manager* m) {
  // defaults_made stops a second run; the system arrow becomes shape 0 before the base defaults
  // are made.
  if (!m || m->defaults_made) return;
  m->create_from_system(m, 0, KXGL_DEFAULT_CURSOR_COLOR, KXGL_SYSTEM_ARROW);
  kxgl_cursor_manager_create_defaults(m);
}

Kxgl_Cursor_Manager* dc_cursor_manager_new() {
  // A base manager whose three creation slots are replaced with the WinGDI ones.
  Kxgl_Cursor_Manager* m = kxgl_cursor_manager_new(sizeof(Kxgl_Cursor_Manager));
  if (!m) return nullptr;
  m->create_from_system = dc_cursor_manager_create_from_system;
  m->create_from_bitmap = dc_cursor_manager_create_from_bitmap;
  m->create_defaults = dc_cursor_manager_create_defaults;
  return m;
}
