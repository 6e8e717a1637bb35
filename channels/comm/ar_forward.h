// Sending an action-routine call to the process whose name an object name
// carries.
#pragma once

#include "kernel/main/ar_row.h"

// Non-zero in the low byte when the call was handled elsewhere (sent, or
// refused with its message); zero when it runs here. This process has no
// peers yet, so every call runs here.
int KX_forward_ar_call(const ar_row& row, const ar_value* args);
