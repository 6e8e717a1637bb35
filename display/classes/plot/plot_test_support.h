// Tests only: a plot as a generated frame describes one: two axis pairs,
// grid, ticks, integer, real and time labels, attribute rows, a marker and a
// bar representation and a ring of 8 points, with the colour rows its
// drawing uses laid into the frame once it is loaded.
#pragma once

#include <functional>

#include "display/classes/plot/plot_private.h"
#include "display/classes/plot/plot_routines_test_support.h"
#include "display/model/frame_instance.h"
#include "display/classes/plot/plot.h"

struct plot_fixture {
  // The frame's colour rows: 0 black, 1 red, 2 green, 3 blue, 4 white (the
  // run-time indexes the pixel tests define).
  static constexpr int16_t kBlack = plot_test_colour::black, kRed = plot_test_colour::red,
                           kGreen = plot_test_colour::green, kBlue = plot_test_colour::blue,
                           kWhite = plot_test_colour::white;

  plot_label int_label{}, real_label{}, time_label{};
  plot_tick x_major{}, x_minor{}, y_major{}, y_minor{}, x2_major{};
  plot_grid x_grid{}, y_grid{};
  plot_axis x{}, y{}, xb{}, yb{};
  plot_axis_pair pairs[2]{};
  int32_t rep_modes[2] = {0, 1};
  float rep_heights[2] = {1, 1};
  plot_attr_row rows[2]{};
  plot_data_set_node builtin{};
  plot_descriptor desc{};
  sub_gnode reps[2]{};
  plot_object plot{};
  Frame_Color colors[5]{};

  // A data area of box (x1, x2, y1, y2) showing 0..10 on both axes.
  explicit plot_fixture(float x1 = 100, float x2 = 900, float y1 = 100, float y2 = 900);
  // Builds the plot inside the frame being constructed; each representation
  // holds one static drawn by marker (none: the instrument routine).
  void build(gnode_draw_fn marker = nullptr);
  // Lays the colour rows into the loaded frame.
  void colour_frame(frame_instance* frame);
  // Grids, ticks, labels and axis lines off: only the traces draw.
  void plain();
  // The run-time's colours 0 to 4 in RGB mode, with the graphics tables,
  // device attributes and default layers a drawing needs.
  static void define_colours();
};
