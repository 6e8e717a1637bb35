/*
 * Bodies for routines that forward, expand, trace and look up in their own way: each takes the
 * call's argument slots by position (texts in .text, integers in .i) and hands them to the display
 * or kernel function that does the work. Bodies whose function returns nothing report 0; the
 * others pass the function's own result back as the call's result. Get_Frame and Remove_Frame
 * enter through AR_CALL with their row rather than calling KX_get_frame or KX_remove_named_frame
 * directly, so, as the tests show, a collection name is expanded and a call for a peer is
 * forwarded before ar_get_frame or ar_remove_frame runs.
 */
#include "actions/core/own_steps.h"

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/graphic_object.h"
#include "display/frames/frames.h"
#include "display/frames/named_windows.h"
#include "display/frames/window_crts.h"
#include "display/input/pointer_input.h"
#include "display/model/lookup.h"
#include "display/raster/raster.h"
#include "display/update/draw_rates.h"
#include "display/update/update_cycle.h"
#include "kernel/input/mouse_buttons.h"

// Arguments in row order: CRT name, frame name, instance, kind; an empty CRT name with "PANEL" and
// instance 2 loads "PANEL#2".
void Get_Frame(const char* crt_name, const char* frame_name, int32_t instance, int32_t kind) {
  return AR_CALL(Get_Frame, crt_name, frame_name, instance, kind);
}

void Remove_Frame(const char* crt_name, const char* frame_name) { return AR_CALL(Remove_Frame, crt_name, frame_name); }

// Slot 2 is the instance and slot 3 the kind, in the order Get_Frame passed them.
intptr_t ar_get_frame(ar_call& c) {
  KX_get_frame(c.args[0].text, c.args[1].text, c.args[2].i, c.args[3].i);
  return 0;
}

intptr_t ar_remove_frame(ar_call& c) {
  KX_remove_named_frame(c.args[0].text, c.args[1].text);
  return 0;
}

intptr_t ar_set_path(ar_call& c) {
  Set_Path(c.args[0].text);
  return 0;
}

intptr_t ar_set_object_draw_rate(ar_call& c) {
  Set_Object_Draw_Rate(c.args[0].text, c.args[1].text, c.args[2].i);
  return 0;
}

intptr_t ar_cancel_object_draw_rate(ar_call& c) {
  Cancel_Object_Draw_Rate(c.args[0].text, c.args[1].text);
  return 0;
}

intptr_t ar_set_iteration_msecs(ar_call& c) {
  Set_Iteration_Msecs(c.args[0].text, c.args[1].i);
  return 0;
}

intptr_t ar_enable_crt_update(ar_call& c) {
  // The second slot is carried as a 32-bit integer and narrowed to the 8-bit flag the display
  // takes.
  KX_enable_crt_update(c.args[0].text, static_cast<uint8_t>(c.args[1].i));
  return 0;
}

// These routines' own results become the call's result, so a caller sees what the window function
// returned.
intptr_t ar_appear_window(ar_call& c) { return Appear_Window(c.args[0].text); }
intptr_t ar_destroy_window(ar_call& c) { return Destroy_Window(c.args[0].text); }
intptr_t ar_set_root_crt(ar_call& c) { return Set_Root_Crt(c.args[0].text, c.args[1].text); }
intptr_t ar_contains_root_crt(ar_call& c) { return Contains_Root_Crt(c.args[0].text); }
intptr_t ar_exit_re(ar_call& c) { Exit_Re(c.args[0].text); }

intptr_t ar_define_mouse_button(ar_call& c) {
  return Define_Mouse_Button(c.args[0].text, c.args[1].i, c.args[2].i, c.args[3].i, c.args[4].i);
}

intptr_t ar_reset_mouse_buttons(ar_call&) { return Reset_Mouse_Buttons(); }

intptr_t ar_define_class_input_behaviour(ar_call& c) {
  Define_Class_Input_Behaviour(c.args[0].text, c.args[1].i, c.args[2].i, c.args[3].i, c.args[4].i, c.args[5].i);
  return 0;
}

intptr_t ar_set_graphic_mask_mode(ar_call& c) {
  // The mode travels as a 32-bit slot and is narrowed to 16 bits.
  KX_set_graphic_mask_mode(c.args[0].text, static_cast<int16_t>(c.args[1].i));
  return 0;
}

// Takes no arguments; the call record is unused.
intptr_t ar_set_raster_retention(ar_call&) {
  KX_set_raster_retention();
  return 0;
}

intptr_t ar_clear_raster_retention(ar_call&) {
  KX_clear_raster_retention();
  return 0;
}
