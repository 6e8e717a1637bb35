// Buttons, Switches and Lights: objects that show one of their state
// pictures. Pressing a Button steps to its next state, pressing a position
// of a Switch selects that state (releasing may spring back), a Light only
// shows what it is told.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct input_record;

struct bslite_desc {
  object_desc head;
  int32_t state_count;  // 1 or more
  int32_t initial_state;  // 1..state count
  const char* const* state_names;  // per state: the code text of its event
  const int32_t* release_states;  // Switch: per position, the state taken on release; -1 none
};

struct bslite_object : gobject {
  sub_gnode* states;  // state k is element k - 1
  int32_t state;  // 1..state count; 0 possible for a Light
};

extern const class_record KX_button_class;
extern const class_record KX_switch_class;
extern const class_record KX_light_class;

void KX_button_create(bslite_object* object, const bslite_desc* desc, sub_gnode* states);
void KX_switch_create(bslite_object* object, const bslite_desc* desc, sub_gnode* states);
void KX_light_create(bslite_object* object, const bslite_desc* desc, sub_gnode* states);
void KX_bslite_init(bslite_object* object, const class_record* cls, const bslite_desc* desc, sub_gnode* states);

// Drive_Button, Drive_Switch and Drive_Light: no plug value, no event.
void KX_bslite_set_state(bslite_object* object, float value);
gnode* KX_bslite_get_state_node(gobject* object, int n, int* shown);

// The change-and-report steps; also the device-input handlers.
void KX_button_push(gnode* object, int32_t advance, int32_t commit);
void KX_switch_push(gnode* object, int32_t state, int32_t change, int32_t commit);

void KX_button_input(input_record* record, int notify, int active, int end, float x, float y, int region);
void KX_switch_input(input_record* record, int notify, int active, int end, float x, float y, int region);
void KX_button_send_plugs(gobject* object);
void KX_switch_send_plugs(gobject* object);
void KX_bslite_receive_plugs(gobject* object);
void KX_light_receive_plugs(gobject* object);
