// Tests only: the display drawn on pixels through the WinGDI back-end,
// off-screen, on a square back buffer read pixel by pixel.
#pragma once

#include <functional>
#include <initializer_list>
#include <utility>

#include "display/frames/crt.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"

class GilPixelsTest : public dc_test::WinGdiTest {
 protected:
  // A driver of size x size pixels made current with the graphics interface
  // layer started on it in RGB mode (see start_rgb_gil); false when no driver
  // could be made.
  bool open_gil(int size, const std::function<void()>& define_colors) {
    KX_gil_reset_for_tests();
    if (!open(size, size)) return false;
    size_ = size;
    start_rgb_gil(define_colors);
    return true;
  }
  bool open_gil(int size, std::initializer_list<gil_color_row> rows) {
    return open_gil(size, [rows] { define_gil_colors(rows); });
  }
  // open_gil, then "INSTR" registered and a root CRT of size design units,
  // a unit a pixel.
  bool open_instr(int size, std::initializer_list<gil_color_row> rows) {
    if (!open_gil(size, rows)) return false;
    register_instrument_frame();
    root = make_root_crt(static_cast<float>(size));
    return true;
  }
  // Loads "INSTR" over the whole root CRT; build runs inside its constructor.
  frame_instance* load_instr(std::function<void()> build) {
    return load_instrument_frame(root, std::move(build), static_cast<float>(size_));
  }
  void TearDown() override {
    if (KX_root_crt) KX_free_root_crt(KX_root_crt);
    KX_gil_reset_for_tests();
    WinGdiTest::TearDown();
  }
  // Model coordinates are pixels counted from the bottom row.
  gdi_color at(int x, int y) { return dc_test::pixel(back(), x, size_ - 1 - y); }

  crt_record* root = nullptr;

 private:
  int size_ = 0;
};
