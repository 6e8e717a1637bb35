// Pointer input: a state machine per CRT finds the object under the pointer,
// converts the position to the object's coordinates and calls the object's
// class (its user-input slot) with the notify, active and end flags that the
// class's input behaviour gives each pointer event.
#pragma once

#include <cstdint>

#include "display/model/class_record.h"
#include "graphics/gil/gil.h"

struct gobject;
struct crt_record;
struct input_record;

// Pointer events: the bit values of every behaviour mask.
enum : uint16_t {
  KX_POINTER_PRESS = 1,
  KX_POINTER_ENTER = 2,
  KX_POINTER_DRAG = 4,
  KX_POINTER_LEAVE = 8,
  KX_POINTER_RELEASE = 16,
  KX_POINTER_END = 32,
};

// One row of an object's input areas (in its description), in the object's
// own coordinates; a row of another kind (3) ends the list.
enum : int32_t { KX_AREA_CIRCLE = 0, KX_AREA_RECTANGLE = 1, KX_AREA_END = 3 };
struct input_area {
  int32_t kind;
  float v[4];  // circle: x, y, radius; rectangle: x1, y1, x2, y2
};

struct input_context {
  gnode* top;  // the CRT (or the frame) whose objects the pointer reaches
  gobject* current;  // the object the held pointer is on
  input_record* grab;  // receives drag, leave and release when set
  input_record* active;
  uint8_t held;
  input_context* next;  // every context, for frame removal
  gobject* holder;  // an object's own context: ends with the holder's frame
};

// The SELECT button state (non-zero: held) at pixel (x, y), y bottom-up.
// True when an object is under the pointer.
int KX_pointer_button_event(crt_record* crt, uint8_t held, int x, int y, int margin);
// A position from a pointing device; with a matrix and a pixel viewport
// (x1, x2, y1, y2) the pixel position is derived through them.
int KX_pointer_motion_event(input_context* context, uint8_t held, float x, float y, const Matrix_2D* matrix,
                            const int16_t* viewport);
void KX_init_input_context(crt_record* crt);
void KX_free_input_context(crt_record* crt);
// A context of an object that drives pointer input itself (a Cursor); its
// holder sets top before each event. It is freed when the frame holding the
// holder is unloaded.
input_context* KX_new_object_input_context(gobject* holder);
// Whether the class of a code takes pointer input, and its behaviour as it
// stands (its record's, or what Define_Class_Input_Behaviour made of it).
int32_t KX_class_input_defined(class_code code);
const class_behaviour* KX_class_behaviour(class_code code);
// The behaviour an object's pointer input follows; null: it takes none.
const class_behaviour* KX_object_behaviour(const gobject* object);
void KX_pointer_forget_object(gobject* object);

// Action routine.
void Define_Class_Input_Behaviour(const char* name, int32_t code, int32_t grab, int32_t notify, int32_t active,
                                  int32_t end);

// Tests only: defaults not yet made, no records.
void KX_pointer_reset_for_tests();
