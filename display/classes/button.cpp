/*
 * Buttons, Switches and Lights share one record of numbered states, each state a child node of
 * which only the current one is shown. KX_bslite_set_state range-checks a new state, switches the
 * visible node and never reports. Pointer input goes through KX_button_input or KX_switch_input,
 * which keep the state from before the press in the input record. They change the picture on
 * notify, commit on active by sending the state on plug 0 and raising an event, and put the
 * picture back when a press ends uncommitted. Lights only take a state in on plug 0.
 */
#include "display/classes/button_private.h"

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

// A Button's or Switch's state number goes out on plug 0; a Light takes
// its state in on it.
constexpr int32_t kStateNumberPlug = 0;

// Null for any node outside the three classes, so the input and push routines ignore other
// objects.
bslite_object* as_bslite(gnode* node) {
  const class_code code = KX_class_code(node);
  if (code != KX_CLASS_BUTTON && code != KX_CLASS_SWITCH && code != KX_CLASS_LIGHT) return nullptr;
  return static_cast<bslite_object*>(node);
}

const bslite_desc* description_of(const bslite_object* o) {
  return static_cast<const bslite_desc*>(o->class_descriptor);
}

// The code text of the current state's event; empty when the state has none.
const char* state_name(const bslite_object* o) {
  const bslite_desc* d = description_of(o);
  // States count from 1, so state n is named by state_names[n − 1]; 0, or anything past
  // state_count, has no name.
  if (!d->state_names || o->state < 1 || o->state > d->state_count) return "";
  const char* name = d->state_names[o->state - 1];
  return name ? name : "";
}

enum report_kind { kButtonReport, kSwitchReport };

// The committed change: plug value, trace, event, in that order.
void report(bslite_object* o, report_kind kind) {
  KX_send_int_plug(o, kStateNumberPlug, o->state);
  if (KX_trace_logic) KX_MSG_TRACE(58, 4, "== USER INPUT ==> \n");
  KX_set_event_state_value(o->state);
  if (kind == kButtonReport) {
    // The event carries the object's name relative to its frame and the current state's code text.
    Generate_Button(KX_get_relative_name(o), state_name(o));
  } else {
    Generate_Switch(KX_get_relative_name(o), state_name(o));
  }
}

}  // namespace

void KX_bslite_init(bslite_object* o, const class_record* cls, const bslite_desc* desc, sub_gnode* states) {
  KX_start_object(o, cls, desc);
  // The description is stored even when the check below rejects it; a null one leaves state 0 and
  // makes the later routines return early.
  o->class_descriptor = desc;
  o->states = states;
  o->state = desc ? desc->initial_state : 0;
  KX_check_description(o, desc);
}

void KX_button_create(bslite_object* o, const bslite_desc* desc, sub_gnode* states) {
  KX_bslite_init(o, &KX_button_class, desc, states);
}
void KX_switch_create(bslite_object* o, const bslite_desc* desc, sub_gnode* states) {
  KX_bslite_init(o, &KX_switch_class, desc, states);
}
void KX_light_create(bslite_object* o, const bslite_desc* desc, sub_gnode* states) {
  KX_bslite_init(o, &KX_light_class, desc, states);
}

void KX_bslite_set_state(bslite_object* o, float value) {
  const bslite_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  const int32_t s = KX_trunc_int(value);
  if (s == o->state) return;
  // Only a Light accepts state 0, which hides every state node; Buttons and Switches keep
  // 1..state_count, and a state out of range is dropped, not clamped.
  const int32_t lowest = o->cls->class_code == KX_CLASS_LIGHT ? 0 : 1;
  if (s > d->state_count || s < lowest) return;
  o->state = s;
  // Without state nodes only the number changes.
  if (!o->states) return;
  for (int32_t k = 1; k <= d->state_count; ++k) KX_set_gnode_visible(&o->states[k - 1], k == s);
}

gnode* KX_bslite_get_state_node(gobject* object, int n, int* shown) {
  auto* o = static_cast<bslite_object*>(object);
  const bslite_desc* d = description_of(o);
  // shown tells whether n is the state the description starts in, not the state shown now.
  if (shown) *shown = d && n == d->initial_state ? 1 : 0;
  if (!d || !o->states || n < 1 || n > d->state_count) return nullptr;
  return &o->states[n - 1];
}

void KX_button_push(gnode* node, int32_t advance, int32_t commit) {
  bslite_object* o = as_bslite(node);
  const bslite_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  // Advancing cycles through the states: with three of them, 1 → 2, 2 → 3 and 3 → 1.
  if (advance && d->state_count > 0) KX_bslite_set_state(o, static_cast<float>(o->state % d->state_count + 1));
  if (commit) report(o, kButtonReport);
}

void KX_switch_push(gnode* node, int32_t state, int32_t change, int32_t commit) {
  bslite_object* o = as_bslite(node);
  if (!o || !description_of(o)) return;
  if (change) KX_bslite_set_state(o, static_cast<float>(state));
  if (commit) report(o, kSwitchReport);
}

void KX_button_input(input_record* record, int notify, int active, int end, float, float, int) {
  bslite_object* o = record ? as_bslite(record->object) : nullptr;
  if (!o || !description_of(o)) return;
  // The first notify of a press saves the state it started from, so its end can restore it.
  if (notify && !record->started) {
    record->class_words[0] = o->state;
    record->started = 1;
  }
  if (notify || active) {
    // notify advances the state and active reports it; a commit marks the press handled, so its
    // end leaves the new state in place.
    KX_button_push(o, notify, active);
    if (active) record->handled = 1;
  }
  // A press that was never committed puts the picture back, silently.
  if (end && record->started && !record->handled && record->class_words[0] != o->state) {
    KX_bslite_set_state(o, static_cast<float>(record->class_words[0]));
  }
}

void KX_switch_input(input_record* record, int notify, int active, int end, float, float, int region) {
  bslite_object* o = record ? as_bslite(record->object) : nullptr;
  const bslite_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  // class_words[0] holds the release state for the current position, -1 for none, and
  // class_words[1] the state before the press.
  intptr_t& release = record->class_words[0];
  intptr_t& before = record->class_words[1];
  int32_t target = o->state;
  if (notify) {
    if (!record->started) {
      before = o->state;
      release = -1;
      record->started = 1;
    }
    // Over the position already shown the call ends here, with no push, commit or end handling.
    if (o->state == region) return;
    // A position beyond the states has no release state of its own.
    const bool known = region >= 1 && region <= d->state_count && d->release_states;
    release = known ? d->release_states[region - 1] : -1;
    target = region;
  }
  if (notify || active) {
    // Without notify the target stays the current state and change is 0, so an active call only
    // reports it.
    KX_switch_push(o, target, notify, active);
    if (active) record->handled = 1;
  }
  if (end && record->started) {
    if (record->handled) {
      // After a committed press, a position with a release state springs back to it and reports
      // that too, unless the switch is already there.
      if (release != -1 && release != o->state) KX_switch_push(o, static_cast<int32_t>(release), 1, 1);
    } else if (before != o->state) {
      // An uncommitted press is undone without a report.
      KX_bslite_set_state(o, static_cast<float>(before));
    }
  }
}

void KX_button_send_plugs(gobject* object) {
  auto* o = static_cast<bslite_object*>(object);
  const bslite_desc* d = description_of(o);
  if (!d) return;
  // With one state or none the plug carries 0 instead of the state number.
  KX_send_int_plug(o, kStateNumberPlug, d->state_count <= 1 ? 0 : o->state);
}

void KX_switch_send_plugs(gobject* object) { KX_button_send_plugs(object); }

void KX_bslite_receive_plugs(gobject* object) {
  // Buttons and Switches take a state in through the system state plug, found by its kind, while a
  // Light reads its plug 0.
  KX_receive_value(static_cast<bslite_object*>(object), KX_find_receive_entry(object, KX_PLUG_STATE),
                   KX_bslite_set_state);
}

void KX_light_receive_plugs(gobject* object) {
  KX_receive_value(static_cast<bslite_object*>(object), KX_first_receive_entry(object, kStateNumberPlug),
                   KX_bslite_set_state);
}

namespace {

// A device press both advances and commits, as a pointer call that is notified and active at once
// does.
void button_device_value(gobject* object, float, float, float) { KX_button_push(object, 1, 1); }

// The device's first value is the position to select.
void switch_device_value(gobject* object, float v1, float, float) {
  KX_switch_push(object, KX_trunc_int(v1), 1, 1);
}

// Where Define_Class_Input_Behaviour keeps what it made of each class's
// pointer input.
class_behaviour button_input_redefined;
class_behaviour switch_input_redefined;

}  // namespace

// Driving sets the state quietly, with no plug value or event.
void KX_bslite_drive(gobject* object, float value) { KX_bslite_set_state(static_cast<bslite_object*>(object), value); }

const class_record KX_button_class = {
    .class_code = KX_CLASS_BUTTON,
    .class_name = "Button",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_SEND_PLUG,
    .user_input = KX_button_input,
    .receive_plugs = KX_bslite_receive_plugs,
    .get_state_node = KX_bslite_get_state_node,
    .send_initial_plugs = KX_button_send_plugs,
    .pointer_input = {.grab = 3, .notify = 3, .active = 3, .end = 3, .defined = 1},
    .input_redefined = &button_input_redefined,
    .input_code = 5,  // P_BUTTON
    .message_name = "Button",
    .device_value = button_device_value,
};

const class_record KX_switch_class = {
    .class_code = KX_CLASS_SWITCH,
    .class_name = "Switch",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_SEND_PLUG,
    .user_input = KX_switch_input,
    .receive_plugs = KX_bslite_receive_plugs,
    .get_state_node = KX_bslite_get_state_node,
    .send_initial_plugs = KX_switch_send_plugs,
    .pointer_input = {.grab = 3, .notify = 7, .active = 7, .end = 0x30, .defined = 1},
    .input_redefined = &switch_input_redefined,
    .input_code = 6,  // P_SWITCH
    .message_name = "Switch",
    .device_value = switch_device_value,
};

const class_record KX_light_class = {
    .class_code = KX_CLASS_LIGHT,
    .class_name = "Light",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_RECEIVE_PLUG,
    .receive_plugs = KX_light_receive_plugs,
    .get_state_node = KX_bslite_get_state_node,
    .input_code = 15,  // P_LIGHT
    .message_name = "Light",
};
