/*
 * Builds Menus for tests that use only the class's functions: each test object holds a description
 * and the menu object together, so the description lives as long as the object that points at it.
 * Making fills only the description; creation runs the menu's initialisation inside the frame
 * being constructed, with the caller's node and flag arrays.
 */
#include "display/classes/menu_test_support.h"

#include "display/classes/menu_private.h"
#include "display/test_support/test_panel_test_support.h"

struct menu_test_object {
  menu_desc desc{};
  menu_object object{};
};

template struct test_object_free<menu_test_object>;

menu_test_object_ptr menu_test_make(const char* name, int16_t count, const char* const* codes,
                                    const int32_t* styles) {
  menu_test_object_ptr made(new menu_test_object);
  menu_desc& d = made->desc;
  d.head = object_head(name);
  d.highlight_events = 1;
  d.select_events = 1;
  d.item_count = count;
  d.item_codes = codes;
  d.item_styles = styles;
  return made;
}

// Takes effect for actions after it, because the object reads its description's setting each time.
void menu_test_reset_after_select(menu_test_object* object, bool reset) { object->desc.reset_after_select = reset; }

void menu_test_create(menu_test_object* object, sub_gnode* items, uint8_t* highlights) {
  KX_menu_init(&object->object, &object->desc, items, highlights);
}

gobject* menu_test_node(menu_test_object* object) { return &object->object; }

int32_t menu_test_item(menu_test_object* object) { return object->object.item; }
