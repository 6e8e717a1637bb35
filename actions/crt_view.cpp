/*
 * Carries out the routines that act on a whole CRT. Each public function hands its arguments to
 * AR_CALL under its own routine name, and the matching ar_ function receives the call: c.object is
 * the CRT and c.args holds the values in the declared order, with args[0] the CRT's name where
 * there is one. Routines that take floats pass them through KX_ar_finite first, which reports a
 * bad value under the routine's name, so nothing changes. The root CRT routines take no name and
 * act only once the root CRT has a window.
 */
#include "actions/crt_view.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "actions/core/own_steps.h"
#include "actions/view_drive.h"
#include "display/frames/crt.h"
#include "display/model/geometry.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "kernel/events/events.h"
#include "support/util/msg.h"

namespace {

// Views the call's object as a CRT record; the tests expect a name that is not a CRT to be
// reported before any routine here runs.
crt_record* crt_of(ar_call& c) { return KX_as_crt(c.object); }

// A root CRT without a window has nothing to pan, zoom or resize yet, so the callers below then do
// nothing.
bool root_crt_ready() { return KX_root_crt && KX_root_crt->window; }

}  // namespace

intptr_t ar_drive_crt_azi(ar_call& c) {
  // args[0] is the CRT name, so the angle is the second argument.
  const float degrees = c.args[1].f;
  if (!KX_ar_finite("Drive_Crt_Azi", {degrees})) return 0;
  // The drive takes tenths of a degree: 12.34 becomes 123.4, which the test expects stored as 123.
  // The tests expect no unit factor ever to scale the angle.
  KX_drive_crt(crt_of(c), KX_DRIVE_ROTATION, degrees * 10.0f, 0, 0, 0, 0);
  return 0;
}

intptr_t ar_drive_crt_view(ar_call& c) {
  // The values start at argument 1. KX_ar_drive chooses from KX_ar_view_drives the part of the
  // view that this call sets, and hands it to KX_drive_crt.
  KX_ar_drive(c, KX_ar_view_drives(), 1, crt_of(c), KX_drive_crt);
  return 0;
}

intptr_t ar_remove_frames(ar_call& c) {
  // The CRT is marked for an erasing redraw while its frames are removed.
  KX_set_gnode_dirty(c.object, KX_REDRAW_ERASE);
  KX_remove_all_frames(crt_of(c));
  return 0;
}

intptr_t ar_replace_frame(ar_call& c) {
  // Goes through the public routines, so each step is looked up and traced on its own. The test
  // expects a missing old frame not to stop the new one from loading.
  Remove_Frame(c.args[0].text, c.args[1].text);
  Get_Frame(c.args[0].text, c.args[2].text, 0, 0);
  return 0;
}

intptr_t ar_get_ortho(ar_call& c) {
  // map_window holds left, right, bottom and top in that order; arguments 1 to 4 receive them
  // through their out pointers.
  const float* w = crt_of(c)->map_window;
  for (int i = 0; i < 4; ++i) *static_cast<float*>(c.args[1 + i].out) = w[i];
  return 0;
}

intptr_t ar_set_crt_unit(ar_call& c) {
  crt_record* crt = crt_of(c);
  const float factor = c.args[2].f;
  if (!KX_ar_finite("Set_Crt_Unit", {factor})) return 0;
  KX_set_crt_unit(crt, c.args[1].text, factor);
  return 0;
}

intptr_t ar_get_crt_unit(ar_call& c) {
  const crt_record* crt = crt_of(c);
  // The row gives the buffer's size; the record never holds a longer name.
  const size_t room = static_cast<size_t>(c.row->args[1].size);
  // strnlen stops one byte short of the field, so the name read never runs past 15 characters,
  // even without a zero.
  const size_t n = strnlen(crt->unit_name, sizeof crt->unit_name - 1);
  auto* out = static_cast<char*>(c.args[1].out);
  // With room 16, a 14-character name copies 14 bytes and puts its zero at out[14]; a 15-character
  // one puts its zero at out[15], the buffer's last byte.
  const size_t copied = n < room ? n : room - 1;
  std::memcpy(out, crt->unit_name, copied);
  out[copied] = '\0';
  *static_cast<float*>(c.args[2].out) = crt->unit_factor;
  return 0;
}

// A rectangle turned inside out is refused without a word.
bool ar_crt_display_check(const ar_call& c) {
  // Equal edges pass this check. The test still expects zero extents to be reported with an error,
  // so that refusal comes later, in KX_set_crt_display.
  const float left = c.args[1].f, right = c.args[2].f, bottom = c.args[3].f, top = c.args[4].f;
  return KX_ar_finite("Set_Crt_Display", {left, right, bottom, top}) && left <= right && bottom <= top;
}

intptr_t ar_set_crt_display(ar_call& c) {
  const float left = c.args[1].f, right = c.args[2].f, bottom = c.args[3].f, top = c.args[4].f;
  // The name goes along with the rectangle; the test expects the root, named by the empty text, to
  // be left alone without an error.
  KX_set_crt_display(KX_as_crt(c.object), c.args[0].text, left, right, bottom, top);
  return 0;
}

intptr_t ar_pan_root_crt(ar_call& c) {
  const float dx = c.args[0].f, dy = c.args[1].f;
  // The value is checked before the window, so a bad value is reported even when the root CRT has
  // no window yet.
  if (!KX_ar_finite("Pan_Root_Crt", {dx, dy})) return 0;
  if (root_crt_ready()) KX_pan_root_crt(dx, dy);
  return 0;
}

// The mode prints by name.
const char* ar_zoom_mode_word(int index, const ar_value* args, char*) {
  // Only argument 1, the mode, is given a word; any other argument gets null.
  if (index != 1) return nullptr;
  return args[1].i != 0 ? "ZOOM_SET" : "ZOOM_ADD";
}

intptr_t ar_zoom_root_crt(ar_call& c) {
  const bool zoom_set = c.args[1].i != 0;
  const float percent = c.args[0].f;
  if (!KX_ar_finite("Zoom_Root_Crt", {percent})) return 0;
  // A percent of 150 gives 1.5. With zoom_set the factor becomes 1.5; without it, 1.5 is added, so
  // set and then add gives 3.0.
  if (root_crt_ready()) KX_zoom_root_crt(percent / 100.0f, zoom_set);
  return 0;
}

intptr_t ar_reset_pan_zoom_root_crt(ar_call&) {
  if (root_crt_ready()) KX_reset_pan_zoom_root_crt();
  return 0;
}

intptr_t ar_toggle_real_size_on_root_crt(ar_call& c) {
  if (root_crt_ready()) KX_set_real_size_root_crt(c.args[0].i != 0);
  return 0;
}

// Each wrapper hands its arguments to AR_CALL under its routine's name. The test checks each
// routine's row for its number and for whether it forwards.
void Drive_Crt_Azi(const char* crt, float degrees) { return AR_CALL(Drive_Crt_Azi, crt, degrees); }

void Drive_Crt_Pos(const char* crt, float x, float y) { return AR_CALL(Drive_Crt_Pos, crt, x, y); }

void Drive_Crt_Range(const char* crt, float range_x, float range_y) {
  return AR_CALL(Drive_Crt_Range, crt, range_x, range_y);
}

void Drive_Crt_X_Range(const char* crt, float range_x) { return AR_CALL(Drive_Crt_X_Range, crt, range_x); }

void Drive_Crt_Y_Range(const char* crt, float range_y) { return AR_CALL(Drive_Crt_Y_Range, crt, range_y); }

void Remove_Frames(const char* crt) { return AR_CALL(Remove_Frames, crt); }

void Replace_Frame(const char* crt, const char* old_frame, const char* new_frame) {
  return AR_CALL(Replace_Frame, crt, old_frame, new_frame);
}

void Get_Ortho(const char* crt, float* left, float* right, float* bottom, float* top) {
  return AR_CALL(Get_Ortho, crt, left, right, bottom, top);
}

void Set_Crt_Unit(const char* crt, const char* unit, float factor) { return AR_CALL(Set_Crt_Unit, crt, unit, factor); }

void Get_Crt_Unit(const char* crt, char* unit, float* factor) { return AR_CALL(Get_Crt_Unit, crt, unit, factor); }

void Set_Crt_Display(const char* crt, float left, float right, float bottom, float top) {
  return AR_CALL(Set_Crt_Display, crt, left, right, bottom, top);
}

void Pan_Root_Crt(float dx, float dy) { return AR_CALL(Pan_Root_Crt, dx, dy); }

void Zoom_Root_Crt(float percent, uint8_t zoom_set) { return AR_CALL(Zoom_Root_Crt, percent, zoom_set); }

void Reset_Pan_Zoom_Root_Crt() { return AR_CALL(Reset_Pan_Zoom_Root_Crt); }

void Toggle_Real_Size_On_Root_Crt(uint8_t on) { return AR_CALL(Toggle_Real_Size_On_Root_Crt, on); }
