// What building and changing the node tree asks of the display layers above
// the model: redraw requests, the draw of each kind of node that has no
// draw of its own, flashing, paced plug records and the kept pictures. One
// constant record, filled in from the start by the display's wiring
// (display/start/display_links.cpp).
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct kx_tree_links_service {
  void (*set_gnode_dirty)(gnode* node, uint32_t request);  // KX_REDRAW_* requests
  gnode_draw_fn draw_object;
  gnode_draw_fn draw_state;
  gnode_draw_fn draw_moving;
  gnode_draw_fn draw_group;
  void (*start_flash)(gobject* object, int32_t period_ms, int32_t duty_percent);
  // The plug record of an object whose plugs are read at its own pace
  // (period_ms).
  void (*init_paced_plug_record)(gobject* object, int32_t period_ms);
  // Kept pictures point into frames: they go when a frame's memory does.
  void (*forget_static_pictures)();
};
extern const kx_tree_links_service* const kx_tree_links;
