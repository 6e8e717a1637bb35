/*
 * Publishes the event functions and the address of KX_atn_pending through one constant service
 * table, which events_install hands to the kernel by pointing kx_events at it.
 */
#include "kernel/events/events.h"
#include "kernel/main/kernel_services.h"

namespace {

constexpr kx_events_service events_service = {
    .KX_execute_actions = KX_execute_actions,
    .KX_atn_pending = &KX_atn_pending,
    .Generate_No_Device = Generate_No_Device,
    .Generate_Mouse_Down = Generate_Mouse_Down,
    .Generate_Mouse_Up = Generate_Mouse_Up,
    .KX_print_trace_prefix = KX_print_trace_prefix,
};

}  // namespace

void events_install() { kx_events = &events_service; }
