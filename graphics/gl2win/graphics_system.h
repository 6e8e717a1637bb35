// The process-wide graphics system: made and assembled on first use, released
// at the end, and the screen measurements the library offers.
#pragma once

#include <cstdint>

#include "graphics/kxgl/system.h"

struct Kxgl_Font_Loader;
struct Kxgl_Font_Manager;
struct Kxgl_Cursor_Manager;

// The parts the start-up assembles the system from, in the order it uses
// them. A part that is absent (null) is left out and the start-up goes on
// without it; tests install their own.
struct debugw_startup_parts {
  Kxgl_Display_Colors* (*make_display_colors)(Kxgl_Settings* settings);
  Kxgl_Cursor_Manager* (*cursor_manager_new)();
  Kxgl_Font_Manager* (*font_manager_new)();
  // Built-in loaders in asking order: stroke fonts 0x8027, stroke fonts with
  // metrics 0x802F, OpenGL, WinGDI and PostScript glyph fonts.
  Kxgl_Font_Loader* (*builtin_loaders[5])(const char* fonts_folder);
  // WinGDI, OpenGL and PostScript.
  Kxgl_Driver_Factory driver_factories[3];
  // The WinGDI back-end's process-wide preparation and release (platform
  // check, pen and brush caches).
  void (*prepare_wingdi)();
  void (*release_wingdi)();
};

// The parts in use; start-up reads them when it builds a system.
extern debugw_startup_parts debugw_parts;
// The parts this program is built with.
debugw_startup_parts debugw_default_parts();

Kxgl_System* debugw_get_graphics_system();
Kxgl_System* debugw_create_graphics_system();
void debugw_system_destroy(Kxgl_Object* system);
void debugw_release_graphics_system();
// The loaders of the FONT services (version 1.0), in registry order: each
// service's entry function takes the fonts folder and returns a loader.
void debugw_create_font_loaders(Kxgl_System* system, const char* fonts_folder);
using debugw_font_service_entry = Kxgl_Font_Loader* (*)(const char* fonts_folder);
// Hands a loader to the system's font manager; a loader the manager does
// not keep is released.
void debugw_add_font_loader(Kxgl_System* system, Kxgl_Font_Loader* loader);
float debugw_pixels_per_inch();
float debugw_pixels_per_cm();
int32_t debugw_screen_width();
// Tests only: the next measurement measures again.
void debugw_forget_screen_measurements();
