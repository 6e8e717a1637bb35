/*
 * Implements the Frame class: setting up a new frame instance, changing its transform, feeding
 * that transform from five receive plugs, and drawing its children. KX_frame_create links spare
 * plug entries, shares the template's colour rows, names the instance and, when the parent embeds
 * a frame, appends the new frame to the owning frame's sub_frames chain. KX_frame_receive_plugs
 * gathers the values it reads into one call of KX_set_frame_transform, which changes the transform
 * in place and either marks the frame for a full update or, for a PPI target, tells the display
 * hooks.
 */
#include <utility>

#include "display/model/attr_override.h"
#include "display/plugs/plugs.h"
#include "display/model/class_record.h"
#include "display/model/display_hooks.h"
#include "display/frames/frames.h"
#include "display/model/geometry.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/update/redraw.h"
#include "graphics/kxgl/flat_api.h"
#include "support/util/msg.h"

namespace {

// The Frame's five receive plugs.
enum : int32_t { kPositionXPlug, kPositionYPlug, kScaleXPlug, kScaleYPlug, kRotationPlug };

// While a frame is a PPI target, its position lives in the target record,
// which starts with the frame's transform.
node_transform* transform_to_change(frame_instance* frame) {
  // The cast relies on the target record starting with a node_transform; without a target record
  // the frame's own transform is changed even for a PPI target kind.
  if ((frame->frame_kind & PPI_TARGET_FRAME) && frame->ppi_target) {
    return static_cast<node_transform*>(frame->ppi_target);
  }
  return &frame->frame_transform;
}

// Returns whether the value changed, so an unchanged part does not mark the frame; a NaN never
// compares equal and therefore always counts as a change.
bool store(float* field, float value) {
  if (*field == value) return false;
  *field = value;
  return true;
}

}  // namespace

void KX_frame_create(frame_instance* frame, const frame_desc* desc, int32_t instance, int32_t kind,
                     int32_t plug_count, Plug_Entry* plug_pool, static_gnode* static_nodes) {
  frame->class_descriptor = desc;
  frame->frame_kind = static_cast<uint32_t>(kind);
  frame->instance = static_cast<uint32_t>(instance);
  frame->level = 0;
  frame->spare_plug_entries = nullptr;
  // Walking the pool backward and pushing each entry onto the head leaves the spare list in pool
  // order: a pool of three gives 0, 1, 2. A null pool leaves the list empty.
  for (int32_t i = plug_count - 1; plug_pool && i >= 0; --i) {
    plug_pool[i].next = frame->spare_plug_entries;
    frame->spare_plug_entries = &plug_pool[i];
  }
  frame->static_nodes = static_nodes;
  // The frame points at the template's own rows with capacity equal to count; the colour code
  // treats a table equal to the template's as shared and never frees it.
  if (desc && desc->tmpl && desc->tmpl->colors) {
    frame->colors = desc->tmpl->colors;
    frame->color_count = desc->tmpl->color_count;
    frame->color_capacity = desc->tmpl->color_count;
  }
  frame->sub_frames = nullptr;
  frame->ppi_target = nullptr;
  // The PPI bit is masked off first, so a raster frame that is also a PPI target still takes the
  // hooks' raster class; without hooks every frame gets KX_frame_class.
  const bool raster = (static_cast<uint32_t>(kind) & ~uint32_t{PPI_TARGET_FRAME}) == RASTER_FRAME;
  frame->cls = raster && kx_display_hooks ? kx_display_hooks->raster_frame_class : &KX_frame_class;
  KX_init_object_gnode(frame, desc ? &desc->head : nullptr);
  // The instance name goes with the frame's pool. Instance -1 is the plain
  // name, as the CRT's frame table knows it.
  if (instance != 0 && instance != -1 && frame->name) {
    char name[256];
    // For frame "X" and instance 3 the name becomes "X#3", copied into the frame's pool by
    // KX_frame_strdup.
    KX_make_frame_name(frame->name, instance, name, sizeof name);
    frame->name = KX_frame_strdup(frame, name);
  }
  KX_finish_object_init(frame);
  // The frame starts at the identity transform, and transform points at the frame's own copy.
  frame->frame_transform = KX_identity_transform;
  frame->transform = &frame->frame_transform;
  frame->dialog = desc ? desc->dialog : nullptr;
  if (kx_display_hooks) kx_display_hooks->dialog_init(frame);
  KX_get_default_layers(&frame->layers[0], &frame->layers[1], &frame->layers[2]);
  gnode* parent = KX_get_gnode_parent(frame);
  // When the parent class embeds a frame, the new frame goes to the end of the owning frame's
  // sub_frames chain, the chain walked in frames.cpp to set layers and colours and to free
  // colours; the check against last keeps a frame that is already the tail from linking to itself.
  if (KX_class_has(parent, KX_CLASS_EMBEDS_FRAME) && parent->frame) {
    auto* owner = static_cast<frame_instance*>(KX_get_owner_frame(parent->frame));
    frame_instance* last = owner;
    while (last->sub_frames) last = last->sub_frames;
    if (last != frame) last->sub_frames = frame;
  }
}

void KX_set_frame_transform(frame_instance* frame, uint32_t mask, int16_t rotation, float sx, float sy, float x,
                            float y) {
  // A null frame or an empty mask changes nothing.
  if (!frame || mask == 0) return;
  node_transform* t = transform_to_change(frame);
  bool changed = false;
  // Rotation is in tenths of a degree, as KX_degrees_to_tenths gives it from the rotation plug.
  if ((mask & KX_FRAME_ROTATION) && t->rotation != rotation) {
    t->rotation = rotation;
    t->flags |= KX_TRANSFORM_ROTATE;
    changed = true;
  }
  // A part the mask names takes its value; the flag turns that part of the
  // transform on.
  auto set = [&](uint32_t part, float* field, float value, int16_t flag) {
    if ((mask & part) && store(field, value)) {
      t->flags |= flag;
      changed = true;
    }
  };
  set(KX_FRAME_SCALE_X, &t->scale_x, sx, KX_TRANSFORM_SCALE);
  set(KX_FRAME_SCALE_Y, &t->scale_y, sy, KX_TRANSFORM_SCALE);
  if (mask & (KX_FRAME_X | KX_FRAME_Y)) {
    bool positioned = true;
    // Example: with reference_window {0, 800, 0, 600}, x 0.25 becomes 200 and y 0.5 becomes 300.
    // Without a CRT as parent there is no window to scale by, and the call returns before
    // positions are set or anything is marked.
    if (KX_frame_base_kind(frame) == FOREGROUND_FRAME) {
      // Positions of a FOREGROUND frame are fractions of its CRT's window.
      gnode* parent = KX_get_gnode_parent(frame);
      if (!KX_is_crt(parent)) {
        positioned = false;
      } else {
        const float* r = static_cast<crt_record*>(parent)->reference_window;
        x = (r[1] - r[0]) * x + r[0];
        y = (r[3] - r[2]) * y + r[2];
      }
    }
    if (!positioned) return;
    set(KX_FRAME_X, &t->x, x, KX_TRANSFORM_TRANSLATE);
    set(KX_FRAME_Y, &t->y, y, KX_TRANSFORM_TRANSLATE);
  }
  if (!changed) return;
  // A PPI target's position lives in its target record, so the hook is told it moved instead of
  // the frame being marked dirty.
  if ((frame->frame_kind & PPI_TARGET_FRAME) && frame->ppi_target) {
    if (kx_display_hooks) kx_display_hooks->ppi_target_moved(frame, 0);
  } else {
    KX_set_gnode_dirty(frame, KX_REDRAW_FULL_UPDATE);
  }
}

// Swaps only the frames' own transforms, even for PPI targets, and marks both for a full update
// whether or not the positions differed.
void KX_swap_frame_positions(frame_instance* a, frame_instance* b) {
  if (!a || !b) return;
  node_transform& ta = a->frame_transform;
  node_transform& tb = b->frame_transform;
  std::swap(ta.x, tb.x);
  std::swap(ta.y, tb.y);
  ta.flags |= KX_TRANSFORM_TRANSLATE;
  tb.flags |= KX_TRANSFORM_TRANSLATE;
  KX_set_gnode_dirty(a, KX_REDRAW_FULL_UPDATE);
  KX_set_gnode_dirty(b, KX_REDRAW_FULL_UPDATE);
}

void KX_frame_receive_plugs(gobject* object) {
  auto* frame = static_cast<frame_instance*>(object);
  Plug_Record* plugs = frame->plugs;
  if (!plugs) return;
  // Starting from the current values lets a plug that did not deliver leave its part as it was;
  // the mask names only the parts read, so KX_set_frame_transform touches nothing else.
  const node_transform& t = frame->frame_transform;
  int16_t rotation = t.rotation;
  float sx = t.scale_x, sy = t.scale_y, x = t.x, y = t.y;
  uint32_t mask = 0;
  for (Plug_Entry* e = plugs->receive_entries; e; e = e->next) {
    // Negative plug numbers are skipped silently; numbers above the rotation plug are reported and
    // skipped.
    if (e->plug < 0) continue;
    float v = 0;
    if (e->plug > kRotationPlug) {
      KX_MSG_ERROR(19, 1, "\aFrame plug handler: unknown plug accessed( %d )\n", e->plug);
      continue;
    }
    // Only a value read for the frame's last receive iteration counts; any other result leaves
    // that part out of the mask.
    if (KX_plug_read_float(e, plugs->last_receive_iteration, &v) != KX_PLUG_READ) continue;
    switch (e->plug) {
      case kPositionXPlug:
        x = v;
        mask |= KX_FRAME_X;
        break;
      case kPositionYPlug:
        y = v;
        mask |= KX_FRAME_Y;
        break;
      case kScaleXPlug:
        sx = v;
        mask |= KX_FRAME_SCALE_X;
        break;
      case kScaleYPlug:
        sy = v;
        mask |= KX_FRAME_SCALE_Y;
        break;
      default:
        // The rotation plug arrives in degrees and is stored in tenths.
        rotation = KX_degrees_to_tenths(v);
        mask |= KX_FRAME_ROTATION;
        break;
    }
  }
  // One call for all plugs, so several changed parts mark the frame once.
  if (mask) KX_set_frame_transform(frame, mask, rotation, sx, sy, x, y);
}

void KX_frame_draw(gnode* node) {
  auto* frame = static_cast<frame_instance*>(node);
  const frame_desc* fd = KX_frame_description(frame);
  // With clip_children set, the children are drawn inside the current clip box and the per-child
  // transparency below is not applied.
  if (fd && fd->clip_children) {
    float box[4];
    KX_prim_get_clip_box(&box[0], &box[1], &box[2], &box[3]);
    KX_draw_children_clipped(frame->first_child, box, false);
    return;
  }
  for (gnode* c = frame->first_child; c; c = c->next_sibling) {
    const gobject* o = KX_as_object(c);
    // Transparency -1 means no override and 255 opaque; any other value is set for that child only
    // and put back to 255 after it.
    const int32_t alpha = o && o->overrides ? o->overrides->transparency : -1;
    const bool translucent = alpha != 255 && alpha != -1;
    if (translucent) kxgl_set_alpha(static_cast<uint16_t>(alpha));
    KX_draw_child(frame, c);
    if (translucent) kxgl_set_alpha(255);
  }
}

namespace {
// All five plugs are receive plugs, one direction each, matching plug_count 5 in the class record.
const int32_t frame_plug_directions[5] = {1, 1, 1, 1, 1};
}  // namespace

// Ties the Frame class to its five plugs, KX_frame_receive_plugs and KX_frame_draw;
// KX_frame_create gives it to every frame except raster frames when the hooks supply their own
// class.
const class_record KX_frame_class = {
    .class_code = KX_CLASS_FRAME,
    .class_name = "Frame",
    .own_viewport = 0,
    .plug_count = 5,
    .plug_directions = frame_plug_directions,
    .receive_plugs = KX_frame_receive_plugs,
    .draw = KX_frame_draw,
    .flags = KX_CLASS_HOLDS_NAMES | KX_CLASS_IS_FRAME,
    .input_code = 0,  // P_FRAME
    .message_name = "Frame",
};
