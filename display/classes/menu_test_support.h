// Tests only: a Menu as a generated frame describes one, for tests that
// reach the class through its functions alone.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/test_support/test_object_test_support.h"

struct menu_test_object;
using menu_test_object_ptr = test_object_ptr<menu_test_object>;
extern template struct test_object_free<menu_test_object>;

// A Menu named name of count items, each with its event code and highlight
// style, that posts its highlight and select events.
menu_test_object_ptr menu_test_make(const char* name, int16_t count, const char* const* codes,
                                    const int32_t* styles);
// Whether a selection puts it back to item 1 without highlight.
void menu_test_reset_after_select(menu_test_object* object, bool reset);
// Creates it inside the frame being constructed, its items' nodes and
// highlight flags in the arrays given (count of each).
void menu_test_create(menu_test_object* object, sub_gnode* items, uint8_t* highlights);
gobject* menu_test_node(menu_test_object* object);
// The current item, 1..count.
int32_t menu_test_item(menu_test_object* object);
