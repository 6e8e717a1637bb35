// Calls this process sends to a peer, remembered so that the reply is
// converted by the layout of the call it answers.
#pragma once

#include <cstdint>

#include "channels/comm/ar_row.h"

namespace kx_remote {

// The layout of the call sent to nickname under request; null when no
// remembered call matches.
const ar_layout* layout_of_sent_call(int nickname, uint32_t request);

void reset_sent_calls();

}  // namespace kx_remote
