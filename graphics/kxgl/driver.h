// The driver: the graphics device of one window (or one PostScript page) for
// one back-end. It owns the front and back surfaces, up to fifteen renderers
// by level, a direct renderer that draws straight onto the front surface, the
// attached cursor, its own copy of the settings and the display colours.
//
// A back-end factory makes the base driver, sets its type tag and its two
// factory slots (and any other slot it needs), adjusts its settings copy and
// opens it.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

struct Kxgl_Settings;
struct Kxgl_Surface;
struct Kxgl_Renderer;
struct Kxgl_Renderer_Ops;
struct Kxgl_Display_Colors;
struct Kxgl_Driver_List;
struct Kxgl_Cursor;
struct Kxgl_Picture_Ops;

constexpr int32_t KXGL_RENDERER_LEVELS = 16;  // the table; entry 15 is never filled
constexpr int32_t KXGL_LEVEL_ZERO_INDEX = 7;

struct Kxgl_Driver : Kxgl_Object {
  int32_t (*realize_palette)(Kxgl_Driver* driver, uint8_t flag);
  void (*resize)(Kxgl_Driver* driver, int32_t x, int32_t y, int32_t width, int32_t height);
  void (*update_screen)(Kxgl_Driver* driver);
  void (*show_back_buffer)(Kxgl_Driver* driver);
  Kxgl_Renderer* (*create_renderer)(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                    uint32_t plane_mask);
  bool (*destroy_renderer)(Kxgl_Driver* driver, int32_t level);
  void (*select_renderer)(Kxgl_Driver* driver, Kxgl_Renderer* renderer);
  bool (*create_direct_renderer)(Kxgl_Driver* driver);
  Kxgl_Cursor* (*set_cursor)(Kxgl_Driver* driver, Kxgl_Cursor* cursor);
  void (*unused_slot)(Kxgl_Driver* driver);
  // The back-end's factories.
  Kxgl_Renderer* (*make_renderer)(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                  uint32_t plane_mask);
  Kxgl_Surface* (*make_surface)(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x,
                                int32_t y, int32_t width, int32_t height, uint32_t plane_mask, intptr_t spare);

  void* window;  // written by the window glue
  Kxgl_Settings* settings;  // this driver's own copy
  Kxgl_Display_Colors* display_colors;  // referenced
  Kxgl_Surface* front;  // referenced
  Kxgl_Surface* back;   // referenced; the front itself without double buffering
  Kxgl_Renderer* direct_renderer;
  Kxgl_Renderer* renderers[KXGL_RENDERER_LEVELS];  // each referenced
  int32_t renderer_count;
  Kxgl_Renderer* current_renderer;
  Kxgl_Renderer* previous_renderer;
  Kxgl_Cursor* cursor;  // not referenced
  const Kxgl_Picture_Ops* picture_ops;  // null: the back-end keeps no pictures
};

// Table index of a renderer level: level + 7 kept within 0..14.
int32_t kxgl_renderer_level_index(int32_t level);

Kxgl_Driver* kxgl_driver_new(Kxgl_Driver_List* list, uint32_t size, Kxgl_Display_Colors* colors,
                             Kxgl_Settings* settings);
void kxgl_driver_open(Kxgl_Driver* driver);
void kxgl_driver_destroy(Kxgl_Object* driver);
int32_t kxgl_driver_realize_palette(Kxgl_Driver* driver, uint8_t flag);
void kxgl_driver_resize(Kxgl_Driver* driver, int32_t x, int32_t y, int32_t width, int32_t height);
void kxgl_driver_update_screen(Kxgl_Driver* driver);
void kxgl_driver_show_back_buffer(Kxgl_Driver* driver);
Kxgl_Renderer* kxgl_driver_create_renderer(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                           uint32_t plane_mask);
bool kxgl_driver_destroy_renderer(Kxgl_Driver* driver, int32_t level);
void kxgl_driver_select_renderer(Kxgl_Driver* driver, Kxgl_Renderer* renderer);
bool kxgl_driver_create_direct_renderer(Kxgl_Driver* driver);
Kxgl_Cursor* kxgl_driver_set_cursor(Kxgl_Driver* driver, Kxgl_Cursor* cursor);
uint32_t kxgl_driver_surfaces_stamp(Kxgl_Driver* driver);
void kxgl_direct_renderer_clear(Kxgl_Renderer* renderer);
// The direct renderer's record: the level-0 renderer's with the clear above.
const Kxgl_Renderer_Ops* kxgl_direct_renderer_ops(const Kxgl_Renderer_Ops* ops);
// The renderer at level 0, the driver's first.
Kxgl_Renderer* kxgl_driver_level_zero(Kxgl_Driver* driver);
