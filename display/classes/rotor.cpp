/*
 * Implements the Rotor class: a selector whose position field and moving-part rotation change
 * together. KX_rotor_init validates the description and keeps it, or keeps null, which makes most
 * entry points return early. KX_rotor_init_moving_part must run after KX_rotor_init, because it
 * reads the kept description and the position. Setting a position only turns the moving part.
 * Selecting also reports through plug value, trace and event. Pointer gestures, the state plug and
 * device reads all end in one of these two steps.
 */
#include "display/classes/rotor_private.h"

#include <cmath>
#include <cstdlib>

#include "display/classes/instrument.h"
#include "display/input/input_record.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/plugs/plugs.h"
#include "display/plugs/system_plugs.h"
#include "display/update/redraw.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

constexpr int32_t kPositionPlug = 0;
// Angles are in tenths of a degree.
constexpr int32_t kFullTurn = 3600;

rotor_object* as_rotor(gnode* node) {
  return KX_class_code(node) == KX_CLASS_ROTOR ? static_cast<rotor_object*>(node) : nullptr;
}

const rotor_desc* description_of(const rotor_object* o) { return static_cast<const rotor_desc*>(o->class_descriptor); }

// A null description fails every check, so calls on an unusable rotor change nothing.
bool valid_position(const rotor_desc* d, int32_t n) { return d && n >= 1 && n <= d->position_count; }

int32_t within_turn(int32_t a) {
  // The remainder keeps the dividend's sign, so -900 becomes -900 and is lifted to 2700.
  a %= kFullTurn;
  return a < 0 ? a + kFullTurn : a;
}

// The moving part's rotation that shows position n.
int16_t rotation_of(const rotor_desc* d, int32_t n) {
  // Position angle 0 with base 900 gives -900, shown as 2700.
  return static_cast<int16_t>(within_turn(static_cast<int16_t>(d->positions[n - 1].angle - d->base_angle)));
}

const char* code_of(const rotor_object* o) {
  const rotor_desc* d = description_of(o);
  // Out-of-range positions and null codes both give an empty code.
  if (!valid_position(d, o->position)) return "";
  const char* code = d->positions[o->position - 1].code;
  return code ? code : "";
}

void send_position(const rotor_object* o) {
  const int16_t value = o->position;
  // Without a plugs record nothing is sent.
  if (o->plugs) KX_plug_send(o->plugs->send_entries, kPositionPlug, KX_PLUG_SRC_I16, &value, 1);
}

// The pointer handler's words: the position the gesture started from, the
// target a release settles on (-1: none), and the pointer's and the
// rotor's angles when it started.
struct gesture {
  intptr_t& saved;
  intptr_t& pending;
  intptr_t& angles;
  // Two 16-bit halves in one word: start 900 and base 1800 are stored as 900 | 1800 << 16.
  int32_t start_angle() const { return static_cast<int32_t>(angles & 0xFFFF); }
  int32_t base_angle() const { return static_cast<int32_t>((angles >> 16) & 0xFFFF); }
  void set_angles(int32_t start, int32_t base) { angles = (start & 0xFFFF) | ((base & 0xFFFF) << 16); }
};

}  // namespace

void KX_rotor_init(gobject* object, const rotor_desc* desc) {
  auto* o = static_cast<rotor_object*>(object);
  KX_start_object(o, &KX_rotor_class, desc);
  // Usable needs a positions table and at least one position; otherwise the kept description is
  // null.
  const bool usable = KX_check_description(o, desc, desc && desc->positions && desc->position_count >= 1);
  o->class_descriptor = usable ? desc : nullptr;
  KX_init_moving_part(&o->moving, usable ? desc->transform : nullptr);
  // Position 1 is set even for an unusable rotor.
  o->position = 1;
  if (!usable) return;
  // Every later step reads the current position's row: one outside the
  // table is not taken.
  if (valid_position(desc, desc->initial_position)) {
    o->position = static_cast<int16_t>(desc->initial_position);
  } else {
    KX_PRINT_ERROR("Rotor [%s]: initial position %d is not one of its 1..%d; 1 is taken\n",
                   desc->head.name ? desc->head.name : "", desc->initial_position, desc->position_count);
  }
}

void KX_rotor_init_moving_part(gobject* object, const rotor_desc*) {
  auto* o = static_cast<rotor_object*>(object);
  // The description parameter is not read; the one kept by KX_rotor_init is.
  const rotor_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  node_transform& t = o->moving.transform;
  t.flags |= KX_TRANSFORM_ROTATE;
  t.x = d->centre_x;
  t.y = d->centre_y;
  // A translation is added only for a centre off the origin.
  if (d->centre_x != 0 || d->centre_y != 0) t.flags |= KX_TRANSFORM_TRANSLATE;
  t.rotation = static_cast<int16_t>(d->positions[o->position - 1].angle - d->base_angle);
}

void KX_rotor_set_position(gobject* object, int32_t n) {
  auto* o = static_cast<rotor_object*>(object);
  const rotor_desc* d = o ? description_of(o) : nullptr;
  // Rejects 0, negatives, values past the count and unusable rotors.
  if (!valid_position(d, n)) return;
  const int16_t angle = rotation_of(d, n);
  // A position at the angle already shown does not become current.
  if (angle == o->moving.transform.rotation) return;
  o->moving.transform.rotation = angle;
  o->position = static_cast<int16_t>(n);
  // The full redraw is requested only when the rotation actually changed.
  KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
}

// No check: an unusable rotor still gives 1.
int32_t KX_rotor_position(const gobject* object) { return static_cast<const rotor_object*>(object)->position; }

void KX_rotor_select(rotor_object* o, int32_t n, int move, int report) {
  if (!o || !description_of(o)) return;
  // The move can leave the position unchanged (same angle), yet the report still goes out for the
  // current position.
  if (move) KX_rotor_set_position(o, n);
  if (!report) return;
  // Plug value, trace, event, in that order.
  send_position(o);
  if (KX_trace_logic) KX_MSG_TRACE(64, 2, "== USER INPUT ==> \n");
  KX_set_event_state_value(o->position);
  Generate_Rotor(KX_get_relative_name(o), code_of(o));
}

int32_t KX_rotor_nearest_position(const rotor_object* o, int32_t angle) {
  const rotor_desc* d = description_of(o);
  if (!d) return o->position;
  // Distances are at most 1800, so the first position always replaces the starting best. Ties keep
  // the lower number: 1350 lies 450 from both 900 and 1800 and gives position 2.
  int32_t best = o->position, best_distance = kFullTurn;
  for (int32_t k = 1; k <= d->position_count; ++k) {
    int32_t distance = std::abs(d->positions[k - 1].angle - angle);
    // Folds the distance around the circle: angle 3500 is 100 from 0.
    if (distance > 1800) distance = kFullTurn - distance;
    if (distance < best_distance) {
      best = k;
      best_distance = distance;
    }
  }
  return best;
}

int16_t KX_rotor_pointer_angle(const rotor_object* o, float x, float y) {
  const rotor_desc* d = description_of(o);
  // The description is read unchecked; this file's caller has already ensured it.
  const double dx = static_cast<double>(x) - d->centre_x, dy = static_cast<double>(y) - d->centre_y;
  // A pointer on the centre, or a NaN coordinate, has angle 0.
  if ((dx == 0 && dy == 0) || std::isnan(dx) || std::isnan(dy)) return 0;
  // Radians times 1800/π give tenths. With centre (500,500), the point (500,600) gives 900;
  // negative results from atan2 are wrapped into 0..3599.
  return static_cast<int16_t>(within_turn(static_cast<int16_t>(KX_trunc_int(std::atan2(dy, dx) * 572.9577952383886))));
}

void KX_rotor_input(input_record* record, int notify, int active, int end, float x, float y, int) {
  rotor_object* o = record ? as_rotor(record->object) : nullptr;
  const rotor_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  // The three class words persist in the record, so the gesture survives between calls.
  gesture g{record->class_words[0], record->class_words[1], record->class_words[2]};
  if (notify || active) {
    if (!record->started) {
      // The press only marks where the turn starts.
      g.saved = o->position;
      g.pending = -1;
      // The base is the current position's angle, not the moving part's rotation.
      g.set_angles(KX_rotor_pointer_angle(o, x, y), d->positions[o->position - 1].angle);
      record->started = 1;
      return;
    }
    // An active call without a notify keeps a zero turn and so lands back on the starting
    // position's angle.
    int32_t turn = 0;
    if (notify) {
      // Starting at (600,500) and moving to (500,600) gives a turn of 900.
      turn = static_cast<int16_t>(KX_rotor_pointer_angle(o, x, y) - g.start_angle());
      // Equal truncated angles mean no turn: carrying on would snap the rotor back to the
      // gesture's start, undoing any position set meanwhile.
      if (std::abs(turn) < 1) return;
    }
    // The cast sign-extends the packed base, so negative position angles survive.
    const int32_t p = KX_rotor_nearest_position(o, within_turn(turn + static_cast<int16_t>(g.base_angle())));
    if (notify) {
      // Staying on the same position keeps the earlier pending target.
      if (p == o->position) return;
      // In the quarters table, position 3 has target 4.
      g.pending = d->positions[p - 1].target;
    }
    // A notify moves without a report; an active call reports.
    KX_rotor_select(o, p, notify, active);
    // Only active calls mark the gesture handled, and the end step depends on that.
    if (active) record->handled = 1;
  }
  if (!end) return;
  if (!record->handled) {
    // An aborted gesture puts the rotor back without a report.
    if (record->started) KX_rotor_set_position(o, static_cast<int32_t>(g.saved));
  } else if (g.pending != -1 && g.pending != o->position && valid_position(d, static_cast<int32_t>(g.pending))) {
    // A release on a position whose target differs selects the target too, so a drag onto 3
    // reports 3 and then 4.
    KX_rotor_select(o, static_cast<int32_t>(g.pending), 1, 1);
  }
}

void KX_rotor_receive_plugs(gobject* object) {
  // Values are truncated, so 3.7 sets position 3; out-of-range results are ignored and nothing is
  // reported.
  KX_receive_value(object, KX_find_receive_entry(object, KX_PLUG_STATE),
                   [](gobject* o, float value) { KX_rotor_set_position(o, KX_trunc_int(value)); });
}

void KX_rotor_send_plugs(gobject* object) {
  auto* o = static_cast<rotor_object*>(object);
  // An unusable rotor sends nothing.
  if (description_of(o)) send_position(o);
}

gnode* KX_rotor_get_moving_part(gobject* object) { return &static_cast<rotor_object*>(object)->moving; }

namespace {

// A device read selects the position it names and reports it.
void rotor_device_value(gobject* object, float v1, float, float) {
  // Other values are truncated; one beyond the positions moves nothing but still reports the
  // current position.
  if (std::isnan(v1)) return;
  KX_rotor_select(static_cast<rotor_object*>(object), KX_trunc_int(v1), 1, 1);
}

// Where Define_Class_Input_Behaviour keeps what it made of the class's
// pointer input.
class_behaviour rotor_input_redefined;

}  // namespace

const class_record KX_rotor_class = {
    .class_code = KX_CLASS_ROTOR,
    .class_name = "Rotor",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_SEND_PLUG,
    .user_input = KX_rotor_input,
    .receive_plugs = KX_rotor_receive_plugs,
    .get_moving_node = KX_rotor_get_moving_part,
    .send_initial_plugs = KX_rotor_send_plugs,
    .pointer_input = {.grab = 3, .notify = 7, .active = 7, .end = 0x38, .defined = 1},
    .input_redefined = &rotor_input_redefined,
    .input_code = 9,  // P_ROTOR
    .message_name = "Rotor",
    .device_value = rotor_device_value,
    .help_value = [](gobject* object) -> int32_t { return static_cast<rotor_object*>(object)->position; },
    .drive_position = [](gobject* object, int32_t position) {
      // The same as KX_rotor_set_position: the rotor moves but sends no plug value and raises no
      // event.
      KX_rotor_set_position(static_cast<rotor_object*>(object), position);
    },
};
