// For benchmarks: a root CRT of its own, square and as many pixels wide as
// world units, and the redraw an iteration makes of it when dirty, without
// the window, damage and redraw-rate work around it, so that a benchmark
// measures the drawing of its nodes alone.
#pragma once

#include "display/frames/crt.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "graphics/gil/gil.h"
#include "support/util/mem.h"

inline crt_record* bench_root_crt(int pixels) {
  auto* desc = mem_new<crt_desc>();
  desc->head.name = "";
  desc->design[1] = desc->design[3] = pixels;
  desc->range_x = desc->range_y = pixels;
  desc->world_units = 1;
  desc->unit_factor = 1;
  auto* root = mem_new<crt_record>();
  KX_set_current_gnode(nullptr);
  KX_crt_init(root, desc);
  KX_end_object_gnode();
  root->viewport = Pixel_Rect{0, static_cast<int16_t>(pixels - 1), 0, static_cast<int16_t>(pixels - 1)};
  root->viewport_valid = 1;
  KX_root_crt = root;
  return root;
}

inline void bench_redraw(crt_record* root) {
  if (!root->dirty) return;
  KX_prim_reset_matrices();
  KX_draw_crt_pass(root);
}
