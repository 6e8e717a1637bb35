// Text Field routines: attributes by code, focus, text insertion and
// replacement, and the shared key tables.
#include "actions/text_fields.h"

#include <climits>
#include <cstring>

#include "actions/core/dispatch.h"
#include "display/classes/text_field/text_field.h"
#include "display/frames/frame_colors.h"
#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/frames/frames.h"
#include "display/model/attributes.h"
#include "display/update/redraw.h"
#include "graphics/port/font_front.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// One pair of an attribute list: the code and what goes with it.
struct tf_attr {
  int32_t code;
  const char* text;  // colour and font names, the text
  int32_t value;  // the integer codes
  void* out;  // where TF_Get_Values writes
};
struct attr_list {
  int32_t count = 0;
  tf_attr items[KX_TF_MAX_ATTRS];
};

// The variadic list of the local call in progress: every member of a
// collection gets the whole of it, read once.
const attr_list* pending_set = nullptr;
const attr_list* pending_get = nullptr;
struct action_list {
  int32_t count = 0;
  uint8_t codes[KX_TF_MAX_ACTIONS];
};
const action_list* pending_actions = nullptr;

enum class value_kind { none, text, integer };

value_kind set_kind(int32_t code) {
  switch (code) {
    case KX_TF_ATTR_TEXT_COLOR:
    case KX_TF_ATTR_BACKGROUND_COLOR:
    case KX_TF_ATTR_FONT:
    case KX_TF_ATTR_TEXT_COLOR2:
    case KX_TF_ATTR_FOCUS_COLOR:
    case KX_TF_ATTR_BORDER_LIGHT:
    case KX_TF_ATTR_BORDER_DARK:
    case KX_TF_ATTR_BAR_TROUGH:
    case KX_TF_ATTR_BAR_LIGHT:
    case KX_TF_ATTR_BAR_DARK:
    case KX_TF_ATTR_TEXT:
      return value_kind::text;
    case 6:
    case KX_TF_ATTR_LENGTH:
      return value_kind::none;
    default:
      return code >= 1 && code <= KX_TF_ATTR_MULTI_LINE ? value_kind::integer : value_kind::none;
  }
}

// The codes TF_Get_Values writes through an address.
bool get_takes_address(int32_t code) {
  switch (code) {
    case KX_TF_ATTR_BACKGROUND:
    case KX_TF_ATTR_FOCUS_WIDTH:
    case KX_TF_ATTR_BORDER_WIDTH:
    case KX_TF_ATTR_SCROLL_BARS:
    case KX_TF_ATTR_MULTI_LINE:
      return true;
    default:
      return code >= KX_TF_ATTR_BAR_BEVEL && code <= KX_TF_ATTR_LENGTH;
  }
}

void too_many(const char* routine) {
  KX_PRINT_ERROR("Run warning : %s: more than %d attributes, the rest are ignored\n", routine,
                 static_cast<int>(KX_TF_MAX_ATTRS));
}

int16_t* color_field(tf_fields& f, int32_t code) {
  switch (code) {
    case KX_TF_ATTR_TEXT_COLOR:
      return &f.text_color;
    case KX_TF_ATTR_BACKGROUND_COLOR:
      return &f.background_color;
    case KX_TF_ATTR_TEXT_COLOR2:
      return &f.text_color2;
    case KX_TF_ATTR_FOCUS_COLOR:
      return &f.border_color;
    case KX_TF_ATTR_BORDER_LIGHT:
      return &f.bevel_light;
    case KX_TF_ATTR_BORDER_DARK:
      return &f.bevel_dark;
    case KX_TF_ATTR_BAR_TROUGH:
      return &f.trough_color;
    case KX_TF_ATTR_BAR_LIGHT:
      return &f.bar_light;
    case KX_TF_ATTR_BAR_DARK:
      return &f.bar_dark;
    default:
      return nullptr;
  }
}

int32_t* word_field(tf_record& r, int32_t code) {
  switch (code) {
    case KX_TF_ATTR_FOCUS_WIDTH:
      return &r.f.border_width;
    case KX_TF_ATTR_BORDER_WIDTH:
      return &r.f.bevel_width;
    case KX_TF_ATTR_SCROLL_BARS:
      return &r.f.scroll_bar_mode;
    case KX_TF_ATTR_BAR_BEVEL:
      return &r.f.bar_bevel_width;
    case KX_TF_ATTR_HBAR_PLACE:
      return &r.f.hbar_place;
    case KX_TF_ATTR_VBAR_PLACE:
      return &r.f.vbar_place;
    case KX_TF_ATTR_CARET:
      return &r.f.caret;
    case KX_TF_ATTR_MAX_LENGTH:
      return &r.max_length;
    case KX_TF_ATTR_MULTI_LINE:
      return &r.f.multi_line;
    default:
      return nullptr;
  }
}

uint8_t* byte_field(tf_fields& f, int32_t code) {
  switch (code) {
    case KX_TF_ATTR_BACKGROUND:
      return &f.background;
    case KX_TF_ATTR_HBAR:
      return &f.hbar;
    case KX_TF_ATTR_VBAR:
      return &f.vbar;
    case KX_TF_ATTR_EDITABLE:
      return &f.editable;
    case KX_TF_ATTR_CARET_SHOWN:
      return &f.caret_shown;
    case KX_TF_ATTR_FURTHER:
      return &f.further;
    case KX_TF_ATTR_AUTO_SCROLL:
      return &f.auto_scroll;
    default:
      return nullptr;
  }
}

int32_t chars_of(const tf_record& r) { return r.text && r.length > 0 ? r.length - 1 : 0; }

// A text's length as the editing operations count it; -1 when it is too
// long for them to hold.
int32_t length_of(const char* text) {
  const size_t n = strlen(text);
  return n > static_cast<size_t>(INT32_MAX - KX_TF_BLOCK) ? -1 : static_cast<int32_t>(n);
}

void set_font(gobject* o, tf_record& r, const char* name) {
  const int32_t id = KX_font_id_by_name(name);
  if (id < 0) return;
  const auto* frame = static_cast<const frame_instance*>(o->frame);
  const frame_desc* fd = frame ? KX_frame_description(frame) : nullptr;
  const frame_template* t = fd ? fd->tmpl : nullptr;
  if (!t || !t->fonts) return;
  for (int32_t row = 0; row < t->font_count; ++row) {
    if (t->fonts[row].font_index != id) continue;
    r.f.font_row = static_cast<int16_t>(row);
    r.f.caret = 0;
    if (tf_layout* L = r.layout) {
      L->hscroll = L->vscroll = 0;
      L->caret_x = L->caret_y = 0;
    }
    KX_tf_measure_text(o);
  }
}

void set_text(gobject* o, tf_record& r, const char* text) {
  KX_tf_clear_text(o);
  if (!text) return;
  const int32_t n = length_of(text);
  // Longer than the field may hold: it stays empty.
  if (n > 0) KX_tf_insert_at_caret(o, text, n);
}

void apply(gobject* o, tf_record& r, const tf_attr& a) {
  if (int16_t* color = color_field(r.f, a.code)) {
    const int32_t index = KX_color_index_by_name(a.text);
    auto* frame = static_cast<frame_instance*>(o->frame);
    if (index != -1 && KX_check_frame_color(frame, index)) {
      *color = static_cast<int16_t>(KX_find_frame_color(frame, index));
    }
    return;
  }
  if (a.code == KX_TF_ATTR_FONT) {
    set_font(o, r, a.text);
    return;
  }
  if (a.code == KX_TF_ATTR_TEXT) {
    set_text(o, r, a.text);
    return;
  }
  if (a.code == KX_TF_ATTR_CARET) {
    const int32_t chars = chars_of(r);
    r.f.caret = a.value < 0 ? 0 : a.value > chars ? chars : a.value;
    KX_tf_locate_caret(o);
    KX_tf_scroll_to_caret(o);
    return;
  }
  if (int32_t* word = word_field(r, a.code)) {
    *word = a.value;
  } else if (uint8_t* byte = byte_field(r.f, a.code)) {
    *byte = static_cast<uint8_t>(a.value);
  }
}

int32_t read_value(const tf_record& r, int32_t code) {
  switch (code) {
    case KX_TF_ATTR_CARET:
      return r.f.caret;
    case KX_TF_ATTR_LENGTH:
      return chars_of(r);
    default:
      break;
  }
  tf_record& w = const_cast<tf_record&>(r);
  if (const int32_t* word = word_field(w, code)) return *word;
  if (const uint8_t* byte = byte_field(w.f, code)) return *byte;
  return 0;
}

tf_record* record_of(const ar_call& c) {
  tf_object* o = KX_as_text_field(c.object);
  return o ? o->rec : nullptr;
}

void redraw(gobject* o) { KX_set_gnode_dirty(o, KX_REDRAW_ERASE); }

// The flag argument of a row printed as "TRUE" or "FALSE".
void trace_with_flag(const ar_row& row, const ar_value* args, int flag_arg) {
  if (!KX_ar_trace_on(row)) return;
  ar_row shown = row;
  shown.args[flag_arg] = ar_arg{row.args[flag_arg].name, ar_type::text};
  ar_value values[AR_MAX_ARGS] = {};
  const int count = ar_arg_count(row);
  for (int i = 0; i < count; ++i) values[i] = args[i];
  values[flag_arg].text = args[flag_arg].i ? "TRUE" : "FALSE";
  KX_ar_trace(shown, values);
}

tf_key_mask* mask_entry(uint32_t keysym) {
  tf_key_mask* table = KX_tf_get_key_mask_table();
  int32_t low = 0, high = KX_tf_get_key_mask_count() - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = KX_tf_compare_keysyms(&keysym, &table[mid]);
    if (c == 0) return &table[mid];
    if (c < 0) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return nullptr;
}

// A new entry for a keysym the table does not hold, in its place; null when
// the memory is not there.
tf_key_mask* add_mask_entry(uint32_t keysym) {
  tf_key_mask* table = KX_tf_get_key_mask_table();
  const int32_t count = KX_tf_get_key_mask_count();
  int32_t at = 0;
  while (at < count && table[at].keysym < keysym) ++at;
  auto* grown = static_cast<tf_key_mask*>(mem_alloc(sizeof(tf_key_mask) * static_cast<size_t>(count + 1)));
  if (!grown) return nullptr;
  if (table) {
    memcpy(grown, table, sizeof(tf_key_mask) * static_cast<size_t>(at));
    memcpy(grown + at + 1, table + at, sizeof(tf_key_mask) * static_cast<size_t>(count - at));
    mem_free(table, sizeof(tf_key_mask) * static_cast<size_t>(count));
  }
  grown[at] = tf_key_mask{keysym, 1, 1};
  KX_tf_set_key_mask_table(grown);
  KX_tf_set_key_mask_count(count + 1);
  return &grown[at];
}

}  // namespace

void TF_Set_Values(const char* frame, const char* field, ...) {
  va_list ap;
  va_start(ap, field);
  KX_tf_set_values_va(frame, field, ap);
  va_end(ap);
}

void KX_tf_set_values_va(const char* frame, const char* field, va_list ap) {
  attr_list list;
  for (;;) {
    const int32_t code = va_arg(ap, int32_t);
    if (code == 0) break;
    if (list.count == KX_TF_MAX_ATTRS) {
      too_many("TF_Set_Values");
      break;
    }
    tf_attr& a = list.items[list.count++];
    a = tf_attr{code, nullptr, 0, nullptr};
    switch (set_kind(code)) {
      case value_kind::text:
        a.text = va_arg(ap, const char*);
        break;
      case value_kind::integer:
        a.value = va_arg(ap, int32_t);
        break;
      case value_kind::none:
        break;
    }
  }
  const tf_attr first = list.count > 0 ? list.items[0] : tf_attr{};
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = first.code}, {.text = first.text}, {.i = first.value}};
  const attr_list* saved = pending_set;
  pending_set = &list;
  KX_call_ar(AR_TF_Set_Values, a);
  pending_set = saved;
}

void TF_Get_Values(const char* frame, const char* field, ...) {
  attr_list list;
  va_list ap;
  va_start(ap, field);
  for (;;) {
    const int32_t code = va_arg(ap, int32_t);
    if (code == 0) break;
    if (list.count == KX_TF_MAX_ATTRS) {
      too_many("TF_Get_Values");
      break;
    }
    tf_attr& a = list.items[list.count++];
    a = tf_attr{code, nullptr, 0, nullptr};
    if (get_takes_address(code)) a.out = va_arg(ap, void*);
  }
  va_end(ap);
  const tf_attr first = list.count > 0 ? list.items[0] : tf_attr{};
  // The row's one output stands for the list's first; the list itself is
  // what the body reads, null addresses skipped.
  int32_t unused = 0;
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = first.code}, {.out = first.out ? first.out : &unused}};
  const attr_list* saved = pending_get;
  pending_get = &list;
  KX_call_ar(AR_TF_Get_Values, a);
  pending_get = saved;
}

const char* TF_Get_String_Value(const char* frame, const char* field, int32_t code) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = code}};
  const char* text = ar_text_result(KX_call_ar(AR_TF_Get_String_Value, a));
  return text ? text : "";
}

void TF_Set_Focus(const char* frame, const char* field, uint8_t on) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = on}};
  KX_call_ar(AR_TF_Set_Focus, a);
}

void TF_Insert_Text(const char* frame, const char* field, int32_t position, const char* text) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = position}, {.text = text}};
  KX_call_ar(AR_TF_Insert_Text, a);
}

void TF_Replace_Text(const char* frame, const char* field, int32_t first, int32_t last, const char* text) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = first}, {.i = last}, {.text = text}};
  KX_call_ar(AR_TF_Replace_Text, a);
}

void TF_Set_Display_Mask(uint32_t first, uint32_t count, uint8_t flag) {
  ar_value a[] = {{.i = static_cast<int32_t>(first)}, {.i = static_cast<int32_t>(count)}, {.i = flag}};
  KX_call_ar(AR_TF_Set_Display_Mask, a);
}

void TF_Set_Generate_Event_Mask(uint32_t first, uint32_t count, uint8_t flag) {
  ar_value a[] = {{.i = static_cast<int32_t>(first)}, {.i = static_cast<int32_t>(count)}, {.i = flag}};
  KX_call_ar(AR_TF_Set_Generate_Event_Mask, a);
}

void TF_Set_Key_Bindings(uint32_t first, uint32_t count, ...) {
  action_list list;
  va_list ap;
  va_start(ap, count);
  while (list.count < KX_TF_MAX_ACTIONS) {
    const int32_t code = va_arg(ap, int32_t);
    if (code == 0) break;
    list.codes[list.count++] = static_cast<uint8_t>(code);
  }
  va_end(ap);
  ar_value a[] = {
      {.i = static_cast<int32_t>(first)}, {.i = static_cast<int32_t>(count)}, {.i = list.count ? list.codes[0] : 0}};
  const action_list* saved = pending_actions;
  pending_actions = &list;
  KX_call_ar(AR_TF_Set_Key_Bindings, a);
  pending_actions = saved;
}

void KX_tf_set_key_masks(uint32_t first, uint32_t count, uint8_t flag, int which) {
  const char* routine = which ? "TF_Set_Display_Mask" : "TF_Set_Generate_Event_Mask";
  if (count > 255) {
    KX_PRINT_ERROR("Run error : %s: count %u is more than 255 keys\n", routine, count);
    return;
  }
  if (static_cast<uint64_t>(first) + count > 0x100000000ull) {
    KX_PRINT_ERROR("Run error : %s: keys from %u pass the last keysym\n", routine, first);
    return;
  }
  int32_t added = 0;
  for (uint32_t k = 0; k < count; ++k) added += mask_entry(first + k) == nullptr;
  if (KX_tf_get_key_mask_count() + added > 255) {
    KX_PRINT_ERROR("Run error : %s: the key mask table holds at most 255 keys\n", routine);
    return;
  }
  for (uint32_t k = 0; k < count; ++k) {
    tf_key_mask* e = mask_entry(first + k);
    if (!e) e = add_mask_entry(first + k);
    if (!e) return;
    if (which) {
      e->display = flag;
    } else {
      e->event = flag;
    }
  }
}

intptr_t ar_tf_set_values(ar_call& c) {
  tf_record* r = record_of(c);
  if (!r) return 0;
  attr_list single;
  const attr_list* list = pending_set;
  if (c.from_peer || !list) {
    const int32_t code = c.args[2].i;
    if (code != 0) single.items[single.count++] = tf_attr{code, c.args[3].text, c.args[4].i, nullptr};
    list = &single;
  }
  for (int32_t i = 0; i < list->count; ++i) apply(c.object, *r, list->items[i]);
  redraw(c.object);
  return 0;
}

intptr_t ar_tf_get_values(ar_call& c) {
  tf_record* r = record_of(c);
  if (!r) return 0;
  attr_list single;
  const attr_list* list = pending_get;
  if (c.from_peer || !list) {
    // Peers read the text through TF_Get_String_Value: their one word has
    // no room for it.
    const int32_t code = c.args[2].i;
    if (get_takes_address(code) && code != KX_TF_ATTR_TEXT) {
      single.items[single.count++] = tf_attr{code, nullptr, 0, c.args[3].out};
    }
    list = &single;
  }
  for (int32_t i = 0; i < list->count; ++i) {
    const tf_attr& a = list->items[i];
    if (!a.out) continue;
    if (a.code == KX_TF_ATTR_TEXT) {
      const int32_t n = chars_of(*r);
      if (n > 0) memcpy(a.out, r->text, static_cast<size_t>(n));
      static_cast<char*>(a.out)[n] = 0;
    } else if (get_takes_address(a.code)) {
      const int32_t v = read_value(*r, a.code);
      memcpy(a.out, &v, sizeof v);
    }
  }
  return 0;
}

intptr_t ar_tf_get_string_value(ar_call& c) {
  tf_record* r = record_of(c);
  if (!r || c.args[2].i != KX_TF_ATTR_TEXT || !r->text) return ar_text("");
  return ar_text(r->text);
}

intptr_t ar_tf_set_focus(ar_call& c) {
  trace_with_flag(*c.row, c.args, 2);
  gobject* o = KX_ar_lookup(*c.row, c.args);
  tf_object* t = KX_as_text_field(o);
  if (!t || !t->rec || t->rec->f.input != 1) return 0;
  if (c.args[2].i) {
    KX_tf_focus_in(t);
  } else {
    KX_tf_focus_out(t);
  }
  redraw(t);
  return 0;
}

intptr_t ar_tf_insert_text(ar_call& c) {
  tf_record* r = record_of(c);
  const char* text = c.args[3].text;
  if (!r || !text || !*text) return 0;
  const int32_t position = c.args[2].i;
  const int32_t n = length_of(text);
  if (n < 1 || !KX_tf_insert_chars(c.object, position, text, n)) return 0;
  KX_tf_measure_text(c.object);
  if (position <= r->f.caret) {
    r->f.caret += n;
    KX_tf_locate_caret(c.object);
    KX_tf_scroll_to_caret(c.object);
  }
  redraw(c.object);
  return 0;
}

intptr_t ar_tf_replace_text(ar_call& c) {
  tf_record* r = record_of(c);
  const char* text = c.args[4].text;
  const int32_t first_given = c.args[2].i, last = c.args[3].i;
  if (!r || !text || first_given < 0 || first_given > last) return 0;
  const int32_t chars = chars_of(*r);
  const int32_t first = first_given > chars ? chars : first_given;
  const int64_t past = static_cast<int64_t>(last) + 1;
  const int32_t end = past > chars ? chars : static_cast<int32_t>(past);
  const int32_t removed = end - first;
  if (removed < 1) return 0;
  const int32_t n = length_of(text);
  // Checked before anything is deleted: a refused insertion leaves the
  // text as it was rather than with a hole.
  if (n < 0 || static_cast<int64_t>(chars) - removed + n > r->max_length) return 0;
  if (!KX_tf_delete_chars(c.object, end, removed)) return 0;
  // An empty text replaces the characters with nothing.
  if (n > 0) KX_tf_insert_chars(c.object, first, text, n);
  KX_tf_measure_text(c.object);
  const int32_t caret = r->f.caret;
  if (end <= caret || first < caret) {
    r->f.caret = end <= caret ? caret + n - removed : first + n;
    KX_tf_locate_caret(c.object);
    KX_tf_scroll_to_caret(c.object);
  }
  redraw(c.object);
  return 0;
}

intptr_t ar_tf_set_display_mask(ar_call& c) {
  trace_with_flag(*c.row, c.args, 2);
  KX_tf_set_key_masks(static_cast<uint32_t>(c.args[0].i), static_cast<uint32_t>(c.args[1].i),
                      static_cast<uint8_t>(c.args[2].i != 0), 1);
  return 0;
}

intptr_t ar_tf_set_generate_event_mask(ar_call& c) {
  trace_with_flag(*c.row, c.args, 2);
  KX_tf_set_key_masks(static_cast<uint32_t>(c.args[0].i), static_cast<uint32_t>(c.args[1].i),
                      static_cast<uint8_t>(c.args[2].i != 0), 0);
  return 0;
}

intptr_t ar_tf_set_key_bindings(ar_call& c) {
  action_list single;
  const action_list* list = pending_actions;
  if (c.from_peer || !list) {
    const auto code = static_cast<uint8_t>(c.args[2].i);
    if (code != 0) single.codes[single.count++] = code;
    list = &single;
  }
  const auto count = static_cast<uint32_t>(c.args[1].i);
  KX_tf_bind_keys(static_cast<uint32_t>(c.args[0].i), count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count),
                  list->codes, list->count);
  return 0;
}
