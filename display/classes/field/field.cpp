/*
 * Builds Input and Output Fields and holds their two class records. Setup runs in two stages. The
 * object stage sets the class, gnode, checked description and dialog member. The text stage links
 * the template items, fills the initial text, copies it to recall, registers the dialog member and
 * joins the active list. The text stage reads f->text, so the buffers must be set between the
 * stages, as KX_field_init does. Drawing, plug receipt and pointer input all enter through the
 * class records. Recall and the scratchpad routines edit the text in place within the field's
 * width.
 */
#include "display/classes/field/field_private.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "display/model/node_transform.h"
#include "display/plugs/plugs.h"
#include "display/plugs/system_plugs.h"
#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/model/display_hooks.h"
#include "display/input/event_generator.h"
#include "display/classes/field/field_edit.h"
#include "display/frames/frames.h"
#include "display/input/input_record.h"
#include "display/classes/instrument.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "graphics/port/font_front.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// The dialog mode under which the field joins the active list as soon as its text is set, with its
// click plug reset to 0.
enum : uint32_t { kAlwaysActive = 3 };
// Highlight styles: fill and box both push the highlight pen colour, and box also fills the
// highlight rectangle and colours the caret. With node style, KX_field_get_state_node reports the
// node as not shown.
enum : uint32_t { kStyleFill = 1, kStyleBox = 2, kStyleNode = 3 };

// When nonzero, draw_caret lowers the caret by the font's descent.
uint8_t i_field_cursor = 0;

// Gives null for any other class, so KX_field_input ignores records of objects that are not
// fields.
field_object* as_field(gnode* node) {
  const class_code code = KX_class_code(node);
  return code == KX_CLASS_INPUT_FIELD || code == KX_CLASS_OUTPUT_FIELD ? static_cast<field_object*>(node) : nullptr;
}

dialog_member* dialog_of(gobject* o) { return &static_cast<field_object*>(o)->dialog; }

bool is_input_field(const field_object* f) { return f->cls->class_code == KX_CLASS_INPUT_FIELD; }

// False unless the description marks a dialog member and the field has a dialog record.
bool mode_always_active(const field_object* f) {
  const field_desc* d = KX_field_desc(f);
  return d && d->dialog_member && f->dialog.record && f->dialog.record->mode == kAlwaysActive;
}

void select_frame_layer(const gobject* o) {
  if (const auto* f = static_cast<const frame_instance*>(o->frame)) KX_select_layer(f->layers[1]);
}

// The caret of the field being edited, at the layout's text origin.
void draw_caret(field_object* f, const field_edit_record* e) {
  const field_desc* d = KX_field_desc(f);
  const field_text_layout* layout = d->layout;
  if (!layout) return;
  const dialog_record* r = f->dialog.record;
  const int32_t j = KX_field_justification(f);
  // In box style the caret takes the highlight row's colour; otherwise it takes the layout's
  // colour.
  const int32_t color = KX_frame_row_color(f, r && r->highlight_style == kStyleBox ? r->highlight_color_row : layout->color);
  const float cw = layout->char_width, ch = layout->char_height;
  // Caret kind 2 is a thin bar: 5% of the character height, but at least 1.5. For example, ch 20
  // gives 1.5 and ch 40 gives 2.0. Any other kind is a block 1.1 times the character height.
  const float height = e->caret_kind == 2 ? std::max(0.05f * ch, 1.5f) : 1.1f * ch;
  const float width = 1.1f * cw;
  float offset = 0;
  // Box justifications put the caret at a fixed place. With half_width 50 and cw 8, right gives
  // 2*50-8 = 92 and centre gives 50-4 = 46.
  if (j == KX_JUSTIFY_BOX_RIGHT) {
    offset = 2 * r->half_width - cw;
  } else if (j == KX_JUSTIFY_BOX_CENTRE) {
    offset = r->half_width - std::trunc(cw / 2);
  } else if (e->drawn_caret > 0 && f->text[0]) {
    const int32_t n = std::min<int32_t>(e->drawn_caret, static_cast<int32_t>(strlen(f->text)));
    const std::string before(f->text, static_cast<size_t>(n));
    KX_push_font(KX_frame_row_font(f, layout->font), static_cast<uint16_t>(layout->font_size));
    offset = static_cast<float>(KX_text_width(before.c_str()));
    KX_pop_font();
  }
  float y = layout->y;
  if (KX_get_i_field_cursor()) {
    // The caret stands on the font's descent line, under the characters.
    float descent = 0, h = 0, w = 0, correction = 0;
    KX_get_font_metrics(KX_frame_row_font(f, layout->font), &descent, &h, &w, &correction);
    y -= descent;
  }
  select_frame_layer(f);
  KX_prim_push_matrix();
  KX_apply_node_transform(layout->transform);
  // A negative colour from the frame row leaves the current fill colour.
  if (color >= 0) KX_set_fill_color(static_cast<int16_t>(color));
  KX_use_solid_texture(0);
  KX_prim_fill_rect(layout->x + offset, y, layout->x + offset + width, y + height);
  KX_prim_pop_matrix();
}

}  // namespace

void KX_field_init_object(field_object* f, const class_record* cls, field_desc* desc, gnode* highlight_node) {
  f->cls = cls;
  KX_init_object_gnode(f, desc ? &desc->head : nullptr);
  // Whether the field enters the active list is decided with its text.
  KX_finish_object_init_passive(f);
  // The description is usable only with a positive width, at least one item and an items array.
  // Otherwise class_descriptor stays null.
  const bool usable = KX_check_description(f, desc, desc && desc->width > 0 && desc->item_count > 0 && desc->items);
  f->class_descriptor = usable ? desc : nullptr;
  f->number_shown = 0;
  f->last_number = 0;
  // The member is reset first, so a field without a description has a null record, rank 0 and no
  // aliases.
  f->dialog = dialog_member{};
  f->dialog.record = desc ? desc->dialog : nullptr;
  f->dialog.rank = desc ? desc->dialog_rank : 0;
  f->dialog.aliases = desc ? desc->aliases : nullptr;
  f->dialog.highlight_node = highlight_node;
  if (kx_display_hooks) kx_display_hooks->dialog_init(f);
}

// Second stage of setup. A field with no description is left as it is.
void KX_field_init_text(field_object* f, field_desc* desc) {
  if (!KX_field_desc(f)) return;
  // Without a text buffer the description is checked as unusable and dropped.
  if (!f->text) {
    KX_check_description(f, desc, false);
    f->class_descriptor = nullptr;
    return;
  }
  KX_field_build_format(f);
  f->dialog.previous = f->dialog.next = f->dialog.next_in_frame = nullptr;
  // The items become a doubly linked chain in array order, which the caret steps in field_edit.cpp
  // follow.
  for (int32_t k = 0; k < desc->item_count; ++k) {
    desc->items[k].next = k + 1 < desc->item_count ? &desc->items[k + 1] : nullptr;
    desc->items[k].previous = k > 0 ? &desc->items[k - 1] : nullptr;
  }
  desc->last_item = &desc->items[desc->item_count - 1];
  const int32_t w = KX_field_width(f);
  // The text is terminated at the width, so the buffer must hold w + 1 bytes.
  f->text[0] = '\0';
  f->text[w] = '\0';
  // An Output Field whose single item is numeric places its own initial text. Wide fields take the
  // initial text as wide text. Any other field has it merged into its template.
  if (!is_input_field(f) && desc->item_count == 1 && KX_field_type_is_numeric(KX_field_first_type(f))) {
    KX_field_place_initial_text(f);
  } else if (KX_field_is_wide(f)) {
    KX_field_set_wide_text(f, desc->initial_text);
  } else {
    // Without an initial text the field starts as an empty one: blanks, and
    // the literals of its template where the user cannot edit them.
    KX_field_merge_text(f, desc->initial_text ? desc->initial_text : "");
  }
  if (is_input_field(f)) {
    // Recall gets the same w + 1 bytes, so it needs the same size as the text.
    if (f->recall) memcpy(f->recall, f->text, static_cast<size_t>(w) + 1);
    // A numeric Input Field sends its starting value on the value plug.
    if (KX_field_type_is_numeric(KX_field_first_type(f)))
      KX_send_float_plug(f, KX_FIELD_VALUE_PLUG, KX_field_item_value(f, KX_field_first_item(f)));
  }
  if (desc->dialog_member) {
    if (kx_display_hooks) kx_display_hooks->dialog_register(f);
    // An always-active dialog member joins the active list now and sends 0 on its click plug.
    if (mode_always_active(f)) {
      KX_add_active_object(f);
      KX_send_int_plug(f, KX_FIELD_CLICK_PLUG, 0);
    }
  }
  // A field with input areas joins the active list if the help hook accepts it, or if there are no
  // hooks, unless it joined already as always-active. It is then marked KX_NO_POINTER_HIT.
  if (desc->head.input_areas) {
    auto* frame = static_cast<frame_instance*>(f->frame);
    const bool accepted = !kx_display_hooks || kx_display_hooks->help_accepts(frame, f);
    if (accepted && !mode_always_active(f)) {
      KX_add_active_object(f);
      f->state_flags |= KX_NO_POINTER_HIT;
    }
  }
}

void KX_field_init(field_object* f, const class_record* cls, field_desc* desc, char* text, char* recall,
                   char* format, gnode* highlight_node) {
  KX_field_init_object(f, cls, desc, highlight_node);
  f->text = text;
  f->recall = recall;
  f->format = format;
  KX_field_init_text(f, desc);
}

void KX_input_field_create(field_object* f, field_desc* desc, char* text, char* recall, char* format,
                           gnode* highlight_node) {
  KX_field_init(f, &KX_input_field_class, desc, text, recall, format, highlight_node);
}

void KX_output_field_create(field_object* f, field_desc* desc, char* text, char* recall, char* format,
                            gnode* highlight_node) {
  KX_field_init(f, &KX_output_field_class, desc, text, recall, format, highlight_node);
}

void KX_input_field_begin(field_object* f, field_desc* desc, gnode* highlight_node) {
  KX_field_init_object(f, &KX_input_field_class, desc, highlight_node);
}
void KX_output_field_begin(field_object* f, field_desc* desc, gnode* highlight_node) {
  KX_field_init_object(f, &KX_output_field_class, desc, highlight_node);
}
void KX_input_field_end(field_object* f, field_desc* desc) { KX_field_init_text(f, desc); }
void KX_output_field_end(field_object* f, field_desc* desc) { KX_field_init_text(f, desc); }

// Reports shown 0 only for node-style highlighting of a dialog member; any other case reports 1.
// The highlight node is returned either way, and the int argument is unused.
gnode* KX_field_get_state_node(gobject* object, int, int* shown) {
  auto* f = static_cast<field_object*>(object);
  const field_desc* d = static_cast<const field_desc*>(f->class_descriptor);
  if (shown) {
    const bool node_style = d && d->dialog_member && f->dialog.record && f->dialog.record->highlight_style == kStyleNode;
    *shown = node_style ? 0 : 1;
  }
  return f->dialog.highlight_node;
}

// Draws in this order: highlight box fill, caret, highlight pen colour, then the children that
// draw the text.
void KX_field_draw(gnode* node) {
  auto* f = static_cast<field_object*>(node);
  const field_desc* d = KX_field_desc(f);
  const dialog_record* r = f->dialog.record;
  // Without a usable description only the children are drawn.
  if (!d) {
    KX_draw_children(f);
    return;
  }
  const uint32_t style = r ? r->highlight_style : 0;
  if (f->dialog.highlighted && style == kStyleBox && d->highlight) {
    const graphic_highlight* box = d->highlight;
    select_frame_layer(f);
    const int32_t color = KX_frame_row_color(f, box->color_row);
    if (color >= 0) KX_set_fill_color(static_cast<int16_t>(color));
    const int32_t texture = KX_frame_row_texture(f, box->texture_row);
    if (texture >= 0) KX_set_texture(texture);
    KX_prim_fill_rect(box->x1, box->y1, box->x2, box->y2);
  }
  if (is_input_field(f)) {
    const auto* crt = static_cast<const crt_record*>(KX_get_enclosing_crt(f));
    const field_edit_record* e = crt ? &crt->edit : nullptr;
    // The caret is drawn only while the enclosing CRT's edit record is on this field and its caret
    // kind is nonzero.
    if (e && e->field == f && e->caret_kind != 0) draw_caret(f, e);
    // An input style with echo off hides the text while it is edited, since the children are
    // skipped.
    if (e && e->field == f && r && r->input_style && !r->input_style->echo) return;
  }
  bool pushed = false;
  // The pen colour pushed here is popped after the children only when it was pushed, which also
  // requires a nonnegative colour.
  if (f->dialog.highlighted && (style == kStyleFill || style == kStyleBox)) {
    const int32_t color = KX_frame_row_color(f, r->highlight_color_row);
    if (color >= 0) {
      select_frame_layer(f);
      KX_push_pen_color(static_cast<uint16_t>(color));
      pushed = true;
    }
  }
  const int32_t j = KX_field_justification(f);
  // Box justifications hand the alignment to the text drawing, using the record's half width.
  if (j == KX_JUSTIFY_BOX_RIGHT || j == KX_JUSTIFY_BOX_CENTRE) KX_set_text_box(r->half_width, j);
  KX_draw_children(f);
  if (pushed) KX_pop_pen_color();
}

// Reports SELECT with the object's frame and name, then sends 1 on the click plug.
void KX_field_push(gnode* node) {
  gobject* o = KX_as_object(node);
  if (!o) return;
  const object_name_parts name = KX_event_name_parts(o);
  if (KX_trace_logic) KX_MSG_TRACE(16, 14, "\n== USER INPUT ==> ");
  Generate_Select(name.frame, name.object);
  KX_send_int_plug(o, KX_FIELD_CLICK_PLUG, 1);
}

// The device's values are ignored; the call acts as a click.
void KX_field_device_value(gobject* object, float, float, float) { KX_field_push(object); }

// Records whose object is not a field, or has no description, are ignored.
void KX_field_input(input_record* record, int, int active, int, float, float, int) {
  field_object* f = record ? as_field(record->object) : nullptr;
  if (!f || !KX_field_desc(f)) return;
  // A wide field starts the input method editor on each call.
  if (KX_field_is_wide(f)) KX_field_start_input_method();
  record->started = 1;
  // One SELECT per press.
  if (active && !record->handled) {
    KX_field_push(f);
    record->handled = 1;
  }
}

// Reads every receive entry on the value plug since the last receive iteration. A numeric field
// takes floats, written as non-integers. Any other field takes strings.
void KX_output_field_receive_plugs(gobject* object) {
  auto* f = static_cast<field_object*>(object);
  if (!KX_field_desc(f) || !f->plugs) return;
  const int32_t since = f->plugs->last_receive_iteration;
  const bool numeric = KX_field_type_is_numeric(KX_field_first_type(f));
  for (Plug_Entry* e = f->plugs->receive_entries; e; e = e->next) {
    if (e->plug != KX_FIELD_VALUE_PLUG) continue;
    if (numeric) {
      float v = 0;
      if (KX_plug_read_float(e, since, &v) == KX_PLUG_READ) KX_field_write_number(f, v, 0);
      continue;
    }
    char* text = nullptr;
    const int status = KX_plug_read_string(e, since, &text);
    if (status == KX_PLUG_READ && text) KX_field_write_string(f, text);
    // A string returned is freed whatever the read status was.
    if (text) KX_plug_free_string(text, e->element_count + 1);
  }
}

// An Input Field takes its value only from its KX_PLUG_STATE entry. Unsigned and signed items are
// written as integers; the decimal types are written as floats.
void KX_input_field_receive_plugs(gobject* object) {
  auto* f = static_cast<field_object*>(object);
  Plug_Entry* e = KX_field_desc(f) ? KX_find_receive_entry(f, KX_PLUG_STATE) : nullptr;
  if (!e) return;
  const int32_t since = f->plugs->last_receive_iteration;
  const int32_t t = KX_field_first_type(f);
  if (KX_field_type_is_numeric(t)) {
    float v = 0;
    if (KX_plug_read_float(e, since, &v) == KX_PLUG_READ) {
      KX_field_write_number(f, v, t == KX_ITEM_UNSIGNED || t == KX_ITEM_SIGNED);
    }
    return;
  }
  char* text = nullptr;
  const int status = KX_plug_read_string(e, since, &text);
  if (status == KX_PLUG_READ && text) KX_field_write_string(f, text);
  if (text) KX_plug_free_string(text, e->element_count + 1);
}

void KX_set_i_field_cursor(uint8_t on) { i_field_cursor = on; }
uint8_t KX_get_i_field_cursor() { return i_field_cursor; }

field_object* KX_as_field(gobject* object) {
  const class_code code = KX_class_code(object);
  return code == KX_CLASS_INPUT_FIELD || code == KX_CLASS_OUTPUT_FIELD ? static_cast<field_object*>(object) : nullptr;
}

// The Output Field's record names both field classes.
void KX_field_report_not_field(const char* name) { KX_report_wrong_class(name, KX_CLASS_OUTPUT_FIELD); }

const char* KX_field_text(const field_object* f) { return f->text; }

// Nothing happens without both buffers.
void KX_field_recall(field_object* f) {
  if (!f->text || !f->recall) return;
  const auto w = static_cast<size_t>(KX_field_width(f));
  // At most w characters are copied. With w 5 and recall "abcdefg", six bytes "abcdef" are copied,
  // then the next line cuts the text to "abcde".
  std::memcpy(f->text, f->recall, std::min(std::strlen(f->recall), w) + 1);
  f->text[w] = '\0';
  KX_field_redraw(f);
}

void KX_field_redraw(field_object* f) { KX_set_gnode_dirty(f, KX_REDRAW_ERASE); }

namespace {

// Every scratchpad change ends here: number_shown cleared and the field redrawn with erase.
void scratchpad_changed(field_object* f) {
  f->number_shown = 0;
  KX_field_redraw(f);
}

}  // namespace

void KX_field_clear_scratchpad(field_object* f) {
  if (!f->text) return;
  const auto w = static_cast<size_t>(KX_field_width(f));
  // The field is blanked to its full width, not emptied.
  std::memset(f->text, ' ', w);
  f->text[w] = '\0';
  scratchpad_changed(f);
}

void KX_field_write_scratchpad(field_object* f, int32_t p, const char* text, bool blank_first) {
  if (!f->text) return;
  const int32_t w = KX_field_width(f);
  // A start position outside 0 to w-1 writes nothing.
  if (p < 0 || p >= w) return;
  if (blank_first) std::memset(f->text, ' ', static_cast<size_t>(w));
  // A text that ends before p would hide what is written there: the gap
  // becomes blanks.
  const auto shown = static_cast<int32_t>(strnlen(f->text, static_cast<size_t>(w)));
  if (shown < p) std::memset(f->text + shown, ' ', static_cast<size_t>(p - shown));
  // Writing stops at the width, so a longer text is cut.
  for (const char* s = text ? text : ""; *s && p < w; ++s, ++p) f->text[p] = *s;
  // The terminator goes at the later of the old end and the written end, so older text past the
  // write stays. For example, "abcdefgh" with "XY" at 2 gives "abXYefgh"; "ab" with "xy" at 4
  // gives "ab  xy".
  f->text[std::max(shown, p)] = '\0';
  f->text[w] = '\0';
  scratchpad_changed(f);
}

namespace {
// The two classes differ only in plug 0's direction.
const int32_t input_plug_directions[2] = {0, 0};
const int32_t output_plug_directions[2] = {1, 0};

// Where Define_Class_Input_Behaviour keeps what it made of each class's
// pointer input.
class_behaviour input_field_input_redefined;
class_behaviour output_field_input_redefined;

}  // namespace

// The two records share input, drawing, state node, device value and dialog member access. They
// differ in plug directions, plug receipt, input code and message name.
const class_record KX_input_field_class = {
    .class_code = KX_CLASS_INPUT_FIELD,
    .class_name = "Input Field",
    .own_viewport = 0,
    .plug_count = 2,
    .plug_directions = input_plug_directions,
    .user_input = KX_field_input,
    .receive_plugs = KX_input_field_receive_plugs,
    .draw = KX_field_draw,
    .get_state_node = KX_field_get_state_node,
    .pointer_input = {.grab = 3, .notify = 7, .active = 7, .end = 0x38, .defined = 1},
    .input_redefined = &input_field_input_redefined,
    .input_code = 4,  // P_INP_FLD
    .message_name = "Input Field",
    .device_value = KX_field_device_value,
    .dialog_member_of = dialog_of,
};

// The message name covers both classes, as KX_field_report_not_field does.
const class_record KX_output_field_class = {
    .class_code = KX_CLASS_OUTPUT_FIELD,
    .class_name = "Output Field",
    .own_viewport = 0,
    .plug_count = 2,
    .plug_directions = output_plug_directions,
    .user_input = KX_field_input,
    .receive_plugs = KX_output_field_receive_plugs,
    .draw = KX_field_draw,
    .get_state_node = KX_field_get_state_node,
    .pointer_input = {.grab = 3, .notify = 7, .active = 7, .end = 0x38, .defined = 1},
    .input_redefined = &output_field_input_redefined,
    .input_code = 3,  // P_VAR_FLD
    .message_name = "Input or Output Field",
    .device_value = KX_field_device_value,
    .dialog_member_of = dialog_of,
};
