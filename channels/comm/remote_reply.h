// The reply a peer's call gets: the routine's outputs and result at the
// places its layout names, sent back to the caller.
#pragma once

#include <cstdint>

#include "channels/comm/ar_row.h"
#include "channels/comm/remote_decode.h"

namespace kx_remote {

// A reply of zeros that answers the request of the call.
void new_reply(const call_context& c, uint8_t* reply);
// type and count: the data type and element count of a channel member read,
// which the byte-order conversion needs.
void send_reply(const call_context& c, const ar_layout* l, uint8_t* reply, int type = -1, int count = 0);
// What the layout puts into the reply; nothing for a call of this process.
void answer(const call_context& c, const ar_layout& l, const ar_row& row, decoded_call& d, intptr_t result);

// The layout of the reply being sent, with its member type and count; null
// outside the sending.
const ar_layout* reply_being_sent(int* type, int* count);

// The sink stays as the test set it.
void reset_replies();

}  // namespace kx_remote
