#include "channels/comm/ar_forward.h"

int KX_forward_ar_call(const ar_row&, const ar_value*) { return 0; }

#include "channels/comm/actions_service.h"

const kx_actions_service* kx_actions = nullptr;
