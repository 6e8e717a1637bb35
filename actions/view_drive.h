// Routines that drive some of the five values a view or a mapping takes in
// one operation (a CRT's, a PPI's, a cursor's, a locator's), each row of a
// table naming which of the five its arguments set.
#pragma once

#include <cstdint>
#include <span>

#include "actions/core/ar_table.h"

struct ar_view_drive {
  ar_id id;
  uint32_t mask;
  // Where the routine's values, from its first on, go among the five; -1
  // past its last.
  int8_t slots[2];
};

// The five values of the call's routine (the ones it does not drive 0),
// taken from argument `first` on, and its mask; false when `drives` lacks
// the routine or, after the message, when a value is no finite number.
bool KX_ar_drive_values(const ar_call& c, std::span<const ar_view_drive> drives, int first, uint32_t* mask,
                        float (&values)[5]);

// The operation on the object with the call's mask and values, unless
// KX_ar_drive_values refuses them.
template <typename Object, typename Mask, typename Result>
void KX_ar_drive(const ar_call& c, std::span<const ar_view_drive> drives, int first, Object* object,
                 Result (*operation)(Object*, Mask, float, float, float, float, float)) {
  uint32_t mask = 0;
  float v[5];
  if (!KX_ar_drive_values(c, drives, first, &mask, v)) return;
  operation(object, static_cast<Mask>(mask), v[0], v[1], v[2], v[3], v[4]);
}

// The routines that drive a CRT's or a PPI's view (a PPI's is driven as a
// CRT's), from argument 1 on: rotation, range x and y, position x and y.
std::span<const ar_view_drive> KX_ar_view_drives();
