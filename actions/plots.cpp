/*
 * Routines that drive a Plot object: points, the protocol message, axes and their types,
 * scrolling, axis intersections, visibility, gridlines, tick marks, the attribute table and
 * optimisation. Each public function passes its arguments to AR_CALL by name, and the matching ar_
 * handler reads them from c.args by position. Most handlers take the plot from c.object, while the
 * protocol and attribute-table handlers trace and look it up themselves. Axis numbers carry X or Y
 * in bit 0 and the axis pair in the bits above, and pair_ok reports an unknown pair before any
 * plot call. The check functions report bad arguments and return whether the call goes on; the
 * word functions give the trace a word in place of a value.
 */
#include "actions/plots.h"

#include <initializer_list>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/plot/plot.h"
#include "display/frames/frame_colors.h"
#include "display/model/frame_instance.h"
#include "display/model/attributes.h"
#include "display/model/object_services.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"
#include "support/util/msg.h"

namespace {

// Lets the error messages print an empty name in place of a null frame or plot name.
const char* text_or_empty(const char* t) { return t ? t : ""; }

// An argument the trace prints as a word rather than as its value.
struct shown_as {
  // Position of the argument in the row and in c.args.
  int index;
  // The word printed in place of that argument's value.
  const char* text;
};

// Does nothing unless tracing is on for this row, so the copies below are made only when a trace
// is printed.
void trace_with(const ar_call& c, std::initializer_list<shown_as> words) {
  if (!KX_ar_trace_on(*c.row)) return;
  // Works on copies of the row and the values, so retyping an argument as text never changes the
  // row or arguments the handler goes on to use.
  ar_row row = *c.row;
  ar_value values[AR_MAX_ARGS];
  const int n = ar_arg_count(row);
  for (int i = 0; i < n; ++i) values[i] = c.args[i];
  for (const shown_as& w : words) {
    // The argument keeps its name but becomes text, so the tracer prints the word rather than the
    // number or data.
    row.args[w.index] = {row.args[w.index].name, ar_type::text};
    values[w.index].text = w.text;
  }
  KX_ar_trace(row, values);
}

// Only rows flagged AR_COLLECTIONS try KX_ar_expand; when this returns true, the caller returns at
// once.
bool expanded(ar_call& c) { return (c.row->flags & AR_COLLECTIONS) && KX_ar_expand(*c.row, c.args, c.from_peer); }

// Finds the plot from the call's own arguments through the row, rather than taking c.object.
plot_object* look_up(const ar_call& c) { return KX_as_plot(KX_ar_lookup(*c.row, c.args)); }

// Bit 0 of the axis number picks Y when set, so axis 3 is YAXIS of pair 1.
const char* xy_name(int32_t axis) { return (axis & 1) ? "YAXIS" : "XAXIS"; }

// The pair an axis number names, when the plot has it.
bool pair_ok(const ar_call& c, const plot_object* p, int32_t pair) {
  // On an unknown pair, the message names both the frame and the plot, and the caller then skips
  // the plot call.
  if (KX_plot_has_pair(p, pair)) return true;
  KX_MSG_ERROR(37, 33, "Run error: invalid axes pair specification for lu_id = %s, plot = %s\n",
               text_or_empty(c.args[0].text), text_or_empty(c.args[1].text));
  return false;
}

// The plot of a routine on one axis (argument 2); null after the message
// when the plot lacks the axis's pair.
plot_object* axis_plot(const ar_call& c) {
  plot_object* p = KX_as_plot(c.object);
  // The pair is the axis number shifted right by one, so axis 5 is checked as pair 2.
  return pair_ok(c, p, c.args[2].i >> 1) ? p : nullptr;
}

// Output arguments arrive as untyped pointers in .out and are written to directly.
float* float_out(const ar_call& c, int i) { return static_cast<float*>(c.args[i].out); }

// Only 1 and 0 have their own words; every other value prints as DO_NOT_CHANGE.
const char* visibility_name(int32_t v) { return v == 1 ? "VISIBLE" : v == 0 ? "INVISIBLE" : "DO_NOT_CHANGE"; }
// 0 is the major tick and every other value the minor one.
const char* tick_name(int32_t kind) { return kind == 0 ? "MAJOR_TICK" : "MINOR_TICK"; }

const char* axis_word(const ar_value* args, char* buffer) {
  // The axis name is written into the caller's buffer, limited to AR_WORD_SIZE.
  return KX_plot_axis_name(buffer, AR_WORD_SIZE, args[2].i);
}

}  // namespace

// How the traces print an axis and the codes that go with it.

const char* ar_plot_axis_word(int index, const ar_value* args, char* buffer) {
  // Each word function returns null for any argument it does not name, and a word only for its own
  // indexes.
  return index == 2 ? axis_word(args, buffer) : nullptr;
}

const char* ar_plot_xy_word(int index, const ar_value* args, char*) {
  return index == 2 ? xy_name(args[2].i) : nullptr;
}

const char* ar_plot_axis_type_word(int index, const ar_value* args, char*) {
  if (index == 2) return xy_name(args[2].i);
  // Type 0 prints as linear and every other type as logarithmic.
  if (index == 3) return args[3].i == 0 ? "LINEAR_TYPE" : "LOGARITHMIC_TYPE";
  return nullptr;
}

const char* ar_plot_visibility_word(int index, const ar_value* args, char* buffer) {
  if (index == 2) return axis_word(args, buffer);
  // Arguments 3 to 8 are the six visibility flags: line, grid, major, minor, major labels and
  // minor labels.
  return index >= 3 && index <= 8 ? visibility_name(args[index].i) : nullptr;
}

const char* ar_plot_tick_word(int index, const ar_value* args, char* buffer) {
  if (index == 2) return axis_word(args, buffer);
  return index == 3 ? tick_name(args[3].i) : nullptr;
}

// ---------------------------------------------------------------------------
// Points.

void Drive_Plot_Add_Data(const char* frame, const char* plot, int16_t trace, int16_t count, const float* x,
                         const float* y, const int32_t* colors) {
  return AR_CALL(Drive_Plot_Add_Data, frame, plot, trace, count, x, y, colors);
}

void Drive_Plot_Modify_Data(const char* frame, const char* plot, int16_t trace, int16_t count, int16_t start,
                            const float* x, const float* y, const int32_t* colors) {
  return AR_CALL(Drive_Plot_Modify_Data, frame, plot, trace, count, start, x, y, colors);
}

namespace {
// Add_Data has x at argument 4 after frame, plot, trace and count, whereas Modify_Data has its
// start there, which moves x, y and colours up by one.
int first_array(const ar_call& c) { return c.row->id == AR_Drive_Plot_Add_Data ? 4 : 5; }
}  // namespace

// Missing values are reported and the call goes on: the plot takes what
// there is.
bool ar_plot_data_check(const ar_call& c) {
  // Only the y array is checked; a missing one is reported, but the check still returns true.
  if (!c.args[first_array(c) + 1].data) {
    KX_MSG_ERROR(37, 4, "Y data values missing for lu_id = %s, plot = %s\n", text_or_empty(c.args[0].text),
                 text_or_empty(c.args[1].text));
  }
  return true;
}

intptr_t ar_drive_plot_add_data(ar_call& c) {
  // Add mode passes 1 with start 0, and modify mode passes 0 with the caller's start from argument
  // 4.
  const bool add = c.row->id == AR_Drive_Plot_Add_Data;
  const auto* x = static_cast<const float*>(c.args[first_array(c)].data);
  const auto* y = static_cast<const float*>(c.args[first_array(c) + 1].data);
  const auto* colors = static_cast<const uint32_t*>(c.args[first_array(c) + 2].data);
  plot_object* p = KX_as_plot(c.object);
  const auto trace = static_cast<int16_t>(c.args[2].i), count = static_cast<int16_t>(c.args[3].i);
  const int16_t start = add ? 0 : static_cast<int16_t>(c.args[4].i);
  const int32_t r = KX_plot_add_points(p, add ? 1 : 0, start, trace, count, x, y, colors, 10, nullptr);
  // A result of -1 returns without redrawing; any other result redraws, and the flag is set only
  // for an add that returned 0.
  if (r == -1) return 0;
  KX_plot_redraw(p, add && r == 0);
  return 0;
}

void Drive_Plot_Protocol(const char* frame, const char* plot, const char* message, int32_t length) {
  return AR_CALL(Drive_Plot_Protocol, frame, plot, message, length);
}

intptr_t ar_drive_plot_protocol(ar_call& c) {
  // The message arrives as raw bytes, and length counts them.
  const auto* bytes = static_cast<const unsigned char*>(c.args[2].data);
  const int32_t length = c.args[3].i;
  // The trace shows the message as a text, never past its counted bytes.
  std::string shown;
  // Copying stops at length or at the first zero byte, whichever comes first, and a null message
  // gives an empty trace.
  for (int32_t i = 0; bytes && i < length && bytes[i]; ++i) shown += static_cast<char>(bytes[i]);
  trace_with(c, {{2, shown.c_str()}});
  plot_object* p = look_up(c);
  if (!p) return 0;
  // The end token is the last counted byte or the one just after them; a
  // message of no bytes has neither.
  size_t size = 0;
  // With length 5, a zero at bytes[4] gives size 5, and otherwise a zero at bytes[5] gives size 6;
  // the size passed on includes the end token.
  if (bytes && length >= 1 && bytes[length - 1] == 0) {
    size = static_cast<size_t>(length);
  } else if (bytes && length >= 1 && bytes[length] == 0) {
    size = static_cast<size_t>(length) + 1;
  } else {
    // Without an end token the message is reported and neither parsed nor redrawn.
    KX_MSG_ERROR(37, 3, "PLOT PROTOCOL ERROR: No END_CHANNEL at end of message\n");
    return 0;
  }
  KX_plot_parse_protocol(p, bytes, size);
  KX_plot_redraw(p, false);
  return 0;
}

void Reset_Nbr_Plot_Points(const char* frame, const char* plot, int16_t trace, int16_t count) {
  return AR_CALL(Reset_Nbr_Plot_Points, frame, plot, trace, count);
}

intptr_t ar_reset_nbr_plot_points(ar_call& c) {
  // Sets the point count from argument 3; the trace argument is not read here.
  KX_plot_set_point_count(KX_as_plot(c.object), c.args[3].i);
  return 0;
}

int32_t Get_Nbr_Plot_Points(const char* frame, const char* plot, int16_t trace) {
  return AR_CALL(Get_Nbr_Plot_Points, frame, plot, trace);
}

intptr_t ar_get_nbr_plot_points(ar_call& c) {
  // The handler's intptr_t result is the value Get_Nbr_Plot_Points returns.
  return KX_plot_point_count(KX_as_plot(c.object));
}

// ---------------------------------------------------------------------------
// Axes.

void Get_Plot_Axis(const char* frame, const char* plot, int32_t axis, float* minimum, float* range) {
  return AR_CALL(Get_Plot_Axis, frame, plot, axis, minimum, range);
}

intptr_t ar_get_plot_axis(ar_call& c) {
  // The axis outputs are written only when the axis's pair exists.
  if (plot_object* p = axis_plot(c)) KX_plot_get_axis(p, c.args[2].i, float_out(c, 3), float_out(c, 4));
  return 0;
}

void Set_Plot_Axis(const char* frame, const char* plot, int32_t axis, float minimum, float range) {
  return AR_CALL(Set_Plot_Axis, frame, plot, axis, minimum, range);
}

bool ar_plot_range_check(const ar_call& c) {
  // Only pair 0, axes 0 and 1, needs a range above zero, and the negated > test also rejects NaN;
  // axis 2 with range -1 passes this check.
  if ((c.args[2].i >> 1) == 0 && !(c.args[4].f > 0.0f)) {
    KX_MSG_ERROR(37, 5, "Invalid Axis Range: range must be larger than 0 for lu_id = %s, plot = %s\n",
                 text_or_empty(c.args[0].text), text_or_empty(c.args[1].text));
    return false;
  }
  return true;
}

intptr_t ar_set_plot_axis(ar_call& c) {
  const float minimum = c.args[3].f, range = c.args[4].f;
  plot_object* p = axis_plot(c);
  // Values that are no finite numbers would put the axis at infinity.
  if (p && KX_ar_finite(c.row->name, {minimum, range})) KX_plot_set_axis(p, c.args[2].i, minimum, range);
  return 0;
}

void Get_Plot_Axis_Type(const char* frame, const char* plot, int32_t axis, int32_t* type, float* base) {
  return AR_CALL(Get_Plot_Axis_Type, frame, plot, axis, type, base);
}

intptr_t ar_get_plot_axis_type(ar_call& c) {
  // Type and base are written only for an axis whose pair exists.
  if (plot_object* p = axis_plot(c))
    KX_plot_get_axis_type(p, c.args[2].i, static_cast<int32_t*>(c.args[3].out), float_out(c, 4));
  return 0;
}

void Set_Plot_Axis_Type(const char* frame, const char* plot, int32_t axis, int32_t type, float base) {
  return AR_CALL(Set_Plot_Axis_Type, frame, plot, axis, type, base);
}

intptr_t ar_set_plot_axis_type(ar_call& c) {
  // Type and base are stored as given after the pair check; this handler tests neither of them.
  if (plot_object* p = axis_plot(c)) KX_plot_set_axis_type(p, c.args[2].i, c.args[3].i, c.args[4].f);
  return 0;
}

void Enable_Plot_Scroll_Positive(const char* f, const char* p, int32_t axis) {
  return AR_CALL(Enable_Plot_Scroll_Positive, f, p, axis);
}
void Disable_Plot_Scroll_Positive(const char* f, const char* p, int32_t axis) {
  return AR_CALL(Disable_Plot_Scroll_Positive, f, p, axis);
}
void Enable_Plot_Scroll_Negative(const char* f, const char* p, int32_t axis) {
  return AR_CALL(Enable_Plot_Scroll_Negative, f, p, axis);
}
void Disable_Plot_Scroll_Negative(const char* f, const char* p, int32_t axis) {
  return AR_CALL(Disable_Plot_Scroll_Negative, f, p, axis);
}

intptr_t ar_set_plot_scroll(ar_call& c) {
  // Scrolling takes the axis as given, with no pair check, unlike the axis routines above.
  const int32_t axis = c.args[2].i;
  plot_object* p = KX_as_plot(c.object);
  const int id = c.row->id;
  // The routine's id chooses the direction and the state, so Disable_Plot_Scroll_Negative gives
  // positive false and on false.
  const bool positive = id == AR_Enable_Plot_Scroll_Positive || id == AR_Disable_Plot_Scroll_Positive;
  const bool on = id == AR_Enable_Plot_Scroll_Positive || id == AR_Enable_Plot_Scroll_Negative;
  KX_plot_set_scroll(p, axis, positive, on);
  return 0;
}

int16_t Get_Plot_Scroll_Positive(const char* frame, const char* plot, int32_t axis) {
  return AR_CALL(Get_Plot_Scroll_Positive, frame, plot, axis);
}

int16_t Get_Plot_Scroll_Negative(const char* frame, const char* plot, int32_t axis) {
  return AR_CALL(Get_Plot_Scroll_Negative, frame, plot, axis);
}

intptr_t ar_get_plot_scroll(ar_call& c) {
  const int32_t axis = c.args[2].i;
  plot_object* p = KX_as_plot(c.object);
  // The id alone chooses which direction's scroll setting is returned.
  return KX_plot_get_scroll(p, axis, c.row->id == AR_Get_Plot_Scroll_Positive);
}

void Get_Plot_Axes_Intersect(const char* frame, const char* plot, float* x, float* y) {
  return AR_CALL(Get_Plot_Axes_Intersect, frame, plot, x, y);
}
void Set_Plot_Axes_Intersect(const char* frame, const char* plot, float x, float y) {
  return AR_CALL(Set_Plot_Axes_Intersect, frame, plot, x, y);
}
void Get_Plot_Axes_Pair_Intersect(const char* frame, const char* plot, int32_t pair, float* x, float* y) {
  return AR_CALL(Get_Plot_Axes_Pair_Intersect, frame, plot, pair, x, y);
}
void Set_Plot_Axes_Pair_Intersect(const char* frame, const char* plot, int32_t pair, float x, float y) {
  return AR_CALL(Set_Plot_Axes_Pair_Intersect, frame, plot, pair, x, y);
}

namespace {
// The pair of an intersection routine: pair 0 for the plain forms, the
// caller's pair counted from 1 for the pair forms; -1 after the message.
int32_t intersect_pair(const ar_call& c, plot_object* p, bool* paired) {
  const int id = c.row->id;
  *paired = id == AR_Get_Plot_Axes_Pair_Intersect || id == AR_Set_Plot_Axes_Pair_Intersect;
  // The pair forms count from 1, so pair 1 becomes 0; the subtraction is done unsigned so that
  // INT32_MIN cannot overflow, and 0 becomes -1, which pair_ok is then asked about.
  const int32_t pair = *paired ? static_cast<int32_t>(static_cast<uint32_t>(c.args[2].i) - 1u) : 0;
  // -1 is returned both for an unknown pair and when the pair is -1 itself, and both callers stop
  // on any negative value.
  return pair_ok(c, p, pair) ? pair : -1;
}
}  // namespace

intptr_t ar_get_plot_axes_intersect(ar_call& c) {
  plot_object* p = KX_as_plot(c.object);
  bool paired = false;
  const int32_t pair = intersect_pair(c, p, &paired);
  if (pair < 0) return 0;
  // The pair forms take the pair at argument 2, which moves x and y to arguments 3 and 4.
  const int first = paired ? 3 : 2;
  KX_plot_get_intersect(p, pair, float_out(c, first), float_out(c, first + 1));
  return 0;
}

intptr_t ar_set_plot_axes_intersect(ar_call& c) {
  plot_object* p = KX_as_plot(c.object);
  bool paired = false;
  const int32_t pair = intersect_pair(c, p, &paired);
  if (pair < 0) return 0;
  const int first = paired ? 3 : 2;
  const float x = c.args[first].f, y = c.args[first + 1].f;
  // A non-finite x or y leaves the intersection as it was.
  if (!KX_ar_finite(c.row->name, {x, y})) return 0;
  KX_plot_set_intersect(p, pair, x, y);
  return 0;
}

// ---------------------------------------------------------------------------
// How axes and points are shown.

void Set_Plot_Axis_Visibility(const char* frame, const char* plot, int32_t axis, int32_t line, int32_t grid,
                              int32_t major, int32_t minor, int32_t major_labels, int32_t minor_labels) {
  return AR_CALL(Set_Plot_Axis_Visibility, frame, plot, axis, line, grid, major, minor, major_labels, minor_labels);
}

intptr_t ar_set_plot_axis_visibility(ar_call& c) {
  // v points at the six visibility flags in the order the setter is passed them.
  const ar_value* v = c.args + 3;
  plot_object* p = axis_plot(c);
  if (!p) return 0;
  const int32_t visible[6] = {v[0].i, v[1].i, v[2].i, v[3].i, v[4].i, v[5].i};
  KX_plot_set_axis_visibility(p, c.args[2].i, visible);
  return 0;
}

void Get_Plot_Axis_Visibility(const char* frame, const char* plot, int32_t axis, int32_t* line, int32_t* grid,
                              int32_t* major, int32_t* minor, int32_t* major_labels, int32_t* minor_labels) {
  return AR_CALL(Get_Plot_Axis_Visibility, frame, plot, axis, line, grid, major, minor, major_labels, minor_labels);
}

intptr_t ar_get_plot_axis_visibility(ar_call& c) {
  plot_object* p = axis_plot(c);
  int32_t visible[6];
  // When the getter returns false, the six outputs are left untouched.
  if (!p || !KX_plot_get_axis_visibility(p, c.args[2].i, visible)) return 0;
  for (int i = 0; i < 6; ++i) *static_cast<int32_t*>(c.args[3 + i].out) = visible[i];
  return 0;
}

void Set_Plot_Gridlines(const char* frame, const char* plot, int32_t axis, float interval, float start) {
  return AR_CALL(Set_Plot_Gridlines, frame, plot, axis, interval, start);
}

bool ar_plot_interval_check(const ar_call& c) {
  // The negated > test rejects zero, negative and NaN intervals alike.
  if (!(c.args[3].f > 0.0f)) {
    KX_MSG_ERROR(37, 7, "Invalid Gridline Interval: must be larger than 0 for lu_id = %s, plot = %s\n",
                 text_or_empty(c.args[0].text), text_or_empty(c.args[1].text));
    return false;
  }
  return true;
}

intptr_t ar_set_plot_gridlines(ar_call& c) {
  // The start is passed as given; only the interval is checked, in ar_plot_interval_check.
  if (plot_object* p = axis_plot(c)) KX_plot_set_gridlines(p, c.args[2].i, c.args[3].f, c.args[4].f);
  return 0;
}

void Get_Plot_Gridlines(const char* frame, const char* plot, int32_t axis, float* interval, float* start) {
  return AR_CALL(Get_Plot_Gridlines, frame, plot, axis, interval, start);
}

intptr_t ar_get_plot_gridlines(ar_call& c) {
  if (plot_object* p = axis_plot(c)) KX_plot_get_gridlines(p, c.args[2].i, float_out(c, 3), float_out(c, 4));
  return 0;
}

void Set_Plot_Tickmarks(const char* frame, const char* plot, int32_t axis, int32_t kind, float interval, float start) {
  return AR_CALL(Set_Plot_Tickmarks, frame, plot, axis, kind, interval, start);
}

intptr_t ar_set_plot_tickmarks(ar_call& c) {
  // The tick kind is passed on without a check here, unlike in the label-format getter.
  if (plot_object* p = axis_plot(c)) KX_plot_set_tickmarks(p, c.args[2].i, c.args[3].i, c.args[4].f, c.args[5].f);
  return 0;
}

void Get_Plot_Tickmarks(const char* frame, const char* plot, int32_t axis, int32_t kind, float* interval,
                        float* start) {
  return AR_CALL(Get_Plot_Tickmarks, frame, plot, axis, kind, interval, start);
}

intptr_t ar_get_plot_tickmarks(ar_call& c) {
  if (plot_object* p = axis_plot(c))
    KX_plot_get_tickmarks(p, c.args[2].i, c.args[3].i, float_out(c, 4), float_out(c, 5));
  return 0;
}

void Get_Plot_Tick_Label_Format(const char* frame, const char* plot, int32_t axis, int32_t kind, char* buffer) {
  return AR_CALL(Get_Plot_Tick_Label_Format, frame, plot, axis, kind, buffer);
}

intptr_t ar_get_plot_tick_label_format(ar_call& c) {
  plot_object* p = axis_plot(c);
  const int32_t kind = c.args[3].i;
  // Tick kinds other than 0 and 1 return without a message and leave the buffer unwritten.
  if (!p || (kind != 0 && kind != 1)) return 0;
  KX_plot_get_tick_label_format(p, c.args[2].i, kind, static_cast<char*>(c.args[4].out));
  return 0;
}

void Set_Plot_Attr_Tbl_Entry(const char* frame, const char* plot, int32_t entry, int32_t mode1, const char* color1,
                             const char* style1, int32_t mode2, const char* color2, const char* style2) {
  return AR_CALL(Set_Plot_Attr_Tbl_Entry, frame, plot, entry, mode1, color1, style1, mode2, color2, style2);
}

intptr_t ar_set_plot_attr_tbl_entry(ar_call& c) {
  const int32_t entry = c.args[2].i;
  // Entries outside 1 to 512 return before expansion or trace, so they leave no trace at all.
  if (entry < 1 || entry > 512) return 0;
  if (expanded(c)) return 0;
  // Tracing comes after expansion and before the lookup, so a call for a plot that is not found is
  // still traced.
  trace_with(c, {});
  plot_object* p = look_up(c);
  if (!p) return 0;
  // Each half of the entry passes its mode with its colour and style names as texts.
  KX_plot_set_attr_row(p, entry, c.args[3].i, c.args[4].text, c.args[5].text, c.args[6].i, c.args[7].text,
                       c.args[8].text);
  return 0;
}

void Connect_Plot_Data_Points(const char* f, const char* p, int16_t trace) {
  return AR_CALL(Connect_Plot_Data_Points, f, p, trace);
}
void Disconnect_Plot_Data_Points(const char* f, const char* p, int16_t trace) {
  return AR_CALL(Disconnect_Plot_Data_Points, f, p, trace);
}

intptr_t ar_connect_plot_data_points(ar_call& c) {
  // One handler serves both routines, and the id sets the connection on or off.
  KX_plot_connect_points(KX_as_plot(c.object), c.row->id == AR_Connect_Plot_Data_Points);
  return 0;
}

int16_t Get_Plot_Connectivity(const char* frame, const char* plot, int16_t trace) {
  return AR_CALL(Get_Plot_Connectivity, frame, plot, trace);
}

intptr_t ar_get_plot_connectivity(ar_call& c) {
  return KX_plot_connectivity(KX_as_plot(c.object));
}

void Disable_Plot_Optimizations(const char* frame, const char* plot) {
  return AR_CALL(Disable_Plot_Optimizations, frame, plot);
}
void Enable_Plot_Optimizations(const char* frame, const char* plot) {
  return AR_CALL(Enable_Plot_Optimizations, frame, plot);
}

intptr_t ar_set_plot_optimizations(ar_call& c) {
  // The id chooses the state: Enable turns optimisation on and Disable turns it off.
  KX_plot_set_optimised(KX_as_plot(c.object), c.row->id == AR_Enable_Plot_Optimizations);
  return 0;
}

void Enable_Optimizations_All_Plot() { return AR_CALL(Enable_Optimizations_All_Plot); }
void Diable_Optimizations_All_Plot() { return AR_CALL(Diable_Optimizations_All_Plot); }

intptr_t ar_set_optimizations_all_plot(ar_call& c) {
  // One switch for every plot; Enable passes 1 and Diable_Optimizations_All_Plot passes 0.
  KX_plot_set_optimization_all(c.row->id == AR_Enable_Optimizations_All_Plot ? 1 : 0);
  return 0;
}
