/*
 * Sets an object's fill, pen or haloing colour override to a display colour index. All three entry
 * points share one helper, which takes a pointer to the override field to write. The helper checks
 * the index against the colour table and makes sure the object has an override record. It skips a
 * repeat of the same index unless that index is the last user colour. In indexed mode it warns
 * when the object's layer mask is not exactly the frame's animation-layer bit. It then stores the
 * index and marks the object for an erase redraw.
 */
#include "display/model/frame_instance.h"
#include "display/model/gnode.h"
#include "display/model/attr_override.h"
#include "display/model/tree_links.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "support/util/msg.h"

namespace {

// Because field is a pointer to member, one body serves every role, and each role writes only its
// own slot.
void set_flex(gnode* node, int32_t index, int16_t Attr_Override::*field) {
  const int32_t last = kxgl_get_last_user_color();
  if (index < 0 || index >= KX_color_table_size()) {
    KX_MSG_ERROR(21, 46, "KX_set_obj_flex_color(%d): color index out of range\n", index);
    return;
  }
  gobject* object = KX_as_object(node);
  // An object with no parent is refused silently, after the range check has already passed.
  if (!object || !object->parent) return;
  KX_init_attr_override(object);
  Attr_Override* overrides = object->overrides;
  if (!overrides) return;
  // The last user colour is the one a full colour table hands out again for
  // other colours, so it is set again even when it looks unchanged.
  if (overrides->*field == index && index != last) return;
  if (!KX_is_rgb_mode()) {
    const auto* frame = static_cast<const frame_instance*>(object->frame);
    // With no frame the expected mask is 0. Otherwise it is the bit of layers[1], the animation
    // layer, so any object whose mask differs even by one extra bit is reported.
    const uint32_t animation = frame ? KX_layer_bit(static_cast<int32_t>(frame->layers[1])) : 0;
    if (animation != object->layer_mask) {
      KX_MSG_ERROR(21, 47, "KX_set_obj_flex_color(%d): Object [%s] is not entirely in animation layer\n", index,
                   object->name ? object->name : "");
    }
  }
  // The warning never stops the store: the colour is set either way.
  overrides->*field = static_cast<int16_t>(index);
  kx_tree_links->set_gnode_dirty(object, KX_REDRAW_ERASE);
}

}  // namespace

void KX_set_obj_flex_color(gnode* object, int32_t index) { set_flex(object, index, &Attr_Override::fill_color); }

void KX_set_obj_flex_pen_color(gnode* object, int32_t index) {
  set_flex(object, index, &Attr_Override::pen_color);
}

void KX_set_obj_flex_haloing_color(gnode* object, int32_t index) {
  set_flex(object, index, &Attr_Override::haloing_color);
}
