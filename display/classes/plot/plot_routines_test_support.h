// Tests only: the plot of plot_test_support.h for tests that reach the class
// through its functions alone, and what its records hold.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/test_support/test_object_test_support.h"

struct frame_instance;
struct plot_fixture;
using plot_fixture_ptr = test_object_ptr<plot_fixture>;
extern template struct test_object_free<plot_fixture>;

// The frame's colour rows the fixture uses.
namespace plot_test_colour {
constexpr int16_t black = 0, red = 1, green = 2, blue = 3, white = 4;
}

// A data area of box (x1, x2, y1, y2) showing 0..10 on both axes.
plot_fixture_ptr plot_test_make(float x1 = 100, float x2 = 900, float y1 = 100, float y2 = 900);
// Builds the plot "plot" inside the frame being constructed.
void plot_test_build(plot_fixture* fixture);
// Lays the colour rows into the loaded frame.
void plot_test_colour_frame(plot_fixture* fixture, frame_instance* frame);
// Grids, ticks, labels and axis lines off: only the traces draw.
void plot_test_plain(plot_fixture* fixture);
// The run-time's colours 0 to 4 in RGB mode, with what a drawing needs.
void plot_test_define_colours();
gobject* plot_test_node(plot_fixture* fixture);

// The built-in trace's ring: slots filled (-1 empty), the oldest slot, its
// size, a value of the x, y pairs by index, a slot's colour word, and the
// redraw level of buffer 0 or 1.
int32_t plot_test_filled(plot_fixture* fixture);
void plot_test_set_filled(plot_fixture* fixture, int32_t filled);
int32_t plot_test_write_index(plot_fixture* fixture);
int32_t plot_test_capacity(plot_fixture* fixture);
float plot_test_xy(plot_fixture* fixture, int32_t index);
uint32_t plot_test_color(plot_fixture* fixture, int32_t slot);
int32_t plot_test_redraw_level(plot_fixture* fixture, int32_t buffer);

// An axis of a pair: its minimum, range and type, its minor ticks'
// interval; where the pair's axes cross.
float plot_test_axis_minimum(plot_fixture* fixture, int32_t pair, bool y);
float plot_test_axis_range(plot_fixture* fixture, int32_t pair, bool y);
int32_t plot_test_axis_type(plot_fixture* fixture, int32_t pair, bool y);
float plot_test_minor_interval(plot_fixture* fixture, int32_t pair, bool y);
float plot_test_cross_y(plot_fixture* fixture, int32_t pair);

// A style group: of a row of the attribute table (0-based) or of the
// built-in trace.
enum class plot_test_group { lines, drops, fill };
struct plot_test_style {
  int32_t mode, color, style;
};
int32_t plot_test_attr_row_count(plot_fixture* fixture);
plot_test_style plot_test_attr_style(plot_fixture* fixture, int32_t row, plot_test_group group);
plot_test_style plot_test_trace_style(plot_fixture* fixture, plot_test_group group);
int32_t plot_test_optimised(plot_fixture* fixture);
// The data sets attached: how many, and the flags of the nth (from 1).
int32_t plot_test_attached_count(plot_fixture* fixture);
uint32_t plot_test_attached_flags(plot_fixture* fixture, int32_t n);
