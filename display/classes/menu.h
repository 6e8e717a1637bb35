// Menus: a list of items of which one is current. Pointer input highlights
// the item under the pointer while the button is held and selects it on
// release.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct class_record;
struct input_record;

// How an item shows its highlight.
enum : int32_t {
  KX_MENU_RECOLOUR = 1,  // its contents in the highlight colour
  KX_MENU_RECTANGLE = 2,  // a filled rectangle behind its contents
  KX_MENU_NODE = 3,  // its node shown only while highlighted
};

extern const class_record KX_menu_class;

void KX_menu_input(input_record* record, int notify, int active, int end, float x, float y, int hit);
gnode* KX_menu_get_state_node(gobject* object, int n, int* shown);
void KX_menu_draw_state_node(gnode* node);
void KX_menu_send_plugs(gobject* object);
