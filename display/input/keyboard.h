// Keyboard connections: keys typed in a display window go to every object
// connected to the keyboard (in practice CRTs whose field is being edited),
// through the one key-input hook the field module installs.
#pragma once

#include <cstdint>

struct gobject;

// A kept connection survives an ordinary disconnect.
void KX_keyboard_connect(gobject* object, uint8_t keep);
// Removes the first connection of the object, or of the CRT whose field-edit
// record lies at edit_record; a kept one only with force.
void KX_keyboard_disconnect(gobject* object, const void* edit_record, uint8_t force);
// Offers the key to every connected object, newest first; true when one used it.
uint8_t KX_keyboard_dispatch_key(uint32_t keysym);
// Flips the insert mode of every connected CRT's field editing.
void KX_keyboard_toggle_insert();
// Every connection of the object is dropped, kept ones too (its CRT goes).
void KX_keyboard_forget(gobject* object);

// Tests only: no connections, no records.
void KX_keyboard_reset_for_tests();
