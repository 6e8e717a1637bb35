// Buttons, Switches and Lights: objects that show one of their state
// pictures. Pressing a Button steps to its next state, pressing a position
// of a Switch selects that state (releasing may spring back), a Light only
// shows what it is told.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct class_record;
struct input_record;

extern const class_record KX_button_class;
extern const class_record KX_switch_class;
extern const class_record KX_light_class;

// Drive_Button, Drive_Switch and Drive_Light: no plug value, no event.
void KX_bslite_drive(gobject* object, float value);
gnode* KX_bslite_get_state_node(gobject* object, int n, int* shown);

// The change-and-report steps; also the device-input handlers.
void KX_button_push(gnode* object, int32_t advance, int32_t commit);
void KX_switch_push(gnode* object, int32_t state, int32_t change, int32_t commit);

void KX_button_input(input_record* record, int notify, int active, int end, float x, float y, int region);
void KX_switch_input(input_record* record, int notify, int active, int end, float x, float y, int region);
void KX_button_send_plugs(gobject* object);
void KX_switch_send_plugs(gobject* object);
void KX_bslite_receive_plugs(gobject* object);
void KX_light_receive_plugs(gobject* object);
