// Off-screen canvases for the drawing layer's tests: a memory device context
// with its own bitmap, pixels read straight from the bitmap, and pictures as
// text so a failing test shows what was drawn.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"

struct gdi_canvas {
  gdi_dc* dc;
  gdi_bitmap* bitmap;
  gdi_bitmap* previous;

  gdi_canvas(int width, int height, int bits_per_pixel = 32, gdi_color paper = 0xFFFFFF) {
    dc = gdi_create_compatible_dc(nullptr);
    bitmap = bits_per_pixel == 1 ? gdi_create_bitmap(width, height, 1, nullptr)
                                 : gdi_create_compatible_bitmap(nullptr, width, height);
    previous = gdi_select(dc, bitmap);
    clear(paper);
  }
  ~gdi_canvas() {
    gdi_select(dc, previous);
    gdi_delete_object(bitmap);
    gdi_delete_dc(dc);
  }
  gdi_canvas(const gdi_canvas&) = delete;
  gdi_canvas& operator=(const gdi_canvas&) = delete;

  void clear(gdi_color color) {
    gdi_brush* brush = gdi_create_solid_brush(color);
    gdi_brush* old = gdi_select(dc, brush);
    gdi_region* none = nullptr;
    gdi_select_clip_region(dc, none);
    gdi_pat_blt(dc, 0, 0, bitmap->width, bitmap->height, GDI_PATCOPY);
    gdi_select(dc, old);
    gdi_delete_object(brush);
  }

  // The colour at (x, y) as 0x00BBGGRR, ignoring the clip.
  gdi_color at(int x, int y) const {
    // Asked through the drawing layer first, so that what it left for later is made.
    gdi_get_bitmap_size(bitmap, nullptr, nullptr, nullptr);
    if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return GDI_CLR_INVALID;
    const uint8_t* row = bitmap->data + size_t(y) * size_t(bitmap->stride);
    if (bitmap->bits_per_pixel == 1) return row[x] ? 0xFFFFFF : 0;
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
  }

  int count(gdi_color color) const {
    int n = 0;
    for (int y = 0; y < bitmap->height; ++y)
      for (int x = 0; x < bitmap->width; ++x) n += at(x, y) == color;
    return n;
  }

  // Rows of the rectangle as text: `ink` where the pixel has that colour,
  // '.' elsewhere; rows end with '\n'.
  std::string picture(int x0, int y0, int x1, int y1, gdi_color ink, char mark = 'X') const {
    std::string s;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) s += at(x, y) == ink ? mark : '.';
      s += '\n';
    }
    return s;
  }
  std::string row(int y, int x0, int x1, gdi_color ink) const { return picture(x0, y, x1, y + 1, ink); }
};

// Selects a new pen or brush for the life of the scope.
template <typename T>
struct gdi_scoped {
  gdi_dc* dc;
  T* object;
  T* previous;
  gdi_scoped(gdi_dc* d, T* o) : dc(d), object(o), previous(gdi_select(d, o)) {}
  ~gdi_scoped() {
    gdi_select(dc, previous);
    gdi_delete_object(object);
  }
};
