/*
 * Holds back redraw requests for objects given a draw rate and replays them when the object's
 * period runs out. Set_Object_Draw_Rate flags the object KX_RATE_CONTROLLED and adds a rate_node.
 * From then on, KX_set_gnode_dirty hands the object's own requests to mark and requests from nodes
 * below it to ancestor, and both gather masks and flags per node. tick replays released objects'
 * requests through KX_set_gnode_dirty, while draw merges them straight into each node's fields.
 */
#include "display/update/draw_rates.h"

#include "display/model/class_record.h"
#include "display/model/frame_instance.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "display/update/update_cycle.h"
#include "platform/os/time_base.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// Requests gathered until release: layers and flags accumulate by OR, and pending tells whether
// any arrived.
struct held_request {
  uint8_t pending;
  uint32_t mask;
  uint32_t flags;
};

// A held request from one node under a controlled object, kept in a doubly linked list per
// rate_node.
struct child_request {
  gnode* node;
  held_request held;
  child_request* next;
  child_request* previous;
};

// One controlled object, holding its own request, its children's requests, and a period counted
// from last_release.
struct rate_node {
  gobject* object;
  held_request held;
  time_val last_release;
  int32_t period;
  child_request* children;
  rate_node* next;
  rate_node* previous;
};

// Draw-flag bits that the other buffer shares.
constexpr uint8_t kSharedFlags = 0x32;

rate_node* nodes = nullptr;
bool set_installed = false;
bool cancel_installed = false;

rate_node* node_of(const gnode* object) {
  for (rate_node* n = nodes; n; n = n->next) {
    if (n->object == object) return n;
  }
  return nullptr;
}

void hold(held_request& h, uint32_t mask, uint32_t flags) {
  h.pending = 1;
  h.mask |= mask;
  h.flags |= flags;
}

// The held request is cleared before the replay, so it is replayed only once. The path from n up
// to, but not including, the controlled object is made KX_RATE_EXEMPT for the call, and the held
// mask stands in for n's layer mask. The object itself is not marked exempt, so callers clear its
// KX_RATE_CONTROLLED first.
void apply(gnode* n, gobject* controlled, held_request& h) {
  if (!h.pending) return;
  const uint32_t mask = h.mask, flags = h.flags;
  h = held_request{};
  KX_run_again = 1;
  for (gnode* p = n; p && p != controlled; p = p->parent) p->state_flags |= KX_RATE_EXEMPT;
  const uint32_t saved = n->layer_mask;
  n->layer_mask = mask;
  KX_set_gnode_dirty(n, flags);
  n->layer_mask = saved;
  for (gnode* p = n; p && p != controlled; p = p->parent) p->state_flags &= ~KX_RATE_EXEMPT;
}

void apply_all(rate_node* r) {
  apply(r->object, r->object, r->held);
  for (child_request* c = r->children; c; c = c->next) apply(c->node, r->object, c->held);
}

void free_children(rate_node* r) {
  while (child_request* c = r->children) {
    r->children = c->next;
    mem_delete(c);
  }
}

// Unlinks and frees the node along with its child requests; an empty list clears
// KX_draw_rates_in_use.
void release(rate_node* r) {
  free_children(r);
  if (r->previous) {
    r->previous->next = r->next;
  } else {
    nodes = r->next;
  }
  if (r->next) r->next->previous = r->previous;
  mem_delete(r);
  if (!nodes) KX_draw_rates_in_use = 0;
}

void held_self(gnode* object, uint32_t mask, uint32_t flags) {
  if (rate_node* r = node_of(object)) hold(r->held, mask, flags);
}

void held_child(gnode* controlled, gnode* node, uint32_t mask, uint32_t flags) {
  rate_node* r = node_of(controlled);
  time_val now;
  KX_get_time(&now);
  if (!r || !KX_time_elapsed(&r->last_release, &now, r->period)) return;
  child_request* c = r->children;
  while (c && c->node != node) c = c->next;
  // A node's first request adds an entry at the head of the list; later requests add to that
  // entry.
  if (!c) {
    c = mem_new<child_request>();
    c->node = node;
    c->next = r->children;
    if (r->children) r->children->previous = c;
    r->children = c;
  }
  hold(c->held, mask, flags);
}

// Adds the held request to the node's own fields directly, without the walk up, and clears it. The
// next buffer gets only the kSharedFlags bits.
void merge_into(gnode* n, held_request& h) {
  if (!h.pending) return;
  n->draw_flags |= static_cast<uint8_t>(h.flags);
  n->dirty |= h.mask;
  if (KX_double_buffering()) {
    n->draw_flags_next |= static_cast<uint8_t>(h.flags & kSharedFlags);
    n->dirty_next |= h.mask;
  }
  h = held_request{};
}

void merge_pending(gnode* object) {
  rate_node* r = node_of(object);
  if (!r) return;
  merge_into(r->object, r->held);
  for (child_request* c = r->children; c; c = c->next) merge_into(c->node, c->held);
}

void tick() {
  if (!nodes) return;
  time_val now;
  KX_get_time(&now);
  for (rate_node* r = nodes; r; r = r->next) {
    // Objects whose period has run out lose KX_RATE_CONTROLLED and start a new period.
    if (KX_time_elapsed(&r->last_release, &now, r->period)) {
      r->object->state_flags &= ~KX_RATE_CONTROLLED;
      r->last_release = now;
    }
  }
  // All releases happen before any replay, so a request from under one released object can pass
  // another released object above it.
  for (rate_node* r = nodes; r; r = r->next) {
    if (!(r->object->state_flags & KX_RATE_CONTROLLED)) apply_all(r);
  }
  // Every object is controlled again once the replays are done.
  for (rate_node* r = nodes; r; r = r->next) r->object->state_flags |= KX_RATE_CONTROLLED;
}

bool lies_in(const gnode* node, const gnode* frame) { return node == frame || KX_is_ancestor(frame, node); }

// Releases rate nodes whose object lies at or below frame, and drops child requests from nodes
// there. next is read first because release frees r.
void forget_under(const gnode* frame) {
  for (rate_node* r = nodes; r;) {
    rate_node* next = r->next;
    if (lies_in(r->object, frame)) {
      release(r);
    } else {
      for (child_request* c = r->children; c;) {
        child_request* after = c->next;
        if (lies_in(c->node, frame)) {
          if (c->previous) {
            c->previous->next = c->next;
          } else {
            r->children = c->next;
          }
          if (c->next) c->next->previous = c->previous;
          mem_delete(c);
        }
        c = after;
      }
    }
    r = next;
  }
}

void forget_frame(frame_instance* frame) { forget_under(frame); }

constexpr kx_draw_rates_service draw_rates = {
    .mark = held_self,
    .ancestor = held_child,
    .draw = merge_pending,
    .tick = tick,
};

void install_hooks() {
  kx_draw_rates = &draw_rates;
  KX_add_frame_unload_listener(forget_frame);
}

// Each routine installs the hooks on its first call.
void install_once(bool& installed) {
  if (installed) return;
  installed = true;
  install_hooks();
}

}  // namespace

void KX_draw_rates_forget(const gnode* top) {
  if (top) forget_under(top);
}

void Set_Object_Draw_Rate(const char* frame, const char* object, int32_t msecs) {
  if (KX_logic_traced()) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(56, 1, "Set_Object_Draw_Rate(\"%s\", \"%s\")\n", frame ? frame : "", object ? object : "");
  }
  install_once(set_installed);
  Cancel_Object_Draw_Rate(frame, object);
  // Any old rate is cancelled first, which replays what it held; a rate of zero stops there.
  if (msecs == 0) return;
  gobject* o = KX_find_object(frame, object, KX_CLASS_ANY);
  if (!o) return;
  KX_run_again = 1;
  KX_draw_rates_in_use = 1;
  o->state_flags |= KX_RATE_CONTROLLED;
  auto* r = mem_new<rate_node>();
  r->object = o;
  // A new node takes the head's last_release so that all periods count from the same time; the
  // first node takes the current time.
  if (nodes) {
    r->last_release = nodes->last_release;
  } else {
    KX_get_time(&r->last_release);
  }
  r->period = msecs;
  r->next = nodes;
  if (nodes) nodes->previous = r;
  nodes = r;
}

void Cancel_Object_Draw_Rate(const char* frame, const char* object) {
  if (KX_logic_traced()) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(56, 2, "Cancel_Object_Draw_Rate(\"%s\", \"%s\")\n", frame ? frame : "", object ? object : "");
  }
  install_once(cancel_installed);
  gobject* o = KX_find_object(frame, object, KX_CLASS_ANY);
  rate_node* r = o ? node_of(o) : nullptr;
  if (!r) return;
  // The flag is cleared before the replay so the replayed requests are not held again.
  o->state_flags &= ~KX_RATE_CONTROLLED;
  apply_all(r);
  release(r);
}

void KX_draw_rates_reset_for_tests() {
  while (nodes) release(nodes);
  kx_draw_rates = nullptr;
  set_installed = cancel_installed = false;
}
