/*
 * Defines the SCOPE, radar and BLIP descriptions over empty templates that each test completes.
 */
#include "display/test_support/scope_test_support.h"

#include "display/test_support/test_panel_test_support.h"

frame_template scope_template{};
frame_template scope_blip_template{};

frame_desc scope_frame_desc =
    square_frame_desc(object_head("SCOPE", -100, 100, -100, 100), &scope_template, -100, 100, true);

crt_desc scope_radar_desc = [] {
  crt_desc d = square_crt_desc("radar", -50, 50);
  // Replaces the zero box from square_crt_desc with the PPI's -50..50 square.
  d.head = object_head("radar", -50, 50, -50, 50);
  return d;
}();

frame_desc scope_blip_desc = square_frame_desc(object_head("BLIP", -1, 1, -1, 1), &scope_blip_template, -1, 1, false);
