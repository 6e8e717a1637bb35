#include "actions/locator.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "actions/core/dispatch.h"
#include "display/classes/locator.h"
#include "display/model/class_record.h"
#include "display/model/geometry.h"
#include "display/model/lookup.h"
#include "display/update/redraw.h"
#include "support/util/msg.h"

namespace {

const char* text_or_empty(const char* t) { return t ? t : ""; }

locator_object* as_locator(gobject* o) {
  return KX_class_code(o) == KX_CLASS_LOCATOR ? static_cast<locator_object*>(o) : nullptr;
}

// The mapping routines differ only in what they hand over.
intptr_t set_mapping(ar_call& c, int32_t mask, float azimuth, float reference_x, float reference_y, float range_x,
                     float range_y) {
  locator_object* o = as_locator(c.object);
  if (!o || !KX_ar_finite(c.row->name, {azimuth, reference_x, reference_y, range_x, range_y})) return 0;
  KX_locator_set_mapping(o, mask, azimuth, reference_x, reference_y, range_x, range_y);
  return 0;
}

// A double beyond the float range would not convert; it is held at the
// largest float, which the motion then clamps into the limits.
float to_float(double v) {
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

// The trace prints the action by its name, or its number when it has none.
void trace_drive(const ar_row& row, const ar_value* args) {
  if (!KX_ar_trace_on(row)) return;
  std::string number;
  const char* name = nullptr;
  switch (args[2].i) {
    case AR_LOCATOR_PRESS: name = "AR_LOCATOR_PRESS"; break;
    case AR_LOCATOR_RELEASE: name = "AR_LOCATOR_RELEASE"; break;
    case AR_LOCATOR_DRAG: name = "AR_LOCATOR_DRAG"; break;
    default:
      number = std::to_string(args[2].i);
      name = number.c_str();
  }
  ar_row shown = row;
  shown.args[2] = {"action", ar_type::text};
  ar_value named[6];
  for (int i = 0; i < 6; ++i) named[i] = args[i];
  named[2].text = name;
  KX_ar_trace(shown, named);
}

}  // namespace

void Drive_LD_X_Range(const char* frame, const char* locator, float x_range) {
  ar_value a[] = {{.text = frame}, {.text = locator}, {.f = x_range}};
  KX_call_ar(AR_Drive_LD_X_Range, a);
}

void Drive_LD_Y_Range(const char* frame, const char* locator, float y_range) {
  ar_value a[] = {{.text = frame}, {.text = locator}, {.f = y_range}};
  KX_call_ar(AR_Drive_LD_Y_Range, a);
}

void Drive_LD_Range(const char* frame, const char* locator, float x_range, float y_range) {
  ar_value a[] = {{.text = frame}, {.text = locator}, {.f = x_range}, {.f = y_range}};
  KX_call_ar(AR_Drive_LD_Range, a);
}

void Drive_LD_Ref_Value(const char* frame, const char* locator, float x_reference, float y_reference) {
  ar_value a[] = {{.text = frame}, {.text = locator}, {.f = x_reference}, {.f = y_reference}};
  KX_call_ar(AR_Drive_LD_Ref_Value, a);
}

void Drive_LD_Vertical_Azimuth(const char* frame, const char* locator, float azimuth) {
  ar_value a[] = {{.text = frame}, {.text = locator}, {.f = azimuth}};
  KX_call_ar(AR_Drive_LD_Vertical_Azimuth, a);
}

void Drive_Locator(const char* frame, const char* locator, int32_t action, float x, float y, int32_t flags) {
  ar_value a[] = {{.text = frame}, {.text = locator}, {.i = action}, {.f = x}, {.f = y}, {.i = flags}};
  KX_call_ar(AR_Drive_Locator, a);
}

void Scale_Loc_Moving_Part(const char* frame, const char* locator, float scale_x, float scale_y) {
  ar_value a[] = {{.text = frame}, {.text = locator}, {.f = scale_x}, {.f = scale_y}};
  KX_call_ar(AR_Scale_Loc_Moving_Part, a);
}

void Align_Locators(const char* frame, const char* locator_1, const char* locator_2) {
  ar_value a[] = {{.text = frame}, {.text = locator_1}, {.text = locator_2}};
  KX_call_ar(AR_Align_Locators, a);
}

void locator_value_to_point(const gobject* object, float x, float y, float* point_x, float* point_y) {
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

intptr_t ar_drive_ld_x_range(ar_call& c) {
  return set_mapping(c, KX_LOCATOR_SET_RANGE_X, 0, 0, 0, c.args[2].f, 0);
}

intptr_t ar_drive_ld_y_range(ar_call& c) {
  return set_mapping(c, KX_LOCATOR_SET_RANGE_Y, 0, 0, 0, 0, c.args[2].f);
}

intptr_t ar_drive_ld_range(ar_call& c) {
  return set_mapping(c, KX_LOCATOR_SET_RANGE_X | KX_LOCATOR_SET_RANGE_Y, 0, 0, 0, c.args[2].f, c.args[3].f);
}

intptr_t ar_drive_ld_ref_value(ar_call& c) {
  return set_mapping(c, KX_LOCATOR_SET_REFERENCE_X | KX_LOCATOR_SET_REFERENCE_Y, 0, c.args[2].f, c.args[3].f, 0, 0);
}

intptr_t ar_drive_ld_vertical_azimuth(ar_call& c) {
  return set_mapping(c, KX_LOCATOR_SET_AZIMUTH, c.args[2].f, 0, 0, 0, 0);
}

intptr_t ar_drive_locator(ar_call& c) {
  const ar_row& row = *c.row;
  if (KX_ar_expand(row, c.args, c.from_peer)) return 0;
  trace_drive(row, c.args);
  locator_object* o = as_locator(KX_ar_lookup(row, c.args));
  if (!o || !KX_locator_desc(o)) return 0;
  const int32_t action = c.args[2].i;
  if (action != AR_LOCATOR_PRESS && action != AR_LOCATOR_RELEASE && action != AR_LOCATOR_DRAG) {
    // A peer's bad call must not end this process: it is refused and the
    // run goes on.
    const char* name = text_or_empty(c.args[1].text);
    if (c.from_peer) {
      KX_MSG_ERROR(33, 7, "Run error : Bad action for device [%s]\n", name);
    } else {
      KX_MSG_FATAL(33, 7, "Run error : Bad action for device [%s]\n", name);
    }
    return 0;
  }
  if (!KX_ar_finite(row.name, {c.args[3].f, c.args[4].f})) return 0;
  float px = 0, py = 0;
  locator_value_to_point(o, c.args[3].f, c.args[4].f, &px, &py);
  int32_t flags = c.args[5].i;
  const int32_t saved_mode = o->motion_mode;
  if (flags & AR_LOCATOR_JUMP) {
    o->motion_mode = KX_LOCATOR_JUMPS;
  } else if (flags & AR_LOCATOR_FOLLOW) {
    o->motion_mode = KX_LOCATOR_FOLLOWS;
  }
  flags &= ~(AR_LOCATOR_JUMP | AR_LOCATOR_FOLLOW);
  if (flags) {
    KX_locator_motion(o, action, px, py, 1, 1);
  } else if (action != AR_LOCATOR_RELEASE) {
    KX_locator_motion(o, action, px, py, 1, 0);
  }
  o->motion_mode = saved_mode;
  return 0;
}

intptr_t ar_scale_loc_moving_part(ar_call& c) {
  locator_object* o = as_locator(c.object);
  const locator_desc* d = o ? KX_locator_desc(o) : nullptr;
  const float sx = c.args[2].f, sy = c.args[3].f;
  if (!d || !KX_ar_finite(c.row->name, {sx, sy})) return 0;
  if (sx <= 0 || sy <= 0) return 0;
  const float new_x = sx * o->initial_scale_x, new_y = sy * o->initial_scale_y;
  if (!KX_ar_finite(c.row->name, {new_x, new_y})) return 0;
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
  if (!o->moving.parent) return 0;
  t.scale_x = new_x;
  t.scale_y = new_y;
  t.flags |= KX_TRANSFORM_SCALE;
  KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
  return 0;
}

intptr_t ar_align_locators(ar_call& c) {
  locator_object* first = as_locator(c.object);
  locator_object* second = as_locator(KX_find_object(c.args[0].text, c.args[2].text, KX_CLASS_LOCATOR));
  if (!first || !second || !KX_locator_desc(first)) return 0;
  const locator_desc* d = KX_locator_desc(second);
  if (!d) return 0;
  float x = 0, y = 0;
  KX_locator_get_position(first, &x, &y);
  // The moving part extends to the right of and below its position.
  const float w = std::fabs(second->area.v[2] - second->area.v[0]);
  const float h = std::fabs(second->area.v[3] - second->area.v[1]);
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
  second->motion_mode = KX_LOCATOR_JUMPS;
  if (first != second || corrected) KX_locator_motion(second, KX_LOCATOR_DRAG, x, y, 1, 0);
  second->motion_mode = saved_mode;
  return 0;
}
