// The records through which the lower folders of the display call up into
// the ones above them, filled in from the start: every part of the display
// is one library, so nothing waits for the program's wiring, and a test of
// one part runs with the others as the program has them.
#include "display/frames/frames.h"
#include "display/input/help_mode.h"
#include "display/model/tree_links.h"
#include "display/plugs/collectors.h"
#include "display/plugs/plugs.h"
#include "display/plugs/system_plugs.h"
#include "display/update/flashing.h"
#include "display/update/redraw.h"
#include "display/update/static_pictures.h"
#include "display/update/update_links.h"

namespace {

constexpr tree_links tree = {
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

constexpr update_links update = {
    .help_mode_on = KX_help_mode_on,
    .draw_help_outlines = KX_draw_help_outlines,
    .update_collectors = KX_update_collectors,
    .update_receive_plugs = KX_update_receive_plugs,
    .do_deferred_frame_loads = KX_do_deferred_frame_loads,
};

constexpr frame_load_links frame_loads = {
    .get_frame_on_crt = KX_get_frame_on_crt,
    .remove_frame_from_crt = KX_remove_frame_from_crt,
};

}  // namespace

const tree_links* const KX_tree_links = &tree;
const update_links* const KX_update_links = &update;
const frame_load_links* const KX_frame_load_links = &frame_loads;
