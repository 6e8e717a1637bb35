/*
 * Allocates zero-filled records with the base reference slots, counts references through them and
 * runs the destroy slot when a drop brings the count to zero. A process-wide counter hands out
 * update stamps.
 */
#include "graphics/kxgl/object.h"

#include <cstdlib>

namespace {
// Shared by every caller in the process; the first stamp given is 1.
uint32_t update_stamp = 0;
}

Kxgl_Object* kxgl_object_new(uint32_t size) {
  if (size < sizeof(Kxgl_Object)) return nullptr;
  auto* object = static_cast<Kxgl_Object*>(calloc(1, size));
  if (!object) return nullptr;
  object->ref = kxgl_object_ref;
  object->unref = kxgl_object_unref;
  object->destroy = kxgl_object_free;
  object->size = size;
  return object;
}

void kxgl_object_ref(Kxgl_Object* object) {
  if (object) object->ref_count++;
}

void kxgl_object_unref(Kxgl_Object* object) {
  if (!object) return;
  if (--object->ref_count == 0 && object->destroy) object->destroy(object);
}

void kxgl_object_free(Kxgl_Object* object) { free(object); }

uint32_t kxgl_next_stamp() { return ++update_stamp; }
uint32_t kxgl_last_stamp() { return update_stamp; }
