// Menus: a list of items of which one is current. Pointer input highlights
// the item under the pointer while the button is held and selects it on
// release.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct input_record;

// How an item shows its highlight.
enum : int32_t {
  KX_MENU_RECOLOUR = 1,  // its contents in the highlight colour
  KX_MENU_RECTANGLE = 2,  // a filled rectangle behind its contents
  KX_MENU_NODE = 3,  // its node shown only while highlighted
};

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

extern const class_record KX_menu_class;

void KX_menu_init(menu_object* object, const menu_desc* desc, sub_gnode* items, uint8_t* highlights);
// Drive_Menu: the item becomes current with its highlight on or off.
void KX_menu_set_state(menu_object* object, int32_t item, int32_t highlight);
void KX_menu_apply_flags(menu_object* object, int32_t item, int32_t highlight);
// kind 0 highlights, 1 selects; also the device-input handler.
void KX_menu_action(menu_object* object, int32_t kind, int32_t item, int notify, int active);
void KX_menu_input(input_record* record, int notify, int active, int end, float x, float y, int hit);
gnode* KX_menu_get_state_node(gobject* object, int n, int* shown);
void KX_menu_draw_state_node(gnode* node);
void KX_menu_send_plugs(gobject* object);
