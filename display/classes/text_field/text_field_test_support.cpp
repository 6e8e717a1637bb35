/*
 * Builds Text Fields for tests that reach the class only through functions, and reads or writes
 * single words of the record a field makes. A test object holds a description beside the field
 * made from it: describe fills the description, create hands it to the class's init, and get, set
 * and caret_x then work on the resulting record. The order is make, describe, create, then the
 * accessors, since those dereference the record (and the layout for highlight and caret_x); only
 * tf_test_text allows a null record.
 */
#include "display/classes/text_field/text_field_test_support.h"

#include <cstring>

#include "display/classes/text_field/text_field_private.h"
#include "display/test_support/test_panel_test_support.h"

// The description sits beside the field, so describe and create work on the same test object.
struct tf_test_object {
  tf_desc desc{};
  tf_object object{};
};

// Instantiates the deleter that the header declares extern, here where tf_test_object is complete.
template struct test_object_free<tf_test_object>;

tf_test_object_ptr tf_test_make() { return tf_test_object_ptr(new tf_test_object); }

void tf_test_describe(tf_test_object* object, const char* name, const char* text, int32_t max_length,
                      int32_t input) {
  tf_desc& d = object->desc;
  // Zeroes every member first, so a second describe keeps nothing from the first.
  d = tf_desc{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.f.box[0] = 100, d.f.box[1] = 600, d.f.box[2] = 100, d.f.box[3] = 600;
  d.f.editable = 1;
  d.f.multi_line = 1;
  d.f.font_row = -1;
  d.f.input = input;
  d.text = text;
  // The length counts the terminator: "ab" gives 3, and null text gives 0.
  d.length = text ? static_cast<int32_t>(strlen(text)) + 1 : 0;
  d.max_length = max_length;
}

void tf_test_create(tf_test_object* object) { KX_tf_init(&object->object, &object->desc); }

gobject* tf_test_node(tf_test_object* object) { return &object->object; }

namespace {

// Where each word is kept: in the record's fields, the record itself or its
// layout.
struct word_place {
  // Each word sets exactly one of these; which one is set picks both the struct the word lives in
  // and its width.
  int16_t tf_fields::*i16 = nullptr;
  int32_t tf_fields::*i32 = nullptr;
  uint8_t tf_fields::*u8 = nullptr;
  int32_t tf_record::*record = nullptr;
  uint8_t tf_layout::*layout = nullptr;
};

word_place place_of(tf_test_word word) {
  switch (word) {
    case tf_test_word::text_color:
      return {.i16 = &tf_fields::text_color};
    case tf_test_word::background_color:
      return {.i16 = &tf_fields::background_color};
    case tf_test_word::text_color2:
      return {.i16 = &tf_fields::text_color2};
    case tf_test_word::border_color:
      return {.i16 = &tf_fields::border_color};
    case tf_test_word::bevel_light:
      return {.i16 = &tf_fields::bevel_light};
    case tf_test_word::bevel_dark:
      return {.i16 = &tf_fields::bevel_dark};
    case tf_test_word::trough_color:
      return {.i16 = &tf_fields::trough_color};
    case tf_test_word::bar_light:
      return {.i16 = &tf_fields::bar_light};
    case tf_test_word::bar_dark:
      return {.i16 = &tf_fields::bar_dark};
    case tf_test_word::border_width:
      return {.i32 = &tf_fields::border_width};
    case tf_test_word::bevel_width:
      return {.i32 = &tf_fields::bevel_width};
    case tf_test_word::hbar:
      return {.u8 = &tf_fields::hbar};
    case tf_test_word::bar_bevel_width:
      return {.i32 = &tf_fields::bar_bevel_width};
    case tf_test_word::font_row:
      return {.i16 = &tf_fields::font_row};
    case tf_test_word::caret:
      return {.i32 = &tf_fields::caret};
    case tf_test_word::further:
      return {.u8 = &tf_fields::further};
    case tf_test_word::input:
      return {.i32 = &tf_fields::input};
    case tf_test_word::length:
      return {.record = &tf_record::length};
    case tf_test_word::max_length:
      return {.record = &tf_record::max_length};
    case tf_test_word::highlight:
      return {.layout = &tf_layout::highlight};
  }
  return {};
}

}  // namespace

int32_t tf_test_get(tf_test_object* object, tf_test_word word) {
  tf_record& r = *object->object.rec;
  const word_place at = place_of(word);
  // The branches are tried in the order i16, i32, u8, record; the layout is read only when the
  // first four are null. Every value widens to int32_t.
  if (at.i16) return r.f.*at.i16;
  if (at.i32) return r.f.*at.i32;
  if (at.u8) return r.f.*at.u8;
  if (at.record) return r.*at.record;
  return r.layout->*at.layout;
}

void tf_test_set(tf_test_object* object, tf_test_word word, int32_t value) {
  tf_record& r = *object->object.rec;
  const word_place at = place_of(word);
  if (at.i16) {
    // Narrowing keeps the low bits: 300 set on a uint8_t word reads back as 44.
    r.f.*at.i16 = static_cast<int16_t>(value);
  } else if (at.i32) {
    r.f.*at.i32 = value;
  } else if (at.u8) {
    r.f.*at.u8 = static_cast<uint8_t>(value);
  } else if (at.record) {
    r.*at.record = value;
  } else {
    r.layout->*at.layout = static_cast<uint8_t>(value);
  }
}

const char* tf_test_text(tf_test_object* object) {
  const tf_record* r = object->object.rec;
  // Null when init made no record or when the field has no text.
  return r ? r->text : nullptr;
}

float tf_test_caret_x(tf_test_object* object) { return object->object.rec->layout->caret_x; }
