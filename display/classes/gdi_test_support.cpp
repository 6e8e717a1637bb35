/*
 * Builds a GDI object for tests: gdi_test_describe rewrites its description with a head box of
 * 0..1000, its own box of 100..200, and the driver name and user value in the head's device
 * fields. gdi_test_create then initializes the user object from that description, so describe must
 * come first.
 */
#include "display/classes/gdi_test_support.h"

#include "display/classes/gdi_private.h"
#include "display/test_support/test_panel_test_support.h"

struct gdi_test_object {
  gdi_desc desc{};
  gdi_user_object object{};
};

template struct test_object_free<gdi_test_object>;

gdi_test_object_ptr gdi_test_make() { return gdi_test_object_ptr(new gdi_test_object); }

void gdi_test_describe(gdi_test_object* object, const char* name, const char* driver, int32_t user) {
  gdi_desc& desc = object->desc;
  desc = gdi_desc{};
  desc.head = object_head(name, 0, 1000, 0, 1000);
  desc.head.device_name = driver;
  desc.head.device_minor = user;
  desc.x1 = desc.y1 = 100;
  desc.x2 = desc.y2 = 200;
}

void gdi_test_create(gdi_test_object* object) { KX_gdi_init(&object->object, &object->desc); }
