// The header every graphics-library object starts with, its reference
// counting and the process-wide update stamp.
//
// A kind is a struct that derives from the kind it extends and appends its
// operation slots and fields; its constructor calls the constructor of the
// kind below with its own record size, then fills or replaces slots. Records
// are zero-filled blocks, so every field starts at 0 / null.
#pragma once

#include <cstdint>
#include <cstdlib>

struct Kxgl_Object {
  void (*ref)(Kxgl_Object* object);
  void (*unref)(Kxgl_Object* object);
  void (*destroy)(Kxgl_Object* object);
  int32_t ref_count;
  uint32_t size;      // the whole record, as given to the constructor
  uint32_t type_tag;  // 0 unless the kind sets one
};

// Type tags of the kinds that set one.
enum : uint32_t {
  KXGL_TAG_WINGDI_DRIVER = 2,
  KXGL_TAG_STROKE_FONT = 6,
  KXGL_TAG_WINGDI_GLYPH_FONT = 9,
  KXGL_TAG_OPENGL_GLYPH_FONT = 18,
  KXGL_TAG_WINGDI_SURFACE = 22,
  KXGL_TAG_OPENGL_SURFACE = 23,
  KXGL_TAG_POSTSCRIPT_SURFACE = 32,
  KXGL_TAG_POSTSCRIPT_DRIVER = 33,
  KXGL_TAG_POSTSCRIPT_GLYPH_FONT = 35,
  KXGL_TAG_COLORMAP = 36,
  KXGL_TAG_STROKE_METRIC_FONT = 37,
};

// A zeroed block of `size` bytes with the base slots, count 0; null when
// memory runs out or the size cannot hold the header.
Kxgl_Object* kxgl_object_new(uint32_t size);
void kxgl_object_ref(Kxgl_Object* object);
void kxgl_object_unref(Kxgl_Object* object);
void kxgl_object_free(Kxgl_Object* object);
uint32_t kxgl_next_stamp();
// The last stamp given, without taking a new one.
uint32_t kxgl_last_stamp();

// A new object of kind T (T derives from Kxgl_Object).
template <typename T>
T* kxgl_new(uint32_t size = sizeof(T)) {
  if (size < sizeof(T)) return nullptr;
  return static_cast<T*>(kxgl_object_new(size));
}

// Callers take and drop references through the object's own slots, so that
// a kind may replace them.
inline void kxgl_ref(Kxgl_Object* object) {
  if (object && object->ref) object->ref(object);
}
inline void kxgl_unref(Kxgl_Object* object) {
  if (object && object->unref) object->unref(object);
}

// Frees an object that nobody holds yet through its own slots, so that its
// kind's destroy runs; null, for a constructor that gives up.
template <typename T>
T* kxgl_discard(T* object) {
  kxgl_ref(object);
  kxgl_unref(object);
  return nullptr;
}

// The destroy slot of a kind that owns one malloc'd array besides its record.
template <typename T, typename Item>
void kxgl_object_free_with(Kxgl_Object* object, Item* T::*array) {
  auto* record = static_cast<T*>(object);
  if (!record) return;
  free(record->*array);
  kxgl_object_free(record);
}

// Drops a held reference and empties the field first, so that a destroy
// that runs from here never sees its holder still pointing at it.
template <typename T>
void kxgl_release(T*& field) {
  T* object = field;
  field = nullptr;
  kxgl_unref(object);
}

// Replaces a held reference: the new object is referenced before the old
// one is dropped, so assigning an object to itself keeps it alive.
template <typename T>
void kxgl_assign(T*& field, T* object) {
  kxgl_ref(object);
  T* old = field;
  field = object;
  kxgl_unref(old);
}
