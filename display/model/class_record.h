// One constant record per object class: the only way the core reaches what
// a class does. An empty slot means the default.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct input_record;

enum class_code : int32_t {
  KX_CLASS_DIAL = 0,
  KX_CLASS_SCALE = 1,
  KX_CLASS_BARCHART = 2,
  KX_CLASS_TAPE = 3,
  KX_CLASS_ADI = 4,
  KX_CLASS_PLOT = 5,
  KX_CLASS_LIGHT = 6,
  KX_CLASS_OUTPUT_FIELD = 7,
  KX_CLASS_FRAME = 8,
  KX_CLASS_GRAPHIC = 9,
  KX_CLASS_REFERENCE = 10,
  KX_CLASS_POTENTIOMETER = 14,
  KX_CLASS_KNOB = 15,
  KX_CLASS_BUTTON = 16,
  KX_CLASS_SWITCH = 17,
  KX_CLASS_EVENT_LABEL = 18,
  KX_CLASS_CRT = 19,
  KX_CLASS_KEY = 20,
  KX_CLASS_SELECT_OBJECT = 21,
  KX_CLASS_INPUT_FIELD = 22,
  KX_CLASS_ROTOR = 23,
  KX_CLASS_MENU = 24,
  KX_CLASS_PRIMITIVE = 25,
  KX_CLASS_LOCATOR = 26,
  KX_CLASS_CURSOR = 27,
  KX_CLASS_GDI = 28,
  KX_CLASS_TEXT_FIELD = 29,
  KX_CLASS_PPI = 30,
  KX_CLASS_RASTER = 32,
  KX_CLASS_AUDIO = 33,
  KX_CLASS_VIDEO = 34,
  KX_CLASS_ANY = 35,
};

struct class_record {
  int32_t class_code;
  const char* class_name;
  int32_t own_viewport;  // descriptive only
  int32_t plug_count;
  const int32_t* plug_directions;  // per plug: 1 receive, 0 send
  // Pointer input: the class's active record, what the event means to it,
  // and the position in the object's coordinates with the input part hit.
  void (*user_input)(input_record* record, int notify, int active, int end, float x, float y,
                     int part);
  void (*receive_plugs)(gobject* object);
  void (*draw)(gnode* object);
  void (*draw_moving)(gnode* node);
  gnode* (*get_state_node)(gobject* object, int n, int* shown);
  gnode* (*get_moving_node)(gobject* object);
  void (*draw_state)(gnode* node);
  void (*send_initial_plugs)(gobject* object);
};

// The class code of an object node, -1 for any other node.
inline int32_t KX_class_code(const gnode* node) {
  return KX_is_object(node) ? static_cast<const gobject*>(node)->cls->class_code : -1;
}
inline bool KX_is_crt_or_ppi(const gnode* node) {
  const int32_t code = KX_class_code(node);
  return code == KX_CLASS_CRT || code == KX_CLASS_PPI;
}
