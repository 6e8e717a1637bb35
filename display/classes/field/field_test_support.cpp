/*
 * Builds field_case objects for tests and reaches into them through plain functions, so tests need
 * only the header's declarations and a forward-declared type. A case is made first, by
 * field_test_make or field_test_make_date, with its name set on the descriptor. Then
 * field_test_create passes the case's own descriptor and its text, recall and format buffers to
 * KX_input_field_create or KX_output_field_create.
 */
#include "display/classes/field/field_test_support.h"

#include "display/classes/field/field_case_test_support.h"

// Instantiated once here to match the header's extern template declaration, so units that only see
// the forward-declared field_case need not instantiate it.
template struct test_object_free<field_case>;

field_case_ptr field_test_make(const char* name, const char* picture, int16_t width, int16_t type,
                               int32_t justification) {
  field_case_ptr made(new field_case({template_item(picture, width, 0, type)}, width, justification));
  made->desc.head.name = name;
  return made;
}

field_case_ptr field_test_make_date(const char* name) {
  field_case_ptr made(new field_case(date_items(), 8));
  made->desc.head.name = name;
  return made;
}

void field_test_create(field_case* c, bool input) {
  (input ? KX_input_field_create : KX_output_field_create)(&c->field, &c->desc, c->text.get(), c->recall.get(),
                                                         c->format.get(), nullptr);
}

gobject* field_test_node(field_case* c) { return &c->field; }
char* field_test_text(field_case* c) { return c->text.get(); }
char* field_test_recall(field_case* c) { return c->recall.get(); }
std::string field_test_shown(field_case* c) { return c->shown(); }
void field_test_set_insert_mode(field_case* c, int32_t mode) { c->style.insert_mode = mode; }
int32_t field_test_highlighted(field_case* c) { return c->field.dialog.highlighted; }
int32_t field_test_number_shown(field_case* c) { return c->field.number_shown; }
