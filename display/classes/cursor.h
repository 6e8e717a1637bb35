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
struct input_context;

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

struct cursor_object : gobject {
  sub_gnode moving;
  sub_gnode* representations;  // representation n is element n - 1
  float reference_x, reference_y;
  float x_range, y_range;
  int16_t selection_rep, deselection_rep;  // 1-based
  int16_t vertical_azimuth;  // tenths of a degree
  input_context* input;
  float last_trigger;  // 0 or 1
  int32_t state;
  float last_x, last_y;  // the last data point moved to
  float position_x, position_y;  // in the object's coordinates
};

extern const class_record KX_cursor_class;

void KX_cursor_init(cursor_object* object, const cursor_desc* desc, sub_gnode* representations, float reference_x,
                    float reference_y, float x_range, float y_range, int16_t selection_rep, int16_t deselection_rep,
                    int16_t vertical_azimuth);
void KX_cursor_set_mapping(cursor_object* object, int16_t vertical_azimuth, float reference_x, float reference_y,
                           float x_range, float y_range);
void KX_cursor_trigger(cursor_object* object, float value);
void KX_cursor_set_reps(cursor_object* object, int16_t selection_rep, int16_t deselection_rep);
void KX_cursor_move(cursor_object* object, float x, float y, bool forced);
void KX_cursor_show_rep(cursor_object* object, int32_t n);
void KX_cursor_report(cursor_object* object);
void KX_cursor_receive_plugs(gobject* object);
gnode* KX_cursor_get_state_node(gobject* object, int n, int* deselection);
gnode* KX_cursor_get_moving_part(gobject* object);
// Degrees as the cursor keeps its azimuth: tenths, truncated and held within
// 16 bits; a value that is not a number gives 0.
int16_t KX_cursor_azimuth_tenths(double degrees);
