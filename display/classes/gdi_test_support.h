// Tests only: a GDI object as a generated frame describes one, for tests
// that reach the class through its functions alone.
#pragma once

#include <cstdint>

#include "display/test_support/test_object_test_support.h"

struct gdi_test_object;
using gdi_test_object_ptr = test_object_ptr<gdi_test_object>;
extern template struct test_object_free<gdi_test_object>;

gdi_test_object_ptr gdi_test_make();
// Describes the object anew (the object's own record is kept): name on
// driver, handed user as its user argument, read every pass, its box
// 100..200 inside a head box of 0..1000.
void gdi_test_describe(gdi_test_object* object, const char* name, const char* driver, int32_t user);
// Creates it inside the frame being constructed.
void gdi_test_create(gdi_test_object* object);
