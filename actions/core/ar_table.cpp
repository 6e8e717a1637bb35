// Every action routine, one row each, in the order of ar_id. The rows are
// read by the dispatcher (forwarding, collections, trace, lookup, argument
// checks), by the remote side (numbers and layouts) and by the message
// catalogue's generator (the AR_TRACE formats).
#include "actions/core/ar_table.h"

#include <cstring>

#include "actions/core/collections.h"
#include "actions/core/own_steps.h"
#include "actions/layers.h"
#include "actions/window_system.h"

namespace {

// A trace line from the catalogue: set, row, English format.
#define AR_TRACE(set, number, format, ...) ar_trace{set, number, format __VA_OPT__(, ) __VA_ARGS__}
// A trace line printed as it stands.
#define AR_PLAIN(format, ...) ar_trace{0, 0, format __VA_OPT__(, ) __VA_ARGS__}

constexpr ar_arg TEXT(const char* name, int16_t field = 0) { return {name, ar_type::text, field}; }
constexpr ar_arg I32(const char* name) { return {name, ar_type::i32}; }
constexpr ar_arg I16(const char* name) { return {name, ar_type::i16}; }
constexpr ar_arg U8(const char* name) { return {name, ar_type::u8}; }
constexpr ar_arg F32(const char* name) { return {name, ar_type::f32}; }
[[maybe_unused]] constexpr ar_arg F64(const char* name) { return {name, ar_type::f64}; }

constexpr ar_number N(int16_t number, int16_t selector = -1) { return {number, selector}; }

}  // namespace

constexpr ar_row KX_ar_table[AR_COUNT] = {
    // Collections and the plainest routine.
    {.id = AR_Add_To_Collection,
     .name = "Add_To_Collection",
     .numbers = {N(69)},
     .form = ar_form::none,
     .trace = AR_TRACE(57, 1, "Add_To_Collection(\"%s\", \"%s\",\"%s\")\n"),
     .args = {TEXT("collection"), TEXT("frame"), TEXT("object")},
     .body = ar_add_to_collection},
    {.id = AR_Delete_From_Collection,
     .name = "Delete_From_Collection",
     .numbers = {N(70)},
     .form = ar_form::none,
     .trace = AR_TRACE(57, 2, "Delete_From_Collection(\"%s\", \"%s\",\"%s\")\n"),
     .args = {TEXT("collection"), TEXT("frame"), TEXT("object")},
     .body = ar_delete_from_collection},
    {.id = AR_Update_Object,
     .name = "Update_Object",
     .numbers = {N(207)},
     .form = ar_form::frame_object,
     .class_code = 35,
     .flags = AR_COLLECTIONS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Update_Object(%s,%s)"),
     .args = {TEXT("frame"), TEXT("object")},
     .body = ar_update_object},

    // Routines of the display and the kernel that take their own steps and
    // print their own trace lines.
    {.id = AR_Get_Frame,
     .name = "Get_Frame",
     .numbers = {N(1), N(40)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("crt"), TEXT("frame"), I32("instance"), I32("kind")},
     .body = ar_get_frame},
    {.id = AR_Remove_Frame,
     .name = "Remove_Frame",
     .numbers = {N(2)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("crt"), TEXT("frame")},
     .body = ar_remove_frame},
    {.id = AR_Set_Path,
     .name = "Set_Path",
     .numbers = {N(38)},
     .form = ar_form::path,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("path")},
     .body = ar_set_path},
    {.id = AR_Set_Object_Draw_Rate,
     .name = "Set_Object_Draw_Rate",
     .numbers = {N(200)},
     .form = ar_form::frame_object,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("frame"), TEXT("object"), I32("msecs")},
     .body = ar_set_object_draw_rate},
    {.id = AR_Cancel_Object_Draw_Rate,
     .name = "Cancel_Object_Draw_Rate",
     .numbers = {N(194)},
     .form = ar_form::frame_object,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("frame"), TEXT("object")},
     .body = ar_cancel_object_draw_rate},
    {.id = AR_Set_Iteration_Msecs,
     .name = "Set_Iteration_Msecs",
     .numbers = {N(131)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("window"), I32("msecs")},
     .body = ar_set_iteration_msecs},
    {.id = AR_KX_enable_crt_update,
     .name = "KX_enable_crt_update",
     .numbers = {N(132)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("window"), U8("on")},
     .body = ar_enable_crt_update},
    {.id = AR_Appear_Window,
     .name = "Appear_Window",
     .numbers = {N(193)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .result = ar_result::i32,
     .args = {TEXT("window")},
     .body = ar_appear_window},
    {.id = AR_Destroy_Window,
     .name = "Destroy_Window",
     .numbers = {N(195)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .result = ar_result::i32,
     .args = {TEXT("window")},
     .body = ar_destroy_window},
    {.id = AR_Set_Root_Crt,
     .name = "Set_Root_Crt",
     .numbers = {N(203)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .result = ar_result::i32,
     .args = {TEXT("window"), TEXT("widget")},
     .body = ar_set_root_crt},
    {.id = AR_Contains_Root_Crt,
     .name = "Contains_Root_Crt",
     .numbers = {N(208)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .result = ar_result::i32,
     .args = {TEXT("window")},
     .body = ar_contains_root_crt},
    {.id = AR_Exit_Re,
     .name = "Exit_Re",
     .numbers = {N(79)},
     .form = ar_form::none,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("name")},
     .body = ar_exit_re},
    {.id = AR_Define_Mouse_Button,
     .name = "Define_Mouse_Button",
     .numbers = {N(133)},
     .form = ar_form::crt,
     .flags = AR_OWN_STEPS,
     .result = ar_result::i32,
     .args = {TEXT("window"), I32("button"), I32("role"), I32("user_events"), I32("press_period")},
     .body = ar_define_mouse_button},
    {.id = AR_Reset_Mouse_Buttons,
     .name = "Reset_Mouse_Buttons",
     .numbers = {N(134)},
     .form = ar_form::none,
     .flags = AR_OWN_STEPS,
     .result = ar_result::i32,
     .body = ar_reset_mouse_buttons},
    {.id = AR_Define_Class_Input_Behaviour,
     .name = "Define_Class_Input_Behaviour",
     .numbers = {N(135)},
     .form = ar_form::none,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("name"), I32("class"), I32("grab"), I32("notify"), I32("active"), I32("end")},
     .body = ar_define_class_input_behaviour},
    {.id = AR_KX_set_graphic_mask_mode,
     .name = "KX_set_graphic_mask_mode",
     .numbers = {N(238)},
     .form = ar_form::path,
     .flags = AR_OWN_STEPS,
     .args = {TEXT("object"), I16("mode")},
     .body = ar_set_graphic_mask_mode},
    {.id = AR_KX_set_raster_retention,
     .name = "KX_set_raster_retention",
     .numbers = {N(198)},
     .form = ar_form::none,
     .flags = AR_OWN_STEPS,
     .body = ar_set_raster_retention},
    {.id = AR_KX_clear_raster_retention,
     .name = "KX_clear_raster_retention",
     .numbers = {N(202)},
     .form = ar_form::none,
     .flags = AR_OWN_STEPS,
     .body = ar_clear_raster_retention},

    // Object appearance.

    // Named attribute tables and current attributes.

    // Transparency, palette and layers. Every trace here is printed under
    // trace_colors as well; all but the first are plain formats.
    {.id = AR_Set_Transparency,
     .name = "Set_Transparency",
     .numbers = {N(204)},
     .form = ar_form::frame_object,
     .class_code = 35,
     .flags = AR_COLLECTIONS | AR_TRACE_COLORS | AR_LOOKUP_BEFORE_TRACE | AR_OWN_STEPS,
     .trace = AR_TRACE(21, 37, "Set_Transparency(\"%s\", \"%s\", %d)\n"),
     .args = {TEXT("frame"), TEXT("object"), I16("value")},
     .body = ar_set_transparency},
    {.id = AR_Modify_Palette,
     .name = "Modify_Palette",
     .numbers = {N(243)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Modify_Palette( %d %d )\n", "12"),
     .result = ar_result::i32,
     .args = {ar_arg{"colours", ar_type::bytes, 4, 2}, I32("first"), I32("count")},
     .body = ar_modify_palette},
    {.id = AR_Modify_Color,
     .name = "Modify_Color",
     .numbers = {N(244)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE | AR_OWN_STEPS,
     .trace = AR_PLAIN("Modify_Color( %d %d %d %d %d )\n"),
     .result = ar_result::i32,
     .args = {ar_arg{"colour", ar_type::bytes, 4}, I32("index")},
     .body = ar_modify_color},
    {.id = AR_Reset_Palette,
     .name = "Reset_Palette",
     .numbers = {N(245)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Reset_Palette()\n"),
     .body = ar_reset_palette},
    {.id = AR_Dim_Colors,
     .name = "Dim_Colors",
     .numbers = {N(246)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Dim_Colors( %d %d %f)\n"),
     .result = ar_result::i32,
     .args = {I32("first"), I32("last"), F32("dimming")},
     .body = ar_dim_colors},
    {.id = AR_Set_Current_Layer,
     .name = "Set_Current_Layer",
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Set_Current_Layer( 0x%x )\n"),
     .result = ar_result::i32,
     .args = {I32("layer")},
     .body = ar_set_current_layer},
    {.id = AR_Create_Layer,
     .name = "Create_Layer",
     .numbers = {N(154)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE | AR_OWN_STEPS,
     .trace = AR_PLAIN("Create_Layer( %d, %d, %d, %d, %d ) --> "),
     .result = ar_result::i32,
     .args = {I32("priority"), I32("a"), I32("b"), I32("c"), I32("d")},
     .body = ar_create_layer},
    {.id = AR_Modify_Layer,
     .name = "Modify_Layer",
     .numbers = {N(155)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Modify_Layer( 0x%x, %d, %d, %d )\n"),
     .result = ar_result::i32,
     .args = {I32("layer"), I32("a"), I32("b"), I32("c")},
     .body = ar_modify_layer},
    {.id = AR_Remove_Layer,
     .name = "Remove_Layer",
     .numbers = {N(156)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Remove_Layer( 0x%x )\n"),
     .args = {I32("layer")},
     .body = ar_remove_layer},
    {.id = AR_Remove_Layers,
     .name = "Remove_Layers",
     .numbers = {N(157)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Remove_Layers()\n"),
     .body = ar_remove_layers},
    {.id = AR_Appear_Layer,
     .name = "Appear_Layer",
     .numbers = {N(158, 1)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Appear_Layer( 0x%x )\n"),
     .args = {I32("layer")},
     .body = ar_appear_layer},
    {.id = AR_Hide_Layer,
     .name = "Hide_Layer",
     .numbers = {N(158, 0)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Hide_Layer( 0x%x )\n"),
     .args = {I32("layer")},
     .body = ar_hide_layer},
    {.id = AR_Set_Layer_Priority,
     .name = "Set_Layer_Priority",
     .numbers = {N(159)},
     .form = ar_form::none,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE,
     .trace = AR_PLAIN("Set_Layer_Priority( 0x%x, %d )\n"),
     .args = {I32("layer"), I32("priority")},
     .body = ar_set_layer_priority},
    {.id = AR_Set_Frame_Layer,
     .name = "Set_Frame_Layer",
     .numbers = {N(160)},
     .form = ar_form::crt,
     .flags = AR_TRACE_COLORS | AR_PLAIN_TRACE | AR_OWN_STEPS,
     .trace = AR_PLAIN("Set_Frame_Layer( \"%s\", \"%s\", 0x%x )\n"),
     .args = {TEXT("crt"), TEXT("frame"), I32("layer")},
     .body = ar_set_frame_layer},

    // Flashing.

    // Unimplemented and single-process routines.

    // Instrument drives.

    // CRT views.

    // Frame placement and stacking.

    // Plug connections.

    // Fields and keyboards.

    // Channel members.

    // The window system.
    {.id = AR_Set_XCursor,
     .name = "Set_XCursor",
     .numbers = {N(164)},
     .form = ar_form::none,
     .trace = AR_TRACE(3, 5, "Set_XCursor( \"%s\", %d, \"%s\" )\n"),
     .args = {TEXT("window"), I32("shape"), TEXT("colour")},
     .body = ar_set_xcursor},
    {.id = AR_Update_Colormap,
     .name = "Update_Colormap",
     .numbers = {N(163)},
     .form = ar_form::none,
     .body = ar_update_colormap},
};

namespace {

constexpr bool rows_in_id_order() {
  for (int i = 0; i < AR_COUNT; ++i)
    if (KX_ar_table[i].id != i || !KX_ar_table[i].name) return false;
  return true;
}
static_assert(rows_in_id_order(), "every row has its id's place and a name");

}  // namespace

const ar_row* KX_find_ar_row(const char* name) {
  if (!name) return nullptr;
  for (const ar_row& row : KX_ar_table)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}
