// The graphics system's settings: integers under small keys through which the
// options, the window glue, the print routines and the back-ends tell each
// other what they need. Each driver works on its own copy.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

// A setting's value. Keys 38 and 44 hold the address of a text, so values
// are pointer-wide; every other key holds a plain integer.
using kxgl_setting = intptr_t;

struct Kxgl_Settings : Kxgl_Object {
  Kxgl_Settings* (*clone)(Kxgl_Settings* settings);
  void (*set)(Kxgl_Settings* settings, int32_t key, kxgl_setting value);
  kxgl_setting (*get)(Kxgl_Settings* settings, int32_t key);
  kxgl_setting* values;
  int32_t capacity;
};

// The keys that have a name. Unnamed keys (4, 29, 36, 37) are written with
// their defaults and read by nobody.
enum : int32_t {
  KXGL_KEY_SCREEN_WIDTH = 1,
  KXGL_KEY_SCREEN_HEIGHT = 2,
  KXGL_KEY_RGB_MODE = 3,
  KXGL_KEY_NORMALISED = 5,  // 1 selects normalised device coordinates
  KXGL_KEY_AA_LINES = 6,
  KXGL_KEY_AA_POLYGONS = 7,
  KXGL_KEY_QUAD_SPLIT = 8,
  KXGL_KEY_TRANSPARENCY = 9,
  KXGL_KEY_DOUBLE_BUFFER = 10,
  KXGL_KEY_NO_LINE_WIDTHS = 11,
  KXGL_KEY_NO_LINE_STYLES = 12,
  KXGL_KEY_MODULE_HANDLE = 18,
  KXGL_KEY_WINDOWS_LINESTYLES = 22,
  KXGL_KEY_WINDOW_HANDLE = 23,
  KXGL_KEY_HEIGHT = 24,
  KXGL_KEY_WIDTH = 25,
  KXGL_KEY_X = 26,
  KXGL_KEY_Y = 27,
  KXGL_KEY_NO_BORDER = 30,
  KXGL_KEY_SHARE_BACK_SURFACE = 32,
  KXGL_KEY_OWN_SURFACE_FIRST_LAYER = 33,
  KXGL_KEY_INPUT_METHOD = 34,
  KXGL_KEY_DEFAULT_PALETTE = 35,
  KXGL_KEY_FONTS_FOLDER = 38,  // address of a text
  KXGL_KEY_MULTI_BUF_COUNT = 40,
  KXGL_KEY_MULTI_BUF = 42,
  KXGL_KEY_PSEUDO_COLOR = 43,
  KXGL_KEY_PRINT_FILE = 44,  // address of a text while printing, else 0
  KXGL_KEY_PRINT_OPTIONS_FIRST = 45,
  KXGL_KEY_PRINT_OPTIONS_LAST = 54,
  KXGL_KEY_LINE_POLYGON_THRESHOLD = 55,
  KXGL_KEY_MITER_PER_MILLE = 56,
  KXGL_KEY_TILE_SIZE = 60,
  KXGL_KEY_UNLIMITED_RASTERS = 61,
  KXGL_KEY_REFRESH_RATE = 62,
  KXGL_KEY_LIMIT_TEXTURES = 63,
  KXGL_KEY_OUTLINE_FLAG = 64,
  KXGL_KEY_DRAWING_CRT = 65,
};

// The array grows in steps of this many keys.
constexpr int32_t KXGL_SETTINGS_STEP = 66;

Kxgl_Settings* kxgl_settings_new();
void kxgl_settings_set(Kxgl_Settings* settings, int32_t key, kxgl_setting value);
// -1 for a key outside the array (and for a missing table).
kxgl_setting kxgl_settings_get(Kxgl_Settings* settings, int32_t key);
Kxgl_Settings* kxgl_settings_clone(Kxgl_Settings* settings);
void kxgl_settings_destroy(Kxgl_Object* settings);

// The fonts folder text for the current KIVO_DATA: "$KIVO_DATA/fonts/", or
// "/fonts/" without it. The texts live as long as the process, so every
// settings copy may keep the address.
const char* kxgl_fonts_folder_text();
