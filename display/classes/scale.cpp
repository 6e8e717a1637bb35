/*
 * Maps a Scale's or Potentiometer's value onto the translation of its moving part along x or y,
 * and turns pointer and device input on a Potentiometer back into values. KX_potscale_init derives
 * a factor (position change per value unit) from the description and records the moving
 * coordinate's starting position as base. KX_potscale_set_value then clamps each value into the
 * range, moves the part to base plus (value - minimum) times factor, and marks only that part for
 * redraw. Potentiometer input flows from pointer position through KX_pot_value_at to KX_pot_push,
 * which sets the value and, when committed, sends it on plug 0 and generates a Potentiometer
 * event. Values arriving on plugs go straight to KX_potscale_set_value and are not reported back.
 */
#include "display/classes/scale_private.h"

#include <cmath>

#include "display/model/class_record.h"
#include "display/input/event_generator.h"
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

// The Scale's value input, the Potentiometer's value output.
constexpr int32_t kValuePlug = 0;

// Only Scale and Potentiometer nodes pass; any other class gives null, so the push and input
// handlers ignore nodes of other classes.
scale_object* as_scale(gnode* node) {
  const class_code code = KX_class_code(node);
  return code == KX_CLASS_SCALE || code == KX_CLASS_POTENTIOMETER ? static_cast<scale_object*>(node) : nullptr;
}

// Reads the descriptor stored by KX_potscale_init; every entry point checks it for null before
// using the range.
const scale_desc* description_of(const scale_object* o) { return static_cast<const scale_desc*>(o->class_descriptor); }

// Checks the maximum first and the minimum last, so a description whose minimum lies above its
// maximum sends every value to the minimum: with minimum 10 and maximum 0, 5 becomes 0, then 10.
float clamp(float v, const scale_desc* d) {
  if (v > d->maximum) v = d->maximum;
  if (v < d->minimum) v = d->minimum;
  return v;
}

}  // namespace

// Shared by both classes. The object is set up even when the description fails the check: factor
// 0, value 0, the x coordinate and a moving part initialised without a transform, so later calls
// still find a coordinate pointer.
void KX_potscale_init(scale_object* o, const class_record* cls, const scale_desc* desc) {
  KX_start_object(o, cls, desc);
  const bool usable = KX_check_description(o, desc);
  o->class_descriptor = desc;
  KX_init_moving_part(&o->moving, usable ? desc->transform : nullptr);
  node_transform& t = o->moving.transform;
  o->factor = 0;
  o->value = 0;
  o->coordinate = &t.x;
  if (usable) {
    if (desc->minimum != desc->maximum) {
      // The factor is the position travel per value unit: positions 764.328 to 638.688 over values
      // 0 to 10 give -125.64 / 10 = -12.564, so the part moves down as the value grows. Equal ends
      // leave it 0, which pins the part at its base.
      o->factor = (desc->position_at_maximum - desc->position_at_minimum) / std::fabs(desc->minimum - desc->maximum);
    }
    if (desc->vertical) o->coordinate = &t.y;
    o->value = desc->minimum;
  }
  // Read after the description's transform is applied, so positions are offsets from where that
  // transform puts the part, not from position_at_minimum.
  o->base = *o->coordinate;
  t.flags |= KX_TRANSFORM_TRANSLATE;
}

void KX_scale_create(gobject* o, const scale_desc* desc) {
  KX_potscale_init(static_cast<scale_object*>(o), &KX_scale_class, desc);
}
void KX_pot_create(gobject* o, const scale_desc* desc) {
  KX_potscale_init(static_cast<scale_object*>(o), &KX_pot_class, desc);
}

void KX_potscale_set_value(gobject* object, float v) {
  auto* o = static_cast<scale_object*>(object);
  const scale_desc* d = o ? description_of(o) : nullptr;
  // A value that is not a number has no position: the scale keeps its own.
  if (!d || v == o->value || std::isnan(v)) return;
  // The first comparison catches an unchanged request before clamping; this one catches requests
  // that clamp to the current value, as 12 and 11 do on a scale already at its maximum of 10, so
  // no redraw is queued.
  const float c = clamp(v, d);
  if (c == o->value) return;
  o->value = c;
  *o->coordinate = (c - d->minimum) * o->factor + o->base;
  // Only the moving part is marked dirty, not the whole object.
  KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
}

// Reads the object's descriptor field and goes through KX_potscale_set_value, so the minimum is
// clamped like any value and a scale already at its minimum is not redrawn.
void KX_potscale_reset(gobject* object) {
  const auto* d = static_cast<const scale_desc*>(object->descriptor);
  if (d) KX_potscale_set_value(object, d->minimum);
}

float KX_potscale_value(const gobject* object) { return static_cast<const scale_object*>(object)->value; }
// Dereferences the coordinate chosen at creation, x unless the description was usable and
// vertical.
float KX_potscale_position(const gobject* object) { return *static_cast<const scale_object*>(object)->coordinate; }

// change moves the part; commit reports the resulting, clamped value on plug 0, in the trace log
// and as a Potentiometer event under the object's relative name. A value equal to the current one
// does neither, so a press where the part already stands reports nothing. With change 0 and commit
// 1 the current value is reported unchanged.
void KX_pot_push(gnode* node, float v, int32_t change, int32_t commit) {
  scale_object* o = as_scale(node);
  if (!o || !description_of(o) || v == o->value) return;
  if (change) KX_potscale_set_value(o, v);
  if (!commit) return;
  KX_send_float_plug(o, kValuePlug, o->value);
  if (KX_trace_logic) KX_MSG_TRACE(63, 4, "== USER INPUT ==> \n");
  Generate_Potentiometer(KX_get_relative_name(o), o->value);
}

// Inverts the position mapping with the pointer's x or y and position_at_minimum: positions 100 to
// 300 over values 0 to 10 give factor 20, so x = 250 yields (250 - 100) / 20 = 7.5. A zero factor,
// from equal ends, returns the current value, so dragging changes nothing.
float KX_pot_value_at(const scale_object* o, float x, float y) {
  const scale_desc* d = description_of(o);
  if (!d || o->factor == 0) return o->value;
  const float p = (d->vertical ? y : x) - d->position_at_minimum;
  return clamp(p / o->factor + d->minimum, d);
}

// record->started marks that the press value has been saved; record->handled marks that an active,
// committing event came.
void KX_pot_input(input_record* record, int notify, int active, int end, float x, float y, int) {
  scale_object* o = record ? as_scale(record->object) : nullptr;
  if (!o || !description_of(o)) return;
  // The value at the press, kept as a word in the record's class storage so an uncommitted drag
  // can be undone.
  intptr_t& before = record->class_words[0];
  if (notify || active) {
    const float v = KX_pot_value_at(o, x, y);
    // Saved before the first push, so it holds the value the user started from.
    if (notify && !record->started) {
      before = KX_float_word(o->value);
      record->started = 1;
    }
    KX_pot_push(o, v, notify, active);
    if (active) record->handled = 1;
  }
  // A drag that ends without ever committing puts the part back to the press value through
  // set_value, which reports nothing: a move to 7.5 returns to 0.
  if (end && record->started && !record->handled && KX_word_float(before) != o->value) {
    KX_potscale_set_value(o, KX_word_float(before));
  }
}

// The initial output is always the description's minimum, not the current value: after a push to 6
// this still sends 2.
void KX_pot_send_plugs(gobject* object) {
  auto* o = static_cast<scale_object*>(object);
  if (const scale_desc* d = description_of(o)) KX_send_float_plug(o, kValuePlug, d->minimum);
}

// A Scale listens on its first receive entry for plug 0; received values only move the part, with
// no send or event.
void KX_scale_receive_plugs(gobject* object) {
  KX_receive_value(object, KX_first_receive_entry(object, kValuePlug), KX_potscale_set_value);
}

// A Potentiometer takes received values from its KX_PLUG_STATE entry; like the Scale, it only
// moves the part and reports nothing.
void KX_pot_receive_plugs(gobject* object) {
  KX_receive_value(object, KX_find_receive_entry(object, KX_PLUG_STATE), KX_potscale_set_value);
}

gnode* KX_potscale_get_moving_part(gobject* object) { return &static_cast<scale_object*>(object)->moving; }

namespace {

// A device value in 0..1 covers the range from minimum to maximum.
void pot_device_value(gobject* object, float v1, float, float) {
  auto* o = static_cast<scale_object*>(object);
  const scale_desc* d = description_of(o);
  if (!d) return;
  // With minimum 2 and maximum 10, 0.25 maps to 2 + 0.25 * 8 = 4; values outside 0..1 are clamped
  // by the push. Device input always both changes and commits, so it is reported.
  KX_pot_push(o, d->minimum + v1 * (d->maximum - d->minimum), 1, 1);
}

// Where Define_Class_Input_Behaviour keeps what it made of the class's
// pointer input.
class_behaviour pot_input_redefined;

}  // namespace

// A Scale has no user_input or device_value entry and sends nothing: it only receives its value.
const class_record KX_scale_class = {
    .class_code = KX_CLASS_SCALE,
    .class_name = "Scale",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_RECEIVE_PLUG,
    .receive_plugs = KX_scale_receive_plugs,
    .get_moving_node = KX_potscale_get_moving_part,
    .input_code = 17,  // P_SCALE
    .message_name = "Scale",
};

// The Potentiometer adds pointer input, device input and an initial send of the minimum to the
// shared moving-part handling.
const class_record KX_pot_class = {
    .class_code = KX_CLASS_POTENTIOMETER,
    .class_name = "Potentiometer",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_SEND_PLUG,
    .user_input = KX_pot_input,
    .receive_plugs = KX_pot_receive_plugs,
    .get_moving_node = KX_potscale_get_moving_part,
    .send_initial_plugs = KX_pot_send_plugs,
    .flags = KX_CLASS_CLAMPS_DRAG,
    .pointer_input = {.grab = 3, .notify = 0x17, .active = 0x17, .end = 0x38, .defined = 1},
    .input_redefined = &pot_input_redefined,
    .input_code = 11,  // P_POTEN
    .message_name = "Potentiometer",
    .device_value = pot_device_value,
};
