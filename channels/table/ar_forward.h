// Forwarding of action-routine calls to the process that owns the names.
#pragma once

#include <cstdint>

// True when the call was sent to another process; the caller then returns.
// While communications are down every call runs locally (false).
bool KX_forward_ar_call(int32_t ar_class, const char* first_name, const char* second_name,
                        const void* third, const void* fourth);

// What sends a call to another process, installed by the communication
// set-up once it runs; null (the start) runs every call locally.
using KX_ar_forwarder_fn = bool (*)(int32_t ar_class, const char* first_name, const char* second_name,
                                    const void* third, const void* fourth);
extern KX_ar_forwarder_fn KX_ar_forwarder;
