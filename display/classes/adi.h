// The ADI (attitude director indicator): a ball (a long picture of sky,
// ground and pitch lines) turned by the roll about a centre and shifted along
// its own axis by the pitch, shown through a fixed window and drawn up to
// three times, one copy above the other, so that the window is always
// covered.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;

struct adi_desc {
  object_desc head;
  const node_transform* transform;  // of the ball; null: identity
  float window[4];  // x1, x2, y1, y2 in the object's coordinates
  float centre_x, centre_y;
  float reference_line_y;  // the pitch line (ball coordinates at pitch 0) of the reference pitch
  float reference_pitch;  // the pitch repeats every 2 x reference pitch
  float roll_period;  // roll value of one full turn
  float ball_length;  // height of one copy of the ball picture
  uint8_t clipped_children;
};

// What an ADI shows.
struct adi_view {
  int16_t roll_angle;  // 0..3599
  float offset;  // of the ball along its axis
  int16_t copies;  // 0..3
};

extern const class_record KX_adi_class;

void KX_adi_create(gobject* object, const adi_desc* desc);
// Drive_Adi.
void KX_adi_set_attitude(gobject* object, float pitch, float roll);
adi_view KX_adi_get_view(const gobject* object);
void KX_adi_receive_plugs(gobject* object);
gnode* KX_adi_get_moving_part(gobject* object);
void KX_adi_draw_moving_part(gnode* ball);
