/*
 * A locator is an object whose moving part follows pointer input inside a limit rectangle. A point
 * is turned into a value pair by taking its offset from the origin or from the last point, scaling
 * it by range over limit width, rotating it by the vertical azimuth and adding the reference.
 * KX_locator_input turns gestures on an input record into press, drag and release calls to
 * KX_locator_motion, which clamps, moves the part, shifts the sensitive area and reports. Plugs 3
 * to 7 change the mapping, after which the value is sent again. last_x and last_y hold the
 * previous pointer point, which relative mapping and the FOLLOWS mode measure from.
 */
#include "display/classes/locator_private.h"

#include <cfloat>
#include <cmath>

#include "display/classes/instrument.h"
#include "display/input/input_record.h"
#include "display/model/class_record.h"
#include "display/model/geometry.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// Plugs 0 and 1 carry the mapped value pair and plug 2 the pressed state (0 on release, 1
// otherwise).
constexpr int32_t kValueXPlug = 0, kValueYPlug = 1, kStatePlug = 2;
// Plugs 3 to 7 take the azimuth, the references and the ranges, in the
// order of the mapping mask's bits.
constexpr int32_t kFirstMappingPlug = 3, kMappingPlugs = 5;

// Null for any node of another class, so callers can test the class and the pointer in one step.
locator_object* as_locator(gnode* node) {
  return KX_class_code(node) == KX_CLASS_LOCATOR ? static_cast<locator_object*>(node) : nullptr;
}

// A double beyond the float range would not convert; it is held at the
// largest float, which the motion then clamps into the limits.
float to_float(double v) {
  // Bounds of ±FLT_MAX stop a double value outside the float range from converting undefinedly.
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

// NaN compares false both ways and comes back unchanged, which is why the callers check for finite
// values first.
float clamp(float v, float lo, float hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

// The limit rectangle as (low, high) per axis, whichever way round the
// description gives it.
void limits(const locator_desc* d, float* x1, float* x2, float* y1, float* y2) {
  *x1 = std::fmin(d->limit_x1, d->limit_x2);
  *x2 = std::fmax(d->limit_x1, d->limit_x2);
  *y1 = std::fmin(d->limit_y1, d->limit_y2);
  *y2 = std::fmax(d->limit_y1, d->limit_y2);
}

// A zero-width limit maps every point onto the reference instead of
// dividing by zero.
float scaled(float delta, float range, float extent) { return extent == 0 ? 0.0f : delta * range / extent; }

// The width is taken as given (limit_x2 − limit_x1), so limits given high to low reverse the sign.
// Example: limits 0 to 200, range_x 100, offset 50 scales to 25, and with azimuth 0 the value is
// 25 plus reference_x. Rotating by −azimuth undoes the +azimuth used by KX_locator_value_to_point.
void map(const locator_object* o, float dx, float dy, bool with_reference, float* vx, float* vy) {
  const locator_desc* d = KX_locator_desc(o);
  dx = scaled(dx, o->range_x, d->limit_x2 - d->limit_x1);
  dy = scaled(dy, o->range_y, d->limit_y2 - d->limit_y1);
  // s = 0 and c = 1 are the no-rotation result, in place before KX_sin_cos writes its own.
  float s = 0, c = 1;
  KX_sin_cos(-o->vertical_azimuth, &s, &c);
  *vx = dx * c - dy * s + (with_reference ? o->reference_x : 0.0f);
  *vy = dx * s + dy * c + (with_reference ? o->reference_y : 0.0f);
}

void send_pair(const locator_object* o, float x, float y) {
  KX_send_float_plug(o, kValueXPlug, x);
  KX_send_float_plug(o, kValueYPlug, y);
}

// What a motion reports: plug values, trace, event, in that order.
void report(locator_object* o, int32_t kind, float x, float y) {
  const locator_desc* d = KX_locator_desc(o);
  float vx = 0, vy = 0;
  if (d->value_mode == KX_LOCATOR_ABSOLUTE_POINTER) {
    KX_locator_map_absolute(o, x, y, &vx, &vy);
  } else if (d->value_mode == KX_LOCATOR_ABSOLUTE_PART) {
    float px = 0, py = 0;
    KX_locator_get_position(o, &px, &py);
    KX_locator_map_absolute(o, px, py, &vx, &vy);
  } else {
    KX_locator_map_relative(o, x, y, &vx, &vy);
  }
  const int16_t state = kind == KX_LOCATOR_RELEASE ? 0 : 1;
  if (o->plugs) {
    send_pair(o, vx, vy);
    KX_plug_send(o->plugs->send_entries, kStatePlug, KX_PLUG_SRC_I16, &state, 1);
    // The three send plugs are marked always new after sending, so the next motion's values count
    // as new even when they repeat.
    for (int32_t plug = kValueXPlug; plug <= kStatePlug; ++plug) KX_set_plug_always_new(o->plugs->send_entries, plug, 1);
  }
  const bool wanted = kind == KX_LOCATOR_PRESS     ? d->down_event
                      : kind == KX_LOCATOR_DRAG    ? d->drag_event
                                                   : d->release_event;
  // Events are optional per kind, but the plug values above are sent whatever the flags say.
  if (!wanted) return;
  if (KX_trace_logic) KX_MSG_TRACE(33, 9, "== USER INPUT ==> \n");
  const char* name = KX_get_relative_name(o);
  if (kind == KX_LOCATOR_PRESS) {
    Generate_Locator_Down(name, vx, vy);
  } else if (kind == KX_LOCATOR_DRAG) {
    Generate_Locator_Drag(name, vx, vy);
  } else {
    Generate_Locator_Release(name, vx, vy);
  }
}

}  // namespace

const locator_desc* KX_locator_desc(const locator_object* o) {
  return static_cast<const locator_desc*>(o->class_descriptor);
}

bool KX_locator_usable(const gobject* object) {
  const auto* o = KX_class_code(object) == KX_CLASS_LOCATOR ? static_cast<const locator_object*>(object) : nullptr;
  return o && KX_locator_desc(o);
}

locator_view KX_locator_get_view(const gobject* object) {
  const auto* o = static_cast<const locator_object*>(object);
  return {.vertical_azimuth = o->vertical_azimuth,
          .reference_x = o->reference_x,
          .reference_y = o->reference_y,
          .range_x = o->range_x,
          .range_y = o->range_y,
          .last_x = o->last_x,
          .last_y = o->last_y,
          .area = o->area,
          .motion_mode = o->motion_mode};
}

// The object is started and its moving part set up before the description is checked, so even an
// inert locator has a part and an empty area (KX_AREA_END).
void KX_locator_init(gobject* object, const locator_desc* desc) {
  auto* o = static_cast<locator_object*>(object);
  KX_start_object(o, &KX_locator_class, desc);
  o->class_descriptor = desc;
  KX_init_moving_part(&o->moving, desc ? desc->transform : nullptr);
  // The starting scale is kept for KX_locator_relative_scale.
  o->initial_scale_x = o->moving.transform.scale_x;
  o->initial_scale_y = o->moving.transform.scale_y;
  o->area = input_area{KX_AREA_END, {}};
  if (!KX_check_description(o, desc)) {
    // A null description makes every later call that tests KX_locator_desc return early.
    o->class_descriptor = nullptr;
    return;
  }
  o->vertical_azimuth = desc->vertical_azimuth;
  o->reference_x = desc->reference_x;
  o->reference_y = desc->reference_y;
  o->range_x = desc->range_x;
  o->range_y = desc->range_y;
  o->motion_mode = desc->motion_mode;
  o->moving.transform.flags |= KX_TRANSFORM_TRANSLATE;
  // The sensitive area is a copy of the description's first input area, since motions and
  // rescaling change it.
  if (const auto* first = static_cast<const input_area*>(desc->head.input_areas)) o->area = *first;
}

void KX_locator_get_position(const gobject* object, float* x, float* y) {
  const auto* o = static_cast<const locator_object*>(object);
  const locator_desc* d = KX_locator_desc(o);
  *x = o->moving.transform.x + (d ? d->offset_x : 0.0f);
  *y = o->moving.transform.y + (d ? d->offset_y : 0.0f);
}

void KX_locator_move_part(gobject* object, float x, float y) {
  auto* o = static_cast<locator_object*>(object);
  const locator_desc* d = KX_locator_desc(o);
  // Only a part attached to a parent is moved. An unchanged position returns before anything is
  // marked dirty, so it never asks for a redraw.
  if (!d || !o->moving.parent) return;
  const float nx = x - d->offset_x, ny = y - d->offset_y;
  node_transform& t = o->moving.transform;
  if (nx == t.x && ny == t.y) return;
  t.x = nx;
  t.y = ny;
  t.flags |= KX_TRANSFORM_TRANSLATE;
  KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
}

void KX_locator_map_absolute(const locator_object* o, float px, float py, float* vx, float* vy) {
  const locator_desc* d = KX_locator_desc(o);
  map(o, px - d->origin_x, py - d->origin_y, true, vx, vy);
}

void KX_locator_map_relative(const locator_object* o, float px, float py, float* vx, float* vy) {
  map(o, px - o->last_x, py - o->last_y, false, vx, vy);
}

bool KX_locator_set_mapping(gobject* object, int32_t mask, float azimuth, float reference_x, float reference_y,
                            float range_x, float range_y) {
  locator_object* o = as_locator(object);
  const locator_desc* d = o ? KX_locator_desc(o) : nullptr;
  if (!d) return false;
  bool changed = false;
  // A value counts only when its bit is in the mask, it is finite and it differs from the current
  // one.
  auto apply = [&](int32_t bit, float value, float* field) {
    if (!(mask & bit) || !std::isfinite(value) || value == *field) return false;
    *field = value;
    changed = true;
    return true;
  };
  if ((mask & KX_LOCATOR_SET_AZIMUTH) && std::isfinite(azimuth)) {
    // The azimuth is kept in tenths of a degree, so a change smaller than the rounding is no
    // change.
    const int16_t tenths = KX_degrees_to_tenths(azimuth);
    if (tenths != o->vertical_azimuth) {
      o->vertical_azimuth = tenths;
      changed = true;
    }
  }
  apply(KX_LOCATOR_SET_REFERENCE_X, reference_x, &o->reference_x);
  apply(KX_LOCATOR_SET_REFERENCE_Y, reference_y, &o->reference_y);
  const bool x_changed = apply(KX_LOCATOR_SET_RANGE_X, range_x, &o->range_x);
  const bool y_changed = apply(KX_LOCATOR_SET_RANGE_Y, range_y, &o->range_y);
  const float width = d->limit_x2 - d->limit_x1, height = d->limit_y2 - d->limit_y1;
  // Keeping the aspect, the other range follows the limit proportions. Example: width 200, height
  // 100 and a new range_x of 50 give range_y 25. When both ranges change, x wins.
  if (d->keep_aspect && width != 0 && height != 0) {
    if (x_changed) {
      o->range_y = o->range_x * height / width;
    } else if (y_changed) {
      o->range_x = o->range_y * width / height;
    }
  }
  return changed;
}

void KX_locator_motion(gnode* node, int32_t kind, float x, float y, int move, int report_it) {
  locator_object* o = as_locator(node);
  const locator_desc* d = o ? KX_locator_desc(o) : nullptr;
  // A point that is not a number would stay in the locator for good.
  if (!d || !std::isfinite(x) || !std::isfinite(y)) return;
  // A press starts the gesture at its own point.
  if (kind == KX_LOCATOR_PRESS) {
    o->last_x = x;
    o->last_y = y;
  }
  if (move) {
    float px = 0, py = 0;
    KX_locator_get_position(o, &px, &py);
    float tx = x, ty = y;
    // In FOLLOWS mode the part moves by the pointer's step from the last point instead of jumping
    // to the pointer. Example: part at 10, last point 50, pointer 60 gives 20.
    if (o->motion_mode == KX_LOCATOR_FOLLOWS) {
      tx = x - o->last_x + px;
      ty = y - o->last_y + py;
    }
    float x1, x2, y1, y2;
    limits(d, &x1, &x2, &y1, &y2);
    tx = clamp(tx, x1, x2);
    ty = clamp(ty, y1, y2);
    KX_locator_move_part(o, tx, ty);
    // The sensitive area is shifted by the clamped step from the old position, so it goes wherever
    // the part goes.
    if (d->move_area && std::isfinite(tx - px) && std::isfinite(ty - py)) {
      o->area.v[0] += tx - px;
      o->area.v[2] += tx - px;
      o->area.v[1] += ty - py;
      o->area.v[3] += ty - py;
    }
  }
  // The report sees the unclamped point. last_x and last_y are still the previous point at this
  // stage, so relative values are this step's delta; they are updated only afterwards, and only
  // when moving.
  if (report_it) report(o, kind, x, y);
  if (move) {
    o->last_x = x;
    o->last_y = y;
  }
}

void KX_locator_value_to_point(const gobject* object, float x, float y, float* point_x, float* point_y) {
  const auto* o = KX_class_code(object) == KX_CLASS_LOCATOR ? static_cast<const locator_object*>(object) : nullptr;
  const locator_desc* d = o ? KX_locator_desc(o) : nullptr;
  if (!d) {
    *point_x = *point_y = 0;
    return;
  }
  // The value's offset from the reference turned back by the azimuth, then
  // scaled from value units to the limit rectangle's.
  float s = 0, c = 1;
  KX_sin_cos(o->vertical_azimuth, &s, &c);
  const double vx = static_cast<double>(x) - o->reference_x, vy = static_cast<double>(y) - o->reference_y;
  const double ux = vx * c - vy * s, uy = vx * s + vy * c;
  const double dx = o->range_x == 0 ? 0.0 : ux * (static_cast<double>(d->limit_x2) - d->limit_x1) / o->range_x;
  const double dy = o->range_y == 0 ? 0.0 : uy * (static_cast<double>(d->limit_y2) - d->limit_y1) / o->range_y;
  *point_x = to_float(d->origin_x + dx);
  *point_y = to_float(d->origin_y + dy);
}

void KX_locator_drive(gobject* object, int32_t kind, float x, float y, int32_t motion_mode, int report_it) {
  auto* o = static_cast<locator_object*>(object);
  const int32_t saved_mode = o->motion_mode;
  // KX_LOCATOR_OWN_MOTION keeps the object's own mode; any other mode applies to this one motion
  // only and is restored afterwards.
  if (motion_mode != KX_LOCATOR_OWN_MOTION) o->motion_mode = motion_mode;
  KX_locator_motion(o, kind, x, y, 1, report_it);
  o->motion_mode = saved_mode;
}

void KX_locator_relative_scale(const gobject* object, float scale_x, float scale_y, float* x, float* y) {
  const auto* o = static_cast<const locator_object*>(object);
  *x = scale_x * o->initial_scale_x;
  *y = scale_y * o->initial_scale_y;
}

void KX_locator_set_part_scale(gobject* object, float new_x, float new_y) {
  auto* o = static_cast<locator_object*>(object);
  const locator_desc* d = KX_locator_desc(o);
  node_transform& t = o->moving.transform;
  // A part of scale 0 has no extent to take back to its initial scale.
  if (d->move_area == 1 && t.scale_x != 0 && t.scale_y != 0) {
    float* v = o->area.v;
    const float cx = (v[0] + v[2]) / 2, cy = (v[1] + v[3]) / 2;
    const float hx = (v[2] - v[0]) / t.scale_x * new_x / 2;
    const float hy = (v[3] - v[1]) / t.scale_y * new_y / 2;
    if (std::isfinite(hx) && std::isfinite(hy)) {
      v[0] = cx - hx;
      v[2] = cx + hx;
      v[1] = cy - hy;
      v[3] = cy + hy;
    }
  }
  if (!o->moving.parent) return;
  t.scale_x = new_x;
  t.scale_y = new_y;
  t.flags |= KX_TRANSFORM_SCALE;
  KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
}

void KX_locator_align(gobject* first, gobject* second_object) {
  auto* second = static_cast<locator_object*>(second_object);
  const locator_desc* d = KX_locator_desc(second);
  float x = 0, y = 0;
  KX_locator_get_position(first, &x, &y);
  // The moving part extends to the right of and below its position.
  const float w = std::fabs(second->area.v[2] - second->area.v[0]);
  const float h = std::fabs(second->area.v[3] - second->area.v[1]);
  // The second part's area must fit with its right edge at or below the largest x limit and its
  // lower edge at or above the smallest y limit.
  const float x_max = std::fmax(d->limit_x1, d->limit_x2), y_min = std::fmin(d->limit_y1, d->limit_y2);
  bool corrected = false;
  if (x + w > x_max) {
    x = x_max - w;
    corrected = true;
  }
  if (y - h < y_min) {
    y = y_min + h;
    corrected = true;
  }
  const int32_t saved_mode = second->motion_mode;
  // JUMPS sends the part to the point itself rather than by a step; the motion is not reported.
  second->motion_mode = KX_LOCATOR_JUMPS;
  // A locator aligned to itself moves only when its position had to be corrected.
  if (first != second || corrected) KX_locator_motion(second, KX_LOCATOR_DRAG, x, y, 1, 0);
  second->motion_mode = saved_mode;
}

void KX_locator_input(input_record* record, int notify, int active, int end, float x, float y, int hit) {
  locator_object* o = record ? as_locator(record->object) : nullptr;
  const locator_desc* d = o ? KX_locator_desc(o) : nullptr;
  if (!d) return;
  // The record's started and handled words hold whether this gesture has pressed and whether it
  // was reported. Its first two class words hold the last point at the press, kept as float bits.
  int16_t& pressed = record->started;
  int16_t& ended = record->handled;
  intptr_t& saved_x = record->class_words[0];
  intptr_t& saved_y = record->class_words[1];
  if (!notify && !active) {
    // A gesture that ends without being reported puts the part back.
    if (end && pressed && !ended) {
      KX_locator_motion(o, KX_LOCATOR_DRAG, KX_word_float(saved_x), KX_word_float(saved_y), 1, 0);
    }
    return;
  }
  float px = o->last_x, py = o->last_y;
  // A miss or a non-finite point reuses the last point; a hit is clamped to the limits.
  if (hit && std::isfinite(x) && std::isfinite(y)) {
    float x1, x2, y1, y2;
    limits(d, &x1, &x2, &y1, &y2);
    px = clamp(x, x1, x2);
    py = clamp(y, y1, y2);
  }
  if (!pressed) {
    pressed = 1;
    saved_x = KX_float_word(o->last_x);
    saved_y = KX_float_word(o->last_y);
    // notify decides whether the part moves and active whether the motion is reported.
    KX_locator_motion(o, KX_LOCATOR_PRESS, px, py, notify, active);
  } else if (!end) {
    KX_locator_motion(o, KX_LOCATOR_DRAG, px, py, notify, active);
  }
  // A call that both starts and ends a gesture gives a press followed by a release.
  if (end) KX_locator_motion(o, KX_LOCATOR_RELEASE, px, py, notify, active);
  if (active) ended = 1;
}

void KX_locator_receive_plugs(gobject* object) {
  locator_object* o = as_locator(object);
  const locator_desc* d = o ? KX_locator_desc(o) : nullptr;
  if (!d) return;
  float values[kMappingPlugs] = {};
  int32_t mask = 0;
  for (int32_t k = 0; k < kMappingPlugs; ++k) {
    // Plug 3 + k sets bit k, matching the KX_LOCATOR_SET_* bits that KX_locator_set_mapping tests.
    if (KX_receive_float(o, KX_find_receive_entry(o, kFirstMappingPlug + k), &values[k])) mask |= 1 << k;
  }
  // Values are sent again only when the mapping actually changed. Only plugs 0 and 1 are sent,
  // with no state and no event.
  if (!mask || !KX_locator_set_mapping(o, mask, values[0], values[1], values[2], values[3], values[4])) return;
  float vx = 0, vy = 0;
  if (d->value_mode == KX_LOCATOR_ABSOLUTE_POINTER) {
    KX_locator_map_absolute(o, o->last_x, o->last_y, &vx, &vy);
  } else if (d->value_mode == KX_LOCATOR_ABSOLUTE_PART) {
    float px = 0, py = 0;
    KX_locator_get_position(o, &px, &py);
    KX_locator_map_absolute(o, px, py, &vx, &vy);
  } else {
    KX_locator_map_relative(o, o->last_x, o->last_y, &vx, &vy);
  }
  send_pair(o, vx, vy);
}

void KX_locator_send_plugs(gobject* object) {
  locator_object* o = as_locator(object);
  if (!o || !KX_locator_desc(o)) return;
  float px = 0, py = 0;
  KX_locator_get_position(o, &px, &py);
  // Both absolute modes map the part's position here. In relative mode the last point is compared
  // with the position itself before being set to it.
  if (KX_locator_desc(o)->value_mode != KX_LOCATOR_RELATIVE) {
    KX_locator_map_absolute(o, px, py, &o->value_x, &o->value_y);
  } else {
    KX_locator_map_relative(o, px, py, &o->value_x, &o->value_y);
  }
  o->last_x = px;
  o->last_y = py;
  send_pair(o, o->value_x, o->value_y);
}

gnode* KX_locator_get_moving_part(gobject* object) { return &static_cast<locator_object*>(object)->moving; }

namespace {

// Entries 0 to 2 are the plugs that report sends on; entries 3 to 7 are the mapping plugs that
// KX_locator_receive_plugs reads.
const int32_t plug_directions[8] = {0, 0, 0, 1, 1, 1, 1, 1};

// Value 1 is the action; values 2 and 3 cover the limit rectangle from 0 to 1.
void locator_device_value(gobject* object, float v1, float v2, float v3) {
  locator_object* o = as_locator(object);
  const locator_desc* d = o ? KX_locator_desc(o) : nullptr;
  if (!d || !std::isfinite(v1)) return;
  // Only actions from KX_LOCATOR_PRESS to KX_LOCATOR_DRAG are taken. The other two values are
  // fractions of the limits: 0.5 with limits 0 to 200 gives 100.
  const int32_t action = KX_trunc_int(v1);
  if (action < KX_LOCATOR_PRESS || action > KX_LOCATOR_DRAG) return;
  const float x = d->limit_x1 + v2 * (d->limit_x2 - d->limit_x1);
  const float y = d->limit_y1 + v3 * (d->limit_y2 - d->limit_y1);
  KX_locator_motion(o, action, x, y, 1, 1);
}

const input_area* sensitive_area(gobject* object) {
  locator_object* o = as_locator(object);
  return o ? &o->area : nullptr;
}

bool area_moves(gobject* object) {
  locator_object* o = as_locator(object);
  const locator_desc* d = o ? KX_locator_desc(o) : nullptr;
  return d && d->move_area;
}

// Where Define_Class_Input_Behaviour keeps what it made of the class's
// pointer input.
class_behaviour locator_input_redefined;

}  // namespace

// The class record connects pointer input, plug reception, initial sending, device values and the
// movable sensitive area to the functions above.
const class_record KX_locator_class = {
    .class_code = KX_CLASS_LOCATOR,
    .class_name = "LOCATOR",
    .own_viewport = 0,
    .plug_count = 8,
    .plug_directions = plug_directions,
    .user_input = KX_locator_input,
    .receive_plugs = KX_locator_receive_plugs,
    .get_moving_node = KX_locator_get_moving_part,
    .send_initial_plugs = KX_locator_send_plugs,
    .flags = KX_CLASS_CLAMPS_DRAG,
    .pointer_input = {.grab = 3, .notify = 0x3F, .active = 0x3F, .end = 0x38, .defined = 1},
    .input_redefined = &locator_input_redefined,
    .input_code = 24,  // P_LOCATOR
    .message_name = "Locator",
    .device_value = locator_device_value,
    .pointer_area = sensitive_area,
    .pointer_area_moves = area_moves,
};
