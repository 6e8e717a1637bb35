#include "channels/comm/ar_forward.h"

#include "channels/comm/actions_service.h"

KX_ar_forwarder_fn KX_ar_forwarder = nullptr;
const kx_actions_service* kx_actions = nullptr;

int KX_forward_ar_call(const ar_row& row, const ar_value* args) {
  return KX_ar_forwarder ? KX_ar_forwarder(row, args) : 0;
}
