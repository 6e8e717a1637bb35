/*
 * Fills the fixture's labels, ticks, grids, axes, pairs and attribute rows and points desc at
 * them, so the whole description lives inside the fixture and must outlive the plot built from it.
 * build hands desc to KX_plot_create, then adds one state gnode for each representation, each
 * holding one static, and an empty moving gnode before ending the object.
 */
#include "display/classes/plot/plot_test_support.h"

#include <cstring>

#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/settings.h"

plot_fixture::plot_fixture(float x1, float x2, float y1, float y2) {
  int_label = {1, 0, 0, -20, 2, 0, 10, kWhite, 0, "%ld"};
  real_label = {1, 1, 1, -30, 1, 0, 10, kWhite, 0, "%.*f"};
  time_label = {1, 2, 0, -40, 0, 0, 10, kWhite, 0, "%M:%S"};
  x_major = {1, 5, 0, kWhite, 0, 0, 20, &int_label};
  x_minor = {1, 1, 0, kWhite, 0, 0, 10, nullptr};
  y_major = {1, 5, 0, kWhite, 0, 0, 20, &real_label};
  y_minor = {0, 1, 0, kWhite, 0, 0, 10, nullptr};
  x2_major = {0, 60, 0, kWhite, 0, 0, 10, &time_label};
  x_grid = {1, 2, 0, kGreen, 0};
  y_grid = {0, 2, 0, kGreen, 0};
  x = {KX_PLOT_LINEAR, 10, 10, 0, 0, 0, 1, 0, kWhite, 0, &x_major, &x_minor, &x_grid};
  y = {KX_PLOT_LINEAR, 10, 10, 0, 0, 0, 1, 0, kWhite, 0, &y_major, &y_minor, &y_grid};
  // The second pair: offset 0, scale 60 (minutes of the first pair's x).
  xb = {KX_PLOT_LINEAR, 10, 0, 60, 0, 0, 0, 0, kWhite, 0, &x2_major, nullptr, nullptr};
  yb = {KX_PLOT_LINEAR, 10, 0, 1, 0, 0, 0, 0, kWhite, 0, nullptr, nullptr, nullptr};
  // Only pair 0 has representations: two, with modes 0 and 1 and height 1 each. Pair 1 starts at
  // the same corner and draws only its own axes.
  pairs[0] = {x1, y1, 2, rep_modes, rep_heights, &x, &y};
  pairs[1] = {x1, y1, 0, nullptr, nullptr, &xb, &yb};
  rows[0] = {{1, 0, kRed, 0}, {0, 0, kBlue, 0}, {1, 0, kBlue, 0}};
  rows[1] = {{1, 0, kBlue, 0}, {1, 0, kRed, 0}, {1, 0, kGreen, 0}};
  builtin.capacity = 8;
  desc.head = object_head("plot", 0, 1000, 0, 1000);
  desc.box[0] = x1;
  desc.box[1] = x2;
  desc.box[2] = y1;
  desc.box[3] = y2;
  desc.pair_count = 2;
  desc.pairs = pairs;
  desc.attr_row_count = 2;
  desc.attr_rows = rows;
  desc.builtin = &builtin;
}

void plot_fixture::build(gnode_draw_fn marker) {
  KX_plot_create(&plot, &desc, reps);
  // n runs 1 and 2, one state for each entry of reps and rep_modes.
  for (int n = 1; n <= 2; ++n) {
    KX_begin_state_gnode(n, nullptr);
    add_static(1, marker);
    KX_end_state_gnode();
  }
  KX_begin_moving_gnode();
  KX_end_moving_gnode();
  KX_end_object_gnode();
}

void plot_fixture::colour_frame(frame_instance* frame) {
  // Entry i holds i in its last field, so row i maps to run-time colour i.
  for (int16_t i = 0; i < 5; ++i) colors[i] = {0, 0, 0, 0, i};
  frame->colors = colors;
  frame->color_count = 5;
}

void plot_fixture::plain() {
  // Covers both pairs, so xb and yb lose their lines as well as x and y.
  for (plot_axis_pair& p : pairs) {
    p.x->line_visible = p.y->line_visible = 0;
  }
  x_grid.visible = y_grid.visible = 0;
  x_major.visible = x_minor.visible = y_major.visible = 0;
  int_label.visible = real_label.visible = time_label.visible = 0;
}

void plot_fixture::define_colours() {
  static_assert(kBlack == 0, "colour 0 is black already");
  start_rgb_gil([] {
    // Black is not listed because colour 0 already is black.
    define_gil_colors({{kRed, 255, 0, 0}, {kGreen, 0, 255, 0}, {kBlue, 0, 0, 255}, {kWhite, 255, 255, 255}});
  });
}
