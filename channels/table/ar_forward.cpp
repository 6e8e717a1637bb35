/*
 * Hands each call to the forwarder once installed; with none, false makes the caller run it
 * locally.
 */
#include "channels/table/ar_forward.h"

KX_ar_forwarder_fn KX_ar_forwarder = nullptr;

bool KX_forward_ar_call(int32_t ar_class, const char* first_name, const char* second_name,
                        const void* third, const void* fourth) {
  return KX_ar_forwarder && KX_ar_forwarder(ar_class, first_name, second_name, third, fourth);
}
