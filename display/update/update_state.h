// State of the update cycle that the object model reads while it marks and
// draws: the iteration clock and counter, and the layers already cleared in
// the CRT draw under way.
#pragma once

#include <cstdint>

#include "platform/os/time_base.h"

// Time of the current iteration.
extern time_val KX_iteration_time;
// +1 per iteration, back to 0 after KX_ITERATION_WRAP.
extern int32_t KX_iteration_counter;
constexpr int32_t KX_ITERATION_WRAP = 0x40000000;
inline int32_t KX_next_iteration(int32_t count) { return count == KX_ITERATION_WRAP ? 0 : count + 1; }
// Before 0 comes the top of the count, not -1.
inline int32_t KX_previous_iteration(int32_t count) { return count == 0 ? KX_ITERATION_WRAP : count - 1; }
// Layers already cleared in the current CRT draw (-1 after a full clear).
extern uint32_t KX_cleared_layers;
