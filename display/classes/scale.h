// Scales and Potentiometers: a value shown as the straight-line position of
// a moving part (a pointer or a slider) along one axis. A Potentiometer is a
// Scale the user drags.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct input_record;

struct scale_desc {
  object_desc head;
  const node_transform* transform;  // of the moving part; null: identity
  uint8_t vertical;  // 1: the moving part moves along y, else along x
  float position_at_minimum, position_at_maximum;
  float minimum, maximum;  // the minimum is also the value at creation
};

struct scale_object : gobject {
  sub_gnode moving;  // its position carries the value
  float factor;  // position change per value unit
  float value;  // always within [minimum, maximum] after a set
  float base;  // the moving coordinate at creation: the minimum's position
  float* coordinate;  // x or y of the moving part's transform
};

extern const class_record KX_scale_class;
extern const class_record KX_pot_class;

void KX_scale_create(scale_object* object, const scale_desc* desc);
void KX_pot_create(scale_object* object, const scale_desc* desc);
void KX_potscale_init(scale_object* object, const class_record* cls, const scale_desc* desc);

// Drive_Scale, Reset_Scale (with the description's minimum) and Drive_Pot.
void KX_potscale_set_value(scale_object* object, float value);
// The change-and-report step; also the device-input handler.
void KX_pot_push(gnode* object, float value, int32_t change, int32_t commit);
// The value under the pointer, within the range.
float KX_pot_value_at(const scale_object* object, float x, float y);
void KX_pot_input(input_record* record, int notify, int active, int end, float x, float y, int region);
void KX_pot_send_plugs(gobject* object);
void KX_scale_receive_plugs(gobject* object);
void KX_pot_receive_plugs(gobject* object);
gnode* KX_potscale_get_moving_part(gobject* object);
