// Tests only: Input and Output Fields of their own, for tests that reach the
// class through its functions alone (the display's tests use
// field_case_test_support.h).
#pragma once

#include <cstdint>
#include <string>

#include "display/classes/field/field.h"
#include "display/test_support/test_object_test_support.h"

struct field_case;
using field_case_ptr = test_object_ptr<field_case>;
extern template struct test_object_free<field_case>;

// A field named name, width characters wide, of one item of picture and
// type over its whole width, justified as given.
field_case_ptr field_test_make(const char* name, const char* picture, int16_t width, int16_t type,
                               int32_t justification = KX_JUSTIFY_LEFT);
// A field of the date template (two digits, '/', two digits, '/', two
// digits), 8 characters wide.
field_case_ptr field_test_make_date(const char* name);
// Creates it, an Input or an Output Field, inside the frame being
// constructed.
void field_test_create(field_case* field, bool input);
gobject* field_test_node(field_case* field);
// The field's buffers: the text shown and the last validated entry.
char* field_test_text(field_case* field);
char* field_test_recall(field_case* field);
std::string field_test_shown(field_case* field);
// The insert mode of its dialog record's input style; whether its dialog
// membership is highlighted; whether the text shows the last number written.
void field_test_set_insert_mode(field_case* field, int32_t mode);
int32_t field_test_highlighted(field_case* field);
int32_t field_test_number_shown(field_case* field);
