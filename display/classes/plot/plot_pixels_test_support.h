// Tests only: a plot_fixture(20, 180, 20, 180) drawn on WinGDI's off-screen
// surface, kSize pixels square, so that its data area runs 16 pixels a unit
// from pixel 20 on both axes.
#pragma once

#include "graphics/kxgl/wingdi/dc_test_support.h"

class plot_pixels_test : public dc_test::WinGdiTest {
 protected:
  static constexpr int kSize = 200;

  // The pixel at plot coordinates (x, y), counted from the bottom.
  gdi_color at(int x, int y) { return dc_test::pixel(back(), x, kSize - 1 - y); }
  // A line one pixel wide may fall on either side of a rounded position.
  bool near(int x, int y, gdi_color c) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (at(x + dx, y + dy) == c) return true;
    return false;
  }
  // Pixel coordinates of plot values.
  static int px(float v) { return static_cast<int>(20 + v * 16); }
};
