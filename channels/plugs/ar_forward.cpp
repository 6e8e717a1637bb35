/*
 * Reports every call as not forwarded, so each one runs locally.
 */
#include "channels/plugs/ar_forward.h"

bool KX_forward_ar_call(int32_t ar_class, const char* first_name, const char* second_name,
                        const void* third, const void* fourth) {
  return false;
}
