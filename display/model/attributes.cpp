/*
 * Reads and writes per-object attribute overrides, and turns colour and line style names or hex
 * strings into values. Setting an attribute writes the object's override record, created on first
 * use, and marks the object for an erasing redraw when the value changed. It then writes -1 into
 * every frame listed under a crt object and into the node's descendants, so they take the new
 * value by inheritance. Reading walks the ancestors for the nearest set override.
 */
#include "display/model/attributes.h"

#include "display/model/crt_record.h"
#include "display/model/frame_instance.h"
#include "display/model/class_record.h"
#include "display/model/gnode.h"
#include "display/model/named_attr.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/model/attr_override.h"
#include "display/model/tree_links.h"
#include "graphics/kxgl/flat_api.h"
#include "support/util/mem.h"
#include "support/util/text_util.h"

namespace {

// A name missing from the table gives -1.
int32_t index_by_name(const char* name, int kind) {
  const named_attr* e = KX_named_table_find(name, kind);
  return e ? e->value : -1;
}

int16_t* word_of(Attr_Override* o, int selector) {
  switch (selector) {
    case KX_ATTR_FILL_COLOR: return &o->fill_color;
    case KX_ATTR_PEN_COLOR: return &o->pen_color;
    case KX_ATTR_HALOING_COLOR: return &o->haloing_color;
    case KX_ATTR_PEN_LINESTYLE: return &o->pen_linestyle;
    case KX_ATTR_HALOING_LINESTYLE: return &o->haloing_linestyle;
    case KX_ATTR_TEXTURE: return &o->texture;
    case KX_ATTR_FONT: return &o->font;
    default: return nullptr;
  }
}

// Colour selectors are those up to the haloing colour; they go through the flex colour setters,
// and -1 stores -1. Other words take the low 16 bits of value, so 65535 becomes the font's -1.
// Selectors without a word do nothing.
void set_on_object(gobject* object, int32_t value, int selector) {
  KX_init_attr_override(object);
  Attr_Override* o = object->overrides;
  if (!o) return;
  if (selector <= KX_ATTR_HALOING_COLOR) {
    int16_t* word = word_of(o, selector);
    // The last user colour is handed out again for other colours, so it is
    // set again even when it looks unchanged.
    if (*word == value && value != kxgl_get_last_user_color()) return;
    if (value == -1) {
      *word = -1;
    } else if (selector == KX_ATTR_FILL_COLOR) {
      KX_set_obj_flex_color(object, value);
    } else if (selector == KX_ATTR_PEN_COLOR) {
      KX_set_obj_flex_pen_color(object, value);
    } else {
      KX_set_obj_flex_haloing_color(object, value);
    }
    kx_tree_links->set_gnode_dirty(object, KX_REDRAW_ERASE);
    return;
  }
  if (selector == KX_ATTR_TRANSPARENCY) {
    if (o->transparency == value) return;
    o->transparency = value;
  } else {
    int16_t* word = word_of(o, selector);
    if (!word || *word == static_cast<int16_t>(value)) return;
    *word = static_cast<int16_t>(value);
  }
  kx_tree_links->set_gnode_dirty(object, KX_REDRAW_ERASE);
}

void unset_frames(const frame_list& list, int selector) {
  // Walks each list from its tail back, passing every frame as a node so the unset reaches its
  // descendants too.
  for (frame_instance* f = list.tail; f; f = f->previous) KX_set_object_attribute(f, -1, selector);
}

}  // namespace

// Accepts 3, 6, 9 or 12 hex digits, split into three equal groups; only the first two digits of
// each group count, and a lone digit is shifted up four bits. Example: "F80" gives 240, 128 and 0.
// An empty string or any non-hex character gives false.
bool KX_parse_hex_color(const char* text, int32_t* red, int32_t* green, int32_t* blue) {
  if (!text) return false;
  int n = 0;
  while (text[n]) {
    if (str_hex_digit(text[n]) < 0 || n > 12) return false;
    ++n;
  }
  if (n != 3 && n != 6 && n != 9 && n != 12) return false;
  const int per = n / 3;
  int32_t c[3];
  for (int i = 0; i < 3; ++i) {
    const char* d = text + i * per;
    c[i] = per == 1 ? str_hex_digit(d[0]) << 4 : str_hex_digit(d[0]) << 4 | str_hex_digit(d[1]);
  }
  if (red) *red = c[0];
  if (green) *green = c[1];
  if (blue) *blue = c[2];
  return true;
}

int32_t KX_color_index_by_name(const char* name) { return index_by_name(name, NAMED_COLORS); }
int32_t KX_linestyle_index_by_name(const char* name) { return index_by_name(name, NAMED_LINESTYLES); }

void KX_get_inherited_attribute(gobject* object, int selector, int16_t* value) {
  if (!value) return;
  *value = -1;
  // Without an object ancestor the answer stays -1. For colours and styles each object ancestor
  // passed resets it to -999, so an unset chain answers -999.
  if (!object || selector < 0 || selector > KX_ATTR_FONT) return;
  // Colours and line styles count as set when 0 or more, texture and font
  // unless -1. An ancestor whose value is unset passes the question on, as
  // the drawing passes its parent's value on: the answer is what is drawn.
  const bool colour_or_style = selector <= KX_ATTR_HALOING_LINESTYLE;
  for (gnode* n = KX_get_gnode_parent(object); n; n = KX_get_gnode_parent(n)) {
    gobject* ancestor = KX_as_object(n);
    if (!ancestor) continue;
    Attr_Override* o = ancestor->overrides;
    if (colour_or_style) *value = KX_OVERRIDE_UNSET;
    if (!o) continue;
    const int16_t held = *word_of(o, selector);
    if (colour_or_style ? held >= 0 : held != -1) {
      *value = held;
      return;
    }
  }
}

void KX_set_object_attribute(gnode* node, int32_t value, int selector) {
  // After the object itself, every object, state, moving or group child except static and user
  // nodes is set to -1 recursively, down to the leaves.
  if (!node || selector < 0 || selector > KX_ATTR_TRANSPARENCY) return;
  if (gobject* object = KX_as_object(node)) {
    set_on_object(object, value, selector);
    if (KX_is_crt(object)) {
      auto* crt = static_cast<crt_record*>(object);
      unset_frames(crt->foreground, selector);
      unset_frames(crt->icons, selector);
      unset_frames(crt->maps, selector);
    }
  }
  switch (node->kind) {
    case KX_NODE_OBJECT:
    case KX_NODE_STATE:
    case KX_NODE_MOVING:
    // Objects inside a group are the group owner's descendants too, and
    // would otherwise keep a value of their own over the one set here.
    case KX_NODE_GROUP:
    case KX_NODE_DISJOINT_GROUP:
      for (gnode* c = node->first_child; c; c = c->next_sibling)
        if (c->kind != KX_NODE_STATIC && c->kind != KX_NODE_USER) KX_set_object_attribute(c, -1, selector);
      break;
    default:
      break;
  }
}

// The record comes from the object's frame pool when it has a frame, else from mem_alloc. On
// failure the object is returned without one, which is why callers check overrides again.
gobject* KX_init_attr_override(gobject* object) {
  if (!object || object->overrides) return object;
  auto* o = static_cast<Attr_Override*>(
      object->frame ? KX_frame_alloc(object->frame, sizeof(Attr_Override))
                    : mem_alloc(sizeof(Attr_Override)));
  if (!o) return object;
  o->fill_color = o->pen_color = o->haloing_color = KX_OVERRIDE_UNSET;
  o->pen_linestyle = o->haloing_linestyle = o->texture = KX_OVERRIDE_UNSET;
  o->font = KX_FONT_UNSET;
  o->transparency = KX_TRANSPARENCY_UNSET;
  object->overrides = o;
  return object;
}

// Unlike a set through KX_set_object_attribute, this marks nothing for redraw.
void KX_store_transparency(gobject* object, int32_t value) {
  KX_init_attr_override(object);
  if (object && object->overrides && object->overrides->transparency != value) object->overrides->transparency = value;
}
