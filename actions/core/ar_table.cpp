// Every action routine, one row each, in the order of ar_id. The rows are
// read by the dispatcher (forwarding, collections, trace, lookup, argument
// checks), by the remote side (numbers and layouts) and by the message
// catalogue's generator (the AR_TRACE formats).
#include "actions/core/ar_table.h"

#include <cstring>

#include "actions/core/collections.h"
#include "actions/core/own_steps.h"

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

    // Routines of the display and the kernel that print their own trace
    // lines; the frame loaders share the dispatcher's forwarding and
    // collections, the others take their own steps.
    {.id = AR_Get_Frame,
     .name = "Get_Frame",
     .numbers = {N(1), N(40)},
     .form = ar_form::frame_object,
     .flags = AR_FORWARDS | AR_COLLECTIONS,
     .forward = 40,
     .args = {TEXT("crt"), TEXT("frame"), I32("instance"), I32("kind")},
     .body = ar_get_frame},
    {.id = AR_Remove_Frame,
     .name = "Remove_Frame",
     .numbers = {N(2)},
     .form = ar_form::frame_object,
     .flags = AR_COLLECTIONS,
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

    // Transparency, palette and layers.

    // Flashing.

    // Unimplemented and single-process routines.

    // Instrument drives.

    // CRT views.

    // Frame placement and stacking.

    // Plug connections.

    // Fields and keyboards.

    // Channel members.

    // The window system.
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
