// A frame instance: one block that holds the frame node followed by the
// nodes of all its objects; everything it allocates later comes from its
// pool and goes with it.
#pragma once

#include <cstdint>

#include "display/model/class_record.h"
#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct Plug_Entry;
struct collector;
struct dialog_record;

constexpr int KX_COLLECTOR_LISTS = 128;

enum frame_kind : uint32_t {
  FOREGROUND_FRAME = 0,
  MAP_FRAME = 1,
  FIXED_ICON_FRAME = 2,
  ROTATING_ICON_FRAME = 3,
  PPI_TARGET_FRAME = 4,  // bit added to the others
  RASTER_FRAME = 8,
};

constexpr uint32_t KX_NO_LAYER = 1024;

struct frame_instance : gcontainer {  // names: the frame's objects
  uint32_t frame_kind;  // as loaded, PPI-target bit included
  uint32_t instance;
  frame_instance* previous;  // backward link in the CRT list
  Plug_Entry* spare_plug_entries;  // free list of the constructor's entries
  static_gnode* static_nodes;
  gobject* first_receiver;  // the frame's range in the receive chain
  gobject* last_receiver;
  gobject* active;  // active-object list
  void* frame_pool;  // marked-memory head; the block itself is its first chunk
  frame_instance* collector_next[KX_COLLECTOR_LISTS];
  frame_instance* collector_previous[KX_COLLECTOR_LISTS];
  collector* collectors[KX_COLLECTOR_LISTS];
  node_transform frame_transform;
  int32_t color_count;
  Frame_Color* colors;
  int32_t color_capacity;
  const dialog_record* dialog;
  gobject* dialog_ordered;
  gobject* dialog_unordered;
  frame_instance* dialog_next_frame;
  frame_instance* sub_frames;  // chain of frames embedded through References
  uint32_t layers[3];  // under, animation, over
  void* ppi_target;
  // Visual priority level, 0..255: within a CRT list a higher level is
  // drawn first, so level 0 lies on top.
  int32_t level;
};

// The node as a frame; null when it is none.
inline frame_instance* KX_as_frame(gnode* node) {
  return KX_is_frame(node) ? static_cast<frame_instance*>(node) : nullptr;
}

inline uint32_t KX_frame_base_kind(const frame_instance* f) { return f->frame_kind & ~uint32_t{PPI_TARGET_FRAME}; }

inline const frame_desc* KX_frame_description(const frame_instance* f) {
  return static_cast<const frame_desc*>(f->class_descriptor);
}

// Every registry that keeps pointers into frames listens here: it is called
// with each frame being unloaded, before the frame's memory goes (pointer
// input, help, dialog order, keyboard connections, user drawing, rasters,
// PPIs, plots, draw rates, GDI objects, audio and video).
using frame_unload_listener = void (*)(frame_instance* frame);
void KX_add_frame_unload_listener(frame_unload_listener listener);
void KX_remove_frame_unload_listener(frame_unload_listener listener);
// Called by the frame module as it unloads the frame.
void KX_tell_frame_unload_listeners(frame_instance* frame);
