// Routines of the display and the kernel that forward, expand, trace and
// look up in their own way: their rows reach them through these bodies.
// Get_Frame and Remove_Frame are defined here, so that the application's
// ATN actions and peers reach them through their rows too.
#pragma once

#include <cstdint>

#include "channels/comm/ar_row.h"

void Get_Frame(const char* crt_name, const char* frame_name, int32_t instance, int32_t kind);
void Remove_Frame(const char* crt_name, const char* frame_name);

intptr_t ar_get_frame(ar_call& call);
intptr_t ar_remove_frame(ar_call& call);
intptr_t ar_set_path(ar_call& call);
intptr_t ar_set_object_draw_rate(ar_call& call);
intptr_t ar_cancel_object_draw_rate(ar_call& call);
intptr_t ar_set_iteration_msecs(ar_call& call);
intptr_t ar_enable_crt_update(ar_call& call);
intptr_t ar_appear_window(ar_call& call);
intptr_t ar_destroy_window(ar_call& call);
intptr_t ar_set_root_crt(ar_call& call);
intptr_t ar_contains_root_crt(ar_call& call);
intptr_t ar_exit_re(ar_call& call);
intptr_t ar_define_mouse_button(ar_call& call);
intptr_t ar_reset_mouse_buttons(ar_call& call);
intptr_t ar_define_class_input_behaviour(ar_call& call);
intptr_t ar_set_graphic_mask_mode(ar_call& call);
intptr_t ar_set_raster_retention(ar_call& call);
intptr_t ar_clear_raster_retention(ar_call& call);
