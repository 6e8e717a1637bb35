/*
 * Maps view-driving action routines to the values they set. KX_ar_drive_values finds the call's
 * row in a table and zeroes a five-value array. It then copies up to two float arguments, starting
 * at a given argument, into the positions that row names, refusing non-finite values, and returns
 * the row's mask. The local table covers the CRT and PPI position and range routines.
 */
#include "actions/view_drive.h"

#include "actions/core/dispatch.h"
#include "display/frames/crt.h"

bool KX_ar_drive_values(const ar_call& c, std::span<const ar_view_drive> drives, int first, uint32_t* mask,
                        float (&values)[5]) {
  for (const ar_view_drive& d : drives) {
    // A linear scan; the first entry whose id matches the row decides.
    if (d.id != c.row->id) continue;
    for (float& v : values) v = 0;
    // Stops at the first -1 slot or after two values. For example, AR_Drive_Crt_X_Range, with
    // slots {1, -1}, copies args[first] into values[1] and then ends.
    for (int i = 0; i < 2 && d.slots[i] >= 0; ++i) {
      const float v = c.args[first + i].f;
      // On a non-finite value the function returns before writing the mask, leaving the values
      // only partly filled.
      if (!KX_ar_finite(c.row->name, {v})) return false;
      values[d.slots[i]] = v;
    }
    *mask = d.mask;
    return true;
  }
  return false;
}

namespace {

constexpr uint32_t POSITION = KX_DRIVE_POSITION_X | KX_DRIVE_POSITION_Y;
constexpr uint32_t RANGE = KX_DRIVE_RANGE_X | KX_DRIVE_RANGE_Y;

// Slot 0, the rotation, is driven by no entry here, so it always stays 0 for these routines.
constexpr ar_view_drive view_drives[] = {
    {AR_Drive_Crt_Pos, POSITION, {3, 4}},
    {AR_Drive_Crt_Range, RANGE, {1, 2}},
    {AR_Drive_Crt_X_Range, KX_DRIVE_RANGE_X, {1, -1}},
    {AR_Drive_Crt_Y_Range, KX_DRIVE_RANGE_Y, {2, -1}},
    {AR_Drive_Ppi_Pos, POSITION, {3, 4}},
    {AR_Drive_Ppi_Range, RANGE, {1, 2}},
    {AR_Drive_Ppi_X_Range, KX_DRIVE_RANGE_X, {1, -1}},
    {AR_Drive_Ppi_Y_Range, KX_DRIVE_RANGE_Y, {2, -1}},
};

}  // namespace

std::span<const ar_view_drive> KX_ar_view_drives() { return view_drives; }
