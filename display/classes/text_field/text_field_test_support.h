// Tests only: Text Fields as a generated frame describes them, and what their
// records hold, for tests that reach the class through its functions alone.
#pragma once

#include <cstdint>

#include "display/test_support/test_object_test_support.h"

struct gobject;
struct tf_test_object;
using tf_test_object_ptr = test_object_ptr<tf_test_object>;
extern template struct test_object_free<tf_test_object>;

tf_test_object_ptr tf_test_make();
// Describes the field anew: name, a box of 100..600 in a head box of
// 0..1000, editable, multi-line, in the frame's default font, with text
// (null: none), at most max_length characters, taking keyboard input or not.
void tf_test_describe(tf_test_object* object, const char* name, const char* text, int32_t max_length,
                      int32_t input);
// Creates it inside the frame being constructed.
void tf_test_create(tf_test_object* object);
gobject* tf_test_node(tf_test_object* object);

// The words of a field's record a test reads or sets.
enum class tf_test_word {
  text_color,
  background_color,
  text_color2,
  border_color,
  bevel_light,
  bevel_dark,
  trough_color,
  bar_light,
  bar_dark,
  border_width,
  bevel_width,
  hbar,
  bar_bevel_width,
  font_row,
  caret,
  further,
  input,
  length,
  max_length,
  highlight,  // of the layout
};
int32_t tf_test_get(tf_test_object* object, tf_test_word word);
void tf_test_set(tf_test_object* object, tf_test_word word, int32_t value);
// The record's text (null when none) and the caret's measured x.
const char* tf_test_text(tf_test_object* object);
float tf_test_caret_x(tf_test_object* object);
