// Dirty marking and the draw traversal: nothing is drawn unless asked for,
// and a redraw touches only what is dirty, per layer and per buffer.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct crt_record;

// With double buffering (an option: on with OpenGL) every mark made for the
// buffer being drawn is also made for the other one. The requests are
// KX_REDRAW_* (display/model/gnode.h).
void KX_set_gnode_dirty(gnode* node, uint32_t request);
void KX_set_gnode_dirty_mask(gnode* node, uint32_t request, uint32_t layer_mask);
void KX_mark_overlapping(gnode* first, gnode* changed);
void KX_set_gnode_visible(gnode* node, int show);
void KX_compute_layer_masks(gnode* node);
void KX_propagate_layer_masks(gnode* node);
void KX_set_children_transparency(gnode* node, int32_t value);

// One pass over a CRT's tree: it is drawn, then what was marked for the
// other buffer becomes what the next pass draws.
void KX_draw_crt_pass(crt_record* crt);

// The traversal step for one child of its parent, and over all children.
void KX_draw_child(gnode* parent, gnode* child);
void KX_draw_children(gnode* parent);

// Default draw functions.
void KX_draw_object(gnode* object);
void KX_draw_state_gnode(gnode* node);
void KX_draw_moving_gnode(gnode* node);
void KX_draw_group_gnode(gnode* node);
void KX_draw_children_clipped(gnode* first, const float* cull_box, bool keep_dirty);
void KX_update_background_tolerance(gnode* node);
void KX_erase_background(gnode* node);
// The colour the node's frame is erased with when its background says "the
// frame's": the CRT's background colour where that frame lies at the bottom
// of what the CRT shows, else -1 (nothing to erase).
int32_t KX_frame_erase_color(gnode* node);

// The draw-rate module's part in dirty marking, drawing and the update
// cycle. The module installs it on its first use; until then it is null and
// rates cost nothing.
struct kx_draw_rates_service {
  void (*mark)(gnode* node, uint32_t layer_mask, uint32_t flags);
  void (*ancestor)(gnode* ancestor, gnode* node, uint32_t layer_mask, uint32_t flags);
  void (*draw)(gnode* node);
  // Once per iteration, after the object updates.
  void (*tick)();
};
extern const kx_draw_rates_service* kx_draw_rates;
