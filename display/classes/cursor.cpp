/*
 * Moves a pointer by data instead of by the mouse. A data point, from the plugs or from direct
 * calls, goes through KX_cursor_set_mapping and KX_cursor_move: it is shifted by the reference,
 * scaled from the ranges onto the window, turned by the azimuth and placed at the description's
 * origin. The result is stored in the position and in the moving part's transform, which is then
 * marked for redraw. KX_cursor_trigger turns trigger values into selection by the description's
 * mode and swaps the visible representation, and while the cursor is selected KX_cursor_report
 * passes each move and trigger to pointer input. last_x and last_y keep the last data point, so a
 * new mapping can move the cursor again to it.
 */
#include "display/classes/cursor_private.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <numbers>

#include "display/classes/instrument.h"
#include "display/model/crt_record.h"
#include "display/input/pointer_input.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"

namespace {

// Plug numbers as KX_find_receive_entry looks them up; kPlugCount sizes the arrays in
// KX_cursor_receive_plugs and the class record's direction table.
enum : int32_t {
  kDataXPlug = 0,
  kDataYPlug = 1,
  kTriggerPlug = 2,
  kSelectionRepPlug = 3,
  kDeselectionRepPlug = 4,
  kAzimuthPlug = 5,
  kReferenceXPlug = 6,
  kReferenceYPlug = 7,
  kXRangePlug = 8,
  kYRangePlug = 9,
  kPlugCount = 10,
};

// Init stores a null descriptor when the description fails its check, so every caller tests the
// result and returns early on null.
const cursor_desc* description_of(const cursor_object* o) {
  return static_cast<const cursor_desc*>(o->class_descriptor);
}

// Truncates, then holds the value within int16: 450.6 becomes 450, and 1e31 becomes INT16_MAX
// instead of wrapping.
int16_t saturate_int16(double v) {
  return static_cast<int16_t>(std::clamp<int32_t>(KX_trunc_int(v), INT16_MIN, INT16_MAX));
}

// A value that is not a number leaves what it would replace.
float or_kept(float value, float kept) { return std::isnan(value) ? kept : value; }

// The data point in the object's coordinates: origin + R(azimuth) S (p - ref),
// S taking the ranges onto the window. False when a range is zero or the
// result would not be finite, so that no infinite coordinate is drawn or
// handed to pointer input.
bool map_point(const cursor_object* o, const cursor_desc* d, float x, float y, float* out_x, float* out_y) {
  if (o->x_range == 0 || o->y_range == 0) return false;
  // Window units per data unit: a window of 0..1000 over an x range of 500 gives sx = 2, so data x
  // 100 lands at 200.
  const double sx = (static_cast<double>(d->window_x2) - d->window_x1) / o->x_range;
  const double sy = (static_cast<double>(d->window_y2) - d->window_y1) / o->y_range;
  const double dx = (static_cast<double>(x) - o->reference_x) * sx;
  const double dy = (static_cast<double>(y) - o->reference_y) * sy;
  // Tenths of a degree to radians: 900 is a quarter turn counter-clockwise, taking (300, 0) to (0,
  // 300).
  const double a = o->vertical_azimuth / 10.0 * std::numbers::pi / 180.0;
  const double px = d->origin_x + std::cos(a) * dx - std::sin(a) * dy;
  const double py = d->origin_y + std::sin(a) * dx + std::cos(a) * dy;
  // A double can be finite yet too large for a float: 3e38 over a range of 1e-3 on a window of
  // 1000 gives 3e44, which is refused here.
  if (!std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > FLT_MAX || std::fabs(py) > FLT_MAX) return false;
  *out_x = static_cast<float>(px);
  *out_y = static_cast<float>(py);
  return true;
}

// The window's bounds may come in either order, and std::clamp needs its low bound first.
float clamp_between(float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

// The node whose objects a selected cursor reaches: its CRT or its frame.
gnode* input_top(cursor_object* o, const cursor_desc* d) {
  if (d->input_owner == 1) return KX_get_enclosing_crt(o);
  return o->frame;
}

}  // namespace

// Without a usable description the object keeps no descriptor and gets no input context, so the
// later calls do nothing.
void KX_cursor_init(gobject* object, const cursor_desc* desc, sub_gnode* representations, float reference_x,
                    float reference_y, float x_range, float y_range, int16_t selection_rep, int16_t deselection_rep,
                    int16_t vertical_azimuth) {
  auto* o = static_cast<cursor_object*>(object);
  KX_start_object(o, &KX_cursor_class, desc);
  const bool usable = KX_check_description(o, desc);
  o->class_descriptor = usable ? desc : nullptr;
  o->representations = representations;
  o->reference_x = reference_x;
  o->reference_y = reference_y;
  o->x_range = x_range;
  o->y_range = y_range;
  o->selection_rep = selection_rep;
  o->deselection_rep = deselection_rep;
  o->vertical_azimuth = vertical_azimuth;
  // Forces the translate flag so that the moving part always carries a translation, and starts the
  // position at the transform's own translation.
  KX_init_moving_part(&o->moving, usable ? desc->transform : nullptr);
  o->moving.transform.flags |= KX_TRANSFORM_TRANSLATE;
  o->position_x = o->moving.transform.x;
  o->position_y = o->moving.transform.y;
  // The last data point starts at (0, 0), so a mapping change before any move maps that point.
  o->last_x = o->last_y = 0;
  o->input = usable ? KX_new_object_input_context(o) : nullptr;
  o->last_trigger = 0;
  o->state = KX_CURSOR_DESELECTED;
}

// Values that are not numbers keep the current ones; any real change moves the cursor again to its
// last data point.
void KX_cursor_set_mapping(gobject* object, int16_t vertical_azimuth, float reference_x, float reference_y,
                           float x_range, float y_range) {
  auto* o = static_cast<cursor_object*>(object);
  const cursor_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  reference_x = or_kept(reference_x, o->reference_x);
  reference_y = or_kept(reference_y, o->reference_y);
  x_range = or_kept(x_range, o->x_range);
  y_range = or_kept(y_range, o->y_range);
  bool changed = false;
  // Writes a field only when it differs and notes whether anything changed; the return value tells
  // the aspect step which range was given.
  auto store = [&changed](auto& field, auto value) {
    if (field == value) return false;
    field = value;
    changed = true;
    return true;
  };
  store(o->vertical_azimuth, vertical_azimuth);
  store(o->reference_x, reference_x);
  store(o->reference_y, reference_y);
  const bool x_changed = store(o->x_range, x_range);
  const bool y_changed = store(o->y_range, y_range);
  // With keep_aspect the range that changed decides the other one. On a window of 1000 by 500, an
  // x range of 10 gives a y range of 5, and a y range of 20 gives an x range of 40. When both
  // change in one call, x wins.
  if (d->keep_aspect) {
    const double width = static_cast<double>(d->window_x2) - d->window_x1;
    const double height = static_cast<double>(d->window_y2) - d->window_y1;
    if (width == 0 || height == 0) return;
    if (x_changed) {
      // Clamped to the float range so that a very large range stays finite.
      o->y_range = static_cast<float>(std::clamp(o->x_range * height / width, -double{FLT_MAX}, double{FLT_MAX}));
    } else if (y_changed) {
      o->x_range = static_cast<float>(std::clamp(o->y_range * width / height, -double{FLT_MAX}, double{FLT_MAX}));
    }
  }
  // Forced, because the data point is unchanged and an unforced move would return at once.
  if (changed) KX_cursor_move(o, o->last_x, o->last_y, true);
}

// Unselected values are passed as they stand, so set_mapping finds no change in them.
void KX_cursor_drive_mapping(gobject* object, int32_t mask, float azimuth, float reference_x, float reference_y,
                             float x_range, float y_range) {
  const auto* o = static_cast<const cursor_object*>(object);
  KX_cursor_set_mapping(object, mask & KX_CURSOR_SET_AZIMUTH ? KX_cursor_azimuth_tenths(azimuth) : o->vertical_azimuth,
                        mask & KX_CURSOR_SET_REFERENCE ? reference_x : o->reference_x,
                        mask & KX_CURSOR_SET_REFERENCE ? reference_y : o->reference_y,
                        mask & KX_CURSOR_SET_RANGE_X ? x_range : o->x_range,
                        mask & KX_CURSOR_SET_RANGE_Y ? y_range : o->y_range);
}

// A value of 0.5 or more is high. The edge modes compare it with last_trigger, so a rising edge
// selects only for the one call that goes from 0 to 1, and the next call deselects. An unknown
// mode never selects.
void KX_cursor_trigger(gobject* object, float value) {
  auto* o = static_cast<cursor_object*>(object);
  const cursor_desc* d = o ? description_of(o) : nullptr;
  // NaN returns before last_trigger is touched, so the next edge is judged against the last real
  // value.
  if (!d || std::isnan(value)) return;
  const float high = value >= 0.5f ? 1.0f : 0.0f;
  bool selected = false;
  switch (d->trigger_mode) {
    case KX_CURSOR_RISING_EDGE: selected = o->last_trigger < high; break;
    case KX_CURSOR_FALLING_EDGE: selected = o->last_trigger > high; break;
    case KX_CURSOR_WHILE_HIGH: selected = high == 1.0f; break;
    case KX_CURSOR_WHILE_LOW: selected = high == 0.0f; break;
    default: break;
  }
  o->last_trigger = high;
  const int32_t state = selected ? KX_CURSOR_SELECTED : KX_CURSOR_DESELECTED;
  // Staying deselected reports nothing. Turning deselected reports once with the button up, and
  // staying selected reports on every call.
  if (state == KX_CURSOR_DESELECTED && o->state == KX_CURSOR_DESELECTED) return;
  if (state != o->state) {
    o->state = state;
    KX_cursor_show_rep(o, selected ? o->selection_rep : o->deselection_rep);
  }
  KX_cursor_report(o);
}

// Compares the representation shown before and after, so the nodes are switched only when the
// current state's number changes.
void KX_cursor_set_reps(cursor_object* o, int16_t selection_rep, int16_t deselection_rep) {
  if (!o || !description_of(o)) return;
  const int16_t shown = o->state == KX_CURSOR_SELECTED ? o->selection_rep : o->deselection_rep;
  o->selection_rep = selection_rep;
  o->deselection_rep = deselection_rep;
  const int16_t now = o->state == KX_CURSOR_SELECTED ? o->selection_rep : o->deselection_rep;
  if (now != shown) KX_cursor_show_rep(o, now);
}

void KX_cursor_set_selection_rep(gobject* object, int16_t representation) {
  auto* o = static_cast<cursor_object*>(object);
  KX_cursor_set_reps(o, representation, o->deselection_rep);
}

void KX_cursor_set_deselection_rep(gobject* object, int16_t representation) {
  auto* o = static_cast<cursor_object*>(object);
  KX_cursor_set_reps(o, o->selection_rep, representation);
}

cursor_view KX_cursor_get_view(const gobject* object) {
  const auto* o = static_cast<const cursor_object*>(object);
  return {.vertical_azimuth = o->vertical_azimuth,
          .reference_x = o->reference_x,
          .reference_y = o->reference_y,
          .x_range = o->x_range,
          .y_range = o->y_range,
          .selection_rep = o->selection_rep,
          .deselection_rep = o->deselection_rep,
          .state = o->state,
          .position_x = o->position_x,
          .position_y = o->position_y};
}

// NaN is dropped before anything is stored. An unforced move to the same point does nothing.
void KX_cursor_move(gobject* object, float x, float y, bool forced) {
  auto* o = static_cast<cursor_object*>(object);
  const cursor_desc* d = o ? description_of(o) : nullptr;
  if (!d || std::isnan(x) || std::isnan(y)) return;
  if (!forced && x == o->last_x && y == o->last_y) return;
  // The point is kept even when it cannot be mapped, so a later valid mapping moves the cursor
  // again to it.
  o->last_x = x;
  o->last_y = y;
  float px = 0, py = 0;
  if (!map_point(o, d, x, y, &px, &py)) return;
  if (d->clamp) {
    px = clamp_between(px, d->window_x1, d->window_x2);
    py = clamp_between(py, d->window_y1, d->window_y2);
  }
  o->position_x = px;
  o->position_y = py;
  node_transform& t = o->moving.transform;
  // Redraws only when the transform really changes, so a move that maps to the same place draws
  // nothing.
  if (px != t.x || py != t.y) {
    t.x = px;
    t.y = py;
    t.flags |= KX_TRANSFORM_TRANSLATE;
    KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
  }
  // Only a selected cursor reaches pointer input, so the moves of a deselected one press nothing.
  if (o->state == KX_CURSOR_SELECTED) KX_cursor_report(o);
}

void KX_cursor_show_rep(cursor_object* o, int32_t n) {
  const cursor_desc* d = o ? description_of(o) : nullptr;
  if (!d || !o->representations) return;
  // Representations are numbered from 1: only n is shown, and a number outside 1..count hides them
  // all.
  for (int32_t k = 1; k <= d->representation_count; ++k) KX_set_gnode_visible(&o->representations[k - 1], k == n);
}

void KX_cursor_report(cursor_object* o) {
  const cursor_desc* d = o ? description_of(o) : nullptr;
  if (!d || !o->input) return;
  // The input's top node is set again on each report from the description's input_owner.
  o->input->top = input_top(o, d);
  // Uses the object's clip rectangle first, then KX_get_clip_rect, then the enclosing CRT's
  // viewport, and at last an all-zero rectangle.
  const Pixel_Rect* viewport = o->clip_rect ? o->clip_rect : KX_get_clip_rect(o);
  if (!viewport) {
    gobject* crt = KX_get_enclosing_crt(o);
    if (KX_is_crt(crt)) viewport = &static_cast<crt_record*>(crt)->viewport;
  }
  static const Pixel_Rect none = {};
  KX_pointer_motion_event(o->input, o->state == KX_CURSOR_SELECTED ? 1 : 0, o->position_x, o->position_y,
                          &o->matrix, &(viewport ? viewport : &none)->x1);
}

// Reads every plug first and then acts in this order: move, trigger, representations, mapping.
// This way a point and a trigger that arrive together press at the new point. A plug that was not
// read keeps the current value.
void KX_cursor_receive_plugs(gobject* object) {
  auto* o = static_cast<cursor_object*>(object);
  if (!description_of(o) || !o->plugs) return;
  float v[kPlugCount];
  bool read[kPlugCount];
  for (int32_t p = 0; p < kPlugCount; ++p) {
    v[p] = 0;
    read[p] = KX_receive_float(o, KX_find_receive_entry(o, p), &v[p]);
  }
  if (read[kDataXPlug] || read[kDataYPlug]) {
    KX_cursor_move(o, read[kDataXPlug] ? v[kDataXPlug] : o->last_x, read[kDataYPlug] ? v[kDataYPlug] : o->last_y,
                   false);
  }
  if (read[kTriggerPlug]) KX_cursor_trigger(o, v[kTriggerPlug]);
  if (read[kSelectionRepPlug] || read[kDeselectionRepPlug]) {
    KX_cursor_set_reps(o, read[kSelectionRepPlug] ? saturate_int16(v[kSelectionRepPlug]) : o->selection_rep,
                       read[kDeselectionRepPlug] ? saturate_int16(v[kDeselectionRepPlug]) : o->deselection_rep);
  }
  if (read[kAzimuthPlug] || read[kReferenceXPlug] || read[kReferenceYPlug] || read[kXRangePlug] ||
      read[kYRangePlug]) {
    // Degrees in, tenths kept; a value that is not a number keeps the angle.
    const int16_t azimuth = read[kAzimuthPlug] && !std::isnan(v[kAzimuthPlug])
                                ? KX_cursor_azimuth_tenths(v[kAzimuthPlug])
                                : o->vertical_azimuth;
    KX_cursor_set_mapping(o, azimuth, read[kReferenceXPlug] ? v[kReferenceXPlug] : o->reference_x,
                          read[kReferenceYPlug] ? v[kReferenceYPlug] : o->reference_y,
                          read[kXRangePlug] ? v[kXRangePlug] : o->x_range,
                          read[kYRangePlug] ? v[kYRangePlug] : o->y_range);
  }
}

// Sets the deselection flag even when n is out of range or there is no description; n is 1-based.
gnode* KX_cursor_get_state_node(gobject* object, int n, int* deselection) {
  auto* o = static_cast<cursor_object*>(object);
  const cursor_desc* d = description_of(o);
  if (deselection) *deselection = n == o->deselection_rep ? 1 : 0;
  if (!d || !o->representations || n < 1 || n > d->representation_count) return nullptr;
  return &o->representations[n - 1];
}

gnode* KX_cursor_get_moving_part(gobject* object) { return &static_cast<cursor_object*>(object)->moving; }

// 45.06 degrees gives 450, and -0.05 gives -0.5, which truncates to 0.
int16_t KX_cursor_azimuth_tenths(double degrees) {
  return std::isnan(degrees) ? 0 : saturate_int16(degrees * 10);
}

namespace {
const int32_t cursor_plug_directions[kPlugCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
}  // namespace

// Binds the cursor class to its plug reader, state-node and moving-node lookups.
const class_record KX_cursor_class = {
    .class_code = KX_CLASS_CURSOR,
    .class_name = "CURSOR",
    .own_viewport = 0,
    .plug_count = kPlugCount,
    .plug_directions = cursor_plug_directions,
    .receive_plugs = KX_cursor_receive_plugs,
    .get_state_node = KX_cursor_get_state_node,
    .get_moving_node = KX_cursor_get_moving_part,
    .input_code = 25,  // P_CURSOR
    .message_name = "Cursor",
};
