// Cursors: pointers driven by data instead of the mouse. Values on the plugs
// (or from the action routines) place the moving part inside a window of the
// frame through a mapping of their own; a trigger value selects and
// deselects the cursor as a mouse button would, and while selected every move
// goes to pointer input, so the objects under it are pressed, dragged and
// released as by the mouse. Two representations show the selection.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;

// How a trigger value selects the cursor.
enum : int32_t {
  KX_CURSOR_RISING_EDGE = 0,  // selected for the one update that raises the trigger
  KX_CURSOR_FALLING_EDGE = 1,  // selected for the one update that lowers it
  KX_CURSOR_WHILE_HIGH = 2,
  KX_CURSOR_WHILE_LOW = 3,
};

// The cursor's state word: selected is 0.
enum : int32_t { KX_CURSOR_SELECTED = 0, KX_CURSOR_DESELECTED = 1 };

struct cursor_desc {
  object_desc head;
  const node_transform* transform;  // of the moving part; null: identity
  float window_x1, window_x2, window_y1, window_y2;
  float origin_x, origin_y;
  int32_t input_owner;  // 1: the enclosing CRT's objects take its input, else its frame's
  int32_t trigger_mode;
  int16_t representation_count;
  uint8_t keep_aspect;
  uint8_t clamp;
};

extern const class_record KX_cursor_class;

// The mapping changes of KX_cursor_drive_mapping.
enum : int32_t {
  KX_CURSOR_SET_AZIMUTH = 1,
  KX_CURSOR_SET_REFERENCE = 2,
  KX_CURSOR_SET_RANGE_X = 4,
  KX_CURSOR_SET_RANGE_Y = 8,
};

// What a Cursor holds.
struct cursor_view {
  int16_t vertical_azimuth;  // tenths of a degree
  float reference_x, reference_y;
  float x_range, y_range;
  int16_t selection_rep, deselection_rep;  // 1-based
  int32_t state;
  float position_x, position_y;  // in the object's coordinates
};

void KX_cursor_init(gobject* object, const cursor_desc* desc, sub_gnode* representations, float reference_x,
                    float reference_y, float x_range, float y_range, int16_t selection_rep, int16_t deselection_rep,
                    int16_t vertical_azimuth);
void KX_cursor_set_mapping(gobject* object, int16_t vertical_azimuth, float reference_x, float reference_y,
                           float x_range, float y_range);
// Changes the values the mask selects (the azimuth in degrees) and keeps
// the others.
void KX_cursor_drive_mapping(gobject* object, int32_t mask, float azimuth, float reference_x, float reference_y,
                             float x_range, float y_range);
void KX_cursor_trigger(gobject* object, float value);
void KX_cursor_set_selection_rep(gobject* object, int16_t representation);
void KX_cursor_set_deselection_rep(gobject* object, int16_t representation);
void KX_cursor_move(gobject* object, float x, float y, bool forced);
cursor_view KX_cursor_get_view(const gobject* object);
void KX_cursor_receive_plugs(gobject* object);
gnode* KX_cursor_get_state_node(gobject* object, int n, int* deselection);
gnode* KX_cursor_get_moving_part(gobject* object);
// Degrees as the cursor keeps its azimuth: tenths, truncated and held within
// 16 bits; a value that is not a number gives 0.
int16_t KX_cursor_azimuth_tenths(double degrees);
