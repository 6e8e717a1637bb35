// The WinGDI driver factory and the process-wide caches of pens and brushes
// through which every WinGDI surface draws.
#pragma once

#include <cstdint>

#include "graphics/kxgl/backend.h"
#include "graphics/kxgl/driver.h"
#include "platform/gdi/gdi.h"

struct Kxgl_Driver_List;
struct Kxgl_Display_Colors;
struct Kxgl_Settings;
struct Kxgl_Line_Style;
struct Kxgl_Renderer;
struct Kxgl_Render_State;
struct Dc_Surface;

struct Dc_Pen_Entry {
  uint32_t color;      // device colour: palette-index value or packed RGB
  int32_t width;       // the render state's line width truncated
  gdi_pen* pen;        // null when the pen could not be made
  uint32_t style;      // 0 solid, 7 patterned
  uint32_t outline;    // 0 flat ends, mitred joins; 1 round; 2 flat ends, bevelled joins
  uint16_t line_bits;  // the line style's 16-bit pattern
  uint32_t hits;
  Dc_Pen_Entry* next;
};

struct Dc_Brush_Entry {
  uint32_t color;
  gdi_brush* brush;
  uint32_t hits;
  Dc_Brush_Entry* next;
};

Kxgl_Driver* dc_driver_new(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors, Kxgl_Settings* settings);
// The WinGDI back-end's record for the graphics system's start-up.
extern const Kxgl_Backend dc_backend;

void dc_pen_cache_init();
void dc_brush_cache_init();
void dc_pen_cache_free();
void dc_brush_cache_free();
Dc_Pen_Entry* dc_pen_cache_get(uint32_t color, int32_t width, uint32_t style, uint32_t outline,
                               const Kxgl_Line_Style* line_style);
Dc_Brush_Entry* dc_brush_cache_get(uint32_t color);
// The render state's line width truncated toward zero, held to the integer
// range: a line style's width is whatever float its caller gave.
int32_t dc_pen_width(const Kxgl_Render_State* state);
// Make the surface's device context draw with the pen or brush of the
// renderer's render state.
void dc_select_pen(Dc_Surface* surface, Kxgl_Renderer* renderer);
void dc_select_brush(Dc_Surface* surface, Kxgl_Renderer* renderer);

// The platform check of the start-up. This system behaves as the NT family
// of the original platform (flat ends and mitred or bevelled joins).
void dc_detect_windows_version();
uint8_t dc_is_nt_family();
void dc_set_word(intptr_t value);
intptr_t dc_get_word();

// The WinGDI back-end's process-wide preparation and release, as the
// graphics system's start-up and destroy call them.
void dc_prepare_backend();
void dc_release_backend();

// Puts the back-end into the graphics system's start-up: its driver factory,
// cursor manager, preparation and release. Called once before the graphics
// system is made.
void dc_install_backend();
