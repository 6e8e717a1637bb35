// An OpenGL driver on an off-screen window for the back-end's tests: OSMesa
// draws in memory, read back with glReadPixels. Every test first checks
// that a pixel it draws changes: a process whose gl* entry points come
// from a library that cannot reach OSMesa's contexts draws nothing.
#pragma once

#include "platform/gl/gl_api.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "graphics/kxgl/outline_font.h"
#include "graphics/kxgl/opengl/ogl_renderer.h"
#include "graphics/kxgl/opengl/ogl_surface.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/wingdi/dc_driver.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "platform/win/win_test_support.h"

namespace ogl_test {

// Pixels of a picture, rows from the top, 0x00BBGGRR each.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// What the current context's read buffer holds, rows from the top.
inline Picture read_gl(int width, int height) {
  Picture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFinish();
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint8_t* q = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
      p.pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
    }
  return p;
}

// A WinGDI surface's pixels, rows from the top, 0x00BBGGRR each.
inline Picture read_gdi(Kxgl_Surface* surface) {
  Picture p{surface->width, surface->height, {}};
  p.pixels.resize(size_t(p.width) * size_t(p.height));
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = dc_test::pixel(surface, x, y);
  return p;
}

// Rows as text: 'X' where the pixel has the colour.
inline std::string picture(const Picture& p, int x0, int y0, int x1, int y1, uint32_t ink) {
  std::string s;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) s += p.at(x, y) == ink ? 'X' : '.';
    s += '\n';
  }
  return s;
}

// Text drawn in red: how many pixels carry another channel or a red more
// than one level off the expected one, keyed by (column, row from the top);
// an unlisted pixel expects no red at all.
inline int red_ink_mismatches(const Picture& p, const std::map<std::pair<int, int>, int>& expected) {
  int wrong = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const uint32_t v = p.at(x, y);
      const auto it = expected.find({x, y});
      const int want = it == expected.end() ? 0 : it->second;
      const int red = int(v & 0xFF);
      wrong += (v & 0xFFFF00) != 0 || red < want - 1 || red > want + 1;
    }
  return wrong;
}

inline int count(const Picture& p, uint32_t color) {
  int n = 0;
  for (uint32_t v : p.pixels) n += v == color;
  return n;
}

// An outline font's glyph caches for OpenGL as pixels from the pen (x to the
// right, y of the bottom edge above the baseline), as a reference renderer
// gives them. Cache A: 1-bit rows, bottom row first.
inline std::set<std::pair<int, int>> cache_a_bits(const Kxgl_Outline_Font* font, uint8_t code, int bytes_per_row,
                                                  int rows) {
  const Kxgl_Char_Metric& r = font->char_metrics[code];
  const auto* bits = static_cast<const uint8_t*>(font->cache_a[code]);
  std::set<std::pair<int, int>> out;
  for (int k = 0; k < rows; k++)
    for (int col = 0; col < bytes_per_row * 8; col++)
      if (bits[k * bytes_per_row + col / 8] >> (7 - col % 8) & 1) out.insert({col - r.x_offset, k - r.y_offset});
  return out;
}

// Cache B: RGBA rows, bottom row first; the alpha where it is not 0.
inline std::map<std::pair<int, int>, int> cache_b_alpha(const Kxgl_Outline_Font* font, uint8_t code, int width,
                                                        int rows) {
  const Kxgl_Char_Metric& r = font->char_metrics[code];
  const auto* image = static_cast<const uint8_t*>(font->cache_b[code]);
  std::map<std::pair<int, int>, int> out;
  for (int k = 0; k < rows; k++)
    for (int col = 0; col < width; col++)
      if (int a = image[(k * width + col) * 4 + 3]) out[{col - r.x_offset, k - r.y_offset}] = a;
  return out;
}

// The share of pixels whose channels each differ by at most `tolerance`.
inline double share_alike(const Picture& a, const Picture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0.0;
  size_t alike = 0;
  for (size_t i = 0; i < a.pixels.size(); i++) {
    bool same = true;
    for (int shift : {0, 8, 16}) {
      const int d = int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF);
      same = same && d <= tolerance && d >= -tolerance;
    }
    alike += same;
  }
  return double(alike) / double(a.pixels.size());
}

// The graphics system with the OpenGL back-end selected and a driver of a
// given size made current on an off-screen window. Colour indexes 1 to 4
// are red, green, blue and white; 0 stays black.
class OpenGlTest : public kxgl_test::SystemTest {
 protected:
  static constexpr uint32_t kBlack = 0, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

  void TearDown() override {
    SystemTest::TearDown();
    if (window_) win_destroy_window(window_);
    window_ = nullptr;
  }

  Kxgl_Driver* open(int32_t width, int32_t height, bool double_buffer = true, bool opengl = true) {
    static const win_class cls{.name = "OglTestClass", .style = 0, .proc = win_def_window_proc, .extra_bytes = 8,
                               .cursor = 0, .background = 0, .menu_name = nullptr};
    if (opengl) {
      window_ = win_offscreen_test_window(&cls, "OpenGL test", width, height);
      if (!window_) return nullptr;
    }
    Kxgl_System* system = debugw_get_graphics_system();
    if (!system || !system->settings || !system->driver_list) return nullptr;
    system->select_driver(system, opengl ? KXGL_DRIVER_OPENGL : KXGL_DRIVER_WINGDI);
    Kxgl_Driver* driver = make_test_driver(window_, width, height, double_buffer);
    if (!driver) return nullptr;
    driver_ = driver;
    width_ = width;
    height_ = height;
    return driver;
  }

  // Opened, cleared to black, and drawing: a pixel set changes.
  bool open_drawing(int32_t width, int32_t height, bool double_buffer = true) {
    if (!open(width, height, double_buffer)) return false;
    kxgl_set_color(WHITE);
    kxgl_clear_back_buffer();
    const bool white = read_gl(width, height).at(0, 0) == kWhite;
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    return white && read_gl(width, height).at(0, 0) == kBlack;
  }

  Picture shot() { return read_gl(width_, height_); }
  Kxgl_Renderer* renderer() { return driver_ ? driver_->current_renderer : nullptr; }

  // A polygon or polyline in pixels counted from the top row.
  void polygon(std::initializer_list<Kxgl_Point> points) {
    kxgl_begin_polygon();
    for (Kxgl_Point p : points) kxgl_add_point(p.x, float(height_ - 1) - p.y);
    kxgl_end_polygon();
  }
  void polyline(std::initializer_list<Kxgl_Point> points, bool closed = false) {
    if (closed) kxgl_begin_closed_polyline(); else kxgl_begin_polyline();
    for (Kxgl_Point p : points) kxgl_add_point(p.x, float(height_ - 1) - p.y);
    if (closed) kxgl_end_closed_polyline(); else kxgl_end_polyline();
  }

  win_window* window_ = nullptr;
  Kxgl_Driver* driver_ = nullptr;
  int32_t width_ = 0, height_ = 0;
};

}  // namespace ogl_test
