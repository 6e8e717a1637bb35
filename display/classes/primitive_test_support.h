// Tests only: Primitive Objects as a generated frame describes them, for
// tests that reach the class through its functions alone.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/test_support/test_object_test_support.h"

struct primobj_desc;
struct primobj_test_object;
using primobj_test_object_ptr = test_object_ptr<primobj_test_object>;
extern template struct test_object_free<primobj_test_object>;

// An object of kind named name in a head box of 0..1000, its generated
// points (n vertices for a polygon, one contour) and transform.
primobj_test_object_ptr primobj_test_make(const char* name, int32_t kind, const float* points, int32_t n = 0,
                                          node_transform* transform = nullptr);
// A description of kind named name in a head box of 0..1000, its generated
// points (n vertices for a polygon) and transform; no contours.
void primobj_test_describe(primobj_desc* d, const char* name, int32_t kind, const float* points, int32_t n,
                           node_transform* transform);
// Creates it inside the frame being constructed, its points in storage.
void primobj_test_create(primobj_test_object* object, float* storage);
// The transform the object keeps as its node's, and its polygon
// classification.
node_transform& primobj_test_own_transform(primobj_test_object* object);
int32_t& primobj_test_classification(primobj_test_object* object);
