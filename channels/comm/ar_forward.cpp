#include "channels/comm/ar_forward.h"

int KX_forward_ar_call(const ar_row&, const ar_value*) { return 0; }
