/*
 * Makes one primitive call per flagged part, in translate, rotate, scale order.
 */
#include "display/model/node_transform.h"

#include "graphics/gil/gil.h"

void KX_apply_node_transform(const node_transform& t) {
  if (t.flags & KX_TRANSFORM_TRANSLATE) KX_prim_translate(t.x, t.y);
  if (t.flags & KX_TRANSFORM_ROTATE) KX_prim_rotate(t.rotation);
  if (t.flags & KX_TRANSFORM_SCALE) KX_prim_scale(t.scale_x, t.scale_y);
}
