// State of the update cycle that the object model reads while it marks and
// draws: the iteration clock and counter, and the layers already cleared in
// the CRT draw under way.
#pragma once

#include <cstdint>

#include "platform/os/time_base.h"

// Time of the current iteration.
extern time_val KX_iteration_time;
// +1 per iteration, back to 0 after 0x40000000.
extern int32_t KX_iteration_counter;
// Layers already cleared in the current CRT draw (-1 after a full clear).
extern uint32_t KX_cleared_layers;
