// Sending an action-routine call to the process whose name an object name
// carries.
#pragma once

#include "channels/comm/ar_row.h"

// Non-zero in the low byte when the call was handled elsewhere (sent, or
// refused with its message); zero when it runs here.
int KX_forward_ar_call(const ar_row& row, const ar_value* args);

// What sends a call to another process, installed by the communication
// set-up once it runs; null (the start) runs every call here.
using KX_ar_forwarder_fn = int (*)(const ar_row& row, const ar_value* args);
extern KX_ar_forwarder_fn KX_ar_forwarder;
