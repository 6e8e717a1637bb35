// Tests only: a recording stand-in for the graphics interface layer, with
// real matrix arithmetic so that projections and saved matrices can be
// checked.
#pragma once

#include <string>
#include <vector>

#include "graphics/gil/gil.h"

struct fake_gil_state {
  std::vector<std::string> log;  // one line per recorded call
  int fill_color = -1;  // the colour fills draw with (overrides win)
  std::vector<int> fill_overrides;
  int texture = -1;
  int transparency = 255;
  bool layering = false;
  uint32_t default_layers[3] = {1024, 1024, 1024};
  int created_default_layers = 0;
  Matrix_2D matrix = {1, 0, 0, 1, 0, 0};
  std::vector<Matrix_2D> stack;
  Pixel_Rect viewport = {0, 999, 0, 999};
  float world[4] = {0, 999, 0, 999};  // x1, x2, y1, y2
  Pixel_Rect clip = {0, 999, 0, 999};
  std::vector<Pixel_Rect> clip_stack;
  const float* cull_box = nullptr;
  std::vector<std::string> cull_log;  // "set" / "clear" in order
  bool record_matrix_calls = false;
};

extern fake_gil_state fake_gil;
// Back to a fresh state: identity matrix, 1000x1000 viewport and window.
void fake_gil_reset();
void fake_gil_note(const std::string& line);
// Log lines that start with the prefix.
std::vector<std::string> fake_gil_lines(const std::string& prefix);
// Where the current matrix takes a point.
void fake_gil_apply(const Matrix_2D& m, float* x, float* y);
