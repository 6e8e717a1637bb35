// Cursor records: the pointer shapes over a display window, held by the
// cursor manager by shape number. The driver and the flat drawing API reach
// cursors through these slots.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

struct Kxgl_Driver;
struct Kxgl_Cursor;

using Kxgl_Cursor_Show = bool (*)(Kxgl_Cursor* cursor, Kxgl_Driver* driver, int32_t x, int32_t y);
using Kxgl_Cursor_Hide = bool (*)(Kxgl_Cursor* cursor, Kxgl_Driver* driver);

struct Kxgl_Cursor : Kxgl_Object {
  bool (*attach)(Kxgl_Cursor* cursor, Kxgl_Driver* driver);
  bool (*apply)(Kxgl_Cursor* cursor, intptr_t value);
  bool (*detach)(Kxgl_Cursor* cursor, Kxgl_Driver* driver);
  Kxgl_Cursor_Show show;
  Kxgl_Cursor_Hide hide;
  bool (*set_color)(Kxgl_Cursor* cursor, uint32_t color);
  uint32_t (*get_color)(Kxgl_Cursor* cursor);
  int32_t shape;
  uint32_t color;  // red in bits 24-31, green 16-23, blue 8-15
};

struct Kxgl_Cursor_Manager : Kxgl_Object {
  Kxgl_Cursor* (*create_from_system)(Kxgl_Cursor_Manager* manager, int32_t shape, uint32_t color,
                                     int32_t resource);
  Kxgl_Cursor* (*create_from_bitmap)(Kxgl_Cursor_Manager* manager, int32_t shape, uint32_t color, int32_t hot_x,
                                     int32_t hot_y, int32_t width, int32_t height, const uint8_t* bits);
  Kxgl_Cursor* (*create_custom)(Kxgl_Cursor_Manager* manager, int32_t shape, uint32_t color,
                                Kxgl_Cursor_Show show, Kxgl_Cursor_Hide hide);
  void (*create_defaults)(Kxgl_Cursor_Manager* manager);
  bool (*add)(Kxgl_Cursor_Manager* manager, Kxgl_Cursor* cursor);
  bool (*remove)(Kxgl_Cursor_Manager* manager, Kxgl_Cursor* cursor);
  Kxgl_Cursor* (*find)(Kxgl_Cursor_Manager* manager, int32_t shape);
  int32_t (*next_id)(Kxgl_Cursor_Manager* manager);
  Kxgl_Cursor** cursors;  // each referenced
  int32_t capacity;
  int32_t count;
  int32_t next_shape;
  int32_t defaults_made;
};
