/*
 * Turns a node's redraw request into the dirty-layer masks and draw flags that the redraw reads,
 * and keeps each node's layer mask (the layers it draws on) in step with its children.
 * KX_set_gnode_dirty reads the node's layer_mask, so masks must be computed first:
 * KX_compute_layer_masks, then KX_propagate_layer_masks after a change. Each request walks from
 * the node to the top. On the way it hands rate-controlled requests to the kx_draw_rates service,
 * marks the path below-dirty, places the erase on a node that can clear the area, and dirties
 * later siblings and CRT frames that share layers. With double buffering, each change is also
 * copied into the *_next fields.
 */
#include <initializer_list>

#include "display/model/attr_override.h"
#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/update/damage.h"
#include "display/model/frame_instance.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"

// Installed by the draw-rate code on its first use; KX_set_gnode_dirty calls through it only when
// it is set.
const kx_draw_rates_service* kx_draw_rates = nullptr;

namespace {

// The flags an erase needs; of a request, only these reach the requesting node's draw_flags_next.
constexpr uint8_t kEraseFlags = KX_DRAW_PROPAGATE | KX_DRAW_ERASE | KX_DRAW_FULL_REDRAW;

// The request's low byte plus PROPAGATE, each flag pulling in the next: a request with FULL_UPDATE
// alone gives FULL_UPDATE | ERASE | FULL_REDRAW | PROPAGATE.
uint8_t flags_from_request(uint32_t request) {
  auto f = static_cast<uint8_t>((request & 0xFF) | KX_DRAW_PROPAGATE);
  if (f & KX_DRAW_FULL_UPDATE) f |= KX_DRAW_ERASE;
  if (f & KX_DRAW_ERASE) f |= KX_DRAW_FULL_REDRAW;
  return f;
}

void add_flags_both(gnode* n, uint8_t flags) {
  n->draw_flags |= flags;
  if (KX_double_buffering()) n->draw_flags_next |= flags;
}

// Has effect only on a CRT node, whose repaint_layers gain the layers.
void add_repaint(gnode* crt_node, uint32_t layers) {
  if (!KX_is_crt(crt_node)) return;
  auto* crt = static_cast<crt_record*>(crt_node);
  crt->repaint_layers |= layers;
  if (KX_double_buffering()) crt->repaint_layers_next |= layers;
}

// A CRT can always clear its area; any other node needs a background with a color of zero or more,
// or an erase color from its frame.
bool can_erase(gnode* n) {
  if (KX_is_crt(n)) return true;
  const background_record* bg = n->background;
  return bg && (bg->color >= 0 || KX_frame_erase_color(n) != -1);
}

// The frames drawn over a node whose parent is a CRT, as the CRT's draw order
// gives them, share the node's change.
void mark_frames_drawn_over(crt_record* crt, gnode* current, gnode* changed) {
  // The lists draw in the order maps, icons, foreground, or foreground first when foreground_below
  // is set. A change to a node that is not a frame marks all three lists; a change to a frame
  // marks only the lists drawn after its own kind.
  const bool frame = KX_is_frame(current);
  const uint32_t kind = frame ? static_cast<frame_instance*>(current)->frame_kind : 0;
  bool maps, icons, foreground;
  if (!crt->foreground_below) {
    maps = !frame;
    icons = !frame || kind == MAP_FRAME || kind == RASTER_FRAME;
    foreground = !frame || kind == MAP_FRAME || kind == FIXED_ICON_FRAME || kind == ROTATING_ICON_FRAME ||
                 kind == RASTER_FRAME;
  } else {
    foreground = !frame;
    maps = !frame || kind == FOREGROUND_FRAME;
    icons = !frame || kind == FOREGROUND_FRAME || kind == MAP_FRAME || kind == RASTER_FRAME;
  }
  if (maps) KX_mark_overlapping(crt->maps.head, changed);
  if (icons) KX_mark_overlapping(crt->icons.head, changed);
  if (foreground) KX_mark_overlapping(crt->foreground.head, changed);
}

// Every frame in the CRT's three lists adds its layers to the CRT's mask.
uint32_t frames_mask(const crt_record* crt) {
  uint32_t mask = 0;
  for (const frame_list* list : {&crt->foreground, &crt->icons, &crt->maps}) {
    for (const frame_instance* f = list->head; f; f = static_cast<frame_instance*>(f->next_sibling)) {
      mask |= f->layer_mask;
    }
  }
  return mask;
}

// The bit of the layer at index 0 to 2 of the node's frame; zero without a frame or for a higher
// index.
uint32_t frame_layer_bit(const gnode* n, uint32_t index) {
  const auto* f = static_cast<const frame_instance*>(n->frame);
  if (!f || index > 2) return 0;
  return KX_layer_bit(static_cast<int32_t>(f->layers[index]));
}

// Layers 3 and 4 take a fixed bit, with 4 taking the user underlay instead when one is set. Layers
// 0 to 2 index the frame's layers, or the default layers when the node has no frame. Any other
// layer gives no bit.
uint32_t user_drawing_mask(const udraw_node* n) {
  switch (n->layer) {
    case 3:
      return 0x40000000u;
    case 4: {
      const uint32_t underlay = KX_get_user_underlay_layer();
      return underlay != KX_NO_LAYER ? KX_layer_bit(static_cast<int32_t>(underlay)) : 0x40000000u;
    }
    default:
      break;
  }
  if (n->layer > 2) return 0;
  if (n->frame) return frame_layer_bit(n, n->layer);
  uint32_t layers[3];
  KX_get_default_layers(&layers[0], &layers[1], &layers[2]);
  return KX_layer_bit(static_cast<int32_t>(layers[n->layer]));
}

uint32_t class_flags(const gnode* n) {
  const gobject* o = KX_is_object(n) ? static_cast<const gobject*>(n) : nullptr;
  return o && o->cls ? o->cls->flags : 0;
}

// The mask a node takes from its own kind and its children's current masks.
uint32_t own_mask(gnode* n) {
  // Static, user and user-drawing nodes take one layer and ignore their children. A moving node
  // takes its frame's layer 1 only under a class with KX_CLASS_MOVING_ON_LAYER; otherwise it falls
  // through to the general case.
  switch (n->kind) {
    case KX_NODE_STATIC:
      return frame_layer_bit(n, static_cast<static_gnode*>(n)->layer_index);
    case KX_NODE_USER:
      return frame_layer_bit(n, static_cast<user_gnode*>(n)->layer_index);
    case KX_NODE_PRE_USER:
    case KX_NODE_POST_USER:
      return user_drawing_mask(static_cast<udraw_node*>(n));
    case KX_NODE_MOVING:
      if (class_flags(KX_get_gnode_parent(n)) & KX_CLASS_MOVING_ON_LAYER) return frame_layer_bit(n, 1);
      break;
    default:
      break;
  }
  uint32_t mask = 0;
  if (class_flags(n) & KX_CLASS_DRAWS_ON_LAYER) mask = frame_layer_bit(n, 1);
  // Children's masks are read as they stand, so they must already be current;
  // KX_compute_layer_masks visits children first for this reason.
  for (gnode* c = n->first_child; c; c = c->next_sibling) mask |= c->layer_mask;
  if (KX_is_crt(n)) mask |= frames_mask(static_cast<crt_record*>(n));
  return mask;
}

// The background record carries the same mask.
void set_mask(gnode* n, uint32_t mask) {
  n->layer_mask = mask;
  if (n->background) n->background->layer_mask = mask;
}

}  // namespace

void KX_set_gnode_dirty(gnode* node, uint32_t request) {
  if (!node) return;
  // Noted for damage before any return below, so held, hidden and repeated requests still count.
  KX_damage_note_request(node);
  const uint8_t f = flags_from_request(request);
  const uint32_t mask = node->layer_mask;
  const bool exempt = (node->state_flags & KX_RATE_EXEMPT) != 0;
  // The draw-rate service holds a rate-controlled node's request. Its replay sets KX_RATE_EXEMPT
  // to get past this check and the ancestor check below.
  if ((node->state_flags & KX_RATE_CONTROLLED) && !exempt) {
    if (kx_draw_rates) kx_draw_rates->mark(node, mask, f);
    return;
  }
  // The layers count as requested only when every node up to the top holds
  // them: a node made dirty at its creation, or left dirty below an object
  // that was not drawn, has them while the nodes above it may not.
  uint32_t dirty = ~0u, dirty_next = ~0u;
  uint8_t flags = 0, flags_next = 0;
  for (gnode* n = node; n; n = n->parent) {
    // Under a hidden node only the node's own flags are kept; KX_set_gnode_visible replays them
    // when the node is shown.
    if (n->state_flags & KX_HIDDEN) {
      node->draw_flags |= f;
      return;
    }
    if (n != node && (n->state_flags & KX_RATE_CONTROLLED) && !exempt) {
      if (kx_draw_rates) kx_draw_rates->ancestor(n, node, mask, f);
      return;
    }
    // dirty keeps the layers that every node on the path holds, while flags gathers the flags of
    // any node on it.
    dirty &= n->dirty;
    dirty_next &= n->dirty_next;
    flags |= n->draw_flags;
    flags_next |= n->draw_flags_next;
  }
  // Cheap when repeated: the whole path already carries the request.
  if ((flags & f) == f && (dirty & mask) == mask &&
      (!KX_double_buffering() || ((dirty_next & mask) == mask && (flags_next & f) == (f & kEraseFlags)))) {
    return;
  }
  // Every node up to the top gets the layers and KX_DRAW_BELOW_DIRTY, in both buffers.
  for (gnode* n = node; n; n = n->parent) {
    n->dirty |= mask;
    if (KX_double_buffering()) n->dirty_next |= mask;
    add_flags_both(n, KX_DRAW_BELOW_DIRTY);
  }
  node->draw_flags |= f;
  if (KX_double_buffering()) node->draw_flags_next |= f & kEraseFlags;

  // The erase goes to the owner when there is one. A CRT repaint is added only for a target
  // without a parent, or, without frame layering, when the requested layers differ from the
  // target's mask.
  if ((f & KX_DRAW_ERASE) && !(node->state_flags & KX_STOPS_ERASE)) {
    gnode* target = node->owner ? node->owner : node;
    add_flags_both(target, kEraseFlags);
    if (node->state_flags & KX_ERASE_THROUGH_OWNER) return;
    if (target->parent && (KX_frame_layering_in_use() || mask == target->layer_mask)) return;
    add_repaint(target, mask);
    return;
  }

  gnode* marked_owner = nullptr;
  // The owner gets the marker so the walk below stops there; the marker is cleared on the node the
  // walk stops at and again on the owner.
  if ((node->state_flags & KX_ERASE_THROUGH_OWNER) && node->owner) {
    marked_owner = node->owner;
    marked_owner->state_flags |= KX_DIRTY_MARKER;
  }
  // Every erase request has already returned above unless the node has KX_STOPS_ERASE. So the
  // erase is pending only then, and it moves up to the first node that can clear its area.
  bool erase_pending = (f & KX_DRAW_ERASE) != 0;
  gnode* stop = node;
  for (gnode* cur = node; cur; cur = cur->parent) {
    stop = cur;
    if (cur->state_flags & (KX_STOPS_DIRTY_WALK | KX_DIRTY_MARKER)) break;
    if (erase_pending && can_erase(cur)) {
      add_flags_both(cur, kEraseFlags);
      erase_pending = false;
    }
    gnode* parent = cur->parent;
    // Once the erase is placed, a node with no background, or a frame, leaves what is drawn after
    // it to be redrawn. That means its later siblings and, under a CRT, the frames drawn over it,
    // on the layers they share with the requesting node.
    if (!erase_pending && (!cur->background || KX_is_frame(cur)) && parent &&
        !(parent->state_flags & KX_DISJOINT_CHILDREN)) {
      KX_mark_overlapping(cur->next_sibling, node);
      if (KX_is_crt(parent)) mark_frames_drawn_over(static_cast<crt_record*>(parent), cur, node);
    }
  }
  stop->state_flags &= ~KX_DIRTY_MARKER;
  if (marked_owner) marked_owner->state_flags &= ~KX_DIRTY_MARKER;
  // When no node on the path could erase, the stopping node gets the erase, and a top node also
  // repaints every layer dirty on it.
  if (erase_pending) {
    add_flags_both(stop, kEraseFlags);
    if (!stop->parent) add_repaint(stop, stop->dirty);
  }
}

// The request uses the given layers in place of the node's own, which are restored afterwards.
void KX_set_gnode_dirty_mask(gnode* node, uint32_t request, uint32_t layer_mask) {
  if (!node) return;
  const uint32_t own = node->layer_mask;
  node->layer_mask = layer_mask;
  KX_set_gnode_dirty(node, request);
  node->layer_mask = own;
}

void KX_mark_overlapping(gnode* first, gnode* changed) {
  for (gnode* n = first; n; n = n->next_sibling) {
    // Hidden siblings and siblings with no layer in common are skipped; the others are dirtied
    // only on the shared layers.
    if (n->state_flags & KX_HIDDEN) continue;
    const uint32_t common = n->layer_mask & changed->layer_mask;
    if (!common) continue;
    n->dirty |= common;
    if (KX_double_buffering()) n->dirty_next |= common;
    add_flags_both(n, KX_DRAW_PROPAGATE | KX_DRAW_FULL_REDRAW);
  }
}

void KX_set_gnode_visible(gnode* node, int show) {
  if (!node) return;
  const bool hidden = (node->state_flags & KX_HIDDEN) != 0;
  // Nothing is done when the node is already in the requested state.
  if ((show != 0) != hidden) return;
  if (show) {
    node->state_flags &= ~KX_HIDDEN;
    // The flags kept while hidden are cleared and replayed as a fresh request, so the path above
    // gets marked.
    const uint8_t flags = node->draw_flags;
    node->draw_flags = 0;
    node->draw_flags_next = 0;
    KX_set_gnode_dirty(node, flags);
    return;
  }
  // Without frame layering, hiding a frame that erases by itself makes its CRT repaint the frame's
  // layers, unless they equal the CRT's mask.
  if (KX_is_frame(node) && !(node->state_flags & (KX_ERASE_THROUGH_OWNER | KX_STOPS_ERASE)) &&
      !KX_frame_layering_in_use()) {
    gobject* crt = KX_get_enclosing_crt(node->parent);
    if (crt && node->layer_mask != crt->layer_mask) add_repaint(crt, node->layer_mask);
  }
  // The parent is asked to erase and redraw just the layers this node drew on.
  if (node->parent && node->layer_mask) {
    KX_set_gnode_dirty_mask(KX_get_gnode_parent(node), KX_REDRAW_ERASE, node->layer_mask);
  }
  node->state_flags |= KX_HIDDEN;
  node->dirty = 0;
  node->dirty_next = 0;
}

void KX_compute_layer_masks(gnode* node) {
  if (!node) return;
  for (gnode* c = node->first_child; c; c = c->next_sibling) KX_compute_layer_masks(c);
  set_mask(node, own_mask(node));
}

// Each ancestor is recomputed from its children. The walk stops at the first one whose mask comes
// out unchanged, since nothing above it can change then.
void KX_propagate_layer_masks(gnode* node) {
  for (gnode* n = node ? node->parent : nullptr; n; n = n->parent) {
    const uint32_t mask = own_mask(n);
    if (mask == n->layer_mask) return;
    set_mask(n, mask);
  }
}

void KX_set_children_transparency(gnode* node, int32_t value) {
  if (!node) return;
  for (gnode* c = node->first_child; c; c = c->next_sibling) {
    // Only direct children that are objects get the value.
    if (gobject* o = KX_as_object(c)) KX_store_transparency(o, value);
  }
}

// Returns the color a frame's area can be cleared with, or -1. Hosts that embed the frame are
// climbed while their background color is -2; any other color of theirs is the answer.
int32_t KX_frame_erase_color(gnode* node) {
  auto* frame = static_cast<frame_instance*>(node ? node->frame : nullptr);
  if (!frame) return -1;
  gnode* host = KX_get_gnode_parent(frame);
  while (KX_class_has(host, KX_CLASS_EMBEDS_FRAME)) {
    if (!host->background) return -1;
    if (host->background->color != -2) return host->background->color;
    frame = static_cast<frame_instance*>(host->frame);
    if (!frame) return -1;
    host = KX_get_gnode_parent(frame);
  }
  if (!KX_is_crt(host)) return -1;
  auto* crt = static_cast<crt_record*>(host);
  const int32_t k = crt->background_color;
  // The result is -1 for a CRT without a background color, for a frame that is not first in its
  // list, and for a frame whose layer 1 differs from the CRT's own frame.
  if (k == -1 || frame->previous) return -1;
  if (const auto* host_frame = static_cast<const frame_instance*>(crt->frame)) {
    if (host_frame->layers[1] != frame->layers[1]) return -1;
  }
  const bool maps_or_icons = crt->maps.head || crt->icons.head;
  // The CRT's color is returned only when no list drawn below this frame's kind holds a frame. For
  // example, a map frame with foreground_below set needs an empty foreground list.
  switch (KX_frame_base_kind(frame)) {
    case FOREGROUND_FRAME:
      return crt->foreground_below || !maps_or_icons ? k : -1;
    case MAP_FRAME:
    case RASTER_FRAME:
      return crt->foreground_below && crt->foreground.head ? -1 : k;
    case FIXED_ICON_FRAME:
    case ROTATING_ICON_FRAME:
      if (crt->maps.head) return -1;
      return !crt->foreground_below || !crt->foreground.head ? k : -1;
    default:
      return -1;
  }
}
