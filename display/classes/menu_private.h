// The records of a Menu, for the class's own files, its tests and the frames
// that lay objects out; action routines reach a Menu through its record's
// slots.
#pragma once

#include <cstdint>

#include "display/classes/menu.h"
#include "display/model/object_desc.h"

struct menu_item_rect {
  float x1, y1, x2, y2;
  int32_t color;  // row of the enclosing frame's colour table
  int32_t texture;  // row of its template's texture table
};

struct menu_desc {
  object_desc head;
  uint8_t highlight_events;  // post MENU_HIGHLIGHT
  uint8_t select_events;  // post MENU_SELECT
  uint8_t reset_after_select;  // back to item 1 without highlight
  int16_t highlight_color;  // row of the enclosing frame's colour table
  int16_t item_count;  // items are 1..count
  const char* const* item_codes;  // what the items' events carry
  const int32_t* item_styles;
  const menu_item_rect* item_rects;
};

struct menu_object : gobject {
  sub_gnode* items;  // item k is element k - 1
  uint8_t* highlights;  // one per item
  int16_t item;  // the current item, 1..count
};

void KX_menu_init(menu_object* object, const menu_desc* desc, sub_gnode* items, uint8_t* highlights);
// Drive_Menu: the item becomes current with its highlight on or off.
void KX_menu_set_state(menu_object* object, int32_t item, int32_t highlight);
void KX_menu_apply_flags(menu_object* object, int32_t item, int32_t highlight);
// kind 0 highlights, 1 selects; also the device-input handler.
void KX_menu_action(menu_object* object, int32_t kind, int32_t item, int notify, int active);
