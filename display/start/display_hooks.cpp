#include "display/model/display_hooks.h"

#include "display/input/dialog_order.h"
#include "display/update/draw_rates.h"
#include "display/input/help_mode.h"
#include "display/frames/named_windows.h"
#include "display/update/user_draw.h"
#include "display/frames/window_crts.h"

namespace {

// The window's root CRT hosts its user drawing, draw-rate limits, input
// context and keyboard connections; they go before the record does.
void release_crt(crt_record* crt) {
  KX_release_crt_user_drawing(crt);
  KX_draw_rates_forget(crt);
  KX_window_crt_released(crt);
}

}  // namespace

display_hooks KX_display_hooks = {
    KX_help_register,
    KX_help_accepts,
    KX_dialog_init,
    KX_dialog_register,
    KX_select_object_by_alias,
    nullptr,  // key_input: the field module's
    KX_install_user_drawing,
    Appear_Window,
    nullptr,  // load_raster_frame
    nullptr,  // make_ppi_target
    nullptr,  // free_raster_frame
    nullptr,  // raster_frame_class
    release_crt,
    nullptr,  // update_ppis
};
