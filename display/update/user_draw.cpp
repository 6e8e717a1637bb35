/*
 * Lets the program attach its own draw functions before or after a frame object's drawing.
 * Declarations are kept as specs, newest first. Installing a frame or a window CRT turns each
 * matching spec, oldest first, into user nodes placed among the target's children. Their draw
 * routine, dispatch, sets up the layer and matrix around the user function. A spec with test
 * functions also leaves a test record, and KX_run_user_tests marks that record's nodes for an
 * erase redraw whenever a test returns true. Records are dropped when their frame unloads or their
 * CRT releases its user drawing.
 */
#include "display/update/user_draw.h"

#include <cstring>

#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/model/frame_instance.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/update/redraw.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// Links each installed node to its test; a node pointer is null when the spec had no drawing on
// that side.
struct utest_rec {
  gnode* pre_node;
  gnode* post_node;
  udraw_test_fn pre_test;
  udraw_test_fn post_test;
  utest_rec* next;
};

// Layer values: 0 to 2 index the default layers, 3 keeps the layer in use, and 4 is the user
// underlay.
enum : uint32_t { kUnderlay = 4, kCurrentLayer = 3 };

// Declarations, newest first; only the test reset frees them.
udraw_spec* specs = nullptr;
utest_rec* tests = nullptr;
// Target node of the user node being drawn, returned by KX_get_user_draw_object; null outside
// dispatch.
gnode* running = nullptr;
// Set once the frame-unload listener is registered, so that it is registered only once.
bool listening = false;

bool is_user_node(const gnode* n) { return n->kind == KX_NODE_PRE_USER || n->kind == KX_NODE_POST_USER; }

// Reports every problem, not just the first, and returns their count; any nonzero count skips the
// declaration. Example: a null object and a null draw function give 2 errors, and the closing
// message says "were errors". Layer 4 also needs the underlay to exist.
int validate(const char* fn, const char* frame, const char* object, int32_t kind, udraw_fn draw, int32_t layer) {
  const char* shown = object ? object : "";
  int errors = 0;
  if (!object) {
    KX_MSG_ERROR(55, 1, "Error(%s):NULL is not valid as an Object name\n", fn);
    ++errors;
  }
  if (kind != KX_UDRAW_STATE && kind != KX_UDRAW_MOVING && kind != KX_UDRAW_OBJECT) {
    KX_MSG_ERROR(55, 2, "Error(%s): Unrecognized GNode type was specified\n", fn);
    KX_MSG_ERROR(55, 3, "                         for frame \"%s\", object \"%s\"\n", frame, shown);
    ++errors;
  }
  if (!draw) {
    KX_MSG_ERROR(55, 4, "Error(%s): NULL draw function specified\n", fn);
    KX_MSG_ERROR(55, 3, "                         for frame \"%s\", object \"%s\"\n", frame, shown);
    ++errors;
  }
  if (layer == static_cast<int32_t>(kUnderlay) && KX_get_user_underlay_layer() == KX_NO_LAYER) {
    KX_MSG_ERROR(55, 5, "Error(%s): User Underlay has not been created\n", fn);
    KX_MSG_ERROR(55, 6, "Use 'KX_def_user_underlay(nb_bitplanes)'\n");
    ++errors;
  }
  if (layer < 0 || layer > 4) {
    KX_MSG_ERROR(55, 7, "Error(%s): Unknown draw-layer specification\n", fn);
    KX_MSG_ERROR(55, 3, "                         for frame \"%s\", object \"%s\"\n", frame, shown);
    ++errors;
  }
  if (errors) {
    KX_MSG_ERROR(55, 8,
                 "There %s in user-drawing specification\nfor frame \"%s\", object \"%s\"\nThis specification is "
                 "skipped.\n\n",
                 errors == 1 ? "was an error" : "were errors", frame, shown);
  }
  return errors;
}

void declare(const char* fn, bool pre, const char* frame, const char* object, int32_t kind, int32_t representation,
             udraw_test_fn test, udraw_fn draw, int32_t layer, uint8_t replace) {
  // A null frame becomes the empty name, which KX_install_user_drawing_on_crt installs on window
  // CRTs.
  if (!frame) frame = "";
  if (validate(fn, frame, object, kind, draw, layer)) return;
  // Both names are copied, so the caller's strings need not outlive the call.
  auto* s = mem_new<udraw_spec>();
  s->frame = KX_strdup(frame);
  s->object = KX_strdup(object);
  s->kind = kind;
  s->representation = representation;
  // The side not declared keeps layer 3 and no function: a single spec carries only a pre or only
  // a post drawing.
  s->pre_layer = s->post_layer = static_cast<int32_t>(kCurrentLayer);
  if (pre) {
    s->pre_draw = draw;
    s->pre_test = test;
    s->pre_layer = layer;
  } else {
    s->post_draw = draw;
    s->post_test = test;
    s->post_layer = layer;
  }
  s->replace = replace;
  s->next = specs;
  specs = s;
}

// Draw routine of every user node. The matrix push and pop around the call, and the attribute and
// layer reset after it, keep the user function's changes from reaching later nodes.
void dispatch(gnode* node) {
  auto* n = static_cast<udraw_node*>(node);
  running = n->parent;
  KX_prim_push_matrix();
  KX_reset_draw_attributes();
  const Pixel_Rect* clip = KX_get_clip_rect(n);
  // Example: layer 1 selects the second default layer, and layer 3 leaves the layer as it was.
  if (n->layer == kUnderlay) {
    KX_select_user_underlay();
  } else if (n->layer < kCurrentLayer) {
    uint32_t layers[3];
    KX_get_default_layers(&layers[0], &layers[1], &layers[2]);
    KX_select_layer(layers[n->layer]);
  }
  if (n->user_fn) n->user_fn(clip);
  KX_reset_draw_attributes_and_layer();
  if (KX_prim_get_mmode()) KX_prim_reset_projection();
  KX_prim_pop_matrix();
  running = nullptr;
}

// Nodes for a frame's objects come from the frame's pool and go with it;
// nodes on a window CRT come from the allocator and go with the CRT.
udraw_node* new_node(gnode* target, frame_instance* frame, uint32_t kind, udraw_fn fn, int32_t layer,
                      bool has_test, uint8_t replace) {
  auto* n = frame ? static_cast<udraw_node*>(KX_frame_alloc(frame, sizeof(udraw_node))) : mem_new<udraw_node>();
  n->kind = kind;
  n->draw = dispatch;
  n->parent = target;
  n->owner = target->owner;
  n->frame = target->frame;
  // Fully dirty from the start, so the node draws on its first pass.
  n->draw_flags = n->draw_flags_next = KX_DRAW_FULL_UPDATE;
  n->dirty = n->dirty_next = 0xFFFFFFFFu;
  n->user_fn = fn;
  n->layer = static_cast<uint32_t>(layer);
  n->has_test = has_test ? 1 : 0;
  n->replace = replace;
  return n;
}

// Pre nodes go in front of the target's own children, after any pre nodes already there, so that
// several of them draw in install order.
void attach_pre(gnode* target, udraw_node* n) {
  gnode* c = target->first_child;
  if (c && c->kind == KX_NODE_PRE_USER) {
    while (c->next_sibling && c->next_sibling->kind == KX_NODE_PRE_USER) c = c->next_sibling;
    n->next_sibling = c->next_sibling;
    c->next_sibling = n;
    return;
  }
  n->next_sibling = target->first_child;
  target->first_child = n;
  // A replacing pre node hides the target's non-user children that follow it.
  if (!n->replace) return;
  for (gnode* s = n->next_sibling; s; s = s->next_sibling) {
    if (!is_user_node(s)) s->state_flags |= KX_HIDDEN;
  }
}

// Appended after every child, so post nodes draw last and in install order.
void attach_post(gnode* target, udraw_node* n) {
  n->next_sibling = nullptr;
  gnode** slot = &target->first_child;
  while (*slot) {
    // Only a replacing declaration hides the target's own sub-nodes.
    if (n->replace && !is_user_node(*slot)) (*slot)->state_flags |= KX_HIDDEN;
    slot = &(*slot)->next_sibling;
  }
  *slot = n;
}

// An empty object name targets the frame itself; otherwise the target is the object, its moving
// part, or its state node for the spec's representation. A null result has already been reported,
// and nothing is installed.
gnode* find_target(const udraw_spec* s, frame_instance* frame) {
  if (!s->object[0]) return frame;
  gobject* o = KX_find_in_table(&frame->names, s->object);
  if (!o) {
    KX_MSG_ERROR(55, 9, "Error(KX_add_utest_list): Object \"%s\" could not be found under Frame \"%s\"\n",
                 s->object, s->frame);
    KX_MSG_ERROR(55, 10, "                          Drawing functions not installed.\n\n");
    return nullptr;
  }
  if (s->kind == KX_UDRAW_MOVING) {
    // A class without the hook counts as having no moving part.
    gnode* m = o->cls->get_moving_node ? o->cls->get_moving_node(o) : nullptr;
    if (!m) {
      KX_MSG_ERROR(55, 11, "Error(KX_add_utest_list): Frame \"%s\", Object \"%s\" has no moving part\n", s->frame,
                   s->object);
      KX_MSG_ERROR(55, 10, "                          Drawing functions not installed.\n\n");
    }
    return m;
  }
  if (s->kind == KX_UDRAW_STATE) {
    // Output of get_state_node; it is not read here.
    int shown = 1;
    gnode* m = o->cls->get_state_node ? o->cls->get_state_node(o, s->representation, &shown) : nullptr;
    if (!m) {
      KX_MSG_ERROR(55, 12, "Error(KX_add_utest_list): Frame \"%s\", Object \"%s\" has no representation %d\n",
                   s->frame, s->object, s->representation);
      KX_MSG_ERROR(55, 10, "                          Drawing functions not installed.\n\n");
    }
    return m;
  }
  return o;
}

void install(udraw_spec* s, gnode* target, frame_instance* frame) {
  udraw_node* pre = nullptr;
  udraw_node* post = nullptr;
  if (s->pre_draw) {
    pre = new_node(target, frame, KX_NODE_PRE_USER, s->pre_draw, s->pre_layer, s->pre_test != nullptr, s->replace);
    attach_pre(target, pre);
  }
  if (s->post_draw) {
    post = new_node(target, frame, KX_NODE_POST_USER, s->post_draw, s->post_layer, s->post_test != nullptr,
                    s->replace);
    attach_post(target, post);
  }
  // Without a test, nothing needs re-checking each iteration.
  if (!s->pre_test && !s->post_test) return;
  auto* t = mem_new<utest_rec>();
  *t = utest_rec{pre, post, s->pre_test, s->post_test, tests};
  tests = t;
}


// Tests of nodes that are going would redraw freed memory.
void drop_tests_under(const gnode* top) {
  // Unlinks through the slot pointer, so the head record and inner records are dropped the same
  // way.
  for (utest_rec** slot = &tests; *slot;) {
    utest_rec* t = *slot;
    if (KX_lies_under(t->pre_node, top) || KX_lies_under(t->post_node, top)) {
      *slot = t->next;
      mem_delete(t);
    } else {
      slot = &t->next;
    }
  }
}

// Registered as the frame-unload listener.
void forget_frame(frame_instance* frame) { drop_tests_under(frame); }

// The list is newest first; drawings are installed in the order they were
// declared, so that two drawings on one node draw in that order.
template <typename Fn>
void for_each_oldest_first(udraw_spec* s, Fn fn) {
  // The recursion goes as deep as the spec list is long.
  if (!s) return;
  for_each_oldest_first(s->next, fn);
  fn(s);
}

}  // namespace

void KX_def_predraw_fct(const char* frame, const char* object, int32_t kind, int32_t representation,
                        udraw_test_fn test, udraw_fn draw, int32_t layer, uint8_t replace) {
  declare("KX_def_predraw_fct", true, frame, object, kind, representation, test, draw, layer, replace);
}

void KX_def_postdraw_fct(const char* frame, const char* object, int32_t kind, int32_t representation,
                         udraw_test_fn test, udraw_fn draw, int32_t layer, uint8_t replace) {
  declare("KX_def_postdraw_fct", false, frame, object, kind, representation, test, draw, layer, replace);
}

// A null frame installs the window-CRT drawings on the root CRT. Otherwise only specs whose frame
// name equals the frame's name exactly are installed.
void KX_install_user_drawing(frame_instance* frame) {
  if (!frame) {
    if (KX_root_crt) KX_install_user_drawing_on_crt(KX_root_crt);
    return;
  }
  if (!listening) {
    KX_add_frame_unload_listener(forget_frame);
    listening = true;
  }
  const char* name = frame->name ? frame->name : "";
  for_each_oldest_first(specs, [&](udraw_spec* s) {
    if (strcmp(s->frame, name) == 0) KX_add_utest_list(s, frame);
  });
}

void KX_install_user_drawing_on_crt(crt_record* crt) {
  if (!crt) return;
  for_each_oldest_first(specs, [&](udraw_spec* s) {
    if (!s->frame[0]) install(s, crt, nullptr);
  });
}

// A null frame installs on the root CRT directly, with no object lookup.
void KX_add_utest_list(udraw_spec* s, frame_instance* frame) {
  if (!s) return;
  if (!frame) {
    if (KX_root_crt) install(s, KX_root_crt, nullptr);
    return;
  }
  if (gnode* target = find_target(s, frame)) install(s, target, frame);
}

// Called every iteration from KX_update_objects; a test returning true marks its node for an erase
// redraw.
void KX_run_user_tests() {
  for (utest_rec* t = tests; t; t = t->next) {
    if (t->pre_test && t->pre_node && t->pre_test()) KX_set_gnode_dirty(t->pre_node, KX_REDRAW_ERASE);
    if (t->post_test && t->post_node && t->post_test()) KX_set_gnode_dirty(t->post_node, KX_REDRAW_ERASE);
  }
}

gnode* KX_get_user_draw_object() { return running; }

// Tests are dropped first, so none points at a node deleted below. Only the CRT's direct children
// are searched, and user nodes there come from the allocator, since new_node gets no frame for
// them.
void KX_release_crt_user_drawing(crt_record* crt) {
  if (!crt) return;
  drop_tests_under(crt);
  for (gnode** slot = &crt->first_child; *slot;) {
    gnode* c = *slot;
    if (is_user_node(c)) {
      *slot = c->next_sibling;
      mem_delete(static_cast<udraw_node*>(c));
    } else {
      slot = &c->next_sibling;
    }
  }
}

// Frees the specs with their copied names and the test records; nodes already installed stay where
// they are.
void KX_user_draw_reset_for_tests() {
  while (udraw_spec* s = specs) {
    specs = s->next;
    KX_free_string(s->frame);
    KX_free_string(s->object);
    mem_delete(s);
  }
  while (utest_rec* t = tests) {
    tests = t->next;
    mem_delete(t);
  }
  running = nullptr;
}
