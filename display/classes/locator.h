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

extern const class_record KX_locator_class;

// What a Locator holds.
struct locator_view {
  int16_t vertical_azimuth;  // tenths of a degree
  float reference_x, reference_y;
  float range_x, range_y;
  float last_x, last_y;  // the pointer point of the last press or motion
  input_area area;  // the sensitive area, in the object's coordinates
  int32_t motion_mode;
};

// The motion mode of KX_locator_drive that leaves the locator's own.
constexpr int32_t KX_LOCATOR_OWN_MOTION = -1;

void KX_locator_init(gobject* object, const locator_desc* desc);
// A Locator made with a usable description.
bool KX_locator_usable(const gobject* object);
locator_view KX_locator_get_view(const gobject* object);

// The locator point: the moving part's position plus its offset.
void KX_locator_get_position(const gobject* object, float* x, float* y);
// Puts the locator point at (x, y), when the moving part is in the tree.
void KX_locator_move_part(gobject* object, float x, float y);
// Applies the values the mask selects; the azimuth is in degrees. True when
// anything changed. Values that are not numbers change nothing.
bool KX_locator_set_mapping(gobject* object, int32_t mask, float azimuth, float reference_x, float reference_y,
                            float range_x, float range_y);
// The point in the locator's coordinates whose value is (x, y): the inverse
// of its absolute mapping. An axis of range 0 gives the origin's coordinate.
void KX_locator_value_to_point(const gobject* object, float x, float y, float* point_x, float* point_y);
// KX_locator_motion with the motion mode (KX_LOCATOR_JUMPS or
// KX_LOCATOR_FOLLOWS) in force for this one motion.
void KX_locator_drive(gobject* object, int32_t kind, float x, float y, int32_t motion_mode, int report);
// The moving part's scale at (scale_x, scale_y) times the one it was made
// with.
void KX_locator_relative_scale(const gobject* object, float scale_x, float scale_y, float* x, float* y);
// Sets the moving part's scale; a sensitive area that moves with the part
// keeps its centre and takes the part's new size.
void KX_locator_set_part_scale(gobject* object, float x, float y);
// Puts the second locator's point where the first's is, kept inside the
// second's limits as far as its moving part reaches; nothing is reported.
void KX_locator_align(gobject* first, gobject* second);
// A press, release or drag of the point (object coordinates): move puts the
// moving part there, report sends the plugs and posts the event.
void KX_locator_motion(gnode* object, int32_t kind, float x, float y, int move, int report);

void KX_locator_input(input_record* record, int notify, int active, int end, float x, float y, int hit);
void KX_locator_receive_plugs(gobject* object);
void KX_locator_send_plugs(gobject* object);
gnode* KX_locator_get_moving_part(gobject* object);
