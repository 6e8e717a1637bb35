// The codes of the object classes: the first word of a class record, and
// the class an action-routine row looks its object up as.
#pragma once

#include <cstdint>

// Scoped, so that a code never passes for a count or an index unnoticed; its
// names carry their own prefix and stand unqualified.
enum class class_code : int32_t {
  // No class: a node that is no object, a row that looks nothing up. Dial's
  // code is 0, so no class needs a value of its own.
  KX_CLASS_NONE = -1,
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
  // Any class, in lookups.
  KX_CLASS_ANY = 35,
};
using enum class_code;

// The code as a number, for a table indexed by code and for messages.
constexpr int32_t KX_class_number(class_code code) { return static_cast<int32_t>(code); }
