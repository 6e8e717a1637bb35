/*
 * Lets tests build Buttons, Switches and Lights through an opaque handle. bslite_test_make fills a
 * description with the name, state count, initial state and names; the caller then completes its
 * head through bslite_test_head before calling one of the three create functions. The description
 * and the object share one allocation, so the object's descriptor stays valid as long as the
 * handle lives.
 */
#include "display/classes/button_test_support.h"

#include "display/classes/button_private.h"
#include "display/test_support/test_panel_test_support.h"

struct bslite_test_object {
  bslite_desc desc{};
  bslite_object object{};
};

// Explicit instantiation of the deleter, matching the header's extern template, made here where
// bslite_test_object is complete.
template struct test_object_free<bslite_test_object>;

bslite_test_object_ptr bslite_test_make(const char* name, int32_t state_count, int32_t initial,
                                        const char* const* names) {
  // Value-initialized, so release_states stays null and a Switch made here never springs back.
  bslite_test_object_ptr made(new bslite_test_object);
  bslite_desc& d = made->desc;
  d.head = object_head(name);
  d.state_count = state_count;
  d.initial_state = initial;
  d.state_names = names;
  return made;
}

object_desc& bslite_test_head(bslite_test_object* object) { return object->desc.head; }

void bslite_test_create_button(bslite_test_object* object, sub_gnode* states) {
  KX_button_create(&object->object, &object->desc, states);
}

void bslite_test_create_switch(bslite_test_object* object, sub_gnode* states) {
  KX_switch_create(&object->object, &object->desc, states);
}

void bslite_test_create_light(bslite_test_object* object, sub_gnode* states) {
  KX_light_create(&object->object, &object->desc, states);
}

gobject* bslite_test_node(bslite_test_object* object) { return &object->object; }

int32_t bslite_test_state(bslite_test_object* object) { return object->object.state; }
