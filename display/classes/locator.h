// Locators: two-dimensional input devices. The user presses on one and drags
// its moving part inside a limit rectangle (or a device or an action routine
// does); each press, drag and release turns the point into a value pair
// through the locator's mapping and reports it on the send plugs and, as the
// description asks, as LOCATOR events.
#pragma once

#include <cstdint>

#include "display/input/pointer_input.h"
#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct input_record;

// What a motion is: also the actions of Drive_Locator.
enum : int32_t { KX_LOCATOR_PRESS = 0, KX_LOCATOR_RELEASE = 1, KX_LOCATOR_DRAG = 2 };

// How the value of a point is found.
enum : int32_t { KX_LOCATOR_RELATIVE = 0, KX_LOCATOR_ABSOLUTE_POINTER = 1, KX_LOCATOR_ABSOLUTE_PART = 2 };

// How the moving part follows the pointer.
enum : int32_t { KX_LOCATOR_JUMPS = 0, KX_LOCATOR_FOLLOWS = 1 };

// The mapping changes of KX_locator_set_mapping.
enum : int32_t {
  KX_LOCATOR_SET_AZIMUTH = 1,
  KX_LOCATOR_SET_REFERENCE_X = 2,
  KX_LOCATOR_SET_REFERENCE_Y = 4,
  KX_LOCATOR_SET_RANGE_X = 8,
  KX_LOCATOR_SET_RANGE_Y = 16,
};

// The sensitive area is the first of head.input_areas.
struct locator_desc {
  object_desc head;
  const node_transform* transform;  // of the moving part; null: identity
  uint8_t down_event, drag_event, release_event;
  uint8_t move_area;  // the sensitive area moves with the moving part
  uint8_t keep_aspect;  // a changed range derives the other from the limit's shape
  int16_t vertical_azimuth;  // tenths of a degree
  int32_t value_mode;
  int32_t motion_mode;
  float limit_x1, limit_x2, limit_y1, limit_y2;
  float origin_x, origin_y;
  float reference_x, reference_y;
  float range_x, range_y;
  float offset_x, offset_y;  // the locator point = moving part position + offset
};

struct locator_object : gobject {
  sub_gnode moving;
  int16_t vertical_azimuth;  // tenths of a degree
  float reference_x, reference_y;
  float range_x, range_y;
  float last_x, last_y;  // the pointer point of the last press or motion
  float value_x, value_y;  // the pair last sent as the initial plug values
  input_area area;  // the sensitive area, in the object's coordinates
  float initial_scale_x, initial_scale_y;  // of the moving part
  // The description's motion mode, which Drive_Locator and Align_Locators
  // change for one call (the description itself is read only).
  int32_t motion_mode;
};

extern const class_record KX_locator_class;

void KX_locator_init(locator_object* object, const locator_desc* desc);
const locator_desc* KX_locator_desc(const locator_object* object);

// The locator point: the moving part's position plus its offset.
void KX_locator_get_position(const locator_object* object, float* x, float* y);
// Puts the locator point at (x, y), when the moving part is in the tree.
void KX_locator_move_part(locator_object* object, float x, float y);
void KX_locator_map_absolute(const locator_object* object, float px, float py, float* vx, float* vy);
void KX_locator_map_relative(const locator_object* object, float px, float py, float* vx, float* vy);
// Applies the values the mask selects; the azimuth is in degrees. True when
// anything changed. Values that are not numbers change nothing.
bool KX_locator_set_mapping(locator_object* object, int32_t mask, float azimuth, float reference_x,
                            float reference_y, float range_x, float range_y);
// A press, release or drag of the point (object coordinates): move puts the
// moving part there, report sends the plugs and posts the event.
void KX_locator_motion(gnode* object, int32_t kind, float x, float y, int move, int report);

void KX_locator_input(input_record* record, int notify, int active, int end, float x, float y, int hit);
void KX_locator_receive_plugs(gobject* object);
void KX_locator_send_plugs(gobject* object);
gnode* KX_locator_get_moving_part(gobject* object);
