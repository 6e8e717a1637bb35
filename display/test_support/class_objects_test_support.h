// Tests only: objects of the classes whose records only their own files
// see, for tests that reach them through their classes' functions. Each is
// zeroed, as a generated frame's block is, and freed with its holder.
#pragma once

#include <memory>

#include "display/model/gnode.h"

using test_object = std::unique_ptr<gobject, void (*)(gobject*)>;

// A Dial or Knob, a Scale or Potentiometer, and so on; the class's create
// function makes it one.
test_object test_dial_object();
test_object test_scale_object();
test_object test_adi_object();
test_object test_tape_object();
test_object test_rotor_object();
test_object test_barchart_object();
test_object test_cursor_object();
test_object test_locator_object();

// The transform of the object's moving part, through its class.
node_transform& test_moving_transform(gobject* object);
