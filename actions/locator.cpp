/*
 * Routines that drive locators. Each public routine passes its arguments to AR_CALL, and the ar_
 * handlers below take an ar_call that carries the object and the arguments. The five mapping
 * routines share ar_drive_ld_mapping, which reads mapping_drives to learn which mapping values a
 * routine sets and from which arguments. ar_drive_locator checks the action and the values, turns
 * the values into a point, and picks a motion mode from the flags before handing over to
 * KX_locator_drive. ar_locator_action_word gives the trace its word for the action argument.
 */
#include "actions/locator.h"

#include <cstdio>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "actions/view_drive.h"
#include "display/classes/locator.h"
#include "display/model/lookup.h"
#include "support/util/msg.h"

namespace {

// Turns a null name into "", so the message prints [] rather than passing null to %s.
const char* text_or_empty(const char* t) { return t ? t : ""; }

// The mapping's five values: azimuth, reference x and y, range x and y.
constexpr ar_view_drive mapping_drives[] = {
    {AR_Drive_LD_X_Range, KX_LOCATOR_SET_RANGE_X, {3, -1}},
    {AR_Drive_LD_Y_Range, KX_LOCATOR_SET_RANGE_Y, {4, -1}},
    {AR_Drive_LD_Range, KX_LOCATOR_SET_RANGE_X | KX_LOCATOR_SET_RANGE_Y, {3, 4}},
    {AR_Drive_LD_Ref_Value, KX_LOCATOR_SET_REFERENCE_X | KX_LOCATOR_SET_REFERENCE_Y, {1, 2}},
    {AR_Drive_LD_Vertical_Azimuth, KX_LOCATOR_SET_AZIMUTH, {0, -1}},
};


}  // namespace

void Drive_LD_X_Range(const char* frame, const char* locator, float x_range) {
  return AR_CALL(Drive_LD_X_Range, frame, locator, x_range);
}

void Drive_LD_Y_Range(const char* frame, const char* locator, float y_range) {
  return AR_CALL(Drive_LD_Y_Range, frame, locator, y_range);
}

void Drive_LD_Range(const char* frame, const char* locator, float x_range, float y_range) {
  return AR_CALL(Drive_LD_Range, frame, locator, x_range, y_range);
}

void Drive_LD_Ref_Value(const char* frame, const char* locator, float x_reference, float y_reference) {
  return AR_CALL(Drive_LD_Ref_Value, frame, locator, x_reference, y_reference);
}

void Drive_LD_Vertical_Azimuth(const char* frame, const char* locator, float azimuth) {
  return AR_CALL(Drive_LD_Vertical_Azimuth, frame, locator, azimuth);
}

void Drive_Locator(const char* frame, const char* locator, int32_t action, float x, float y, int32_t flags) {
  return AR_CALL(Drive_Locator, frame, locator, action, x, y, flags);
}

void Scale_Loc_Moving_Part(const char* frame, const char* locator, float scale_x, float scale_y) {
  return AR_CALL(Scale_Loc_Moving_Part, frame, locator, scale_x, scale_y);
}

void Align_Locators(const char* frame, const char* locator_1, const char* locator_2) {
  return AR_CALL(Align_Locators, frame, locator_1, locator_2);
}

intptr_t ar_drive_ld_mapping(ar_call& c) {
  // Each row of mapping_drives gives a routine, the mapping bits it sets and the places among the
  // five values its one or two arguments fill, with -1 for none; Drive_LD_Range, for instance,
  // fills places 3 and 4.
  KX_ar_drive(c, mapping_drives, 2, c.object, KX_locator_set_mapping);
  return 0;
}

// The trace prints the action by its name, or its number when it has none.
const char* ar_locator_action_word(int index, const ar_value* args, char* buffer) {
  // Only argument 2, the action, gets a word here; nullptr leaves every other argument to the
  // usual format.
  if (index != 2) return nullptr;
  switch (args[2].i) {
    case AR_LOCATOR_PRESS: return "AR_LOCATOR_PRESS";
    case AR_LOCATOR_RELEASE: return "AR_LOCATOR_RELEASE";
    case AR_LOCATOR_DRAG: return "AR_LOCATOR_DRAG";
    // An action with no name, such as 3, is written as a decimal into the caller's buffer, bounded
    // by AR_WORD_SIZE.
    default: snprintf(buffer, AR_WORD_SIZE, "%d", args[2].i); return buffer;
  }
}

intptr_t ar_drive_locator(ar_call& c) {
  gobject* o = c.object;
  // A locator that is not usable is skipped without a message.
  if (!KX_locator_usable(o)) return 0;
  const int32_t action = c.args[2].i;
  if (action != AR_LOCATOR_PRESS && action != AR_LOCATOR_RELEASE && action != AR_LOCATOR_DRAG) {
    // A peer's bad call must not end this process: it is refused and the
    // run goes on.
    const char* name = text_or_empty(c.args[1].text);
    // from_peer chooses between an ordinary error and a fatal one; in both cases the locator is
    // left unchanged.
    if (c.from_peer) {
      KX_MSG_ERROR(33, 7, "Run error : Bad action for device [%s]\n", name);
    } else {
      KX_MSG_FATAL(33, 7, "Run error : Bad action for device [%s]\n", name);
    }
    return 0;
  }
  // Both values must be finite, or a message names the routine, for instance "Drive_Locator: nan
  // is not a usable value".
  if (!KX_ar_finite(c.row->name, {c.args[3].f, c.args[4].f})) return 0;
  float px = 0, py = 0;
  KX_locator_value_to_point(o, c.args[3].f, c.args[4].f, &px, &py);
  int32_t flags = c.args[5].i;
  // The locator's own mode holds unless a flag sets one for this call; with both bits set (48) the
  // jump bit wins.
  int32_t mode = KX_LOCATOR_OWN_MOTION;
  if (flags & AR_LOCATOR_JUMP) {
    mode = KX_LOCATOR_JUMPS;
  } else if (flags & AR_LOCATOR_FOLLOW) {
    mode = KX_LOCATOR_FOLLOWS;
  }
  // Clearing the mode bits leaves only the report bits: flags 17 become 1 and report, while flags
  // 48 become 0 and do not.
  flags &= ~(AR_LOCATOR_JUMP | AR_LOCATOR_FOLLOW);
  // With report bits the locator acts as for the user; without them a press or drag only moves the
  // part, and a release is dropped.
  if (flags) {
    KX_locator_drive(o, action, px, py, mode, 1);
  } else if (action != AR_LOCATOR_RELEASE) {
    KX_locator_drive(o, action, px, py, mode, 0);
  }
  return 0;
}

intptr_t ar_scale_loc_moving_part(ar_call& c) {
  const float sx = c.args[2].f, sy = c.args[3].f;
  // Non-finite scales get a message; a zero or negative scale is then dropped without one.
  if (!KX_locator_usable(c.object) || !KX_ar_finite(c.row->name, {sx, sy})) return 0;
  if (sx <= 0 || sy <= 0) return 0;
  float new_x = 0, new_y = 0;
  // The new scale is taken against the scale the part was made with, so asking for 2 twice gives
  // 2, not 4; the answer is checked again before it is stored.
  KX_locator_relative_scale(c.object, sx, sy, &new_x, &new_y);
  if (!KX_ar_finite(c.row->name, {new_x, new_y})) return 0;
  KX_locator_set_part_scale(c.object, new_x, new_y);
  return 0;
}

intptr_t ar_align_locators(ar_call& c) {
  // The second locator is looked up in the same frame as the first, with this routine's class
  // code; if either is missing or unusable, nothing happens.
  gobject* second = KX_find_object(c.args[0].text, c.args[2].text, c.row->class_code);
  if (!second || !KX_locator_usable(c.object) || !KX_locator_usable(second)) return 0;
  KX_locator_align(c.object, second);
  return 0;
}
