// WinGDI cursors: a one-bit shape and mask from which a cursor of the wanted
// colour is made whenever the colour changes.
#pragma once

#include <cstdint>

#include "graphics/kxgl/cursor.h"
#include "platform/gdi/gdi.h"

// A one-bit top-down information header with room for 256 colours.
struct Dc_Cursor_Header {
  gdi_dib_header header;
  gdi_rgb_quad colors[256];
};

struct Dc_Cursor : Kxgl_Cursor {
  // What a cursor is made from.
  int32_t is_icon;  // always 0: a cursor
  int32_t hot_x, hot_y;
  gdi_bitmap* mask_bitmap;
  gdi_bitmap* color_bitmap;
  uint8_t* mask_bits;
  Dc_Cursor_Header* mask_header;
  uint8_t* color_bits;
  Dc_Cursor_Header* color_header;
  gdi_cursor* handle;  // made last
  uint32_t handle_color;
};

// The graphics system's cursor manager with WinGDI cursors.
Kxgl_Cursor_Manager* dc_cursor_manager_new();
Kxgl_Cursor* dc_cursor_manager_create_from_system(Kxgl_Cursor_Manager* manager, int32_t shape, uint32_t color,
                                                  int32_t resource);
Kxgl_Cursor* dc_cursor_manager_create_from_bitmap(Kxgl_Cursor_Manager* manager, int32_t shape, uint32_t color,
                                                  int32_t hot_x, int32_t hot_y, int32_t width, int32_t height,
                                                  const uint8_t* bits);
void dc_cursor_manager_create_defaults(Kxgl_Cursor_Manager* manager);

bool dc_cursor_show(Kxgl_Cursor* cursor, Kxgl_Driver* driver, int32_t x, int32_t y);
bool dc_cursor_apply(Kxgl_Cursor* cursor, intptr_t value);
void dc_cursor_destroy(Kxgl_Object* cursor);
bool dc_cursor_make_icon(Dc_Cursor* cursor);

// The window-cursor hook: kept the first time it is given.
using dc_cursor_hook = void (*)(intptr_t value, gdi_cursor* handle);
void dc_set_cursor_hook(dc_cursor_hook hook);

// Bit copies between one-bit images, most significant bit first; rows of the
// destination are padded to 32 bits, those of the source packed.
void dc_cursor_copy_bits(uint8_t* destination, int32_t dst_width, int32_t dst_height, const uint8_t* source,
                         int32_t src_width, int32_t src_height, bool invert, bool fill);
// The 32 bytes of a default shape in the drawing layer's order: each byte
// inverted and its bits reversed (set bits are then transparent pixels).
void dc_cursor_convert_shape(uint8_t* out, const uint8_t* shape, int32_t bytes);
