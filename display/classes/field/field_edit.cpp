/*
 * Edits the text of the field that a CRT's edit record points at. KX_field_begin_input takes the
 * focus, puts the caret at home and connects the keyboard. KX_field_key_input sends each key to
 * caret moves, deletion, typing or the dialog navigation. KX_field_end_input validates the text,
 * stores recall, posts the FIELD event, sends the value plug and disconnects. The caret walks the
 * item chain, passing over literal items unless the style makes literals editable. The
 * past-the-end flag, the clear-first setting and the input method editor are shared by every CRT.
 */
#include "display/classes/field/field_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/plugs/plugs.h"
#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/input/dialog_order.h"
#include "display/classes/field/field_private.h"
#include "display/classes/instrument.h"
#include "display/input/keyboard.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "support/util/ustr.h"
#include "graphics/kxgl/flat_api.h"
#include "support/mosk/uime_service.h"
#include "support/mosk/mosk.h"

namespace {

constexpr int32_t kInputMethodSetting = 34;

// The caret stepped beyond the last position; shared by every CRT.
bool past_end = false;
// Read once from KIVO_INP_FLD_CLEAR_FIRST. When it is set, input begun at position 0 is cleared by
// the first key typed.
int8_t clear_first_setting = -1;  // -1: not read yet

// The input method editor: one for the program.
struct input_method {
  // The list from mosk_list; its first row holds a reference until KX_field_close_input_method
  // releases it.
  Mosk_List** rows = nullptr;
  Uime_Editor* editor = nullptr;
  uime_entry_fn entry = nullptr;
};
input_method ime;

bool clear_first_wanted() {
  if (clear_first_setting < 0) clear_first_setting = getenv("KIVO_INP_FLD_CLEAR_FIRST") ? 1 : 0;
  return clear_first_setting == 1;
}

// Null when the edited object is no field; callers then do nothing.
field_object* field_of(const field_edit_record* e) {
  const class_code code = KX_class_code(e->field);
  if (code != KX_CLASS_INPUT_FIELD && code != KX_CLASS_OUTPUT_FIELD) return nullptr;
  return static_cast<field_object*>(e->field);
}

const field_input_style* style_of(const field_object* f) {
  return f && f->dialog.record ? f->dialog.record->input_style : nullptr;
}

// Only literal items are fixed, and only while literals are not editable. A null item is not
// fixed.
bool fixed(const field_edit_record* e, const field_item* i) {
  return i && i->type == KX_ITEM_LITERAL && !e->literals_editable;
}

bool is_sign(char c) { return c == '+' || c == '-'; }

// A signed item keeps one position for its sign while the text has none.
int32_t item_width(const field_edit_record* e, const field_item* i) {
  const bool is_signed = i->type == KX_ITEM_SIGNED || i->type == KX_ITEM_SIGNED_DECIMAL;
  return i->width - (is_signed && !is_sign(e->buffer[0]) ? 1 : 0);
}

// The buffer positions the user may change, in order.
std::vector<int32_t> editable_positions(const field_edit_record* e) {
  std::vector<bool> locked(static_cast<size_t>(std::max(e->width, 0)), false);
  const field_object* f = field_of(e);
  for (const field_item* i = f ? KX_field_first_item(f) : nullptr; i; i = i->next) {
    if (!fixed(e, i)) continue;
    for (int32_t k = 0; k < i->width; ++k) {
      const int32_t p = i->offset + k;
      if (p >= 0 && p < e->width) locked[static_cast<size_t>(p)] = true;
    }
  }
  std::vector<int32_t> positions;
  for (int32_t p = 0; p < e->width; ++p) {
    if (!locked[static_cast<size_t>(p)]) positions.push_back(p);
  }
  return positions;
}

// The index of the caret among the positions (the next one after it when the
// caret stands on a fixed position).
size_t caret_index(const std::vector<int32_t>& positions, int32_t caret) {
  // With positions {0,1,3,4}, caret 2 gives index 2 (position 3). A caret past the last position
  // gives the size.
  return static_cast<size_t>(std::lower_bound(positions.begin(), positions.end(), caret) - positions.begin());
}

// The drawn caret always follows the caret.
void moved(field_edit_record* e, int32_t step, int32_t q) {
  e->caret += step;
  e->item_position = q;
  e->drawn_caret = e->caret;
}

// One position on; into the next item past a fixed literal. At the end the
// caret stays and the past-the-end state is set.
uint8_t step_forward(field_edit_record* e) {
  field_item* i = e->item;
  int32_t step = 1;
  int32_t q = e->item_position + 1;
  if (q >= item_width(e, i)) {
    field_item* next = i->next;
    if (!next) {
      past_end = true;
      if (e->width != 1) return 0;
      moved(e, 1 - e->caret, q);
      return 1;
    }
    if (fixed(e, next)) {
      step += next->width;
      next = next->next;
      if (!next) {
        past_end = true;
        return 0;
      }
    }
    past_end = false;
    e->item = next;
    q = 0;
  }
  moved(e, step, q);
  return 1;
}

// One position back; the first step back from past the end only leaves
// that state.
uint8_t step_backward(field_edit_record* e) {
  // The caret itself does not move on this step.
  if (past_end) {
    past_end = false;
    moved(e, 0, e->item_position);
    return 1;
  }
  int32_t step = -1;
  int32_t q = e->item_position - 1;
  if (q < 0) {
    field_item* previous = e->item->previous;
    if (!previous) return 0;
    if (fixed(e, previous)) {
      step -= previous->width;
      previous = previous->previous;
      if (!previous) return 0;
    }
    e->item = previous;
    // Lands on the last position of the previous item.
    q = previous->width - 1;
  }
  moved(e, step, q);
  return 1;
}

// The dialog keys leave the field for the dialog navigation.
bool is_dialog_key(int32_t key) {
  return key == KX_KEY_DOWN || key == KX_KEY_PRIOR || key == KX_KEY_UP || key == KX_KEY_NEXT || key == KX_KEY_END ||
         key == KX_KEY_SELECT;
}

// The editor's text replaces the field's, as a 16-bit string.
void take_input_method_text(field_edit_record* e) {
  if (!ime.editor || !ime.editor->get_text) return;
  // The editor counts 16-bit units; doubled in 64 bits, whatever it says.
  int64_t n = 2 * static_cast<int64_t>(ime.editor->get_text(ime.editor));
  // The lead unit and the terminator take 4 of the width + 1 bytes: a field
  // narrower than 3 has no room even for an empty text.
  if (n <= 0 || !ime.editor->text || e->width < 3) return;
  // For example, width 10 and 5 units give n 10, cut to 6 bytes. The terminator then ends at byte
  // 9, inside the width + 1 buffer.
  n = std::min<int64_t>(n, std::max(e->width - 4, 0)) & ~int64_t{1};
  auto* b = reinterpret_cast<uint8_t*>(e->buffer);
  b[0] = 0xFF;
  b[1] = 0xFE;
  memcpy(b + 2, ime.editor->text, static_cast<size_t>(n));
  b[n + 2] = 0;
  b[n + 3] = 0;
}

}  // namespace

// Left to right, the caret starts at 0, past a leading fixed literal. Right to left, it starts at
// width-1 in the last item, before a trailing fixed literal. With no items the item stays null,
// and KX_field_begin_input then ends input at once.
void KX_field_caret_home(field_edit_record* e) {
  const field_object* f = field_of(e);
  field_item* first = f ? const_cast<field_item*>(KX_field_first_item(f)) : nullptr;
  past_end = false;
  e->item = nullptr;
  if (!first) return;
  if (!e->right_to_left) {
    e->item = first;
    e->caret = 0;
    e->item_position = 0;
    if (fixed(e, first) && first->next) {
      e->caret += first->width;
      e->item = first->next;
    }
  } else {
    field_item* last = first;
    while (last->next) last = last->next;
    e->item = last;
    e->caret = e->width - 1;
    e->item_position = last->width - 1;
    if (fixed(e, last) && last->previous) {
      e->caret -= last->width;
      e->item = last->previous;
      e->item_position = e->item->width - 1;
    }
  }
  e->drawn_caret = e->caret;
}

uint8_t KX_field_caret_move(field_edit_record* e, uint8_t backwards, int32_t n) {
  if (!e->item) return 0;
  uint8_t result = 1;
  // Stops at the first step that fails and returns 0. The caret stays where the last good step
  // left it.
  for (int32_t k = 0; k < n && result; ++k) result = backwards ? step_backward(e) : step_forward(e);
  return result;
}

// Moves the characters from the caret on one editable position later, over the literals, dropping
// the last one. With positions {0,1,3,4} and caret 1, 4 takes 3 and 3 takes 1; the caret's
// character is kept until typing overwrites it.
void KX_field_shift_right(field_edit_record* e) {
  const std::vector<int32_t> p = editable_positions(e);
  const size_t from = caret_index(p, e->caret);
  for (size_t k = p.size(); k-- > from + 1;) e->buffer[p[k]] = e->buffer[p[k - 1]];
}

// Moves the editable characters up to the one at the caret one position earlier, dropping the
// first. This is used when typing right to left.
void KX_field_shift_left(field_edit_record* e) {
  const std::vector<int32_t> p = editable_positions(e);
  const size_t to = std::min(caret_index(p, e->caret), p.size());
  for (size_t k = 0; k + 1 < p.size() && k < to; ++k) e->buffer[p[k]] = e->buffer[p[k + 1]];
}

// Left to right, later characters close the gap and the last editable position is blanked. Right
// to left, earlier characters move right and the first one is blanked. A caret past every editable
// position deletes nothing.
void KX_field_delete_char(field_edit_record* e) {
  const std::vector<int32_t> p = editable_positions(e);
  if (p.empty()) return;
  const size_t at = caret_index(p, e->caret);
  if (at >= p.size()) return;
  if (!e->right_to_left) {
    for (size_t k = at; k + 1 < p.size(); ++k) e->buffer[p[k]] = e->buffer[p[k + 1]];
    e->buffer[p.back()] = ' ';
  } else {
    for (size_t k = at; k > 0; --k) e->buffer[p[k]] = e->buffer[p[k - 1]];
    e->buffer[p.front()] = ' ';
  }
}

void KX_field_backspace(field_edit_record* e) {
  // Left to right, the caret steps back first, so at the first position nothing is deleted. Right
  // to left, the character at the caret is deleted in place.
  if (e->right_to_left || KX_field_caret_move(e, 1, 1)) KX_field_delete_char(e);
}

void KX_field_type_char(field_edit_record* e, int32_t c, uint8_t double_byte) {
  field_object* f = field_of(e);
  if (!f || !e->item) return;
  const field_input_style* s = style_of(f);
  const int32_t p = e->caret;
  if (p < 0 || p >= e->width) return;
  // Both bytes of a double-byte character must fit before the terminator.
  if (double_byte && p + 1 >= e->width) return;
  const field_item* at = e->item;
  // KX_EDIT_AS_STYLE defers to the style's insert mode, and to 0 without a style.
  const int32_t mode = e->insert_mode == KX_EDIT_AS_STYLE ? (s ? s->insert_mode : 0) : e->insert_mode;
  if (mode == KX_EDIT_INSERT) {
    if (!e->right_to_left) {
      KX_field_shift_right(e);
      KX_field_caret_move(e, 0, 1);
    } else {
      KX_field_shift_left(e);
    }
  } else {
    if (!e->right_to_left) {
      KX_field_caret_move(e, 0, double_byte ? 2 : 1);
    } else {
      KX_field_shift_left(e);
    }
  }
  e->buffer[p] = static_cast<char>(c & 0xFF);
  if (double_byte) e->buffer[p + 1] = static_cast<char>((c >> 8) & 0xFF);
  // Auto-enter ends input once the field is full. Left to right, that is when the last position
  // was typed, or when only a final fixed literal fills the rest. For example, two digits then a
  // one-wide literal of width 3 are full after typing position 1. Right to left, it is when the
  // first position holds a character.
  if (!s || s->auto_enter != 1) return;
  bool full;
  if (e->right_to_left) {
    full = e->buffer[0] != ' ' && e->buffer[0] != '\0';
  } else {
    const field_item* next = at->next;
    full = p == e->width - 1 || (fixed(e, next) && !next->next && p + next->width == e->width - 1);
  }
  if (full) KX_field_end_input(e, -1);
}

// Returns 0 only when a modal style rejects the text. The field is then cleared and keeps the
// focus.
uint8_t KX_field_end_input(field_edit_record* e, int32_t terminator) {
  field_object* f = field_of(e);
  if (!f) return 1;
  const field_input_style* s = style_of(f);
  const int32_t w = KX_field_width(f);
  // Wide text is not validated.
  const bool wide = font_is_unicode_string(f->text);
  const uint8_t valid = wide ? 1 : KX_field_validate_text(f, f->text);
  if (!valid && s && s->modal) {
    KX_field_clear(f);
    KX_field_caret_home(e);
    return 0;
  }
  const field_item* first = KX_field_first_item(f);
  if (valid && !wide) {
    // A text item is cut after the caret before merging.
    if (first->type == KX_ITEM_TEXT && e->caret >= 0 && e->caret + 1 < w) f->text[e->caret + 1] = '\0';
    KX_field_merge_text(f, f->text);
    if (f->recall) memcpy(f->recall, f->text, static_cast<size_t>(w) + 1);
  }
  KX_field_post_event(f, valid, terminator);
  if (valid) {
    // The four numeric item types send a float. Any other type sends the text with its terminator,
    // if the field has plugs.
    if (first->type >= KX_ITEM_UNSIGNED && first->type <= KX_ITEM_SIGNED_DECIMAL) {
      KX_send_float_plug(f, KX_FIELD_VALUE_PLUG, KX_field_item_value(f, first));
    } else if (f->plugs) {
      KX_plug_send(f->plugs->send_entries, KX_FIELD_VALUE_PLUG, KX_PLUG_SRC_I8, f->text,
                   static_cast<int32_t>(strlen(f->text)) + 1);
    }
  }
  // Afterwards the field is unhighlighted, the edit record is freed and the keyboard is
  // disconnected, whether or not the text was valid.
  KX_set_object_hilite(f, 0);
  e->field = nullptr;
  KX_keyboard_disconnect(nullptr, e, 0);
  return 1;
}

void KX_field_begin_input(field_object* f, int16_t position) {
  if (!f || !f->class_descriptor) return;
  auto* crt = static_cast<crt_record*>(KX_get_enclosing_crt(f));
  if (!crt) return;
  field_edit_record* e = &crt->edit;
  // With no field in edit, the dialog's current object loses its highlight. Otherwise the field in
  // edit loses it, unless it is a modal Input Field, which keeps the focus.
  if (!e->field) {
    if (crt->dialog_current) KX_set_object_hilite(crt->dialog_current, 0);
  } else {
    const field_object* editing = field_of(e);
    const field_input_style* s = style_of(editing);
    // A modal field keeps the focus until it has a valid entry.
    if (editing && editing->cls->class_code == KX_CLASS_INPUT_FIELD && s && s->modal) return;
    KX_set_object_hilite(e->field, 0);
  }
  const field_input_style* s = style_of(f);
  e->field = f;
  e->buffer = f->text;
  e->highlight_style = f->dialog.record ? static_cast<int32_t>(f->dialog.record->highlight_style) : 0;
  e->right_to_left = s ? s->right_to_left : 0;
  e->literals_editable = s ? s->literals_editable : 0;
  e->caret_kind = s ? s->caret_kind : 0;
  e->width = KX_field_width(f);
  KX_field_caret_home(e);
  // A field without items ends input at once.
  if (!e->item) {
    KX_field_end_input(e, -1);
    return;
  }
  KX_set_object_hilite(f, 1);
  // Position 0 starts at home, clearing on the first key if the setting asks for it. Position n
  // steps n-1 from home, in the field's direction, so 1 is home too.
  if (position == 0) {
    e->clear_first = clear_first_wanted() ? 1 : 0;
  } else {
    const int32_t p = position - 1;
    if (p > 0 && p < e->width) KX_field_caret_move(e, static_cast<uint8_t>(e->right_to_left != 0), p);
  }
  KX_set_gnode_dirty(f, KX_REDRAW_ERASE);
  KX_keyboard_connect(crt, 0);
}

// Returns 1 only when a character was typed or the edited class took the key.
uint8_t KX_field_key_input(crt_record* crt, int32_t key, uint8_t double_byte) {
  if (!crt) return 0;
  field_edit_record* e = &crt->edit;
  gobject* editing = e->field;
  // A class that takes its own keys has no field input to end.
  const bool own_keys = KX_is_object(editing) && editing->cls->edited_key;
  if (own_keys && key != KX_KEY_PRIOR && key != KX_KEY_NEXT) {
    editing->cls->edited_key(editing, key);
    return 1;
  }
  if (is_dialog_key(key)) {
    // Dialog navigation happens only after the field's input has ended successfully, so a modal
    // field with invalid text blocks it.
    if (!editing || own_keys || KX_field_end_input(e, -1)) KX_dialog_key(crt, static_cast<uint32_t>(key));
    return 0;
  }
  field_object* f = field_of(e);
  if (!f) return 0;
  uint8_t typed = 0;
  switch (key) {
    case KX_KEY_BACKSPACE:
      e->clear_first = 0;
      KX_field_backspace(e);
      break;
    case KX_KEY_CLEAR:
    case KX_KEY_HOME:
      KX_field_clear(f);
      KX_field_caret_home(e);
      break;
    case KX_KEY_RETURN:
      KX_field_close_input_method();
      KX_field_end_input(e, KX_KEY_RETURN);
      break;
    case KX_KEY_INPUT_METHOD:
      take_input_method_text(e);
      break;
    case KX_KEY_LEFT:
      e->clear_first = 0;
      KX_field_caret_move(e, 1, 1);
      break;
    case KX_KEY_RIGHT:
      e->clear_first = 0;
      KX_field_caret_move(e, 0, 1);
      break;
    case KX_KEY_INSERT:
      e->clear_first = 0;
      KX_keyboard_toggle_insert();
      break;
    case KX_KEY_DELETE:
      e->clear_first = 0;
      KX_field_delete_char(e);
      break;
    default: {
      const bool printable = key >= 0 && key < 256 && isprint(key);
      // With clear-first set, the first printable or double-byte key clears the field. Shift and
      // caps lock leave the flag set.
      if (e->clear_first && (double_byte || printable)) KX_field_clear(f);
      if (key != KX_KEY_SHIFT_L && key != KX_KEY_SHIFT_R && key != KX_KEY_CAPS_LOCK) e->clear_first = 0;
      // Other keys are dropped without a redraw.
      if (!double_byte && !printable) return 0;
      KX_field_type_char(e, key, double_byte);
      typed = 1;
      break;
    }
  }
  KX_set_gnode_dirty(f, KX_REDRAW_ERASE);
  return typed;
}

// The first call lists the UIME modules and takes a reference on the first. It builds the editor
// from the module's entry, sets its geometry, launches it on empty text and drops the entry. If
// the listing fails, nothing is kept and the next call tries again. Later calls restart the
// existing editor.
void KX_field_start_input_method() {
  static const uint16_t empty = 0;
  if (!ime.rows) {
    Mosk_List** rows = nullptr;
    const int n = mosk_list("UIME", 1, 0, &rows);
    if (n <= 0) {
      free(rows);
      return;
    }
    ime.rows = rows;
    mosk_addref(rows[0], 0);
    ime.entry = reinterpret_cast<uime_entry_fn>(mosk_query(rows[0], MOSK_FIELD_ENTRY));
    if (ime.entry) {
      static int32_t setting = 0;
      setting = static_cast<int32_t>(kxgl_get_setting(kInputMethodSetting));
      ime.editor = ime.entry(nullptr, 0, 0, &setting);
    }
    if (ime.editor) {
      if (ime.editor->set_geometry) ime.editor->set_geometry(ime.editor, 0, 0, 0, 0);
      if (ime.editor->launch) ime.editor->launch(ime.editor, &empty);
      ime.entry = nullptr;
    }
  } else if (ime.editor) {
    if (ime.editor->terminate) ime.editor->terminate(ime.editor);
    if (ime.editor->launch) ime.editor->launch(ime.editor, &empty);
  }
}

// Each part is released only if present, so a second call does nothing.
void KX_field_close_input_method() {
  if (ime.editor) {
    if (ime.editor->terminate) ime.editor->terminate(ime.editor);
    if (ime.editor->destroy) ime.editor->destroy(ime.editor);
    ime.editor = nullptr;
    ime.entry = nullptr;
  }
  if (ime.rows) {
    mosk_release(ime.rows[0], 0);
    free(ime.rows);
    ime.rows = nullptr;
  }
}

// Also makes the clear-first setting read the environment again.
void KX_field_edit_reset_for_tests() {
  KX_field_close_input_method();
  past_end = false;
  clear_first_setting = -1;
}
