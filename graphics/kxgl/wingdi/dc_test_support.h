// A WinGDI driver without a window for the back-end's tests: a back buffer
// and renderer surfaces that are real bitmaps, read pixel by pixel.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "graphics/kxgl/wingdi/dc_driver.h"
#include "graphics/kxgl/wingdi/dc_renderer.h"
#include "graphics/kxgl/wingdi/dc_surface.h"

namespace dc_test {

// The colour of a surface's pixel as 0x00BBGGRR (0 or 0xFFFFFF for one bit).
inline gdi_color pixel(Kxgl_Surface* surface, int x, int y) {
  Dc_Surface* s = dc_surface_of(surface);
  const gdi_bitmap* b = s ? s->own_bitmap : nullptr;
  if (s && !b) b = gdi_current_bitmap(s->dc);  // a window's buffer
  // Asked through the drawing layer first, so that what it left for later is made.
  if (!b || !gdi_get_bitmap_size(b, nullptr, nullptr, nullptr)) return GDI_CLR_INVALID;
  if (x < 0 || y < 0 || x >= b->width || y >= b->height) return GDI_CLR_INVALID;
  const uint8_t* row = b->data + size_t(y) * size_t(b->stride);
  if (b->bits_per_pixel == 1) return row[x] ? 0xFFFFFF : 0;
  const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
  return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

inline int count(Kxgl_Surface* surface, gdi_color color) {
  int n = 0;
  for (int y = 0; y < surface->height; ++y)
    for (int x = 0; x < surface->width; ++x) n += pixel(surface, x, y) == color;
  return n;
}

// The (x, y) of every pixel of a surface that has the colour.
inline std::set<std::pair<int, int>> pixels_of(Kxgl_Surface* surface, gdi_color color) {
  std::set<std::pair<int, int>> found;
  for (int y = 0; y < surface->height; ++y)
    for (int x = 0; x < surface->width; ++x)
      if (pixel(surface, x, y) == color) found.insert({x, y});
  return found;
}

// Rows as text: 'X' where the pixel has the colour.
inline std::string picture(Kxgl_Surface* surface, int x0, int y0, int x1, int y1, gdi_color ink) {
  std::string s;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) s += pixel(surface, x, y) == ink ? 'X' : '.';
    s += '\n';
  }
  return s;
}

// The graphics system with the WinGDI back-end installed, and a driver of a
// given size made current. Colour indexes 1 to 4 are red, green, blue and
// white; 0 stays black.
class WinGdiTest : public kxgl_test::SystemTest {
 protected:
  static constexpr gdi_color kBlack = 0, kRed = gdi_rgb(255, 0, 0), kGreen = gdi_rgb(0, 255, 0),
                             kBlue = gdi_rgb(0, 0, 255), kWhite = 0xFFFFFF;

  void SetUp() override {
    SystemTest::SetUp();
    dc_install_backend();
  }
  void TearDown() override {
    SystemTest::TearDown();
  }

  Kxgl_Driver* open(int32_t width, int32_t height, bool double_buffer = true, void* window = nullptr) {
    Kxgl_Driver* driver = make_test_driver(window, width, height, double_buffer);
    if (driver) driver_ = driver;
    return driver;
  }

  // A double-buffered driver whose back buffer starts black (colour 0).
  bool open_cleared(int32_t width, int32_t height) {
    if (!open(width, height)) return false;
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    return true;
  }

  Kxgl_Renderer* renderer() { return driver_ ? driver_->current_renderer : nullptr; }
  // Two layers added, and the first that composes through its mask (every
  // one after the first does), made the surface drawn on; null if none.
  Kxgl_Surface* draw_on_masked_layer() {
    kxgl_add_layer(1);
    kxgl_add_layer(2);
    Kxgl_Surface* layer = nullptr;
    for (Kxgl_Surface* l : renderer()->layers)
      if (l && !layer && l->kind == KXGL_SURFACE_LAYER && l->full_refresh) layer = l;
    if (layer) renderer()->current_surface = layer;
    return layer;
  }
  Kxgl_Surface* back() { return driver_ ? driver_->back : nullptr; }
  Kxgl_Display_Colors* colors() { return driver_ ? driver_->display_colors : nullptr; }

  // A polygon (or polyline) in device pixels of a surface of height h,
  // given top-down, through the flat API's world coordinates (bottom-up).
  void polygon(std::initializer_list<gdi_point> points) {
    kxgl_begin_polygon();
    for (gdi_point p : points) kxgl_add_point(float(p.x), float(back()->height - 1 - p.y));
    kxgl_end_polygon();
  }
  void polyline(std::initializer_list<gdi_point> points, bool closed = false) {
    if (closed) kxgl_begin_closed_polyline(); else kxgl_begin_polyline();
    for (gdi_point p : points) kxgl_add_point(float(p.x), float(back()->height - 1 - p.y));
    if (closed) kxgl_end_closed_polyline(); else kxgl_end_polyline();
  }

  Kxgl_Driver* driver_ = nullptr;
};

// A window of a fixed client size for window device contexts; its pixels
// are the drawing layer's buffer of the window.
struct fake_window {
  int width, height;
  int presents = 0;
  explicit fake_window(int w, int h) : width(w), height(h) {
    static const gdi_window_hooks hooks{
        [](void* w, int* cw, int* ch) {
          *cw = static_cast<fake_window*>(w)->width;
          *ch = static_cast<fake_window*>(w)->height;
          return true;
        },
        [](void* w, const gdi_bitmap*, const gdi_rect*) { ++static_cast<fake_window*>(w)->presents; }};
    gdi_set_window_hooks(&hooks);
  }
  ~fake_window() { gdi_set_window_hooks(nullptr); }
};

}  // namespace dc_test
