// Tests only: a field of its own for the display's tests, with the records
// the class keeps (tests that reach the class through its functions alone use
// field_test_support.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/model/field_edit_record.h"
#include "display/classes/field/field_private.h"

// A field of its own: template, description, dialog record, input style and
// buffers of exactly the sizes the generator gives (so that a write past them
// is seen).
struct field_case {
  std::vector<field_item> items;
  field_desc desc{};
  dialog_record dialog{};
  field_input_style style{};
  field_object field{};
  std::unique_ptr<char[]> text, recall, format;

  field_case(std::vector<field_item> template_items, int16_t width, int32_t justification = KX_JUSTIFY_LEFT,
             uint8_t zero_fill = 0, const char* initial = nullptr);
  std::string shown() const { return field.text; }
};

// A template item, and the date template: two digits, '/', two digits, '/',
// two digits.
field_item template_item(const char* picture, int16_t width, int16_t offset, int16_t type);
std::vector<field_item> date_items();
