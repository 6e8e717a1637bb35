// Tests only: Buttons, Switches and Lights as a generated frame describes
// them, for tests that reach the classes through their functions alone.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"
#include "display/test_support/test_object_test_support.h"

struct bslite_test_object;
using bslite_test_object_ptr = test_object_ptr<bslite_test_object>;
extern template struct test_object_free<bslite_test_object>;

// An object named name of state_count states (their event codes in names)
// starting in initial, read every pass; the rest of its head (box, input
// areas) is the caller's to fill before it is created.
bslite_test_object_ptr bslite_test_make(const char* name, int32_t state_count, int32_t initial,
                                        const char* const* names);
object_desc& bslite_test_head(bslite_test_object* object);
// Creates a Button, a Switch or a Light inside the frame being constructed,
// its state nodes (state_count of them) in states.
void bslite_test_create_button(bslite_test_object* object, sub_gnode* states);
void bslite_test_create_switch(bslite_test_object* object, sub_gnode* states);
void bslite_test_create_light(bslite_test_object* object, sub_gnode* states);
gobject* bslite_test_node(bslite_test_object* object);
// The state shown, 1..state_count.
int32_t bslite_test_state(bslite_test_object* object);
