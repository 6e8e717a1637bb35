// What the plot routines set and read of a plot: its axes, grids, ticks and
// labels, the attribute table and the built-in trace's points and lines.
#include <cstring>

#include "display/classes/plot/plot_internal.h"
#include "display/frames/frame_colors.h"
#include "display/model/frame_instance.h"
#include "display/model/attributes.h"
#include "display/model/lookup.h"
#include "display/model/object_services.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"

namespace {

// The axis number packs the pair in its upper bits and x or y in bit 0: axis 5 is pair 2's y. The
// pair is not range-checked here.
plot_axis* axis_of(plot_object* p, int32_t axis) {
  const plot_axis_pair& pair = p->pairs[axis >> 1];
  return (axis & 1) ? pair.y : pair.x;
}

// The axis of a routine that has already checked its pair.
plot_axis* checked_axis(plot_object* p, int32_t axis) {
  // Gives nullptr when the plot has no pairs or the pair is out of range; axis 4 with pair_count 2
  // names pair 2 and fails.
  return KX_plot_has_pair(p, axis >> 1) ? axis_of(p, axis) : nullptr;
}

// Type, base and scrolling belong to pair 0's axes.
plot_axis* data_axis_of(plot_object* p, int32_t axis) { return (axis & 1) ? p->pairs[0].y : p->pairs[0].x; }

// false picks KX_REDRAW_ERASE, so the whole plot is erased and drawn again rather than only its
// layers.
void full_redraw(plot_object* p) { KX_plot_redraw(p, false); }

// Only raises the store's pending redraw level, never lowers it. The second buffer is raised too
// under double buffering, so both buffers catch up.
void raise_store_level(plot_object* p, int32_t level) {
  plot_point_store* s = p->node0.store;
  if (!s) return;
  if (s->redraw[0].level < level) s->redraw[0].level = level;
  if (KX_double_buffering() && s->redraw[1].level < level) s->redraw[1].level = level;
}

// Sends one float and marks the plug with KX_set_plug_always_new; a plot without plugs sends
// nothing.
void send_axis_value(plot_object* p, int32_t plug, float v) {
  if (!p->plugs) return;
  KX_plug_send(p->plugs->send_entries, plug, KX_PLUG_SRC_F32, &v, 1);
  KX_set_plug_always_new(p->plugs->send_entries, plug, 1);
}

// kind 0 is the major ticks, any other kind the minor ones.
plot_tick* tick_of(plot_axis* a, int32_t kind) { return a ? (kind == 0 ? a->major : a->minor) : nullptr; }

// Only 0 and 1 are accepted; any other value leaves both the field and changed untouched. A valid
// value sets changed even when the part is absent or already had that value.
void set_visible(uint8_t* field, int32_t v, bool* changed) {
  if (v != 0 && v != 1) return;
  *changed = true;
  if (field) *field = static_cast<uint8_t>(v);
}

// Each of mode, colour and style is applied on its own, so a bad colour name does not stop the
// style. The colour must resolve and pass the frame's check, and the stored value is the frame's
// own colour from KX_find_frame_color.
void set_group(plot_object* p, plot_trace_style& g, int32_t mode, const char* color, const char* style) {
  if (mode == 0 || mode == 1) g.mode = static_cast<uint8_t>(mode);
  const int32_t index = KX_color_index_by_name(color);
  auto* frame = static_cast<frame_instance*>(p->frame);
  if (index != -1 && frame && KX_check_frame_color(frame, index)) {
    g.color = static_cast<int16_t>(KX_find_frame_color(frame, index));
  }
  const int32_t line = KX_linestyle_index_by_name(style);
  if (line != -1) g.style = static_cast<int16_t>(line);
}

}  // namespace

plot_object* KX_find_plot(const char* frame, const char* name) {
  return static_cast<plot_object*>(KX_find_object(frame, name, KX_CLASS_PLOT));
}

void KX_plot_redraw(plot_object* p, bool layers_only) {
  KX_set_gnode_dirty(p, layers_only ? KX_REDRAW_LAYERS : KX_REDRAW_ERASE);
}

// The unsigned cast makes a negative pair huge, so -1 fails like an index past the end.
bool KX_plot_has_pair(const plot_object* p, int32_t pair) {
  return p->pairs && static_cast<uint32_t>(pair) < static_cast<uint32_t>(p->pair_count);
}

// On false the outputs are left unwritten.
bool KX_plot_get_axis(plot_object* p, int32_t axis, float* minimum, float* range) {
  const plot_axis* a = checked_axis(p, axis);
  if (!a) return false;
  *minimum = a->minimum;
  *range = a->range;
  return true;
}

// Pairs above 0 just store both values and redraw. Pair 0's axes change each value only when it
// differs, send it on its min or range plug and redraw, so an unchanged set does nothing.
void KX_plot_set_axis(plot_object* p, int32_t axis, float minimum, float range) {
  plot_axis* a = checked_axis(p, axis);
  if (!a) return;
  if (axis >> 1 > 0) {
    a->minimum = minimum;
    a->range = range;
    full_redraw(p);
    return;
  }
  const bool y = axis & 1;
  if (minimum != a->minimum) {
    a->minimum = minimum;
    send_axis_value(p, y ? KX_PLOT_Y_MIN_PLUG : KX_PLOT_X_MIN_PLUG, minimum);
    full_redraw(p);
  }
  if (range != a->range) {
    a->range = range;
    send_axis_value(p, y ? KX_PLOT_Y_RANGE_PLUG : KX_PLOT_X_RANGE_PLUG, range);
    full_redraw(p);
  }
}

// Only the pair is checked; type and base are read from pair 0, so axis 3 reads pair 0's y.
bool KX_plot_get_axis_type(plot_object* p, int32_t axis, int32_t* type, float* base) {
  const plot_axis* a = KX_plot_has_pair(p, axis >> 1) ? data_axis_of(p, axis) : nullptr;
  if (!a) return false;
  *type = a->type;
  *base = a->base;
  return true;
}

void KX_plot_set_axis_type(plot_object* p, int32_t axis, int32_t type, float base) {
  plot_axis* a = KX_plot_has_pair(p, axis >> 1) ? data_axis_of(p, axis) : nullptr;
  if (!a) return;
  a->type = type;
  a->base = base;
  full_redraw(p);
}

// Checks only that pairs exist, not the axis's pair; bit 0 picks pair 0's x or y.
void KX_plot_set_scroll(plot_object* p, int32_t axis, bool positive, bool on) {
  plot_axis* a = p->pairs ? data_axis_of(p, axis) : nullptr;
  if (!a) return;
  (positive ? a->scroll_forward : a->scroll_backward) = on ? 1 : 0;
}

int32_t KX_plot_get_scroll(plot_object* p, int32_t axis, bool positive) {
  const plot_axis* a = p->pairs ? data_axis_of(p, axis) : nullptr;
  if (!a) return 0;
  return positive ? a->scroll_forward : a->scroll_backward;
}

// The caller must pass a pair that exists; nothing is checked here.
void KX_plot_get_intersect(plot_object* p, int32_t pair, float* x, float* y) {
  *x = p->pairs[pair].cross_x;
  *y = p->pairs[pair].cross_y;
}

// Always redraws, even when the values are unchanged.
void KX_plot_set_intersect(plot_object* p, int32_t pair, float x, float y) {
  p->pairs[pair].cross_x = x;
  p->pairs[pair].cross_y = y;
  full_redraw(p);
}

// visible holds line, grid, major ticks, minor ticks, major labels and minor labels in that order.
// At most one redraw follows, and only if some entry was 0 or 1.
void KX_plot_set_axis_visibility(plot_object* p, int32_t axis, const int32_t visible[6]) {
  plot_axis* a = checked_axis(p, axis);
  if (!a) return;
  bool changed = false;
  set_visible(&a->line_visible, visible[0], &changed);
  set_visible(a->grid ? &a->grid->visible : nullptr, visible[1], &changed);
  set_visible(a->major ? &a->major->visible : nullptr, visible[2], &changed);
  set_visible(a->minor ? &a->minor->visible : nullptr, visible[3], &changed);
  set_visible(a->major && a->major->label ? &a->major->label->visible : nullptr, visible[4], &changed);
  set_visible(a->minor && a->minor->label ? &a->minor->label->visible : nullptr, visible[5], &changed);
  if (changed) full_redraw(p);
}

// A part the axis lacks reads as 0.
bool KX_plot_get_axis_visibility(plot_object* p, int32_t axis, int32_t visible[6]) {
  const plot_axis* a = checked_axis(p, axis);
  if (!a) return false;
  const uint8_t values[6] = {a->line_visible,
                             a->grid ? a->grid->visible : uint8_t{0},
                             a->major ? a->major->visible : uint8_t{0},
                             a->minor ? a->minor->visible : uint8_t{0},
                             a->major && a->major->label ? a->major->label->visible : uint8_t{0},
                             a->minor && a->minor->label ? a->minor->label->visible : uint8_t{0}};
  for (int i = 0; i < 6; ++i) visible[i] = values[i];
  return true;
}

void KX_plot_set_gridlines(plot_object* p, int32_t axis, float interval, float start) {
  plot_axis* a = checked_axis(p, axis);
  if (!a || !a->grid) return;
  a->grid->interval = interval;
  a->grid->start = start;
  full_redraw(p);
}

bool KX_plot_get_gridlines(plot_object* p, int32_t axis, float* interval, float* start) {
  const plot_axis* a = checked_axis(p, axis);
  if (!a || !a->grid) return false;
  *interval = a->grid->interval;
  *start = a->grid->start;
  return true;
}

void KX_plot_set_tickmarks(plot_object* p, int32_t axis, int32_t kind, float interval, float start) {
  plot_tick* t = tick_of(checked_axis(p, axis), kind);
  if (!t) return;
  t->interval = interval;
  t->start = start;
  full_redraw(p);
}

bool KX_plot_get_tickmarks(plot_object* p, int32_t axis, int32_t kind, float* interval, float* start) {
  const plot_tick* t = tick_of(checked_axis(p, axis), kind);
  if (!t) return false;
  *interval = t->interval;
  *start = t->start;
  return true;
}

// out must hold 64 bytes: 63 are copied and the last is set to the terminator.
bool KX_plot_get_tick_label_format(plot_object* p, int32_t axis, int32_t kind, char* out) {
  const plot_tick* t = tick_of(checked_axis(p, axis), kind);
  if (!t || !t->label) return false;
  memcpy(out, t->label->format, 63);
  out[63] = '\0';
  return true;
}

// entry is 1-based. If it is past the table, exactly entry rows are allocated from the frame, the
// old rows copied, and each new row seeded from the trace's line and drop styles. From 2 rows,
// entry 4 copies rows 0 and 1 and seeds rows 2 and 3.
void KX_plot_set_attr_row(plot_object* p, int32_t entry, int32_t lines_mode, const char* lines_color,
                          const char* lines_style, int32_t drops_mode, const char* drops_color,
                          const char* drops_style) {
  if (entry > p->attr_row_count || !p->attr_rows) {
    auto* rows = static_cast<plot_attr_row*>(KX_frame_alloc(p->frame, sizeof(plot_attr_row) * static_cast<size_t>(entry)));
    if (!rows) return;
    const int32_t old = p->attr_rows ? p->attr_row_count : 0;
    for (int32_t i = 0; i < old; ++i) rows[i] = p->attr_rows[i];
    for (int32_t i = old; i < entry; ++i) {
      rows[i] = plot_attr_row{};
      if (p->node0.lines) rows[i].lines = *p->node0.lines;
      if (p->node0.drops) rows[i].drops = *p->node0.drops;
    }
    p->attr_rows = rows;
    p->attr_row_count = entry;
  }
  plot_attr_row& row = p->attr_rows[entry - 1];
  set_group(p, row.lines, lines_mode, lines_color, lines_style);
  set_group(p, row.drops, drops_mode, drops_color, drops_style);
}

// A negative filled count, as an empty store has, reads as 0.
int32_t KX_plot_point_count(const plot_object* p) {
  const plot_point_store* s = p->node0.store;
  return s && s->filled > 0 ? s->filled : 0;
}

// n is clamped to 0..capacity, so 20 with capacity 8 sets 8, and a redraw follows only if the
// count changed.
void KX_plot_set_point_count(plot_object* p, int32_t n) {
  plot_point_store* s = p->node0.store;
  if (!s) return;
  if (n < 0) n = 0;
  if (n > p->node0.capacity) n = p->node0.capacity;
  if (n == s->filled) return;
  s->filled = n;
  full_redraw(p);
}

// Turning lines on adds to what is shown, so it raises the store's level and redraws layers only.
// Turning them off needs the erasing redraw so that lines already drawn go.
void KX_plot_connect_points(plot_object* p, bool connect) {
  plot_trace_style* lines = p->node0.lines;
  if (!lines) return;
  if (connect) {
    if (lines->mode != 0) return;
    lines->mode = 1;
    raise_store_level(p, KX_PLOT_REDRAW_POINTS);
    KX_plot_redraw(p, true);
  } else {
    if (lines->mode == 0) return;
    lines->mode = 0;
    full_redraw(p);
  }
}

// A plot with no line style reports 0, unconnected.
int32_t KX_plot_connectivity(const plot_object* p) {
  const plot_trace_style* lines = p->node0.lines;
  return lines ? lines->mode : 0;
}

void KX_plot_set_optimised(plot_object* p, bool on) { p->optimised = on ? 1 : 0; }
