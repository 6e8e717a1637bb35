/*
 * Turns a value into the rotation of a Dial's or Knob's moving part and, for Knobs, turns pointer
 * drags and device readings back into values. Creation derives a factor in tenths of a degree per
 * value unit, and the value that the initial angle shows. Every later change goes through
 * KX_dialknob_set_value, which stores the value and sets the rotation. The Knob input handler
 * keeps its turn state in the input record and reports through KX_knob_push, which sends the value
 * plug and generates the Knob event. When the description is unusable the descriptor stays null,
 * and setting, input and plug sending then do nothing.
 */
#include "display/classes/dial_private.h"

#include <cmath>

#include "display/model/class_record.h"
#include "display/input/event_generator.h"
#include "display/frames/frames.h"
#include "display/input/input_record.h"
#include "display/classes/instrument.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/plugs/system_plugs.h"
#include "display/update/redraw.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// The Dial's value input, the Knob's value output.
constexpr int32_t kValuePlug = 0;
// One full turn, in the tenths of a degree that every angle here uses.
constexpr int32_t kFullTurn = 3600;

// Null for any node that is neither a Dial nor a Knob, so the input and push paths ignore other
// classes.
dial_object* as_dial(gnode* node) {
  const class_code code = KX_class_code(node);
  return code == KX_CLASS_DIAL || code == KX_CLASS_KNOB ? static_cast<dial_object*>(node) : nullptr;
}

// Null when KX_dialknob_init found the description unusable.
const dial_desc* description_of(const dial_object* o) { return static_cast<const dial_desc*>(o->class_descriptor); }

// High is tested first, so if low is above high the result is low. A NaN fails both tests and
// comes back unchanged.
float clamp(float v, float low, float high) {
  if (v > high) v = high;
  if (v < low) v = low;
  return v;
}

// One full turn per period; the value at creation is the one the initial
// angle shows.
void periodic_setup(dial_object* o, const dial_desc* d) {
  const dial_period* p = d->period;
  const int32_t a = p->base_angle, i = d->initial_angle;
  // With a zero period there is no factor, and set_value then always lands on the base angle.
  if (p->period == 0) {
    o->factor = 0;
    o->value = 0;
  } else if (!d->reversed) {
    // The turn is measured counter-clockwise from the base angle to the initial angle, adding a
    // full turn when that is negative. The starting value is the base value plus that turn divided
    // by the factor.
    o->factor = kFullTurn / p->period;
    const int32_t turn = i - a + (i < a ? kFullTurn : 0);
    o->value = static_cast<float>(turn) / o->factor + p->base_value;
  } else {
    // Going clockwise, the factor is negative and the clockwise distance is negated, so the value
    // still grows. For example, base 903, initial 600 and period 33 give a factor of about -109.09
    // and a turn of 303, so the value is about 2.78 above the base value.
    o->factor = -kFullTurn / p->period;
    const int32_t turn = a - i + (a < i ? kFullTurn : 0);
    o->value = static_cast<float>(-turn) / o->factor + p->base_value;
  }
}

// Between two end angles in the given direction; equal end angles make a
// full turn.
void ranged_setup(dial_object* o, const dial_desc* d) {
  const dial_range* r = d->range;
  const int32_t a0 = r->minimum_angle, a1 = r->maximum_angle, i = d->initial_angle;
  // The sweep from the minimum angle to the maximum angle, forced into the given direction. For
  // example, 913 to 1299 reversed becomes 386 - 3600 = -3214, the clockwise way round. Equal
  // angles give 3600 when not reversed and stay 0 when reversed.
  float factor = static_cast<float>(a1 - a0);
  if (a0 < a1 && d->reversed) factor -= kFullTurn;
  if (a0 >= a1 && !d->reversed) factor += kFullTurn;
  const float span = r->maximum - r->minimum;
  // An empty range gets value 0, not its minimum.
  if (span == 0) {
    o->factor = 0;
    o->value = 0;
    return;
  }
  // fabs leaves the sign to the direction alone. For example, -3214 over 0..450 gives about -7.14
  // tenths per unit.
  o->factor = factor / std::fabs(span);
  // This is reached only with equal end angles and reversed; the needle then stays at the minimum
  // angle.
  if (o->factor == 0) {
    o->value = r->minimum;
  } else if (!d->reversed) {
    const int32_t turn = i - a0 + (i < a0 ? kFullTurn : 0);
    o->value = static_cast<float>(turn) / o->factor + r->minimum;
  } else {
    const int32_t turn = a0 - i + (a0 < i ? kFullTurn : 0);
    o->value = static_cast<float>(-turn) / o->factor + r->minimum;
  }
  // Keeps the starting value inside the range when the initial angle lies outside the sweep.
  o->value = clamp(o->value, r->minimum, r->maximum);
}

}  // namespace

void KX_dialknob_init(dial_object* o, const class_record* cls, const dial_desc* desc) {
  KX_start_object(o, cls, desc);
  // Only a description with a range or a period is usable. Otherwise the object keeps factor and
  // value 0 and a null descriptor.
  const bool usable = KX_check_description(o, desc, desc && (desc->range || desc->period));
  o->class_descriptor = usable ? desc : nullptr;
  KX_init_moving_part(&o->moving, usable ? desc->transform : nullptr);
  o->factor = 0;
  o->value = 0;
  if (usable) {
    // When both are given, the period takes precedence.
    if (desc->period) {
      periodic_setup(o, desc);
    } else {
      ranged_setup(o, desc);
    }
    // Frame files carry the moving part's transform as it is to be drawn.
    if (!KX_get_frame_file_mode()) {
      node_transform& t = o->moving.transform;
      t.flags |= KX_TRANSFORM_ROTATE;
      t.x = desc->centre_x;
      t.y = desc->centre_y;
      // Translation is flagged only for a non-zero centre.
      if (desc->centre_x != 0 || desc->centre_y != 0) t.flags |= KX_TRANSFORM_TRANSLATE;
      // The rotation is measured from the angle the graphics were drawn at. For example, air speed
      // is drawn at 1793 and starts at 913, which gives -880.
      t.rotation = static_cast<int16_t>(desc->initial_angle - desc->drawn_angle);
    }
  }
  // Recorded after setup, for reset and for the Knob's initial plug send.
  o->initial_value = o->value;
}

void KX_dial_create(gobject* o, const dial_desc* desc) {
  KX_dialknob_init(static_cast<dial_object*>(o), &KX_dial_class, desc);
}
void KX_knob_create(gobject* o, const dial_desc* desc) {
  KX_dialknob_init(static_cast<dial_object*>(o), &KX_knob_class, desc);
}

void KX_dialknob_set_value(gobject* object, float v) {
  auto* o = static_cast<dial_object*>(object);
  // A null object or an unusable description makes this a no-op. An unchanged value also returns
  // early, so no redraw is requested.
  const dial_desc* d = o ? description_of(o) : nullptr;
  // A value that is not a number has no angle: the dial keeps what it shows.
  if (!d || v == o->value || std::isnan(v)) return;
  o->value = v;
  // In single precision, as the factor was made: a turn of exactly the
  // range then lands on the end angle.
  float turn;
  // With a period, this is the turn from the base angle. With a range, the value is clamped first
  // so the needle stops at an end angle, while the stored value stays unclamped.
  if (d->period) {
    turn = (v - d->period->base_value) * o->factor + static_cast<float>(d->period->base_angle);
  } else {
    const dial_range* r = d->range;
    turn = (clamp(v, r->minimum, r->maximum) - r->minimum) * o->factor + static_cast<float>(r->minimum_angle);
  }
  // Wraps into 0..3600 in double. For example, air speed 450 gives 450 × -7.142 + 913 = -2301,
  // which wraps to 1299.
  double a = std::fmod(static_cast<double>(turn), static_cast<double>(kFullTurn));
  if (a < 0) a += kFullTurn;
  // The % turns an angle that rounded up to exactly 3600 into 0. Subtracting the drawn angle then
  // gives the rotation, wrapped once more: 1299 - 1793 + 3600 = 3106.
  int32_t r = KX_trunc_int(a) % kFullTurn - d->drawn_angle;
  if (r < 0) {
    r += kFullTurn;
  } else if (r >= kFullTurn) {
    r -= kFullTurn;
  }
  o->moving.transform.rotation = static_cast<int16_t>(r);
  // Only the moving part is marked, so the face is not redrawn.
  KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
}

void KX_dialknob_reset(gobject* object) {
  // Goes through set_value, so a dial already at its initial value is not redrawn.
  KX_dialknob_set_value(object, static_cast<dial_object*>(object)->initial_value);
}

float KX_dialknob_value(const gobject* object) { return static_cast<const dial_object*>(object)->value; }
float KX_dialknob_initial_value(const gobject* object) {
  return static_cast<const dial_object*>(object)->initial_value;
}

void KX_knob_push(gnode* node, float v, int32_t change, int32_t commit) {
  dial_object* o = as_dial(node);
  if (!o || !description_of(o)) return;
  if (change) KX_dialknob_set_value(o, v);
  // Commit without change reports the value already held.
  if (!commit) return;
  // Sends o->value rather than v, so a NaN v, which set_value ignores, reports the unchanged
  // value.
  KX_send_float_plug(o, kValuePlug, o->value);
  if (KX_trace_logic) KX_MSG_TRACE(59, 4, "== USER INPUT ==> \n");
  Generate_Knob(KX_get_relative_name(o), o->value);
}

int16_t KX_knob_pointer_angle(const dial_object* o, float x, float y) {
  const dial_desc* d = description_of(o);
  const double dx = x - d->centre_x, dy = y - d->centre_y;
  // A pointer on the centre has no direction and counts as angle 0. The description is not checked
  // for null here; callers check it.
  if (dx == 0 && dy == 0) return 0;
  // 572.957… is 1800/π, tenths of a degree per radian. atan2 runs from -π to π counter-clockwise
  // from +x, so a point 100 below the centre in y gives -900, which wraps to 2700.
  int32_t a = KX_trunc_int(std::atan2(dy, dx) * 572.9577952383886) % kFullTurn;
  if (a < 0) a += kFullTurn;
  return static_cast<int16_t>(a);
}

void KX_knob_input(input_record* record, int notify, int active, int end, float x, float y, int) {
  dial_object* o = record ? as_dial(record->object) : nullptr;
  const dial_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  // These class words carry, across calls, the value from before the press and the last pointer
  // angle.
  intptr_t& before = record->class_words[0];
  intptr_t& last_angle = record->class_words[1];
  float v = 0;
  if (notify) {
    const int32_t c = KX_knob_pointer_angle(o, x, y);
    if (!record->started) {
      // The press only marks where the turn starts.
      before = KX_float_word(o->value);
      last_angle = c;
      record->started = 1;
      // Even an active first call commits nothing.
      return;
    }
    const auto p = static_cast<int32_t>(last_angle);
    // d1 is the clockwise distance from the last angle to the current one, and d2 the
    // counter-clockwise distance.
    const int32_t d1 = p - c + (p < c ? kFullTurn : 0);
    const int32_t d2 = c - p + (c < p ? kFullTurn : 0);
    // The shorter way wins, with counter-clockwise positive. For example, from 100 to 3500, d1 is
    // 200 and d2 is 3400, so delta is -200. An exact half turn counts as clockwise.
    const int32_t delta = d2 < d1 ? d2 : -d1;
    // A call without movement neither pushes nor reports, even when active.
    if (delta == 0) return;
    // For example, a range of 0..100 over 0..3000 gives a factor of 30, so -200 from 50 gives
    // about 43.33.
    v = o->factor == 0 ? o->value : static_cast<float>(delta) / o->factor + o->value;
    // Only ranged knobs clamp; periodic ones run on without bound.
    if (!d->period) v = clamp(v, d->range->minimum, d->range->maximum);
    last_angle = c;
  }
  // Change follows notify and commit follows active. An active call without notify ignores v and
  // reports the held value.
  if (notify || active) {
    KX_knob_push(o, v, notify, active);
    // handled records that a value was reported, so a later end keeps it.
    if (active) record->handled = 1;
  }
  // A turn that ends without ever being committed puts back the value from before the press, with
  // no report.
  if (end && !active && record->started && !record->handled && KX_word_float(before) != o->value) {
    KX_dialknob_set_value(o, KX_word_float(before));
  }
}

void KX_knob_send_plugs(gobject* object) {
  auto* o = static_cast<dial_object*>(object);
  // Sends the value of creation, not the current one.
  if (description_of(o)) KX_send_float_plug(o, kValuePlug, o->initial_value);
}

void KX_dial_receive_plugs(gobject* object) {
  // Received values go through set_value, so they redraw but are never reported.
  KX_receive_value(object, KX_first_receive_entry(object, kValuePlug), KX_dialknob_set_value);
}

void KX_knob_receive_plugs(gobject* object) {
  // Unlike the Dial, the Knob reads the entry of its state plug.
  KX_receive_value(object, KX_find_receive_entry(object, KX_PLUG_STATE), KX_dialknob_set_value);
}

gnode* KX_dialknob_get_moving_part(gobject* object) { return &static_cast<dial_object*>(object)->moving; }

namespace {

// A device value in 0..1 covers the knob's range; on a knob without one it
// covers one period from the base value.
void knob_device_value(gobject* object, float v1, float, float) {
  auto* o = static_cast<dial_object*>(object);
  const dial_desc* d = description_of(o);
  if (!d) return;
  // Here the range wins over a period, unlike at creation. For example, 0.5 gives 50 on a range of
  // 0..100, and 16.5 on a period of 33 from base 0. The other two readings are ignored.
  const float value = d->range ? d->range->minimum + v1 * (d->range->maximum - d->range->minimum)
                               : v1 * d->period->period + d->period->base_value;
  KX_knob_push(o, value, 1, 1);
}

// Where Define_Class_Input_Behaviour keeps what it made of the class's
// pointer input.
class_behaviour knob_input_redefined;

}  // namespace

// With no user input, send or device handler, a Dial moves only through its receive plug or direct
// calls.
const class_record KX_dial_class = {
    .class_code = KX_CLASS_DIAL,
    .class_name = "Dial",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_RECEIVE_PLUG,
    .receive_plugs = KX_dial_receive_plugs,
    .get_moving_node = KX_dialknob_get_moving_part,
    .input_code = 16,  // P_DIAL
    .message_name = "Dial",
};

// The Knob sends its value on plug 0, reads its state plug, and takes pointer and device input.
const class_record KX_knob_class = {
    .class_code = KX_CLASS_KNOB,
    .class_name = "Knob",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_SEND_PLUG,
    .user_input = KX_knob_input,
    .receive_plugs = KX_knob_receive_plugs,
    .get_moving_node = KX_dialknob_get_moving_part,
    .send_initial_plugs = KX_knob_send_plugs,
    .pointer_input = {.grab = 3, .notify = 0x17, .active = 0x17, .end = 0x38, .defined = 1},
    .input_redefined = &knob_input_redefined,
    .input_code = 10,  // P_KNOB
    .message_name = "Knob",
    .device_value = knob_device_value,
};
