/*
 * Walks the node tree to draw it. KX_draw_child is the step for each node: it takes the parent's
 * draw flags, stops at hidden or clean nodes, erases the background, lets the draw-rate service
 * see rate-controlled nodes, calls the node's draw function, then hands the next-pass marks over.
 * The default draw functions build or reload a saved matrix, push attribute overrides and recurse
 * through KX_draw_children. A clipped variant walks siblings, looks through groups, and skips
 * objects whose description box misses the cull box. When damage recording is on, a damage scope
 * brackets each node that is drawn.
 */
#include <cmath>
#include <cstdlib>

#include "display/model/attr_override.h"
#include "display/model/crt_record.h"
#include "display/model/node_transform.h"
#include "display/update/damage.h"
#include "display/update/static_pictures.h"
#include "display/model/frame_instance.h"
#include "display/model/node_tree.h"
#include "display/model/object_desc.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "graphics/gil/gil.h"

namespace {

// The tolerance is read once and cached, so later changes to the environment have no effect. Any
// value below 1, including text atoi turns into 0, becomes 1.
int background_tolerance_pixels() {
  static const int pixels = [] {
    const char* t = getenv("YRT_BGND_TOL");
    const int v = t ? atoi(t) : 1;
    return v < 1 ? 1 : v;
  }();
  return pixels;
}

// The marks made for the next pass (under double buffering, for the other buffer) become the
// current ones. A node that got no such marks is left clean.
void hand_over(gnode* n) {
  n->dirty = n->dirty_next;
  n->dirty_next = 0;
  n->draw_flags = n->draw_flags_next;
  n->draw_flags_next = 0;
}

// The override pushes an object makes around its drawing. Negative values
// mean "inherit": whatever an ancestor pushed stays in force.
struct override_pushes {
  bool transparency = false;
  int32_t previous_transparency = 0;
  bool fill = false, pen = false, haloing = false;
  bool pen_style = false, haloing_style = false, texture = false, font = false;
};

// Only the fields that are set are pushed, and each push is recorded so that pop_overrides undoes
// exactly those. Transparency is not a stack: its old value is saved so it can be set back.
override_pushes push_overrides(const Attr_Override* o) {
  override_pushes p;
  if (!o) return p;
  if (o->transparency != -1) {
    p.transparency = true;
    p.previous_transparency = KX_get_transparency();
    KX_set_transparency(static_cast<int16_t>(o->transparency));
  }
  if ((p.fill = o->fill_color >= 0)) KX_push_fill_color(static_cast<uint16_t>(o->fill_color));
  if ((p.pen = o->pen_color >= 0)) KX_push_pen_color(static_cast<uint16_t>(o->pen_color));
  if ((p.haloing = o->haloing_color >= 0)) KX_push_haloing_color(static_cast<uint16_t>(o->haloing_color));
  if ((p.pen_style = o->pen_linestyle >= 0)) KX_push_pen_linestyle(o->pen_linestyle);
  if ((p.haloing_style = o->haloing_linestyle >= 0)) KX_push_haloing_linestyle(o->haloing_linestyle);
  if ((p.texture = o->texture >= 0)) KX_push_texture(o->texture);
  if ((p.font = o->font >= 0)) KX_push_font(o->font, 0);
  return p;
}

// Each attribute has its own stack, and only the stacks that were pushed are popped. An ancestor's
// pushes stay in force for its other children.
void pop_overrides(const override_pushes& p) {
  if (p.haloing) KX_pop_haloing_color();
  if (p.pen) KX_pop_pen_color();
  if (p.fill) KX_pop_fill_color();
  if (p.haloing_style) KX_pop_haloing_linestyle();
  if (p.pen_style) KX_pop_pen_linestyle();
  if (p.texture) KX_pop_texture();
  if (p.font) KX_pop_font();
  if (p.transparency) KX_set_transparency(static_cast<int16_t>(p.previous_transparency));
}

// On a full update the transform is applied onto the current matrix and the result is saved in
// s->matrix. Otherwise the saved matrix is loaded again, so the children draw in the same place
// without recomputing it.
void draw_sub_node(gnode* node) {
  auto* s = static_cast<sub_gnode*>(node);
  const bool transformed = s->transform.flags != 0;
  if (node->draw_flags & KX_DRAW_FULL_UPDATE) {
    if (transformed) {
      KX_prim_push_matrix();
      KX_apply_node_transform(s->transform);
    }
    KX_prim_save_matrix(&s->matrix);
  } else if (transformed) {
    KX_prim_push_load_matrix(&s->matrix);
  }
  KX_draw_children(node);
  if (transformed) KX_prim_pop_matrix();
}

// An all-zero box means the description gives no extent, and such an object is drawn without
// culling.
bool box_is_zero(const float* box) { return box[0] == 0 && box[1] == 0 && box[2] == 0 && box[3] == 0; }

struct clip_walk {
  const float* cull_box;
  bool keep_dirty;
};

// The cull box is set only for the overlap test and is cleared before the object draws, so an
// object that overlaps draws whole. An object that misses is flagged KX_CULLED and not drawn.
// Static and user nodes draw with the cull box in force; other non-objects draw with none.
// keep_dirty restores the marks that hand_over in KX_draw_child would have replaced.
void clipped_step(const clip_walk& w, gnode* n) {
  gnode* parent = n->parent;
  const uint32_t dirty = n->dirty, dirty_next = n->dirty_next;
  gobject* o = KX_as_object(n);
  const object_desc* desc = o ? KX_object_desc(o) : nullptr;
  if (desc && !box_is_zero(desc->box)) {
    KX_prim_set_cull_box(w.cull_box);
    if (KX_prim_box_overlaps_clip(desc->box[0], desc->box[1], desc->box[2], desc->box[3])) {
      KX_prim_set_cull_box(nullptr);
      n->state_flags &= ~KX_CULLED;
      KX_draw_child(parent, n);
    } else {
      n->state_flags |= KX_CULLED;
    }
  } else if (o) {
    KX_draw_child(parent, n);
  } else if (n->kind == KX_NODE_STATIC || n->kind == KX_NODE_USER) {
    KX_prim_set_cull_box(w.cull_box);
    KX_draw_child(parent, n);
  } else {
    KX_prim_set_cull_box(nullptr);
    KX_draw_child(parent, n);
  }
  if (w.keep_dirty) {
    n->dirty = dirty;
    n->dirty_next = dirty_next;
  }
}

// Groups are looked through, but they still take their parent's flags and
// hand over their own, so nothing stale stays on them.
void clipped_siblings(const clip_walk& w, gnode* first) {
  for (gnode* n = first; n; n = n->next_sibling) {
    if (!KX_is_group(n)) {
      clipped_step(w, n);
      continue;
    }
    gnode* parent = n->parent;
    // Like KX_draw_child, the group takes the parent's flags before the hidden test, so a hidden
    // group keeps the requests made while it was hidden.
    n->draw_flags |= parent->draw_flags;
    n->draw_flags_next |= parent->draw_flags_next;
    if (n->state_flags & KX_HIDDEN) continue;
    if (parent->draw_flags & KX_DRAW_PROPAGATE) n->dirty |= parent->dirty & n->layer_mask;
    clipped_siblings(w, n->first_child);
    // The group hands over only after its children, which read its draw flags.
    hand_over(n);
  }
}

}  // namespace

// Flags are inherited before the hidden test, so a hidden node keeps a requested erase for when it
// is shown. Dirty layers pass down only under KX_DRAW_PROPAGATE and only where the child has
// layers. The background tolerance is refreshed even for clean nodes. The erase runs only when the
// background lies on a dirty layer and the parent is not erasing already.
void KX_draw_child(gnode* parent, gnode* n) {
  n->draw_flags |= parent->draw_flags;
  n->draw_flags_next |= parent->draw_flags_next;
  if (n->state_flags & KX_HIDDEN) return;
  if (parent->draw_flags & KX_DRAW_PROPAGATE) n->dirty |= parent->dirty & n->layer_mask;
  if (n->background && ((parent->draw_flags & KX_DRAW_FULL_UPDATE) || (n->draw_flags & KX_DRAW_BACKGROUND_CHANGED))) {
    KX_update_background_tolerance(n);
  }
  if (!n->dirty) return;
  damage_scope scope;
  const bool recording = KX_damage_recording;
  if (recording) KX_damage_enter(&scope);
  if (n->background && (n->draw_flags & KX_DRAW_ERASE) && (n->background->layer_mask & n->dirty) &&
      !(parent->draw_flags & KX_DRAW_ERASE)) {
    KX_erase_background(n);
  }
  // The rate service sees the node before it draws. The check on the service pointer covers the
  // case where no rate was ever set.
  if ((n->state_flags & KX_RATE_CONTROLLED) && (n->draw_flags & KX_DRAW_PROPAGATE) && kx_draw_rates) {
    kx_draw_rates->draw(n);
  }
  if (n->kind == KX_NODE_STATIC) {
    KX_draw_static_node(n);
  } else if (n->draw) {
    n->draw(n);
  }
  if (recording) KX_damage_leave(n, &scope);
  // The node hands over after drawing, so its children have already read its current flags.
  hand_over(n);
}

void KX_draw_crt_pass(crt_record* crt) {
  crt->draw(crt);
  hand_over(crt);
  // The layers cleared during this pass are forgotten, so the next pass starts from none.
  KX_cleared_layers = 0;
}

void KX_draw_children(gnode* parent) {
  for (gnode* c = parent->first_child; c; c = c->next_sibling) KX_draw_child(parent, c);
}

// An override matrix takes precedence over the object's transform. A degenerate matrix flags
// KX_ZERO_SCALE and skips the object and its children; the matrix is popped first so the stack
// stays balanced. An object with no parent is never skipped this way.
void KX_draw_object(gnode* node) {
  auto* o = static_cast<gobject*>(node);
  const Matrix_2D* override_matrix = o->overrides ? o->overrides->matrix : nullptr;
  const int16_t tflags = o->transform ? o->transform->flags : 0;
  bool pushed = false;
  if (o->draw_flags & KX_DRAW_FULL_UPDATE) {
    if (override_matrix) {
      KX_prim_push_matrix();
      KX_prim_mult_matrix(override_matrix);
      pushed = true;
    } else if (tflags) {
      KX_prim_push_matrix();
      KX_apply_node_transform(*o->transform);
      pushed = true;
    }
    KX_prim_save_matrix(&o->matrix);
  } else if (o->transform || override_matrix) {
    KX_prim_push_load_matrix(&o->matrix);
    pushed = true;
  }
  if (o->parent && KX_matrix_degenerate(o->matrix)) {
    if (pushed) KX_prim_pop_matrix();
    o->state_flags |= KX_ZERO_SCALE;
    return;
  }
  o->state_flags &= ~KX_ZERO_SCALE;
  const override_pushes p = push_overrides(o->overrides);
  if (o->class_draw) {
    o->class_draw(o);
  } else {
    KX_draw_children(o);
  }
  if (pushed) KX_prim_pop_matrix();
  pop_overrides(p);
}

void KX_draw_state_gnode(gnode* node) { draw_sub_node(node); }
void KX_draw_moving_gnode(gnode* node) { draw_sub_node(node); }
void KX_draw_group_gnode(gnode* node) { KX_draw_children(node); }

// When first lies inside a group, the walk goes on with the siblings that follow each enclosing
// group. This continues outward through nested groups until it reaches a parent that is not a
// group.
void KX_draw_children_clipped(gnode* first, const float* cull_box, bool keep_dirty) {
  const clip_walk w{cull_box, keep_dirty};
  clipped_siblings(w, first);
  // A first child inside a group: the walk goes on after that group.
  for (gnode* g = first ? first->parent : nullptr; KX_is_group(g); g = g->parent) {
    clipped_siblings(w, g->next_sibling);
  }
  KX_prim_set_cull_box(nullptr);
}

// Both pixel points are mapped through KX_prim_unproject_point. Their difference gives the size of
// t pixels in the node's drawing coordinates, on each axis.
void KX_update_background_tolerance(gnode* node) {
  background_record* bg = node->background;
  if (!bg) return;
  const auto t = static_cast<float>(background_tolerance_pixels());
  float x0 = 0, y0 = 0, x1 = t, y1 = t;
  KX_prim_unproject_point(&x0, &y0);
  KX_prim_unproject_point(&x1, &y1);
  bg->tolerance_x = std::fabs(x1 - x0);
  bg->tolerance_y = std::fabs(y1 - y0);
}

void KX_erase_background(gnode* node) {
  const background_record* bg = node->background;
  if (!bg) return;
  if (const auto* f = static_cast<const frame_instance*>(node->frame)) KX_select_layer(f->layers[1]);
  // A colour of -2 means "the frame's" colour. Any negative result means there is nothing to
  // erase.
  const int32_t color = bg->color == -2 ? KX_frame_erase_color(node) : bg->color;
  if (color < 0) return;
  KX_set_fill_color(static_cast<int16_t>(color));
  KX_use_solid_texture(0);
  // The rectangle is grown by the tolerance on every side, so it covers up to the tolerance in
  // pixels beyond the background box.
  KX_prim_fill_rect(bg->x1 - bg->tolerance_x, bg->y1 - bg->tolerance_y, bg->x2 + bg->tolerance_x,
                    bg->y2 + bg->tolerance_y);
}
