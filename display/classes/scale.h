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

extern const class_record KX_scale_class;
extern const class_record KX_pot_class;

void KX_scale_create(gobject* object, const scale_desc* desc);
void KX_pot_create(gobject* object, const scale_desc* desc);

// Drive_Scale and Drive_Pot.
void KX_potscale_set_value(gobject* object, float value);
// Reset_Scale: to the description's minimum.
void KX_potscale_reset(gobject* object);
float KX_potscale_value(const gobject* object);
// Where the moving part stands along its axis.
float KX_potscale_position(const gobject* object);
// The change-and-report step; also the device-input handler.
void KX_pot_push(gnode* object, float value, int32_t change, int32_t commit);
void KX_pot_input(input_record* record, int notify, int active, int end, float x, float y, int region);
void KX_pot_send_plugs(gobject* object);
void KX_scale_receive_plugs(gobject* object);
void KX_pot_receive_plugs(gobject* object);
gnode* KX_potscale_get_moving_part(gobject* object);
