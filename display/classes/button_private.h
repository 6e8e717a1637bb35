// The records of Buttons, Switches and Lights, for the classes' own file,
// their tests and the frames that lay objects out; action routines reach
// them through button.h.
#pragma once

#include <cstdint>

#include "display/classes/button.h"
#include "display/model/object_desc.h"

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

void KX_button_create(bslite_object* object, const bslite_desc* desc, sub_gnode* states);
void KX_switch_create(bslite_object* object, const bslite_desc* desc, sub_gnode* states);
void KX_light_create(bslite_object* object, const bslite_desc* desc, sub_gnode* states);
void KX_bslite_init(bslite_object* object, const class_record* cls, const bslite_desc* desc, sub_gnode* states);

// The state shown, as a drive sets it.
void KX_bslite_set_state(bslite_object* object, float value);
