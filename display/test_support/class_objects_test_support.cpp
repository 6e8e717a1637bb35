/*
 * Makes zero-initialised objects of classes whose record types are private to their own files.
 * Each holder carries a deleter that casts back to the concrete type before deleting.
 * test_moving_transform reaches an object's moving part through its class record's
 * get_moving_node.
 */
#include "display/test_support/class_objects_test_support.h"

#include "display/classes/adi_private.h"
#include "display/classes/barchart_private.h"
#include "display/classes/cursor_private.h"
#include "display/classes/dial_private.h"
#include "display/classes/locator_private.h"
#include "display/classes/rotor_private.h"
#include "display/classes/scale_private.h"
#include "display/classes/tape_private.h"
#include "display/model/class_record.h"

namespace {

template <class T>
test_object make() {
  // T{} value-initialises the record, so every field starts at zero before any class create
  // function runs.
  return test_object(new T{}, [](gobject* o) { delete static_cast<T*>(o); });
}

}  // namespace

test_object test_dial_object() { return make<dial_object>(); }
test_object test_scale_object() { return make<scale_object>(); }
test_object test_adi_object() { return make<adi_object>(); }
test_object test_tape_object() { return make<tape_object>(); }
test_object test_rotor_object() { return make<rotor_object>(); }
test_object test_barchart_object() { return make<barchart_object>(); }
test_object test_cursor_object() { return make<cursor_object>(); }
test_object test_locator_object() { return make<locator_object>(); }

node_transform& test_moving_transform(gobject* object) {
  // The class returns a node that is read here as a sub_gnode, and its transform is handed back by
  // reference so a test can read or change it in place.
  return static_cast<sub_gnode*>(object->cls->get_moving_node(object))->transform;
}
