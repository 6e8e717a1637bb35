/*
 * Out-of-line wrappers let tests that include only plot_routines_test_support.h make, build and
 * inspect a plot_fixture without seeing its definition or the plot's records. Each accessor reads
 * straight from the fixture's plot: node 0's point store, the plot's own copies of its axis pairs
 * and attribute rows, and the list of attached data sets. Tests create a fixture with
 * plot_test_make, then call build inside the frame being constructed, before using the readers.
 */
#include "display/classes/plot/plot_routines_test_support.h"

#include "display/classes/plot/plot_test_support.h"

// Instantiates the deleter here, where plot_fixture is complete; this matches the extern template
// in the header, so other units can destroy a plot_fixture_ptr without the full type.
template struct test_object_free<plot_fixture>;

plot_fixture_ptr plot_test_make(float x1, float x2, float y1, float y2) {
  return plot_fixture_ptr(new plot_fixture(x1, x2, y1, y2));
}

void plot_test_build(plot_fixture* f) { f->build(); }
void plot_test_colour_frame(plot_fixture* f, frame_instance* frame) { f->colour_frame(frame); }
void plot_test_plain(plot_fixture* f) { f->plain(); }
void plot_test_define_colours() { plot_fixture::define_colours(); }
gobject* plot_test_node(plot_fixture* f) { return &f->plot; }

// These readers assume node 0 has a store; filled is -1 while the ring is empty.
int32_t plot_test_filled(plot_fixture* f) { return f->plot.node0.store->filled; }
void plot_test_set_filled(plot_fixture* f, int32_t filled) { f->plot.node0.store->filled = filled; }
int32_t plot_test_write_index(plot_fixture* f) { return f->plot.node0.store->write_index; }
int32_t plot_test_capacity(plot_fixture* f) { return f->plot.node0.capacity; }
// Index is into the x, y pairs, so slot k's x is at 2k and its y at 2k + 1.
float plot_test_xy(plot_fixture* f, int32_t index) { return f->plot.node0.store->xy[index]; }
uint32_t plot_test_color(plot_fixture* f, int32_t slot) { return f->plot.node0.store->colors[slot]; }
int32_t plot_test_redraw_level(plot_fixture* f, int32_t buffer) { return f->plot.node0.store->redraw[buffer].level; }

namespace {

// The pair must exist and have both axes; the axis pointer is dereferenced without a check.
const plot_axis& axis(plot_fixture* f, int32_t pair, bool y) {
  return *(y ? f->plot.pairs[pair].y : f->plot.pairs[pair].x);
}

// Widens the style's byte and short fields to int32_t for comparison in tests.
plot_test_style style(const plot_trace_style& s) { return {s.mode, s.color, s.style}; }

const plot_trace_style& group_of(const plot_attr_row& row, plot_test_group group) {
  return group == plot_test_group::lines ? row.lines : group == plot_test_group::drops ? row.drops : row.fill;
}

}  // namespace

float plot_test_axis_minimum(plot_fixture* f, int32_t pair, bool y) { return axis(f, pair, y).minimum; }
float plot_test_axis_range(plot_fixture* f, int32_t pair, bool y) { return axis(f, pair, y).range; }
int32_t plot_test_axis_type(plot_fixture* f, int32_t pair, bool y) { return axis(f, pair, y).type; }
float plot_test_minor_interval(plot_fixture* f, int32_t pair, bool y) { return axis(f, pair, y).minor->interval; }
float plot_test_cross_y(plot_fixture* f, int32_t pair) { return f->plot.pairs[pair].cross_y; }

int32_t plot_test_attr_row_count(plot_fixture* f) { return f->plot.attr_row_count; }

plot_test_style plot_test_attr_style(plot_fixture* f, int32_t row, plot_test_group group) {
  return style(group_of(f->plot.attr_rows[row], group));
}

plot_test_style plot_test_trace_style(plot_fixture* f, plot_test_group group) {
  const plot_data_set_node& n = f->plot.node0;
  // Node 0's three style pointers must be non-null here.
  return style(*(group == plot_test_group::lines ? n.lines : group == plot_test_group::drops ? n.drops : n.fill));
}

int32_t plot_test_optimised(plot_fixture* f) { return f->plot.optimised; }

// Counts only attached data sets; node 0, the built-in trace, is not counted.
int32_t plot_test_attached_count(plot_fixture* f) {
  int32_t n = 0;
  for (const plot_data_set_node* node = f->plot.node0.next; node; node = node->next) ++n;
  return n;
}

// The list is counted from 1, and an n of 1 or less returns the first node. Example: n 3 steps
// forward twice. Past the end the result is 0.
uint32_t plot_test_attached_flags(plot_fixture* f, int32_t n) {
  const plot_data_set_node* node = f->plot.node0.next;
  while (node && --n > 0) node = node->next;
  return node ? node->flags : 0;
}
