/*
 * Implements the handlers behind the appearance routines, plus the public wrappers that hand each
 * routine's name and arguments to AR_CALL. Each handler receives an ar_call holding the resolved
 * object, the call's row and its arguments. Set_* routines look a name up in a named table and
 * pass its value, with an attribute selector, to KX_set_object_attribute. Change_* routines apply
 * the global current colour, line style or texture. Get_* routines read the object's override
 * record, fall back to the inherited value, and map the number back to a name or to a catalogue
 * text. Decrement_Color_Usage fans out over a collection's members, using a file-level flag so the
 * members are not expanded again.
 */
#include "actions/appearance.h"

#include <algorithm>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/collections.h"
#include "actions/core/dispatch.h"
#include "actions/named_attrs.h"
#include "display/model/crt_record.h"
#include "display/frames/frame_colors.h"
#include "display/model/frame_instance.h"
#include "display/frames/frames.h"
#include "display/model/attributes.h"
#include "display/model/class_record.h"
#include "display/model/geometry.h"
#include "display/model/lookup.h"
#include "display/model/named_attr.h"
#include "display/model/attr_override.h"
#include "display/plugs/plugs.h"
#include "display/update/flashing.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/port/font_front.h"
#include "support/util/msg.h"

namespace {

// The "no current attribute" value of KX_current_color, KX_current_linestyle and
// KX_current_texture; cast to int16_t it reads -1, the inherit value of an override field.
constexpr uint16_t NONE = 65535;

// Turns a null text into "" for messages and for std::string copies, since building a std::string
// from a null pointer is undefined.
const char* or_empty(const char* t) { return t ? t : ""; }

// Change_* and the current attributes --------------------------------------

void change_color(const ar_call& call, void (*set)(gnode*, int32_t)) {
  // Without a current colour the object is left alone; the error message comes from the calling
  // ar_change_*_color, not from here.
  if (KX_current_color == NONE) return;
  set(call.object, KX_current_color);
}

// Line styles and textures are applied whether or not a current one is set:
// none makes the object inherit again.
void change_word(const ar_call& call, int16_t Attr_Override::*field, uint16_t current) {
  // Makes sure the object has an override record; if it still has none afterwards, nothing is
  // changed.
  KX_init_attr_override(call.object);
  Attr_Override* o = call.object->overrides;
  if (!o) return;
  // Any current value that is negative as int16_t becomes -1 (inherit). For example, 65535 (none)
  // stores -1, while 2 stores 2.
  const int16_t value = static_cast<int16_t>(current) < 0 ? static_cast<int16_t>(NONE) : static_cast<int16_t>(current);
  // An unchanged value returns before the dirty mark, so repeating the same change asks for no
  // redraw.
  if (o->*field == value) return;
  o->*field = value;
  KX_set_gnode_dirty(call.object, KX_REDRAW_ERASE);
}

// Set_* by name ---------------------------------------------------------------

void set_color(const ar_call& call, int selector) {
  // args[1] is the colour name. A null name is looked up as given and reported as an empty name.
  const char* name = call.args[1].text;
  const named_attr* e = KX_named_table_find(name, NAMED_COLORS);
  if (!e) {
    KX_MSG_ERROR(62, 7, "Undefined color name %s \n", or_empty(name));
    return;
  }
  // The selector picks the attribute (fill, pen or haloing) that receives the table value.
  KX_set_object_attribute(call.object, e->value, selector);
}

void set_linestyle(const ar_call& call, int selector) {
  const named_attr* e = KX_named_table_find(call.args[1].text, NAMED_LINESTYLES);
  if (!e) {
    // Unlike the colour message, this one carries no name.
    KX_MSG_ERROR(62, 47, "Unmapped Linestyle");
    return;
  }
  KX_set_object_attribute(call.object, e->value, selector);
}

// Get_* by name ---------------------------------------------------------------

// A colour or line style: the object's own value when it has one, else the
// one it inherits.
int16_t shown_value(gobject* object, int16_t Attr_Override::*field, int selector) {
  // Any negative own value (-1 inherit, or a fresh record's -999) defers to the ancestors. If
  // nothing is inherited, -1 stays and the caller answers with the unmapped text.
  if (object->overrides && object->overrides->*field >= 0) return object->overrides->*field;
  int16_t value = -1;
  KX_get_inherited_attribute(object, selector, &value);
  return value;
}

// Texture and font are set unless -1, so a fresh record's -999 counts as
// the object's own.
int16_t own_or_inherited(gobject* object, int16_t Attr_Override::*field, int selector) {
  // Only an exact -1 defers here. A -999 is returned as the object's own value, finds no table
  // entry, and so answers as unmapped.
  if (object->overrides && object->overrides->*field != -1) return object->overrides->*field;
  int16_t value = -1;
  KX_get_inherited_attribute(object, selector, &value);
  return value;
}

const char* name_of(int16_t value, int kind) {
  // Negative values never reach the reverse lookup. A value absent from the table also gives null.
  if (value < 0) return nullptr;
  const named_attr* e = KX_named_table_find_value(KX_named_table(kind), value);
  return e ? e->name : nullptr;
}

intptr_t color_name(int16_t value) {
  const char* name = name_of(value, NAMED_COLORS);
  // Falls back to catalogue text 62/46 when the value has no name. The text is returned through
  // ar_text as the handler's result.
  return ar_text(name ? name : kx_msg_lookup(62, 46, "Unmapped Color"));
}

intptr_t linestyle_name(int16_t value) {
  const char* name = name_of(value, NAMED_LINESTYLES);
  return ar_text(name ? name : kx_msg_lookup(62, 47, "Unmapped Linestyle"));
}

// Only while Decrement_Color_Usage calls itself for a collection's members.
bool decrementing_members = false;

}  // namespace

// Show and hide ----------------------------------------------------------------

intptr_t ar_hide_object(ar_call& call) {
  // Flashing is stopped before hiding, and Appear_Object does not restart it.
  KX_stop_flash(call.object);
  KX_set_gnode_visible(call.object, 0);
  // A hidden frame also gets KX_frame_hidden, and its plugs are resumed when it appears again.
  if (frame_instance* frame = KX_as_frame(call.object)) KX_frame_hidden(frame);
  return 0;
}

intptr_t ar_appear_object(ar_call& call) {
  KX_set_gnode_visible(call.object, 1);
  if (frame_instance* frame = KX_as_frame(call.object)) KX_resume_frame_plugs(frame);
  return 0;
}

// The current attributes -------------------------------------------------------

intptr_t ar_change_color(ar_call& call) {
  // Goes through the public routines, so each side is a separate call with its own message. With
  // no current colour, the fill error is reported first, then the pen error.
  Change_Fill_Color(call.args[0].text, call.args[1].text);
  Change_Pen_Color(call.args[0].text, call.args[1].text);
  return 0;
}

intptr_t ar_change_fill_color(ar_call& call) {
  // The message is issued here; change_color then returns without touching the object.
  if (KX_current_color == NONE) KX_MSG_ERROR(62, 1, "Change_Fill_Color: Color is not defined\n");
  change_color(call, KX_set_obj_flex_color);
  return 0;
}

intptr_t ar_change_pen_color(ar_call& call) {
  if (KX_current_color == NONE) KX_MSG_ERROR(62, 2, "Change_Pen_Color: Color is not defined\n");
  change_color(call, KX_set_obj_flex_pen_color);
  return 0;
}

intptr_t ar_change_haloing_color(ar_call& call) {
  if (KX_current_color == NONE) KX_MSG_ERROR(62, 3, "Change_Haloing_Color: Color is not defined\n");
  change_color(call, KX_set_obj_flex_haloing_color);
  return 0;
}

intptr_t ar_change_linestyle(ar_call& call) {
  // Only the pen line style is changed; the haloing line style stays as it was.
  Change_Pen_Linestyle(call.args[0].text, call.args[1].text);
  return 0;
}

intptr_t ar_change_pen_linestyle(ar_call& call) {
  change_word(call, &Attr_Override::pen_linestyle, KX_current_linestyle);
  return 0;
}

intptr_t ar_change_haloing_linestyle(ar_call& call) {
  change_word(call, &Attr_Override::haloing_linestyle, KX_current_linestyle);
  return 0;
}

intptr_t ar_change_texture(ar_call& call) {
  change_word(call, &Attr_Override::texture, KX_current_texture);
  return 0;
}

// A frame's colours -------------------------------------------------------------

intptr_t ar_decrement_color_usage(ar_call& call) {
  const ar_row& row = *call.row;
  const char* crt_name = call.args[0].text;
  const char* frame_name = call.args[1].text;
  const char* color = call.args[2].text;
  // The collection is tried only outside a member expansion, so a member naming another collection
  // is not expanded in turn.
  if (!decrementing_members && KX_collection_hook) {
    const std::string name = KX_frame_dot_object(crt_name, frame_name);
    if (collection_member* m = KX_collection_hook(name.c_str())) {
      // The colour is copied once before the loop, with null becoming "", and that copy is given
      // to every member.
      const std::string color_copy = or_empty(color);
      decrementing_members = true;
      // Each member's frame and object take the crt and frame argument slots of the recursive
      // call.
      for (; m; m = m->next) Decrement_Color_Usage(m->frame, m->object, color_copy.c_str());
      decrementing_members = false;
      return 0;
    }
  }
  // Only the non-collection path is traced.
  KX_ar_trace(row, call.args);
  // The CRT is found by name with an empty object name and the row's class code. A missing CRT or
  // a null frame name returns silently.
  crt_record* crt = KX_as_crt(KX_find_object(crt_name, "", row.class_code));
  if (!crt || !frame_name) return 0;
  frame_instance* frame = KX_as_frame(KX_find_in_table(&crt->names, frame_name));
  // In RGB mode no colour usage is released; the call only traces.
  if (!frame || KX_is_rgb_mode()) return 0;
  int32_t index = -1;
  int32_t r, g, b;
  // After '#', the hexadecimal red, green and blue are parsed and the colour's index is found or
  // added. A parse failure leaves -1 and falls through to the undefined-colour message.
  if (color && color[0] == '#') {
    if (KX_parse_hex_color(color + 1, &r, &g, &b)) index = KX_find_or_add_color(r, g, b);
  } else {
    index = KX_color_index_by_name(color);
  }
  if (index < 0) {
    KX_MSG_ERROR(62, 7, "Undefined color name %s \n", or_empty(color));
    return 0;
  }
  // Gives up one use of the colour index by this frame.
  KX_release_frame_color(frame, index);
  return 0;
}

// Attributes by name -------------------------------------------------------------

intptr_t ar_set_color(ar_call& call) {
  // The path may be the lookup's one name buffer (a collection member's
  // path), which the first call's own expansion and lookup overwrite.
  const std::string path = or_empty(call.args[0].text);
  // A null colour is kept null rather than "", so each inner routine reports and looks it up
  // exactly as a direct call would.
  const std::string color = or_empty(call.args[1].text);
  const char* name = call.args[1].text ? color.c_str() : nullptr;
  // Fill first, then pen, each as its own routine call.
  Set_Fill_Color(path.c_str(), name);
  Set_Pen_Color(path.c_str(), name);
  return 0;
}

intptr_t ar_set_fill_color(ar_call& call) {
  set_color(call, KX_ATTR_FILL_COLOR);
  return 0;
}

intptr_t ar_set_pen_color(ar_call& call) {
  set_color(call, KX_ATTR_PEN_COLOR);
  return 0;
}

intptr_t ar_set_haloing_color(ar_call& call) {
  set_color(call, KX_ATTR_HALOING_COLOR);
  return 0;
}

intptr_t ar_set_linestyle(ar_call& call) {
  // Only the pen line style is set.
  Set_Pen_Linestyle(call.args[0].text, call.args[1].text);
  return 0;
}

intptr_t ar_set_pen_linestyle(ar_call& call) {
  set_linestyle(call, KX_ATTR_PEN_LINESTYLE);
  return 0;
}

intptr_t ar_set_haloing_linestyle(ar_call& call) {
  set_linestyle(call, KX_ATTR_HALOING_LINESTYLE);
  return 0;
}

// The texture name is looked up before the object.
bool ar_texture_check(const ar_call& call) {
  const char* name = call.args[1].text;
  // Returns false after the message, so an unknown texture is reported even when the object does
  // not exist.
  if (KX_named_table_find(name, NAMED_TEXTURES)) return true;
  KX_MSG_ERROR(62, 9, "Set_Texture: Undefined texture name %s \n", or_empty(name));
  return false;
}

intptr_t ar_set_texture(ar_call& call) {
  // The lookup is repeated and used unchecked, so this handler depends on ar_texture_check having
  // found the name first.
  const named_attr* e = KX_named_table_find(call.args[1].text, NAMED_TEXTURES);
  KX_set_object_attribute(call.object, e->value, KX_ATTR_TEXTURE);
  return 0;
}

intptr_t ar_set_font(ar_call& call) {
  // A null font text becomes "" before the lookup and in the message.
  const char* spec = or_empty(call.args[1].text);
  const int32_t id = KX_font_id_by_name(spec);
  if (id == -1) {
    // While frames come from files, an unresolved font is skipped silently; otherwise it is
    // reported. In both cases nothing is set.
    if (!KX_get_frame_file_mode()) KX_MSG_ERROR(62, 44, "Set_Font: Font %s is not compiled into prototype\n", spec);
    return 0;
  }
  KX_set_object_attribute(call.object, id, KX_ATTR_FONT);
  return 0;
}

// Attributes asked for by name ---------------------------------------------------

intptr_t ar_get_object_color(ar_call& call) {
  int16_t value = shown_value(call.object, &Attr_Override::fill_color, KX_ATTR_FILL_COLOR);
  // When neither an own nor an inherited fill colour exists, the pen colour answers instead.
  if (value < 0) value = shown_value(call.object, &Attr_Override::pen_color, KX_ATTR_PEN_COLOR);
  return color_name(value);
}

intptr_t ar_get_fill_color(ar_call& call) {
  return color_name(shown_value(call.object, &Attr_Override::fill_color, KX_ATTR_FILL_COLOR));
}

intptr_t ar_get_pen_color(ar_call& call) {
  return color_name(shown_value(call.object, &Attr_Override::pen_color, KX_ATTR_PEN_COLOR));
}

intptr_t ar_get_haloing_color(ar_call& call) {
  return color_name(shown_value(call.object, &Attr_Override::haloing_color, KX_ATTR_HALOING_COLOR));
}

// Forwards the path to Get_Pen_Linestyle, so the object's line style is its pen line style.
intptr_t ar_get_object_linestyle(ar_call& call) { return ar_text(Get_Pen_Linestyle(call.args[0].text)); }

intptr_t ar_get_pen_linestyle(ar_call& call) {
  return linestyle_name(shown_value(call.object, &Attr_Override::pen_linestyle, KX_ATTR_PEN_LINESTYLE));
}

intptr_t ar_get_haloing_linestyle(ar_call& call) {
  return linestyle_name(shown_value(call.object, &Attr_Override::haloing_linestyle, KX_ATTR_HALOING_LINESTYLE));
}

intptr_t ar_get_object_texture(ar_call& call) {
  const int16_t value = own_or_inherited(call.object, &Attr_Override::texture, KX_ATTR_TEXTURE);
  // An exact -1 skips the lookup. Any other value is looked up, and a miss gives catalogue text
  // 62/45.
  const named_attr* e = value == -1 ? nullptr : KX_named_table_find_value(KX_named_table(NAMED_TEXTURES), value);
  return ar_text(e ? e->name : kx_msg_lookup(62, 45, "Unmapped Texture"));
}

intptr_t ar_get_object_font(ar_call& call) {
  return ar_text(KX_get_font_name(own_or_inherited(call.object, &Attr_Override::font, KX_ATTR_FONT)));
}

// Transformation -------------------------------------------------------------------

intptr_t ar_transform_object(ar_call& call) {
  gobject* object = call.object;
  // The count is capped at KX_TRANSFORM_QUEUE_SIZE; a zero or negative count queues nothing.
  const int32_t count = std::min<int32_t>(call.args[2].i, KX_TRANSFORM_QUEUE_SIZE);
  const auto* steps = static_cast<const int32_t*>(call.args[3].data);
  const auto* values = static_cast<const float*>(call.args[4].data);
  // Null step or value arrays queue nothing, but the background drop and the apply still run.
  for (int32_t i = 0; i < count && steps && values; ++i) {
    const int32_t code = steps[i];
    KX_queue_transform(object, static_cast<uint32_t>(code), values);
    // Degree-minute-second translations consume three values; every other step consumes one. For
    // example, steps {scale, DMS translate, rotate} advance the value pointer by 1, 3 and 1,
    // reading five values in all.
    values += code == KX_QUEUE_TRANSLATE_X_DMS || code == KX_QUEUE_TRANSLATE_Y_DMS ? 3 : 1;
  }
  // The kept background is dropped before the new matrix is applied.
  KX_drop_still_background(object);
  KX_apply_transforms(object);
  return 0;
}

// The routines ------------------------------------------------------------------------

void Hide_Object(const char* frame, const char* object) { return AR_CALL(Hide_Object, frame, object); }
void Appear_Object(const char* frame, const char* object) { return AR_CALL(Appear_Object, frame, object); }
void Change_Color(const char* frame, const char* object) { return AR_CALL(Change_Color, frame, object); }
void Change_Fill_Color(const char* frame, const char* object) { return AR_CALL(Change_Fill_Color, frame, object); }
void Change_Pen_Color(const char* frame, const char* object) { return AR_CALL(Change_Pen_Color, frame, object); }
void Change_Haloing_Color(const char* frame, const char* object) {
  return AR_CALL(Change_Haloing_Color, frame, object);
}
void Change_Linestyle(const char* frame, const char* object) { return AR_CALL(Change_Linestyle, frame, object); }
void Change_Pen_Linestyle(const char* frame, const char* object) {
  return AR_CALL(Change_Pen_Linestyle, frame, object);
}
void Change_Haloing_Linestyle(const char* frame, const char* object) {
  return AR_CALL(Change_Haloing_Linestyle, frame, object);
}
void Change_Texture(const char* frame, const char* object) { return AR_CALL(Change_Texture, frame, object); }

void Decrement_Color_Usage(const char* crt, const char* frame, const char* color) {
  return AR_CALL(Decrement_Color_Usage, crt, frame, color);
}

void Set_Color(const char* path, const char* color) { return AR_CALL(Set_Color, path, color); }
void Set_Fill_Color(const char* path, const char* color) { return AR_CALL(Set_Fill_Color, path, color); }
void Set_Pen_Color(const char* path, const char* color) { return AR_CALL(Set_Pen_Color, path, color); }
void Set_Haloing_Color(const char* path, const char* color) { return AR_CALL(Set_Haloing_Color, path, color); }
void Set_Linestyle(const char* path, const char* linestyle) { return AR_CALL(Set_Linestyle, path, linestyle); }
void Set_Pen_Linestyle(const char* path, const char* linestyle) { return AR_CALL(Set_Pen_Linestyle, path, linestyle); }
void Set_Haloing_Linestyle(const char* path, const char* linestyle) {
  return AR_CALL(Set_Haloing_Linestyle, path, linestyle);
}
void Set_Texture(const char* path, const char* texture) { return AR_CALL(Set_Texture, path, texture); }
void Set_Font(const char* path, const char* font) { return AR_CALL(Set_Font, path, font); }

const char* Get_Object_Color(const char* path) { return AR_CALL(Get_Object_Color, path); }
const char* Get_Fill_Color(const char* path) { return AR_CALL(Get_Fill_Color, path); }
const char* Get_Pen_Color(const char* path) { return AR_CALL(Get_Pen_Color, path); }
const char* Get_Haloing_Color(const char* path) { return AR_CALL(Get_Haloing_Color, path); }
const char* Get_Object_Linestyle(const char* path) { return AR_CALL(Get_Object_Linestyle, path); }
const char* Get_Pen_Linestyle(const char* path) { return AR_CALL(Get_Pen_Linestyle, path); }
const char* Get_Haloing_Linestyle(const char* path) { return AR_CALL(Get_Haloing_Linestyle, path); }
const char* Get_Object_Texture(const char* path) { return AR_CALL(Get_Object_Texture, path); }
const char* Get_Object_Font(const char* path) { return AR_CALL(Get_Object_Font, path); }

// The count is a signed 16-bit value; negative counts reach the handler and queue nothing.
void Transform_Object(const char* frame, const char* object, int16_t count, const int32_t* steps,
                      const float* values) {
  return AR_CALL(Transform_Object, frame, object, count, steps, values);
}
