// The records of a GDI object, for the class's own files, its tests and the
// frames that lay objects out; action routines reach it through gdi.h.
#pragma once

#include <cstdint>

#include "display/classes/gdi.h"
#include "display/model/object_desc.h"
#include "kernel/input/input_devices.h"

// The generated description: the head's device name is the driver's name
// and its minor number the user argument handed to every callback.
struct gdi_desc {
  object_desc head;
  float x1, x2, y1, y2;  // the box, in the object's coordinates
};

// The eight slots of the driver's row; all null while the object has no
// usable driver.
struct gdi_callbacks {
  driv_callback open, read, write, draw, input, close, atn, error;
};

struct gdi_user_object : gobject {
  int32_t pending;  // the driver draws at the next redraw
  gdi_callbacks callbacks;
  int16_t x1, x2, y1, y2;  // the box in pixels, kept by the draw
};

// One per GDI object whose driver was found, in creation order.
struct gdi_list_node {
  gdi_user_object* object;
  const gdi_desc* desc;
  gnode* frame;
  gdi_list_node* next;
};

void KX_gdi_init(gdi_user_object* object, const gdi_desc* desc);
void KX_gdi_bind(gdi_user_object* object, const gdi_desc* desc);
bool KX_gdi_find_driver(gdi_user_object* object, const gdi_desc* desc);
void KX_gdi_open(gdi_user_object* object, const gdi_desc* desc);
void KX_gdi_read_pass(gdi_user_object* object);
void KX_gdi_write_pass(gdi_user_object* object);
// The objects whose drivers were found, oldest first.
const gdi_list_node* KX_gdi_list();
