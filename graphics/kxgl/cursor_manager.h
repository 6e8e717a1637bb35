// The base cursor and the cursor manager: cursors held by shape number, the
// built-in set of 16 x 16 shapes and the crosshair drawn across the window.
#pragma once

#include <cstdint>

#include "graphics/kxgl/cursor.h"

Kxgl_Cursor* kxgl_cursor_new(uint32_t size, int32_t shape, uint32_t color);
void kxgl_cursor_free(Kxgl_Object* cursor);
bool kxgl_cursor_attach(Kxgl_Cursor* cursor, Kxgl_Driver* driver);
bool kxgl_cursor_detach(Kxgl_Cursor* cursor, Kxgl_Driver* driver);
bool kxgl_cursor_show(Kxgl_Cursor* cursor, Kxgl_Driver* driver, int32_t x, int32_t y);
bool kxgl_cursor_hide(Kxgl_Cursor* cursor, Kxgl_Driver* driver);
bool kxgl_cursor_set_color(Kxgl_Cursor* cursor, uint32_t color);
uint32_t kxgl_cursor_get_color(Kxgl_Cursor* cursor);

Kxgl_Cursor_Manager* kxgl_cursor_manager_new(uint32_t size);
void kxgl_cursor_manager_destroy(Kxgl_Object* manager);
Kxgl_Cursor* kxgl_cursor_manager_no_system_cursor(Kxgl_Cursor_Manager* manager, int32_t shape, uint32_t color,
                                                  int32_t resource);
Kxgl_Cursor* kxgl_cursor_manager_no_bitmap_cursor(Kxgl_Cursor_Manager* manager, int32_t shape, uint32_t color,
                                                  int32_t hot_x, int32_t hot_y, int32_t width, int32_t height,
                                                  const uint8_t* bits);
Kxgl_Cursor* kxgl_cursor_manager_create_custom(Kxgl_Cursor_Manager* manager, int32_t shape, uint32_t color,
                                               Kxgl_Cursor_Show show, Kxgl_Cursor_Hide hide);
void kxgl_cursor_manager_create_defaults(Kxgl_Cursor_Manager* manager);
bool kxgl_cursor_manager_add(Kxgl_Cursor_Manager* manager, Kxgl_Cursor* cursor);
bool kxgl_cursor_manager_remove(Kxgl_Cursor_Manager* manager, Kxgl_Cursor* cursor);
Kxgl_Cursor* kxgl_cursor_manager_find(Kxgl_Cursor_Manager* manager, int32_t shape);
int32_t kxgl_cursor_manager_next_id(Kxgl_Cursor_Manager* manager);

// Shape 10: two lines across the whole window through the pointer.
bool kxgl_crosshair_cursor_show(Kxgl_Cursor* cursor, Kxgl_Driver* driver, int32_t x, int32_t y);
bool kxgl_crosshair_cursor_hide(Kxgl_Cursor* cursor, Kxgl_Driver* driver);

// The colour all default cursors are made with (red 1, green 2, blue 3).
constexpr uint32_t KXGL_DEFAULT_CURSOR_COLOR = 0x01020304;
constexpr int32_t KXGL_CROSSHAIR_SHAPE = 10;
constexpr int32_t KXGL_SYSTEM_ARROW = 32512;
