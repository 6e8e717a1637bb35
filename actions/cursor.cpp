/*
 * Exposes the cursor routines as functions that hand their frame, cursor name and values to
 * AR_CALL, with an ar_ handler per row that works on the resolved cursor in c.object. All five
 * mapping rows share one handler and the mapping_drives table, which says which of the mapping's
 * values each row sets. The other handlers read their values from args[2] onward, after the frame
 * and cursor names.
 */
#include "actions/cursor.h"

#include <algorithm>
#include <cstdint>

#include "actions/core/ar_table.h"
#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "actions/view_drive.h"
#include "display/classes/cursor.h"
#include "support/util/msg.h"

namespace {

// A null cursor name prints as empty, so Move_Cursor(nullptr, nullptr, ...) reports device [].
const char* text_or_empty(const char* s) { return s ? s : ""; }

// Representation numbers are 16-bit in the cursor; one beyond that range
// names no representation at all rather than a wrapped one.
int16_t representation_number(int32_t n) { return static_cast<int16_t>(std::clamp<int32_t>(n, 0, INT16_MAX)); }

}  // namespace

void Drive_Cursor_Vertical_Azimuth(const char* frame, const char* cursor, float azimuth) {
  return AR_CALL(Drive_Cursor_Vertical_Azimuth, frame, cursor, azimuth);
}
void Drive_Cursor_Range(const char* frame, const char* cursor, float x_range, float y_range) {
  return AR_CALL(Drive_Cursor_Range, frame, cursor, x_range, y_range);
}
void Drive_Cursor_X_Range(const char* frame, const char* cursor, float x_range) {
  return AR_CALL(Drive_Cursor_X_Range, frame, cursor, x_range);
}
void Drive_Cursor_Y_Range(const char* frame, const char* cursor, float y_range) {
  return AR_CALL(Drive_Cursor_Y_Range, frame, cursor, y_range);
}
void Drive_Cursor_Ref_Value(const char* frame, const char* cursor, float x_reference, float y_reference) {
  return AR_CALL(Drive_Cursor_Ref_Value, frame, cursor, x_reference, y_reference);
}
void Drive_Cursor_Trigger(const char* frame, const char* cursor, int32_t state) {
  return AR_CALL(Drive_Cursor_Trigger, frame, cursor, state);
}
void Set_Cursor_Selection_Rep(const char* frame, const char* cursor, int32_t representation) {
  return AR_CALL(Set_Cursor_Selection_Rep, frame, cursor, representation);
}
void Set_Cursor_Deselection_Rep(const char* frame, const char* cursor, int32_t representation) {
  return AR_CALL(Set_Cursor_Deselection_Rep, frame, cursor, representation);
}
void Move_Cursor(const char* frame, const char* cursor, float x, float y) {
  return AR_CALL(Move_Cursor, frame, cursor, x, y);
}

namespace {

// The mapping's five values: azimuth, reference x and y, range x and y.
constexpr ar_view_drive mapping_drives[] = {
    {AR_Drive_Cursor_Vertical_Azimuth, KX_CURSOR_SET_AZIMUTH, {0, -1}},
    {AR_Drive_Cursor_Range, KX_CURSOR_SET_RANGE_X | KX_CURSOR_SET_RANGE_Y, {3, 4}},
    {AR_Drive_Cursor_X_Range, KX_CURSOR_SET_RANGE_X, {3, -1}},
    {AR_Drive_Cursor_Y_Range, KX_CURSOR_SET_RANGE_Y, {4, -1}},
    {AR_Drive_Cursor_Ref_Value, KX_CURSOR_SET_REFERENCE, {1, 2}},
};

}  // namespace

// The entry for c.row picks the values its arguments fill and the flags of the parts that change,
// so Drive_Cursor_X_Range fills value 3 only and keeps azimuth, references and y range. The first
// value sits in args[2].
intptr_t ar_drive_cursor_mapping(ar_call& c) {
  KX_ar_drive(c, mapping_drives, 2, c.object, KX_cursor_drive_mapping);
  return 0;
}

intptr_t ar_drive_cursor_trigger(ar_call& c) {
  // The integer state is passed on as a float; in the tests 1 selects, 0 deselects, and repeating
  // a state changes nothing.
  KX_cursor_trigger(c.object, static_cast<float>(c.args[2].i));
  return 0;
}

intptr_t ar_set_cursor_selection_rep(ar_call& c) {
  // Clamped rather than truncated: 100000 becomes 32767, which names no representation of a
  // four-representation cursor, and INT32_MIN becomes 0.
  KX_cursor_set_selection_rep(c.object, representation_number(c.args[2].i));
  return 0;
}

intptr_t ar_set_cursor_deselection_rep(ar_call& c) {
  KX_cursor_set_deselection_rep(c.object, representation_number(c.args[2].i));
  return 0;
}

intptr_t ar_move_cursor(ar_call& c) {
  gobject* o = c.object;
  // A failed lookup leaves c.object null; this line follows the lookup's own error.
  if (!o) {
    KX_MSG_ERROR(6, 4, "Run error  : Cannot perform Move_Object on device [%s]\n", text_or_empty(c.args[1].text));
    return 0;
  }
  const float x = c.args[2].f, y = c.args[3].f;
  // A NaN or infinite coordinate is reported under the routine's name and nothing moves.
  if (!KX_ar_finite("Move_Cursor", {x, y})) return 0;
  KX_cursor_move(o, x, y, false);
  return 0;
}
