/*
 * Builds the display node tree through a build stack and answers questions about it afterwards.
 * KX_begin_init_gnode links a node as the next child of the current node and makes it current;
 * each begin must be balanced by KX_end_init_gnode, which returns to the parent, and leaf nodes do
 * both at once. Finishing an object gives it an erase owner, a clip rectangle, possibly a place in
 * its owner frame's active list, and an entry in a name table. Group nodes are transparent to the
 * parent lookup and to flat iteration.
 */
#include "display/model/node_tree.h"

#include <initializer_list>

#include "display/model/attr_override.h"
#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/model/display_hooks.h"
#include "display/model/frame_instance.h"
#include "display/model/lookup.h"
#include "display/model/object_services.h"
#include "display/model/tree_links.h"
#include "kernel/input/input_devices.h"
#include "support/util/mem.h"
#include "support/util/msg.h"


// KX_first_crt and KX_next_crt walk the window list through next_sibling; name lookups start from
// the root CRT.
crt_record* KX_root_crt = nullptr;
crt_record* KX_window_crt_list = nullptr;

crt_record* KX_first_crt() { return KX_window_crt_list; }

crt_record* KX_next_crt(const crt_record* crt) {
  return crt ? static_cast<crt_record*>(crt->next_sibling) : nullptr;
}

namespace {

// The build stack: entry d is the last child completed at depth d.
struct build_stack {
  // current is the node that new children attach to, and depth counts nodes begun but not ended; a
  // null last_child entry makes the next node at that depth a first child.
  gnode* current = nullptr;
  gnode** last_child = nullptr;
  int depth = 0;
  int capacity = 0;
};
build_stack stack;

bool erase_in_host = false;

void grow_stack_for_depth() {
  // Grows by 20 whenever the depth reaches capacity - 1, keeping the entries.
  while (stack.depth + 1 >= stack.capacity) {
    // KX_begin_init_gnode writes index depth + 1, so capacity must stay above it.
    stack.last_child = static_cast<gnode**>(grow_array(stack.last_child, sizeof(gnode*), 20, &stack.capacity));
  }
}

const frame_desc* frame_description(const gnode* frame) {
  const gobject* f = KX_as_object(const_cast<gnode*>(frame));
  return f ? static_cast<const frame_desc*>(f->descriptor) : nullptr;
}

// The object a state node or moving part belongs to: the current node, past
// any groups, and past a moving part to the object above it.
gobject* object_being_built() {
  gnode* n = stack.current;
  while (KX_is_group(n)) n = n->parent;
  if (n && n->kind == KX_NODE_MOVING) n = KX_get_gnode_parent(n);
  return KX_as_object(n);
}

void inherit_frame_and_owner(gnode* node) {
  // Frame and owner come from the nearest non-group parent; a node with no parent keeps its own.
  if (gnode* p = KX_get_gnode_parent(node)) {
    node->frame = p->frame;
    node->owner = p->owner;
  }
}

sub_gnode* new_sub_node(gobject* object) {
  auto* node = KX_frame_new<sub_gnode>(object ? object->frame : nullptr);
  node->transform = KX_identity_transform;
  return node;
}

gnode* owner_of(gnode* node) {
  // The root has no owner, and a CRT owns its own erases.
  if (!node->parent) return nullptr;
  if (KX_is_crt(node)) return node;
  gnode* owner = nullptr;
  const frame_desc* fd = frame_description(node->frame);
  // In an erase-through-owner frame the owner is the second object met going up through non-group
  // parents, with the node itself counting first: a needle directly in PANEL is owned by PANEL.
  // Otherwise the nearest CRT at or above the node is the owner.
  if (fd && fd->erase_through_owner) {
    int met = 0;
    for (gnode* n = node; n; n = KX_get_gnode_parent(n)) {
      if (!KX_is_object(n)) continue;
      owner = n;
      if (++met == 2) break;
    }
  } else {
    for (gnode* n = node; n; n = n->parent) {
      if (KX_is_crt(n)) {
        owner = n;
        break;
      }
    }
  }
  // With erase in host, a nested CRT hands its erases to the node above it, past groups.
  if (erase_in_host && KX_is_crt(owner) && owner->parent) owner = KX_get_gnode_parent(owner);
  return owner;
}

}  // namespace

const Pixel_Rect* KX_get_clip_rect(gnode* node) {
  // Each clipping class is asked with the child the walk came through, so it can clip some
  // children and not others; the nearest non-null answer wins.
  const gnode* child = node;
  for (gnode* n = node->parent; n; child = n, n = n->parent) {
    gobject* o = KX_as_object(n);
    if (!o || !o->cls->clip_viewport) continue;
    if (const Pixel_Rect* r = o->cls->clip_viewport(o, child)) return r;
  }
  return nullptr;
}

namespace {

void register_name(gobject* object) {
  gnode* parent = KX_get_gnode_parent(object);
  if (!parent) return;
  // A frame is registered only under a CRT or a frame-embedding parent.
  if (object->cls->flags & KX_CLASS_IS_FRAME) {
    // A frame goes into its CRT's frame table, or its Reference's table.
    if (KX_class_has(parent, KX_CLASS_EMBEDS_FRAME) || KX_is_crt(parent)) {
      KX_add_to_table(&static_cast<gcontainer*>(parent)->names, object);
    }
    return;
  }
  if (gobject* frame = KX_as_object(object->frame)) {
    if (frame != object) KX_add_to_table(&static_cast<gcontainer*>(frame)->names, object);
  }
}

void finish(gobject* object, bool may_be_active) {
  object->class_draw = object->cls->draw;
  object->owner = owner_of(object);
  object->clip_rect = KX_get_clip_rect(object);
  const object_desc* desc = KX_object_desc(object);
  const bool in_frame = object->frame && object->frame != object;
  // An object joins the active list when it may be active and is either a CRT inside a frame or
  // has input areas in its descriptor.
  if (may_be_active && ((KX_is_crt(object) && in_frame) || (desc && desc->input_areas))) {
    KX_add_active_object(object);
  }
  register_name(object);
}

}  // namespace

void KX_begin_init_gnode(gnode* node, uint32_t kind) {
  node->kind = kind;
  node->parent = stack.current;
  node->first_child = nullptr;
  node->next_sibling = nullptr;
  // A new node starts dirty on every layer, marked for full update, erase and full redraw; the
  // other buffer is marked only under double buffering.
  node->draw_flags = KX_DRAW_FULL_UPDATE | KX_DRAW_BACKGROUND_CHANGED | KX_DRAW_ERASE | KX_DRAW_FULL_REDRAW;
  node->state_flags = 0;
  node->background = nullptr;
  node->dirty = ~0u;
  node->dirty_next = KX_double_buffering() ? ~0u : 0u;
  grow_stack_for_depth();
  // At depth 0 the node is a root and is linked nowhere; otherwise it follows the last completed
  // sibling or becomes the current node's first child.
  if (stack.depth > 0) {
    if (gnode* previous = stack.last_child[stack.depth]) {
      previous->next_sibling = node;
    } else if (stack.current) {
      stack.current->first_child = node;
    }
  }
  stack.depth += 1;
  // Clearing the slot one level down starts a fresh child list for the new node.
  stack.last_child[stack.depth] = nullptr;
  stack.current = node;
}

void KX_end_init_gnode() {
  // An unbalanced end is reported and the depth reset to 0; current is left as it is.
  if (stack.depth <= 0) {
    KX_MSG_ERROR(6, 1, "KX_end_init_gnode: internal error");
    stack.depth = 0;
    return;
  }
  gnode* node = stack.current;
  if (node) {
    // The frame's description decides the flags: erase-through-owner frames mark the node,
    // no_erase_propagation stops erases at it, and otherwise a CRT stops the dirty walk.
    const frame_desc* fd = frame_description(node->frame);
    if (fd && fd->erase_through_owner) node->state_flags |= KX_ERASE_THROUGH_OWNER;
    if (fd && fd->no_erase_propagation) {
      node->state_flags |= KX_STOPS_ERASE;
    } else if (KX_is_crt(node)) {
      node->state_flags |= KX_STOPS_DIRTY_WALK;
    }
  }
  stack.depth -= 1;
  // The ended node becomes the last child at its parent's depth, so the next begin links after it.
  stack.last_child[stack.depth] = node;
  stack.current = node ? node->parent : nullptr;
}

void KX_init_object_gnode(gobject* object, const object_desc* desc) {
  KX_begin_init_gnode(object, KX_NODE_OBJECT);
  // Set after KX_begin_init_gnode clears state_flags, so a new object starts with KX_ZERO_SCALE
  // alone.
  object->state_flags = KX_ZERO_SCALE;
  object->draw = kx_tree_links->draw_object;
  object->descriptor = desc;
  if (object->cls->flags & KX_CLASS_IS_FRAME) {
    object->frame = object;
  } else {
    object->frame = object->parent ? object->parent->frame : nullptr;
  }
  object->transform = desc ? desc->transform : nullptr;
  object->name = desc ? desc->name : nullptr;
  object->next_active = nullptr;
  object->next_hashed = nullptr;
  object->overrides = nullptr;
  object->plugs = nullptr;
  if (!desc) return;
  // The descriptor adds pacing for a receive period of 2 or more, an input device when a device
  // name is given, and flashing when flashing is 1.
  if (desc->receive_period >= 2) {
    kx_tree_links->init_paced_plug_record(object, desc->receive_period);
  }
  if (desc->device_name && desc->device_name[0]) KX_bind_input_device(object);
  if (desc->flashing == 1) kx_tree_links->start_flash(object, desc->flash_period, desc->flash_duty);
}

void KX_finish_object_init(gobject* object) { finish(object, true); }
void KX_finish_object_init_passive(gobject* object) { finish(object, false); }

void KX_add_active_object(gobject* object) {
  // The active list belongs to the outermost frame that the object's frame is embedded in.
  auto* owner = static_cast<frame_instance*>(KX_get_owner_frame(object->frame));
  if (!owner) return;
  gnode* parent = KX_get_gnode_parent(object);
  gobject* after = nullptr;
  // The object goes right after its parent when the parent is listed; otherwise after the last
  // listed entry that is its ancestor; else at the head.
  for (gobject* e = owner->active; e; e = e->next_active) {
    if (e == parent) {
      after = e;
      break;
    }
    if (KX_is_ancestor(e, object)) after = e;
  }
  if (after) {
    object->next_active = after->next_active;
    after->next_active = object;
  } else {
    object->next_active = owner->active;
    owner->active = object;
  }
  if (kx_display_hooks) {
    kx_display_hooks->help_register(static_cast<frame_instance*>(object->frame), object);
  }
  if (!KX_is_crt(object)) object->transform_anchor = KX_get_transform_anchor(object);
}

gnode* KX_begin_state_gnode(int32_t n, const node_transform* transform) {
  gobject* object = object_being_built();
  gnode* node = nullptr;
  int shown = 1;
  // A class may supply the node for state n and say whether it is shown; otherwise a fresh node is
  // made and shown.
  if (object && object->cls->get_state_node) node = object->cls->get_state_node(object, n, &shown);
  if (!node) {
    node = new_sub_node(object);
    shown = 1;
  }
  KX_begin_init_gnode(node, KX_NODE_STATE);
  inherit_frame_and_owner(node);
  node->draw = object && object->cls->draw_state ? object->cls->draw_state : kx_tree_links->draw_state;
  static_cast<sub_gnode*>(node)->transform = transform ? *transform : KX_identity_transform;
  if (shown) {
    node->state_flags &= ~KX_HIDDEN;
  } else {
    // A hidden state gets no dirty layers in either buffer, so it starts with nothing to redraw.
    node->state_flags |= KX_HIDDEN;
    node->dirty = 0;
    node->dirty_next = 0;
  }
  return node;
}

gnode* KX_begin_moving_gnode() {
  gobject* object = object_being_built();
  gnode* node = object && object->cls->get_moving_node ? object->cls->get_moving_node(object) : nullptr;
  if (!node) node = new_sub_node(object);
  KX_begin_init_gnode(node, KX_NODE_MOVING);
  inherit_frame_and_owner(node);
  node->draw = object && object->cls->draw_moving ? object->cls->draw_moving : kx_tree_links->draw_moving;
  return node;
}

void KX_init_static_gnode(int32_t n, gnode_draw_fn draw, uint32_t layer_index) {
  auto* frame = static_cast<frame_instance*>(KX_get_current_frame());
  // Static nodes sit at index n of the current frame's preallocated array; nothing happens without
  // a frame or an array, or for a negative n.
  if (!frame || !frame->static_nodes || n < 0) return;
  static_gnode* node = &frame->static_nodes[n];
  node->layer_index = layer_index;
  KX_begin_init_gnode(node, KX_NODE_STATIC);
  // A leaf is ended at once, and its frame and owner come from the parent set at begin.
  KX_end_init_gnode();
  inherit_frame_and_owner(node);
  node->draw = draw;
}

gnode* KX_init_user_gnode(void* user1, void* user2, gnode_draw_fn draw, uint32_t layer_index) {
  gnode* frame = KX_get_current_frame();
  if (!frame) return nullptr;
  auto* node = KX_frame_new<user_gnode>(frame);
  node->transform = KX_identity_transform;
  node->layer_index = layer_index;
  node->user1 = user1;
  node->user2 = user2;
  KX_begin_init_gnode(node, KX_NODE_USER);
  KX_end_init_gnode();
  inherit_frame_and_owner(node);
  node->draw = draw;
  return node;
}

gnode* KX_begin_group_gnode(gnode* node) {
  gnode* parent = stack.current;
  KX_begin_init_gnode(node, KX_NODE_GROUP);
  node->draw = kx_tree_links->draw_group;
  // A group takes the frame and owner of the previously current node and returns that node.
  node->frame = parent ? parent->frame : nullptr;
  node->owner = parent ? parent->owner : nullptr;
  return parent;
}

gnode* KX_begin_disjoint_group_gnode(gnode* node) {
  gnode* parent = KX_begin_group_gnode(node);
  // The kind is switched after the begin has set the group kind and its draw routine.
  node->kind = KX_NODE_DISJOINT_GROUP;
  node->state_flags |= KX_DISJOINT_CHILDREN;
  return parent;
}

void KX_set_gnode_disjoint() {
  if (stack.current) stack.current->state_flags |= KX_DISJOINT_CHILDREN;
}

void KX_set_gnode_background(int32_t color, float x1, float x2, float y1, float y2) {
  gnode* node = stack.current;
  if (!node || !node->frame) return;
  auto* bg = KX_frame_new<background_record>(node->frame);
  *bg = background_record{color, x1, x2, y1, y2, 0.0f, 0.0f, node->layer_mask};
  node->background = bg;
}

void KX_set_crt_background_color(int32_t color) {
  if (KX_is_crt(stack.current)) static_cast<crt_record*>(stack.current)->background_color = color;
}

void KX_set_current_gnode(gnode* node) { stack.current = node; }
gnode* KX_get_current_gnode() { return stack.current; }
gnode* KX_get_current_frame() { return stack.current ? stack.current->frame : nullptr; }
int32_t KX_get_build_depth() { return stack.depth; }

void KX_set_erase_in_host(bool on) { erase_in_host = on; }

gnode* KX_get_gnode_parent(const gnode* node) {
  gnode* p = node ? node->parent : nullptr;
  while (KX_is_group(p)) p = p->parent;
  return p;
}

gnode* KX_first_flat_child(const gnode* node) {
  gnode* c = node ? node->first_child : nullptr;
  // Groups are entered down to their first child; an empty group gives whatever follows it.
  while (KX_is_group(c)) {
    if (c->first_child) {
      c = c->first_child;
    } else {
      // An empty group stands for nothing: go on after it.
      return KX_next_flat_node(c);
    }
  }
  return c;
}

gnode* KX_next_flat_node(const gnode* node) {
  const gnode* n = node;
  while (n) {
    // Takes the next sibling, descending into groups and skipping empty ones; a run that ends in
    // an empty group continues from that group. With no sibling the walk climbs only out of
    // groups. Example: for A, G{B, C}, D, B follows A and D follows C.
    if (gnode* s = n->next_sibling) {
      while (KX_is_group(s)) {
        if (s->first_child) {
          s = s->first_child;
        } else if (s->next_sibling) {
          s = s->next_sibling;
        } else {
          n = s;
          s = nullptr;
          break;
        }
      }
      if (s) return s;
      continue;
    }
    if (!KX_is_group(n->parent)) return nullptr;
    n = n->parent;
  }
  return nullptr;
}

gobject* KX_get_enclosing_crt(gnode* node) {
  // Uses raw parent links and counts the node itself.
  for (gnode* n = node; n; n = n->parent) {
    if (KX_is_crt(n)) return static_cast<gobject*>(n);
  }
  return nullptr;
}

gnode* KX_get_owner_frame(gnode* frame) {
  gnode* f = frame;
  while (f) {
    gnode* p = KX_get_gnode_parent(f);
    // Climbs while the frame's parent, past groups, embeds frames and lies in another frame: INNER
    // inside ref inside PANEL gives PANEL.
    if (!KX_class_has(p, KX_CLASS_EMBEDS_FRAME) || !p->frame || p->frame == f) break;
    f = p->frame;
  }
  return f;
}

bool KX_is_ancestor(const gnode* ancestor, const gnode* node) {
  // A node is not its own ancestor, and a null node has none.
  for (const gnode* n = node ? node->parent : nullptr; n; n = n->parent) {
    if (n == ancestor) return true;
  }
  return false;
}

bool KX_gnode_is_shown(const gnode* node) {
  for (const gnode* n = node; n; n = n->parent) {
    if (n->state_flags & KX_HIDDEN) return false;
  }
  return true;
}

void KX_for_each_gnode_of_kind(gnode* node, uint32_t kind, void (*fn)(gnode* node)) {
  if (!node) return;
  // The function may unlink what it is given: take the links first.
  gnode* child = node->first_child;
  // Pre-order: each node is visited before its children.
  if (node->kind == kind) fn(node);
  while (child) {
    gnode* next = child->next_sibling;
    KX_for_each_gnode_of_kind(child, kind, fn);
    child = next;
  }
  // A CRT also visits its frames (foreground, icons, then maps, each list from its tail), reading
  // the previous link before each visit.
  if (KX_is_crt(node)) {
    auto* crt = static_cast<crt_record*>(node);
    for (frame_list* list : {&crt->foreground, &crt->icons, &crt->maps}) {
      for (frame_instance* f = list->tail; f;) {
        frame_instance* previous = f->previous;
        KX_for_each_gnode_of_kind(f, kind, fn);
        f = previous;
      }
    }
  }
}

gobject* KX_get_transform_anchor(gobject* object) {
  gobject* last = nullptr;
  // Walks up through non-group parents to the nearest object with a descriptor transform, a matrix
  // override or a frame class. A transformed state node or a moving part stops the walk, and the
  // last object passed becomes the anchor.
  for (gnode* n = object; n; n = KX_get_gnode_parent(n)) {
    if (gobject* o = KX_as_object(n)) {
      const object_desc* desc = KX_object_desc(o);
      if ((desc && desc->transform) || (o->overrides && o->overrides->matrix) ||
          (o->cls->flags & KX_CLASS_IS_FRAME)) {
        return o;
      }
      last = o;
    } else if ((n->kind == KX_NODE_STATE && static_cast<sub_gnode*>(n)->transform.flags != 0) ||
               n->kind == KX_NODE_MOVING) {
      break;
    }
  }
  return last ? last : object;
}
