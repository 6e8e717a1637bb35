// A drawing back-end as the graphics system's start-up sees it: one constant
// record in the back-end's folder, one row of the start-up's back-end table.
// Everything else of a back-end (its renderer, surface and font slots) is
// reached through the objects its driver and loader make.
#pragma once

#include <cstdint>

#include "graphics/kxgl/system.h"

struct Kxgl_Font_Loader;

struct Kxgl_Backend {
  int32_t driver_kind;  // KXGL_DRIVER_*: its place in the driver list
  // Null while the back-end has no driver of its own.
  Kxgl_Driver_Factory make_driver;
  // The loader of its glyph fonts, given the fonts folder.
  Kxgl_Font_Loader* (*glyph_loader_new)(const char* fonts_folder);
};
