// Plots: a built-in trace kept in a ring store of the plot and any number of
// attached data sets, drawn as connecting lines, drop lines, markers and
// filled areas against linear or logarithmic axes with grids, ticks and
// labels, inside a data area of the plot's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/model/gnode.h"

struct class_record;
struct frame_instance;
struct plot_object;

enum : int32_t { KX_PLOT_LINEAR = 0, KX_PLOT_LOGARITHMIC = 1 };

// Colour word of a point.
enum : uint32_t {
  KX_PLOT_GAP = 0x80000000u,
  KX_PLOT_ROW_SHIFT = 16,
  KX_PLOT_ROW_MASK = 0x7FFF0000u,
  KX_PLOT_MARKER_MASK = 0x0000FFFFu,
};

// Flags of an attached data set's node.
enum : uint32_t {
  KX_PLOT_RELATIVE_VALUES = 1,
  KX_PLOT_USE_DROPLINES = 4,
  KX_PLOT_USE_FILLED_AREAS = 8,
};

enum : int32_t { KX_PLOT_REDRAW_NEW = 0, KX_PLOT_REDRAW_POINTS = 2, KX_PLOT_REDRAW_FULL = 8 };

extern const class_record KX_plot_class;

gnode* KX_plot_get_state_node(gobject* plot, int n, int* is_new);
gnode* KX_plot_get_moving_node(gobject* plot);
void KX_plot_draw(gnode* plot);
void KX_plot_draw_moving_part(gnode* data_area);
void KX_plot_set_optimization_all(int on);
// "XAXIS", "YAXIS", "NXAXIS(k)", "NYAXIS(k)"; buffer of at least 32 bytes.
char* KX_plot_axis_name(char* buffer, size_t size, int32_t axis);
void KX_plot_frame_removed(frame_instance* frame);
// The plot whose node this is, null for any other node; the plot of that
// name (lookup's messages when there is none).
plot_object* KX_as_plot(gnode* node);
plot_object* KX_find_plot(const char* frame, const char* name);

// Point input.
int32_t KX_plot_add_points(plot_object* plot, uint8_t mode, int16_t start, int16_t trace, int16_t count,
                           const float* x, const float* y, const uint32_t* colors, int32_t token,
                           const unsigned char* data);
void KX_plot_receive_plugs(gobject* plot);
void KX_plot_attach_data_set(plot_object* plot, uint32_t data_set);
void KX_plot_detach_data_set(plot_object* plot, uint32_t data_set);
void KX_plot_link_data_sets(plot_object* plot, uint32_t b, uint32_t a, uint32_t value_flag, uint32_t style_flags);
// The listener callback of a plot's data sets: a full redraw.
void KX_plot_data_set_changed(void* plot);

// The plot data stream: size bytes of a message; nothing is read past them.
void KX_plot_parse_protocol(plot_object* plot, const unsigned char* bytes, size_t size);

// The send plugs.
enum : int32_t { KX_PLOT_X_MIN_PLUG = 8, KX_PLOT_X_RANGE_PLUG = 9, KX_PLOT_Y_MIN_PLUG = 10, KX_PLOT_Y_RANGE_PLUG = 11 };

// What the plot routines set and read. An axis is numbered as the routines
// number it (2k the X axis of pair k, 2k + 1 its Y axis); type, base and
// scrolling belong to pair 0's axes whatever the pair. A getter leaves its
// outputs alone, and a setter changes nothing, when the plot lacks the part.
bool KX_plot_has_pair(const plot_object* plot, int32_t pair);
bool KX_plot_get_axis(plot_object* plot, int32_t axis, float* minimum, float* range);
// Pair 0's axes send a changed minimum or range through their plugs.
void KX_plot_set_axis(plot_object* plot, int32_t axis, float minimum, float range);
bool KX_plot_get_axis_type(plot_object* plot, int32_t axis, int32_t* type, float* base);
void KX_plot_set_axis_type(plot_object* plot, int32_t axis, int32_t type, float base);
// Scrolling forward (positive) or backward; nothing without axes.
void KX_plot_set_scroll(plot_object* plot, int32_t axis, bool positive, bool on);
int32_t KX_plot_get_scroll(plot_object* plot, int32_t axis, bool positive);
// Where a pair's axes cross; the pair must be there (KX_plot_has_pair).
void KX_plot_get_intersect(plot_object* plot, int32_t pair, float* x, float* y);
void KX_plot_set_intersect(plot_object* plot, int32_t pair, float x, float y);
// Line, grid, major and minor ticks, major and minor labels: 1 visible, 0
// hidden, any other value unchanged.
void KX_plot_set_axis_visibility(plot_object* plot, int32_t axis, const int32_t visible[6]);
bool KX_plot_get_axis_visibility(plot_object* plot, int32_t axis, int32_t visible[6]);
void KX_plot_set_gridlines(plot_object* plot, int32_t axis, float interval, float start);
bool KX_plot_get_gridlines(plot_object* plot, int32_t axis, float* interval, float* start);
// kind 0 the major ticks, 1 the minor ones.
void KX_plot_set_tickmarks(plot_object* plot, int32_t axis, int32_t kind, float interval, float start);
bool KX_plot_get_tickmarks(plot_object* plot, int32_t axis, int32_t kind, float* interval, float* start);
// The label's format, 63 bytes at most and its zero, into out.
bool KX_plot_get_tick_label_format(plot_object* plot, int32_t axis, int32_t kind, char* out);
// Row entry (1-based) of the attribute table, grown as needed with rows
// that carry the trace's own styles: the lines' and the droplines' mode,
// colour name and line style name (a mode other than 0 or 1, or a name not
// known, keeps what the row has).
void KX_plot_set_attr_row(plot_object* plot, int32_t entry, int32_t lines_mode, const char* lines_color,
                          const char* lines_style, int32_t drops_mode, const char* drops_color,
                          const char* drops_style);
// The built-in trace's points: their number (0 when empty), and the number
// kept cut to n (between 0 and the ring's size).
int32_t KX_plot_point_count(const plot_object* plot);
void KX_plot_set_point_count(plot_object* plot, int32_t n);
// The built-in trace's connecting lines.
void KX_plot_connect_points(plot_object* plot, bool connect);
int32_t KX_plot_connectivity(const plot_object* plot);
void KX_plot_set_optimised(plot_object* plot, bool on);
// The plot drawn again: its layers alone (new points only), or erased first.
void KX_plot_redraw(plot_object* plot, bool layers_only);
