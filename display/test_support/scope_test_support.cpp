#include "display/test_support/scope_test_support.h"

#include "display/test_support/test_panel_test_support.h"

frame_template scope_template{};
frame_template scope_blip_template{};

frame_desc scope_frame_desc = [] {
  frame_desc d{};
  d.head = object_head("SCOPE", -100, 100, -100, 100);
  d.tmpl = &scope_template;
  d.window[0] = d.window[2] = -100;
  d.window[1] = d.window[3] = 100;
  d.fit = 1;
  return d;
}();

crt_desc scope_radar_desc = [] {
  crt_desc d{};
  d.head = object_head("radar", -50, 50, -50, 50);
  d.design[0] = d.design[2] = -50;
  d.design[1] = d.design[3] = 50;
  d.range_x = d.range_y = 100;
  d.world_units = 1;
  d.unit_name = "";
  d.unit_factor = 1.0f;
  return d;
}();

frame_desc scope_blip_desc = [] {
  frame_desc d{};
  d.head = object_head("BLIP", -1, 1, -1, 1);
  d.tmpl = &scope_blip_template;
  d.window[0] = d.window[2] = -1;
  d.window[1] = d.window[3] = 1;
  return d;
}();
