/*
 * Tests the base object: destruction only at the last reference, calls with null, an object
 * assigned twice to one holder, and stamps that rise by one. counting_destroy replaces an object's
 * destroy slot to count calls and still frees the record.
 */
#include "graphics/kxgl/object.h"

#include <gtest/gtest.h>

namespace {

// Reset by each test that counts, since every test shares it.
int destroyed = 0;
void counting_destroy(Kxgl_Object* object) {
  destroyed++;
  kxgl_object_free(object);
}

TEST(KxglObject, IsDestroyedWhenTheLastReferenceGoesAndNotBefore) {
  destroyed = 0;
  Kxgl_Object* object = kxgl_object_new(sizeof(Kxgl_Object) + 16);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->ref_count, 0);
  EXPECT_EQ(object->size, sizeof(Kxgl_Object) + 16);
  EXPECT_EQ(object->type_tag, 0u);
  object->destroy = counting_destroy;
  object->ref(object);
  object->ref(object);
  object->unref(object);
  EXPECT_EQ(object->ref_count, 1);
  EXPECT_EQ(destroyed, 0);
  object->unref(object);
  EXPECT_EQ(destroyed, 1);
}

TEST(KxglObject, MissingObjectsAreIgnored) {
  kxgl_object_ref(nullptr);
  kxgl_object_unref(nullptr);
  kxgl_object_free(nullptr);
  kxgl_ref(nullptr);
  kxgl_unref(nullptr);
  EXPECT_EQ(kxgl_object_new(4), nullptr);  // cannot hold the header
}

TEST(KxglObject, AssigningAnObjectToItsOwnHolderKeepsItAlive) {
  destroyed = 0;
  Kxgl_Object* held = nullptr;
  Kxgl_Object* object = kxgl_object_new(sizeof(Kxgl_Object));
  object->destroy = counting_destroy;
  // The second assign references before it drops, so the count goes 1, 2, then back to 1 and never
  // reaches 0.
  kxgl_assign(held, object);
  kxgl_assign(held, object);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->ref_count, 1);
  kxgl_release(held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST(KxglObject, StampsOnlyIncrease) {
  uint32_t first = kxgl_next_stamp();
  // Holds while nothing else takes a stamp between the two calls.
  EXPECT_EQ(kxgl_next_stamp(), first + 1);
}

}  // namespace
