// Sending an action-routine call to the process whose name an object name
// carries.
#pragma once

#include "channels/comm/ar_row.h"

// Non-zero in the low byte when the call was handled elsewhere (sent, or
// refused with its message); zero when it runs here.
int KX_forward_ar_call(const ar_row& row, const ar_value* args);

// Tests only: takes every call in place of the sending, so that a test of
// the routines sees what would travel without a peer; null (the start)
// sends as the program does.
using KX_ar_forwarder_fn = int (*)(const ar_row& row, const ar_value* args);
extern KX_ar_forwarder_fn KX_ar_forwarder;
