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

// The same for the routines that drive a CRT's or a PPI's view (a PPI's is
// driven as a CRT's): rotation, range x and y, position x and y.
bool KX_ar_view_values(const ar_call& c, uint32_t* mask, float (&values)[5]);
