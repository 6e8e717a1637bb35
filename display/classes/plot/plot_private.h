// The records of a Plot, for the class's own files, its tests and the
// programs that lay plots out; action routines reach a plot through plot.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/classes/plot/plot.h"
#include "display/model/object_desc.h"

struct plot_label {
  uint8_t visible;
  int32_t kind;  // 0 integer, 1 real, 2 time
  int32_t precision;  // real: precision; time: the time style
  float offset;  // from the axis, across it
  int32_t alignment;  // 0 left, 1 right, 2 centred
  int16_t font_row;
  int16_t font_size;
  int16_t color;
  int16_t line_style;
  char format[64];  // printf (kinds 0, 1) or strftime (kind 2)
};

struct plot_tick {
  uint8_t visible;
  float interval;
  float start;  // ticks are aligned to it
  int16_t color;
  int16_t line_style;
  float offset;  // of the tick centre from the axis
  float length;
  plot_label* label;
};

struct plot_grid {
  uint8_t visible;
  float interval;
  float start;
  int16_t color;
  int16_t line_style;
};

struct plot_axis {
  int32_t type;
  float base;
  float range;  // pair 0: the visible range; further pairs: the offset against pair 0
  float minimum;  // pair 0: the visible minimum; further pairs: the scale against pair 0
  uint8_t scroll_forward;
  uint8_t scroll_backward;
  uint8_t line_visible;
  uint8_t spare;
  int16_t line_color;
  int16_t line_style;
  plot_tick* major;
  plot_tick* minor;
  plot_grid* grid;
};

struct plot_axis_pair {
  float cross_x;  // where the pair's Y axis is drawn
  float cross_y;  // where its X axis is drawn
  int16_t representation_count;  // read from pair 0 only
  const int32_t* representation_modes;  // 0 marker at the point, else a bar from the X axis
  const float* representation_heights;  // of a bar at vertical scale 1
  plot_axis* x;
  plot_axis* y;
};

// mode: lines 0 off, 1 or 2 drawn; filled area: non-zero drawn. style: a
// line style, or for a filled area a texture row.
struct plot_trace_style {
  uint8_t mode;
  uint8_t spare;
  int16_t color;
  int16_t style;
};

struct plot_attr_row {
  plot_trace_style lines, drops, fill;
};

struct plot_redraw_record {
  int32_t level;  // 0 only new points, 2 all points, 8 full redraw
  int32_t new_count;
  int32_t first_new;
};

struct plot_point_store {
  int32_t write_index;  // slot of the oldest point
  int32_t filled;  // -1 empty; 0 after a reset
  float* xy;  // capacity × {x, y}
  uint32_t* colors;
  plot_redraw_record redraw[2];  // the buffer being drawn, the other one
};

struct plot_data_set_node {
  plot_data_set_node* next;
  plot_data_set_node* previous;
  int32_t capacity;
  plot_point_store* store;  // node 0
  uint32_t data_set;  // attached nodes
  uint32_t flags;
  plot_trace_style* drops;
  plot_trace_style* lines;
  plot_trace_style* fill;
  uint32_t* links;  // zero-terminated; the first is the direct partner
};

struct plot_descriptor {
  object_desc head;
  float box[4];  // x1, x2, y1, y2: the data area
  uint8_t pair_count;
  const plot_axis_pair* pairs;
  int32_t attr_row_count;
  const plot_attr_row* attr_rows;
  const plot_data_set_node* builtin;  // template of node 0
};

struct plot_object : gobject {
  const plot_descriptor* desc;
  plot_axis_pair* pairs;  // the plot's own copies
  int32_t pair_count;
  plot_data_set_node node0;
  sub_gnode* representations;  // marker representations, n at [n - 1]
  Pixel_Rect viewport;
  Matrix_2D viewport_matrix;
  uint8_t viewport_valid;
  uint8_t optimised;
  plot_attr_row* attr_rows;
  int32_t attr_row_count;
  sub_gnode data_area;  // the moving part
};

// Creation and the class operations.
void KX_plot_create(plot_object* plot, const plot_descriptor* desc, sub_gnode* representations);
// Axes and layout.
bool KX_plot_axis_extent(const plot_object* plot, int32_t pair, bool y, float* minimum, float* range);
struct plot_tick_layout {
  int32_t n;
  float p0, w0, d;
};
plot_tick_layout KX_plot_tick_layout(float length, float minimum, float range, float interval, float start,
                                     int32_t max_count);
// The text of a label for a value; empty when the kind draws nothing.
void KX_plot_format_label(const plot_label* label, double value, char* out, size_t size);
void KX_plot_draw_axes(plot_object* plot);
void KX_plot_draw_fills(plot_object* plot);
void KX_plot_draw_droplines(plot_object* plot);
void KX_plot_draw_points(plot_object* plot);
