// The records through which the lower folders of the display call up into
// the ones above them, filled in from the start: every part of the display
// is one library, so nothing waits for the program's wiring, and a test of
// one part runs with the others as the program has them.
#include "display/classes/field/field_edit.h"
#include "display/classes/gdi.h"
#include "display/classes/ppi.h"
#include "display/frames/frames.h"
#include "display/frames/named_windows.h"
#include "display/frames/window_crts.h"
#include "display/input/dialog_order.h"
#include "display/input/help_mode.h"
#include "display/input/keyboard.h"
#include "display/model/attr_override.h"
#include "display/model/class_record.h"
#include "display/model/display_hooks.h"
#include "display/model/tree_links.h"
#include "display/plugs/collectors.h"
#include "display/plugs/plugs.h"
#include "display/plugs/system_plugs.h"
#include "display/raster/raster.h"
#include "display/update/draw_rates.h"
#include "display/update/flashing.h"
#include "display/update/redraw.h"
#include "display/update/static_pictures.h"
#include "display/update/update_links.h"
#include "display/update/user_draw.h"

namespace {

// The window's root CRT hosts its user drawing, draw-rate limits, input
// context and keyboard connections; they go before the record does.
void release_crt(crt_record* crt) {
  KX_release_crt_user_drawing(crt);
  KX_draw_rates_forget(crt);
  KX_window_crt_released(crt);
}

// Keys go to the field or Text Field being edited in a CRT or PPI.
uint8_t field_key_input(gobject* crt, uint32_t keysym, int32_t double_byte) {
  if (!KX_is_crt(crt)) return 0;
  return KX_field_key_input(static_cast<crt_record*>(crt), static_cast<int32_t>(keysym),
                            static_cast<uint8_t>(double_byte != 0));
}

constexpr kx_display_hooks_service display_hooks = {
    .help_register = KX_help_register,
    .help_accepts = KX_help_accepts,
    .dialog_init = KX_dialog_init,
    .dialog_register = KX_dialog_register,
    .select_object_by_alias = KX_select_object_by_alias,
    .key_input = field_key_input,
    .install_user_drawing = KX_install_user_drawing,
    .appear_window = Appear_Window,
    .load_raster_frame = [](const char* name, int32_t instance, int32_t mode) -> frame_instance* {
      return KX_load_raster_frame(name, instance, mode);
    },
    .make_ppi_target = [](crt_record*, frame_instance* frame) { KX_ppi_add_target(frame); },
    .ppi_target_moved = KX_ppi_locate_target,
    .free_raster_frame = [](frame_instance* frame) { KX_free_raster_frame(static_cast<raster_object*>(frame)); },
    .raster_frame_class = &KX_raster_frame_class,
    .crt_released = release_crt,
    .update_ppis = KX_update_ppis,
};

constexpr kx_plug_links_service plug_links = {
    .set_flex_color = KX_set_obj_flex_color,
    .set_flex_pen_color = KX_set_obj_flex_pen_color,
    .set_flex_haloing_color = KX_set_obj_flex_haloing_color,
    // Only a target frame, which has a target record, takes a level; the
    // object that reads the plug is the PPI itself, so nothing changes.
    .set_target_intensity = [](gobject*, int32_t) {},
    .gdi_receive = KX_gdi_io,
    .keyboard_connect = [](gobject* object, int keep) { KX_keyboard_connect(object, keep ? 1 : 0); },
};

constexpr kx_tree_links_service tree = {
    .set_gnode_dirty = KX_set_gnode_dirty,
    .draw_object = KX_draw_object,
    .draw_state = KX_draw_state_gnode,
    .draw_moving = KX_draw_moving_gnode,
    .draw_group = KX_draw_group_gnode,
    .start_flash = KX_start_flash,
    .init_paced_plug_record =
        [](gobject* object, int32_t period_ms) {
          KX_init_plug_record(object);
          if (object->plugs) object->plugs->period = period_ms;
        },
    .forget_static_pictures = KX_forget_static_pictures,
};

constexpr kx_update_links_service update = {
    .help_mode_on = KX_help_mode_on,
    .draw_help_outlines = KX_draw_help_outlines,
    .update_collectors = KX_update_collectors,
    .update_receive_plugs = KX_update_receive_plugs,
    .do_deferred_frame_loads = KX_do_deferred_frame_loads,
};

constexpr kx_frame_load_links_service frame_loads = {
    .get_frame_on_crt = KX_get_frame_on_crt,
    .remove_frame_from_crt = KX_remove_frame_from_crt,
};

}  // namespace

// Not constant pointers: a test may point one at a copy of its record.
const kx_display_hooks_service* kx_display_hooks = &display_hooks;
const kx_plug_links_service* kx_plug_links = &plug_links;
const kx_tree_links_service* const kx_tree_links = &tree;
const kx_update_links_service* const kx_update_links = &update;
const kx_frame_load_links_service* const kx_frame_load_links = &frame_loads;
