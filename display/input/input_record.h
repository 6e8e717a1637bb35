// The active record of pointer input: one per object whose class took an
// interaction, handed to the class's user-input slot.
#pragma once

#include <cstdint>

struct gobject;

struct input_record {
  gobject* object;
  intptr_t class_words[3];  // the class handler's own state
  const void* behaviour;  // the behaviour row of the object's class
  int16_t handled;
  int16_t started;  // the class took the interaction; allows active calls
  input_record* next;
};
