// What the update cycle asks of the display layers above it in each
// iteration: help mode and its outlines, the collectors and receive plugs,
// and the frame loads system plugs asked for. One constant record, filled in
// from the start by the display's wiring (display/start/display_links.cpp).
#pragma once

struct crt_record;

struct kx_update_links_service {
  bool (*help_mode_on)();
  void (*draw_help_outlines)(crt_record* crt);
  void (*update_collectors)();
  void (*update_receive_plugs)();
  void (*do_deferred_frame_loads)();
};
extern const kx_update_links_service* const kx_update_links;
