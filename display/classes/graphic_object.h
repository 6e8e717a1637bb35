// Graphical Objects: named groups of generated graphics that can be
// highlighted, act as a drawing mask and be pressed.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct graphic_object;
struct input_record;

extern const class_record KX_graphic_class;

// Whether a node is a Graphical Object.
bool KX_is_graphic(const gnode* node);

void KX_graphic_create(graphic_object* object, const graphic_desc* desc, gnode* highlight_node);
gnode* KX_graphic_get_state_node(gobject* object, int n, int* shown);
void KX_graphic_input(input_record* record, int notify, int active, int end, float x, float y, int part);
void KX_graphic_select(gobject* object);
void KX_graphic_draw(gnode* object);
void KX_set_graphic_mask_mode(const char* object_name, int16_t mode);
