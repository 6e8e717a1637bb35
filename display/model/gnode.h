// The node tree: every CRT, frame, object and sub-node starts with a gnode.
#pragma once

#include <cstdint>

#include "display/model/node_transform.h"
#include "graphics/gil/gil.h"
#include "kernel/main/options.h"

struct gnode;
struct gobject;
struct class_record;
struct Plug_Record;
struct Attr_Override;

using gnode_draw_fn = void (*)(gnode* node);

enum gnode_kind : uint32_t {
  KX_NODE_OBJECT = 1,
  KX_NODE_STATE = 2,
  KX_NODE_MOVING = 3,
  KX_NODE_STATIC = 4,
  KX_NODE_PRE_USER = 6,
  KX_NODE_POST_USER = 7,
  KX_NODE_GROUP = 8,
  KX_NODE_DISJOINT_GROUP = 9,
  KX_NODE_USER = 10,
};

// state_flags bits.
enum : int16_t {
  KX_STOPS_DIRTY_WALK = 1,
  KX_ERASE_THROUGH_OWNER = 2,
  KX_HIDDEN = 4,
  KX_ZERO_SCALE = 8,
  KX_DISJOINT_CHILDREN = 16,
  KX_STOPS_ERASE = 32,
  KX_DIRTY_MARKER = 64,
  KX_RATE_CONTROLLED = 0x80,
  KX_RATE_EXEMPT = 0x100,
  KX_HELP_NAMED = 0x200,
  KX_NO_POINTER_HIT = 0x400,
  KX_CULLED = 0x800,
};

// draw_flags bits.
enum : uint8_t {
  KX_DRAW_FULL_UPDATE = 1,
  KX_DRAW_PROPAGATE = 2,
  KX_DRAW_BELOW_DIRTY = 4,
  KX_DRAW_BACKGROUND_CHANGED = 8,
  KX_DRAW_ERASE = 16,
  KX_DRAW_FULL_REDRAW = 32,
};

// Request flags of a redraw (KX_set_gnode_dirty).
enum : uint32_t {
  KX_REDRAW_LAYERS = 0,
  KX_REDRAW_FULL_UPDATE = 1,  // matrices, tolerances, erase, full redraw
  KX_REDRAW_ERASE = 16,  // erase and redraw fully
};

// Double buffering (an option: on with OpenGL): each node keeps its dirty
// layers and draw flags for the other buffer too.
inline bool KX_double_buffering() { return KX_options.double_buffering != 0; }

// What a node covers in its own coordinates, restored before it redraws.
struct background_record {
  int32_t color;  // colour index; -2: the erase colour of the frame
  float x1, x2, y1, y2;
  float tolerance_x, tolerance_y;
  uint32_t layer_mask;
};

struct gnode {
  uint32_t kind;
  gnode* parent;  // a frame's parent is its CRT or Reference, though not its child
  gnode* first_child;
  gnode* next_sibling;
  gnode* owner;  // receives the erase requests of this node
  uint32_t layer_mask;
  gnode* frame;  // enclosing frame; a frame is its own
  gnode_draw_fn draw;
  uint32_t dirty;  // layers to redraw in the buffer being drawn
  uint32_t dirty_next;  // the same for the other buffer (double buffering)
  uint8_t draw_flags;
  uint8_t draw_flags_next;
  int16_t state_flags;
  background_record* background;
};

// A 64-bucket name table, chained through gobject::next_hashed.
struct name_hash {
  gobject* bucket[64];
};

// Object nodes: every object, frame and CRT.
struct gobject : gnode {
  const class_record* cls;
  const void* descriptor;  // the generated description
  const char* name;
  char* full_name;  // dotted name, built on first use
  gnode_draw_fn class_draw;
  const Pixel_Rect* clip_rect;  // viewport of the nearest viewport ancestor
  gobject* next_active;
  gobject* transform_anchor;
  Plug_Record* plugs;
  Attr_Override* overrides;
  gobject* next_hashed;
  node_transform* transform;
  Matrix_2D matrix;  // saved at the last full draw
  const void* class_descriptor;
};

// The objects whose class data starts with a name table: frames (their
// objects), CRTs and PPIs (their frames) and References (the frame they embed).
struct gcontainer : gobject {
  name_hash names;
};

// Static graphics drawn by a generated routine (kind 4).
struct static_gnode : gnode {
  uint32_t layer_index;  // entry of the frame's layer triple
};

// State nodes (kind 2) and moving parts (kind 3).
struct sub_gnode : gnode {
  node_transform transform;
  Matrix_2D matrix;
};

// User-draw nodes (kind 10).
struct user_gnode : gnode {
  node_transform transform;
  uint32_t layer_index;
  void* user1;
  void* user2;
};

// User drawing before (kind 6) or after (kind 7) the node it is attached to.
struct udraw_node : gnode {
  void (*user_fn)(const Pixel_Rect* clip);
  uint32_t layer;  // 0..2 entry of the layer triple, 3 current layer, 4 user underlay
  uint8_t has_test;
  uint8_t replace;
};

inline bool KX_is_object(const gnode* n) { return n && n->kind == KX_NODE_OBJECT; }
inline bool KX_is_group(const gnode* n) {
  return n && (n->kind == KX_NODE_GROUP || n->kind == KX_NODE_DISJOINT_GROUP);
}
inline gobject* KX_as_object(gnode* n) { return KX_is_object(n) ? static_cast<gobject*>(n) : nullptr; }
