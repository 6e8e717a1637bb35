// The Plot class: creation, the class operations and the frame-removal hook.
#include "display/classes/plot/plot_private.h"

#include "display/classes/plot/plot_internal.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "display/classes/instrument.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/update/redraw.h"
#include "support/data_set/data_set.h"
#include "support/util/mem.h"

namespace {

// Makes a shallow copy in the frame's pool; null when there is no source or the allocation fails.
template <typename T>
T* pool_copy(gnode* frame, const T* from) {
  if (!from) return nullptr;
  auto* to = static_cast<T*>(KX_frame_alloc(frame, sizeof(T)));
  if (to) *to = *from;
  return to;
}

// The label is copied too, so the copied tick no longer points into the descriptor's label.
plot_tick* copy_tick(gnode* frame, const plot_tick* from) {
  plot_tick* t = pool_copy(frame, from);
  if (t) t->label = pool_copy(frame, from->label);
  return t;
}

// Copies the ticks and grid as well, so changes to a plot's axes never reach the descriptor or
// another plot using it.
plot_axis* copy_axis(gnode* frame, const plot_axis* from) {
  plot_axis* a = pool_copy(frame, from);
  if (!a) return nullptr;
  a->major = copy_tick(frame, from->major);
  a->minor = copy_tick(frame, from->minor);
  a->grid = pool_copy(frame, from->grid);
  return a;
}

// A plot without the axes it draws against gets linear ones of range 1 so
// that nothing it does divides by nothing.
plot_axis* default_axis(gnode* frame) {
  static const plot_axis unit = {KX_PLOT_LINEAR, 10.0f, 1.0f, 0.0f, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr};
  return pool_copy(frame, &unit);
}

void copy_pairs(plot_object* p, const plot_descriptor* d) {
  // There is always at least one pair: a descriptor without pairs, or with a count of 0, gets one
  // pair with two default axes; a failed allocation leaves the count at 0.
  const int32_t n = d && d->pairs && d->pair_count > 0 ? d->pair_count : 1;
  p->pair_count = n;
  p->pairs = static_cast<plot_axis_pair*>(KX_frame_alloc(p->frame, sizeof(plot_axis_pair) * static_cast<size_t>(n)));
  if (!p->pairs) {
    p->pair_count = 0;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    plot_axis_pair& to = p->pairs[i];
    if (d && d->pairs && d->pair_count > 0) to = d->pairs[i];
    to.x = to.x ? copy_axis(p->frame, to.x) : default_axis(p->frame);
    to.y = to.y ? copy_axis(p->frame, to.y) : default_axis(p->frame);
  }
}

// The line styles of the two line groups become the run-time ids of the
// template's line-style rows; textures stay rows.
int16_t linestyle_id(const gobject* o, int16_t row) {
  const auto* f = static_cast<const frame_instance*>(o->frame);
  const frame_desc* fd = f ? KX_frame_description(f) : nullptr;
  const frame_template* t = fd ? fd->tmpl : nullptr;
  // A row outside the template's line-style table is kept unchanged; for example, row 2 of a
  // five-row table becomes that row's linestyle_index.
  if (!t || !t->linestyles || t->linestyle_count <= 0 || row < 0 || row >= t->linestyle_count) return row;
  return t->linestyles[row].linestyle_index;
}

void copy_attr_rows(plot_object* p, const plot_descriptor* d) {
  // A descriptor without rows gives a count of 0 but still one allocated row; for example, 0 rows
  // allocates 1 and reports 0.
  const int32_t n = d && d->attr_rows && d->attr_row_count > 0 ? d->attr_row_count : 0;
  // Row 0 always exists in memory: node 0's groups point into it.
  const size_t rows = static_cast<size_t>(n > 0 ? n : 1);
  p->attr_rows = static_cast<plot_attr_row*>(KX_frame_alloc(p->frame, sizeof(plot_attr_row) * rows));
  p->attr_row_count = p->attr_rows ? n : 0;
  if (!p->attr_rows) return;
  for (int32_t i = 0; i < n; ++i) {
    plot_attr_row& r = p->attr_rows[i];
    r = d->attr_rows[i];
    r.lines.style = linestyle_id(p, r.lines.style);
    r.drops.style = linestyle_id(p, r.drops.style);
  }
}

void make_store(plot_object* p) {
  plot_data_set_node& n = p->node0;
  n.store = nullptr;
  // A capacity of 0 or less gives no store. The store holds capacity points, two floats and one
  // colour word each, and is attached only when every allocation succeeds; filled starts at -1.
  if (n.capacity <= 0) return;
  auto* s = static_cast<plot_point_store*>(KX_frame_alloc(p->frame, sizeof(plot_point_store)));
  if (!s) return;
  const size_t cap = static_cast<size_t>(n.capacity);
  s->xy = static_cast<float*>(KX_frame_alloc(p->frame, sizeof(float) * 2 * cap));
  s->colors = static_cast<uint32_t*>(KX_frame_alloc(p->frame, sizeof(uint32_t) * cap));
  if (!s->xy || !s->colors) return;
  s->write_index = 0;
  s->filled = -1;
  s->redraw[0] = s->redraw[1] = plot_redraw_record{};
  n.store = s;
}

// True while a frame's plot listeners are removed, so a data-set change then marks no plot for
// redraw.
bool removing_frame = false;

struct remembered_listener {
  uint32_t data_set;
  data_set_listener* listener;
};
// Set only while the listener walk of KX_plot_frame_removed runs; outside it both are null and
// remember_plot_listener does nothing.
std::vector<remembered_listener>* frame_listeners = nullptr;
frame_instance* frame_being_removed = nullptr;

void remember_plot_listener(uint32_t data_set, data_set_listener* l) {
  // A listener's data is the plot node; only listeners whose plot is the frame or lies under it
  // are kept.
  if (!l || !l->data || !frame_being_removed) return;
  const auto* node = static_cast<const gnode*>(l->data);
  if (node == frame_being_removed || KX_is_ancestor(frame_being_removed, node)) {
    frame_listeners->push_back({data_set, l});
  }
}

// The chain is cut from the built-in node before each attached node is released, so the plot never
// points at a released node.
void release_attached_nodes(gnode* node) {
  plot_object* p = KX_as_plot(node);
  if (!p) return;
  plot_data_set_node* n = p->node0.next;
  p->node0.next = nullptr;
  while (n) {
    plot_data_set_node* next = n->next;
    KX_plot_release_node(n);
    n = next;
  }
}

void set_optimised(gnode* node) {
  if (plot_object* p = KX_as_plot(node)) p->optimised = 1;
}
void clear_optimised(gnode* node) {
  if (plot_object* p = KX_as_plot(node)) p->optimised = 0;
}

}  // namespace

// Tells plots from other nodes by class code, so the walks over object nodes act only on plots.
plot_object* KX_as_plot(gnode* node) {
  return KX_class_code(node) == KX_CLASS_PLOT ? static_cast<plot_object*>(node) : nullptr;
}

void KX_plot_create(plot_object* p, const plot_descriptor* d, sub_gnode* representations) {
  KX_start_object(p, &KX_plot_class, d);
  KX_check_description(p, d);
  p->desc = d;
  p->class_descriptor = d;
  // Pairs are copied first and the built-in node after, with its links, data set and flags
  // cleared; the attribute rows must exist before the built-in node's groups point into row 0, and
  // the store is made last because its size is the built-in node's capacity.
  copy_pairs(p, d);
  p->node0 = d && d->builtin ? *d->builtin : plot_data_set_node{};
  p->node0.next = p->node0.previous = nullptr;
  p->node0.links = nullptr;
  p->node0.data_set = 0;
  p->node0.flags = 0;
  p->representations = representations;
  p->viewport = Pixel_Rect{};
  p->viewport_matrix = Matrix_2D{};
  p->viewport_valid = 1;
  p->optimised = 0;
  copy_attr_rows(p, d);
  p->data_area = sub_gnode{};
  p->data_area.transform = KX_identity_transform;
  if (p->attr_rows) {
    p->node0.drops = &p->attr_rows[0].drops;
    p->node0.lines = &p->attr_rows[0].lines;
    p->node0.fill = &p->attr_rows[0].fill;
  }
  make_store(p);
  KX_add_frame_unload_listener(KX_plot_frame_removed);
}

gnode* KX_plot_get_state_node(gobject* object, int n, int* is_new) {
  auto* p = static_cast<plot_object*>(object);
  if (is_new) *is_new = 1;
  // State nodes are counted by pair 0's representations; is_new is set to 1 even when no node is
  // returned.
  const int32_t count = p->pairs && p->pair_count > 0 ? p->pairs[0].representation_count : 0;
  if (!p->representations || n < 1 || n > count) return nullptr;
  return &p->representations[n - 1];
}

gnode* KX_plot_get_moving_node(gobject* object) { return &static_cast<plot_object*>(object)->data_area; }

void KX_plot_draw(gnode* node) {
  const bool whole = (node->draw_flags & KX_DRAW_FULL_REDRAW) != 0;
  // Moving children are always drawn, other non-state children only on a full redraw, and state
  // children never here; the next sibling is read before drawing.
  for (gnode* c = node->first_child; c;) {
    gnode* next = c->next_sibling;
    if (c->kind == KX_NODE_MOVING || (c->kind != KX_NODE_STATE && whole)) KX_draw_child(node, c);
    c = next;
  }
}

void KX_plot_draw_moving_part(gnode* node) {
  plot_object* p = KX_as_plot(KX_get_gnode_parent(node));
  if (!p || !p->pairs) return;
  // A full redraw marks the store's first redraw record full and draws the axes; fills, drop lines
  // and points then follow in that order on every call.
  if (p->draw_flags & KX_DRAW_FULL_REDRAW) {
    if (p->node0.store) p->node0.store->redraw[0].level = KX_PLOT_REDRAW_FULL;
    KX_plot_draw_axes(p);
  }
  KX_plot_draw_fills(p);
  KX_plot_draw_droplines(p);
  KX_plot_draw_points(p);
}

void KX_plot_set_optimization_all(int on) {
  // Sets or clears the optimised flag of every plot under the root.
  KX_for_each_gnode_of_kind(KX_root_crt, KX_NODE_OBJECT, on ? set_optimised : clear_optimised);
}

char* KX_plot_axis_name(char* buffer, size_t size, int32_t axis) {
  if (!buffer || size == 0) return buffer;
  if (axis == 0) {
    snprintf(buffer, size, "XAXIS");
  } else if (axis == 1) {
    snprintf(buffer, size, "YAXIS");
  } else {
    // The pair counted from 1; an arithmetic shift, as for every axis number.
    const long pair = static_cast<long>(axis >> 1) + 1;
    snprintf(buffer, size, (axis & 1) ? "NYAXIS(%ld)" : "NXAXIS(%ld)", pair);
  }
  return buffer;
}

void KX_plot_data_set_changed(void* plot) {
  // A plot whose frame is going is not asked to draw again.
  if (removing_frame || !plot) return;
  KX_set_gnode_dirty(static_cast<gnode*>(plot), KX_REDRAW_ERASE);
}

void KX_plot_frame_removed(frame_instance* frame) {
  if (!frame) return;
  // Listeners are collected during the walk and removed only after it ends, so the list being
  // walked is not changed while it runs.
  std::vector<remembered_listener> found;
  frame_listeners = &found;
  frame_being_removed = frame;
  data_set_for_each_listener(remember_plot_listener);
  frame_being_removed = nullptr;
  frame_listeners = nullptr;
  removing_frame = true;
  for (const remembered_listener& r : found) {
    data_set_remove_listener(r.data_set, r.listener);
    data_set_free_listener(r.listener);
  }
  // The nodes of attached data sets come from the allocator, not the pool.
  KX_for_each_gnode_of_kind(frame, KX_NODE_OBJECT, release_attached_nodes);
  removing_frame = false;
}

namespace {
// Plugs 0 to 7 receive, 8 to 11 send.
const int32_t plot_plug_directions[12] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
}  // namespace

// Twelve plugs: 0 to 7 receive and 8 to 11 send the X and Y minimum and range; the data area is
// the moving node, drawn on its own layer.
const class_record KX_plot_class = {
    .class_code = KX_CLASS_PLOT,
    .class_name = "Plot",
    .own_viewport = 1,
    .plug_count = 12,
    .plug_directions = plot_plug_directions,
    .receive_plugs = KX_plot_receive_plugs,
    .draw = KX_plot_draw,
    .draw_moving = KX_plot_draw_moving_part,
    .get_state_node = KX_plot_get_state_node,
    .get_moving_node = KX_plot_get_moving_node,
    .flags = KX_CLASS_DRAWS_ON_LAYER | KX_CLASS_MOVING_ON_LAYER,
    .input_code = 12,  // P_PLOT
    .message_name = "Plot",
};
