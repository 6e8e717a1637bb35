#include "display/classes/display_links.h"

#include "display/classes/field/field_edit.h"
#include "display/classes/gdi.h"
#include "display/classes/ppi.h"
#include "display/frames/named_windows.h"
#include "display/frames/window_crts.h"
#include "display/input/dialog_order.h"
#include "display/input/help_mode.h"
#include "display/input/keyboard.h"
#include "display/model/class_record.h"
#include "display/model/display_hooks.h"
#include "display/plugs/attr_override.h"
#include "display/plugs/system_plugs.h"
#include "display/raster/raster.h"
#include "display/update/draw_rates.h"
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
  if (!KX_is_crt_or_ppi(crt)) return 0;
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

}  // namespace

void display_links_install() {
  kx_display_hooks = &display_hooks;
  kx_plug_links = &plug_links;
}
