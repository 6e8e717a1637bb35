// Tests only: Audio and Video objects as a generated frame describes them,
// for tests that reach the classes through their functions alone.
#pragma once

#include "display/test_support/test_object_test_support.h"

struct gobject;
struct media_test_object;
using media_test_object_ptr = test_object_ptr<media_test_object>;
extern template struct test_object_free<media_test_object>;

// An object named name whose box is 0..100 both ways at volume 100.
media_test_object_ptr media_test_make(const char* name);
// Creates it inside the frame being constructed.
void media_test_create_video(media_test_object* object);
void media_test_create_audio(media_test_object* object);
// The object's node, for the classes' functions.
gobject* media_test_node(media_test_object* object);
