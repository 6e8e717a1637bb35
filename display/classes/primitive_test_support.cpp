/*
 * Bundles a primitive object with its description in one heap record, so tests build and inspect
 * it through functions alone. primobj_test_make fills the description through
 * primobj_test_describe and then gives it one contour when it has vertices. primobj_test_create
 * must follow, passing both to KX_primobj_create with the caller's storage; the last two functions
 * return references into the created object.
 */
#include "display/classes/primitive_test_support.h"

#include "display/classes/primitive_private.h"

struct primobj_test_object {
  primobj_desc desc{};
  primobj_object object{};
};

template struct test_object_free<primobj_test_object>;

primobj_test_object_ptr primobj_test_make(const char* name, int32_t kind, const float* points, int32_t n,
                                          node_transform* transform) {
  primobj_test_object_ptr made(new primobj_test_object);
  primobj_test_describe(&made->desc, name, kind, points, n, transform);
  // Set after the description, which was reset to no contours; zero vertices keep zero contours.
  made->desc.contour_count = n ? 1 : 0;
  return made;
}

void primobj_test_describe(primobj_desc* d, const char* name, int32_t kind, const float* points, int32_t n,
                           node_transform* transform) {
  *d = primobj_desc{};
  d->head.name = name;
  // The other box entries stay zero from the reset above.
  d->head.box[1] = d->head.box[3] = 1000;
  d->head.transform = transform;
  d->kind = kind;
  d->points = points;
  d->vertex_count = n;
}

void primobj_test_create(primobj_test_object* object, float* storage) {
  KX_primobj_create(&object->object, &object->desc, storage);
}

node_transform& primobj_test_own_transform(primobj_test_object* object) { return object->object.own_transform; }

int32_t& primobj_test_classification(primobj_test_object* object) { return object->object.classification; }
