// Building the node tree (the build stack the generated frame constructors
// drive) and walking it.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

// Builder calls. Every begin makes the new node current; its end makes the
// parent current again.
void KX_begin_init_gnode(gnode* node, uint32_t kind);
void KX_end_init_gnode();
void KX_init_object_gnode(gobject* object, const object_desc* desc);
void KX_finish_object_init(gobject* object);
// How every object's constructor starts: its class first (the node's set-up
// reads it), then its node from the description's head (none without one).
template <typename Desc>
void KX_start_object(gobject* object, const class_record* cls, const Desc* desc) {
  object->cls = cls;
  KX_init_object_gnode(object, desc ? &desc->head : nullptr);
  KX_finish_object_init(object);
}
inline void KX_end_object_gnode() { KX_end_init_gnode(); }
inline void KX_end_state_gnode() { KX_end_init_gnode(); }
inline void KX_end_moving_gnode() { KX_end_init_gnode(); }
inline void KX_end_group_gnode() { KX_end_init_gnode(); }
inline void KX_end_disjoint_group_gnode() { KX_end_init_gnode(); }
gnode* KX_begin_state_gnode(int32_t n, const node_transform* transform);
gnode* KX_begin_moving_gnode();
void KX_init_static_gnode(int32_t n, gnode_draw_fn draw, uint32_t layer_index);
gnode* KX_init_user_gnode(void* user1, void* user2, gnode_draw_fn draw, uint32_t layer_index);
gnode* KX_begin_group_gnode(gnode* node);
gnode* KX_begin_disjoint_group_gnode(gnode* node);
void KX_set_gnode_disjoint();
void KX_set_gnode_background(int32_t color, float x1, float x2, float y1, float y2);
void KX_set_crt_background_color(int32_t color);
void KX_set_current_gnode(gnode* node);
gnode* KX_get_current_gnode();
gnode* KX_get_current_frame();
int32_t KX_get_build_depth();

// Completes an object without entering it into its frame's active list:
// for classes that decide that themselves.
void KX_finish_object_init_passive(gobject* object);
// Enters an object into its owner frame's active-object list, parents ahead
// of their descendants.
void KX_add_active_object(gobject* object);

// Erase requests of a nested CRT go to the node that hosts it.
void KX_set_erase_in_host(bool on);

// Navigation, without side effects.
gnode* KX_get_gnode_parent(const gnode* node);
gnode* KX_first_flat_child(const gnode* node);
gnode* KX_next_flat_node(const gnode* node);
gobject* KX_get_enclosing_crt(gnode* node);
gnode* KX_get_owner_frame(gnode* frame);
bool KX_is_ancestor(const gnode* ancestor, const gnode* node);
// Whether node is top or lies below it.
inline bool KX_lies_under(const gnode* node, const gnode* top) {
  return node && (node == top || KX_is_ancestor(top, node));
}
bool KX_gnode_is_shown(const gnode* node);
void KX_for_each_gnode_of_kind(gnode* node, uint32_t kind, void (*fn)(gnode* node));
gobject* KX_get_transform_anchor(gobject* object);
// The pixel viewport of the nearest ancestor that draws in a viewport of
// its own, null when none.
const Pixel_Rect* KX_get_clip_rect(gnode* node);

// The generated description of an object.
inline const object_desc* KX_object_desc(const gobject* o) {
  return static_cast<const object_desc*>(o->descriptor);
}
