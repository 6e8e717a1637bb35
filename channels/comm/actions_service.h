// The action routines as the communication layer reaches them: a peer asks
// for a routine by number, and the layer finds its row and calls it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "channels/comm/ar_row.h"

struct kx_actions_service {
  // Every row, and how many.
  const ar_row* (*KX_ar_rows)(size_t* count);
  // The layouts of the numbers peers call, in number order, and how many.
  const ar_layout* (*KX_ar_layouts)(size_t* count);
  // Runs the routine through its row; from_peer when another process asked.
  intptr_t (*KX_call_ar_row)(const ar_row& row, ar_value* args, bool from_peer);
};
extern const kx_actions_service* kx_actions;  // null until installed
