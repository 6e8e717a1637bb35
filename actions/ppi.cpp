/*
 * Implements the PPI routines. Each public function hands its arguments to AR_CALL under its own
 * row, and the handlers receive the resolved call, with c.object as the addressed object. View
 * drives go through the shared CRT drive table, with KX_ppi_drive_view as the final step. Azimuth
 * is scaled to tenths of a degree, and rate and range values must be finite before the PPI setters
 * see them. Each handler returns 0.
 */
#include "actions/ppi.h"

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "actions/view_drive.h"
#include "display/classes/ppi.h"
#include "display/frames/crt.h"
#include "display/model/frame_instance.h"
#include "support/util/msg.h"

intptr_t ar_set_target_intensity(ar_call& c) {
  frame_instance* frame = KX_as_frame(c.object);
  // A null frame ends the call here with no message of its own.
  if (!frame) return 0;
  if (!frame->ppi_target) {
    KX_MSG_ERROR(22, 9, "Run Error: Frame <%s> is not a target frame\n", frame->name ? frame->name : "");
    return 0;
  }
  // args[2] is the level, which follows the PPI and frame names.
  KX_set_target_intensity(frame, c.args[2].i);
  return 0;
}

intptr_t ar_drive_ppi_view(ar_call& c) {
  KX_ar_drive(c, KX_ar_view_drives(), 1, c.object, KX_ppi_drive_view);
  return 0;
}

intptr_t ar_drive_ppi_azi(ar_call& c) {
  // Whole degrees become tenths: 45 is driven as 450.
  KX_ppi_drive_view(c.object, KX_DRIVE_ROTATION, static_cast<float>(c.args[1].i) * 10.0f, 0, 0, 0, 0);
  return 0;
}

intptr_t ar_drive_ppi_sweep_rate(ar_call& c) {
  // A NaN or infinite rate is refused before the setter runs, so the old rate stays.
  if (!KX_ar_finite("Drive_Ppi_Sweep_Rate", {c.args[1].f})) return 0;
  KX_set_ppi_sweep_rate(c.object, c.args[1].f);
  return 0;
}

intptr_t ar_drive_ppi_transmit_range(ar_call& c) {
  if (!KX_ar_finite("Drive_Ppi_Transmit_Range", {c.args[1].f})) return 0;
  KX_set_ppi_transmit_range(c.object, c.args[1].f);
  return 0;
}

void Set_Target_Intensity(const char* ppi, const char* frame, int16_t level) {
  return AR_CALL(Set_Target_Intensity, ppi, frame, level);
}

void Drive_Ppi_Pos(const char* ppi, float x, float y) { return AR_CALL(Drive_Ppi_Pos, ppi, x, y); }

void Drive_Ppi_Range(const char* ppi, float range_x, float range_y) {
  return AR_CALL(Drive_Ppi_Range, ppi, range_x, range_y);
}

void Drive_Ppi_X_Range(const char* ppi, float range_x) { return AR_CALL(Drive_Ppi_X_Range, ppi, range_x); }

void Drive_Ppi_Y_Range(const char* ppi, float range_y) { return AR_CALL(Drive_Ppi_Y_Range, ppi, range_y); }

void Drive_Ppi_Azi(const char* ppi, int16_t degrees) { return AR_CALL(Drive_Ppi_Azi, ppi, degrees); }

void Drive_Ppi_Sweep_Rate(const char* ppi, float rate) { return AR_CALL(Drive_Ppi_Sweep_Rate, ppi, rate); }

void Drive_Ppi_Transmit_Range(const char* ppi, float range) { return AR_CALL(Drive_Ppi_Transmit_Range, ppi, range); }
