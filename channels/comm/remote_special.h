// The numbers whose arguments no fixed layout places: arrays sized by a
// count in the block, indices, and texts, channel data and colours gathered
// over several calls.
#pragma once

#include "channels/comm/ar_row.h"
#include "channels/comm/remote_decode.h"

namespace kx_remote {

// False when the layout's arguments are decoded by the layout itself; true
// when the call has run here, or was dropped.
bool run_by_hand(const call_context& c, const ar_layout& l, const ar_layout* all, int count);

// The text the caller of c gathered with earlier calls.
const char* gathered_text(const call_context& c);

void reset_gatherings();

}  // namespace kx_remote
