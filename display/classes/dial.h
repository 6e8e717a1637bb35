// Dials and Knobs: a value shown as the rotation of a moving part (a needle
// or a card) about a centre, either between two end angles or one turn per
// period. A Knob is a Dial the user turns.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct input_record;

struct dial_range {
  float minimum, maximum;
  float unused[4];  // generated for other readers of the description
  int16_t minimum_angle, maximum_angle;  // tenths of a degree
};

struct dial_period {
  int16_t base_angle;
  float base_value;
  float period;  // the value change of one full turn
};

struct dial_desc {
  object_desc head;
  const node_transform* transform;  // of the moving part; null: identity
  const dial_range* range;
  const dial_period* period;  // takes precedence over the range
  float centre_x, centre_y;
  int16_t drawn_angle;  // at which the generated graphics draw the moving part
  int16_t initial_angle;
  uint8_t reversed;  // 1: the angle decreases as the value grows (clockwise)
};

extern const class_record KX_dial_class;
extern const class_record KX_knob_class;

void KX_dial_create(gobject* object, const dial_desc* desc);
void KX_knob_create(gobject* object, const dial_desc* desc);

// Drive_Dial and Drive_Knob.
void KX_dialknob_set_value(gobject* object, float value);
// Reset_Dial: back to the value the object was made with.
void KX_dialknob_reset(gobject* object);
float KX_dialknob_value(const gobject* object);
float KX_dialknob_initial_value(const gobject* object);
// The change-and-report step; also the device-input handler.
void KX_knob_push(gnode* object, float value, int32_t change, int32_t commit);
void KX_knob_input(input_record* record, int notify, int active, int end, float x, float y, int region);
void KX_knob_send_plugs(gobject* object);
void KX_dial_receive_plugs(gobject* object);
void KX_knob_receive_plugs(gobject* object);
gnode* KX_dialknob_get_moving_part(gobject* object);
