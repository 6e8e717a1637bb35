// Rotors: rotary selectors with a fixed set of positions, each at an angle.
// The user turns one by dragging around its centre and it snaps to the
// position nearest to the dragged angle.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct input_record;

struct rotor_position {
  int32_t target;  // where a release on this position settles
  const char* code;  // what its event carries
  int16_t angle;  // tenths of a degree
};

struct rotor_desc {
  object_desc head;
  const node_transform* transform;  // of the moving part; null: identity
  float centre_x, centre_y;  // of the moving part's rotation and of pointer angles
  int16_t base_angle;  // at which the moving part is drawn, tenths
  int32_t position_count;  // positions are 1..count
  int32_t initial_position;
  const rotor_position* positions;  // position k is element k - 1
};

extern const class_record KX_rotor_class;

void KX_rotor_init(gobject* object, const rotor_desc* desc);
// Made by the generated code after the constructor: the moving part turns
// about the centre to the current position.
void KX_rotor_init_moving_part(gobject* object, const rotor_desc* desc);
// Drive_Rotor: no plug value, no event.
void KX_rotor_set_position(gobject* object, int32_t n);
int32_t KX_rotor_position(const gobject* object);
void KX_rotor_input(input_record* record, int notify, int active, int end, float x, float y, int part);
void KX_rotor_receive_plugs(gobject* object);
void KX_rotor_send_plugs(gobject* object);
gnode* KX_rotor_get_moving_part(gobject* object);
