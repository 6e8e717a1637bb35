// What the Text Field routines set and read of a field: its attributes by
// code, its text, and insertion and replacement with the caret kept in step.
#include <climits>
#include <cstddef>
#include <cstring>

#include "display/classes/text_field/text_field_private.h"
#include "display/frames/frame_colors.h"
#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/frames/frames.h"
#include "display/model/attributes.h"
#include "graphics/port/font_front.h"
#include "display/update/redraw.h"

namespace {

// The attributes kept in a field's fields, by code.
template <typename T>
struct field_row {
  int32_t code;
  // A pointer to member, so one static table serves every record: field_of applies it to whichever
  // tf_fields it is handed.
  T tf_fields::*member;
};

// Colour attributes held as 16-bit frame colour indices; apply turns the given colour name into an
// index of the object's frame before storing it.
constexpr field_row<int16_t> color_rows[] = {
    {KX_TF_ATTR_TEXT_COLOR, &tf_fields::text_color},
    {KX_TF_ATTR_BACKGROUND_COLOR, &tf_fields::background_color},
    {KX_TF_ATTR_TEXT_COLOR2, &tf_fields::text_color2},
    {KX_TF_ATTR_FOCUS_COLOR, &tf_fields::border_color},
    {KX_TF_ATTR_BORDER_LIGHT, &tf_fields::bevel_light},
    {KX_TF_ATTR_BORDER_DARK, &tf_fields::bevel_dark},
    {KX_TF_ATTR_BAR_TROUGH, &tf_fields::trough_color},
    {KX_TF_ATTR_BAR_LIGHT, &tf_fields::bar_light},
    {KX_TF_ATTR_BAR_DARK, &tf_fields::bar_dark},
};

constexpr field_row<int32_t> word_rows[] = {
    {KX_TF_ATTR_FOCUS_WIDTH, &tf_fields::border_width},
    {KX_TF_ATTR_BORDER_WIDTH, &tf_fields::bevel_width},
    {KX_TF_ATTR_SCROLL_BARS, &tf_fields::scroll_bar_mode},
    {KX_TF_ATTR_BAR_BEVEL, &tf_fields::bar_bevel_width},
    {KX_TF_ATTR_HBAR_PLACE, &tf_fields::hbar_place},
    {KX_TF_ATTR_VBAR_PLACE, &tf_fields::vbar_place},
    {KX_TF_ATTR_CARET, &tf_fields::caret},
    {KX_TF_ATTR_MULTI_LINE, &tf_fields::multi_line},
};

// One-byte attributes; apply truncates the value to 8 bits, so a value of 256 is stored as 0.
constexpr field_row<uint8_t> byte_rows[] = {
    {KX_TF_ATTR_BACKGROUND, &tf_fields::background},
    {KX_TF_ATTR_HBAR, &tf_fields::hbar},
    {KX_TF_ATTR_VBAR, &tf_fields::vbar},
    {KX_TF_ATTR_EDITABLE, &tf_fields::editable},
    {KX_TF_ATTR_CARET_SHOWN, &tf_fields::caret_shown},
    {KX_TF_ATTR_FURTHER, &tf_fields::further},
    {KX_TF_ATTR_AUTO_SCROLL, &tf_fields::auto_scroll},
};

// The member the code names; null when no row names it.
template <typename T, size_t N>
T* field_of(tf_fields& f, const field_row<T> (&rows)[N], int32_t code) {
  // Linear search; the first row carrying the code wins.
  for (const field_row<T>& row : rows) {
    if (row.code == code) return &(f.*row.member);
  }
  return nullptr;
}

// Resolves 32-bit attributes, checking the record's own length limit before the field table; null
// for any other code.
int32_t* word_field(tf_record& r, int32_t code) {
  // The length limit lives in the record, not in its fields.
  if (code == KX_TF_ATTR_MAX_LENGTH) return &r.max_length;
  return field_of(r.f, word_rows, code);
}

// r.length counts one more than the characters, so a length of 6 gives 5; no text, or a length of
// 0, gives 0.
int32_t chars_of(const tf_record& r) { return r.text && r.length > 0 ? r.length - 1 : 0; }

// A text's length as the editing operations count it; -1 when it is too
// long for them to hold.
int32_t length_of(const char* text) {
  const size_t n = strlen(text);
  // Anything within KX_TF_BLOCK of INT32_MAX yields -1, which every caller here treats as a
  // refusal.
  return n > static_cast<size_t>(INT32_MAX - KX_TF_BLOCK) ? -1 : static_cast<int32_t>(n);
}

void set_font(gobject* o, tf_record& r, const char* name) {
  // An unknown name, or a missing frame, description or font table, leaves the field untouched.
  const int32_t id = KX_font_id_by_name(name);
  if (id < 0) return;
  const auto* frame = static_cast<const frame_instance*>(o->frame);
  const frame_desc* fd = frame ? KX_frame_description(frame) : nullptr;
  const frame_template* t = fd ? fd->tmpl : nullptr;
  if (!t || !t->fonts) return;
  // There is no break, so every row holding the font id is applied in turn and the last such row
  // is the one kept.
  for (int32_t row = 0; row < t->font_count; ++row) {
    if (t->fonts[row].font_index != id) continue;
    r.f.font_row = static_cast<int16_t>(row);
    // The caret and scroll offsets are reset before re-measuring, so none of them refers to a
    // layout measured with the previous font.
    r.f.caret = 0;
    if (tf_layout* L = r.layout) {
      L->hscroll = L->vscroll = 0;
      L->caret_x = L->caret_y = 0;
    }
    KX_tf_measure_text(o);
  }
}

void set_text(gobject* o, tf_record& r, const char* text) {
  // Clearing comes first, so even a null text empties the field.
  KX_tf_clear_text(o);
  if (!text) return;
  const int32_t n = length_of(text);
  // Longer than the field may hold: it stays empty.
  if (n > 0) KX_tf_insert_at_caret(o, text, n);
}

// Dispatch order: colour table, then the font, text and caret codes, then the 32-bit and 8-bit
// tables; a code found nowhere is ignored.
void apply(gobject* o, tf_record& r, int32_t code, const char* text, int32_t value) {
  if (int16_t* color = field_of(r.f, color_rows, code)) {
    const int32_t index = KX_color_index_by_name(text);
    auto* frame = static_cast<frame_instance*>(o->frame);
    // An unknown colour name (-1) or one the frame cannot provide leaves the stored colour as it
    // was.
    if (index != -1 && KX_check_frame_color(frame, index)) {
      *color = static_cast<int16_t>(KX_find_frame_color(frame, index));
    }
    return;
  }
  if (code == KX_TF_ATTR_FONT) {
    set_font(o, r, text);
    return;
  }
  if (code == KX_TF_ATTR_TEXT) {
    set_text(o, r, text);
    return;
  }
  if (code == KX_TF_ATTR_CARET) {
    const int32_t chars = chars_of(r);
    // Clamped to 0..chars: with 5 characters, -3 gives 0 and 9 gives 5; the caret's place is then
    // recomputed and the view scrolled to show it.
    r.f.caret = value < 0 ? 0 : value > chars ? chars : value;
    KX_tf_locate_caret(o);
    KX_tf_scroll_to_caret(o);
    return;
  }
  if (int32_t* word = word_field(r, code)) {
    *word = value;
  } else if (uint8_t* byte = field_of(r.f, byte_rows, code)) {
    *byte = static_cast<uint8_t>(value);
  }
}

int32_t read_value(const tf_record& r, int32_t code) {
  switch (code) {
    case KX_TF_ATTR_CARET:
      return r.f.caret;
    case KX_TF_ATTR_LENGTH:
      // The length is computed from the text, not read from a field.
      return chars_of(r);
    default:
      break;
  }
  // The cast lets the non-const lookup helpers be reused; nothing is written through w.
  tf_record& w = const_cast<tf_record&>(r);
  if (const int32_t* word = word_field(w, code)) return *word;
  if (const uint8_t* byte = field_of(w.f, byte_rows, code)) return *byte;
  // Unknown codes read as 0, which cannot be told apart from a stored 0.
  return 0;
}

}  // namespace

bool KX_tf_has_record(gobject* object) { return KX_tf_record_of(object) != nullptr; }

bool KX_tf_takes_input(gobject* object) {
  const tf_record* r = KX_tf_record_of(object);
  // Only an input flag of exactly 1 counts.
  return r && r->f.input == 1;
}

void KX_tf_set_attribute(gobject* object, int32_t code, const char* text, int32_t value) {
  if (tf_record* r = KX_tf_record_of(object)) apply(object, *r, code, text, value);
}

// For KX_TF_ATTR_TEXT, out must hold the characters plus a terminating zero; for any other code,
// four bytes. Nothing is written when the object has no record.
void KX_tf_get_attribute(gobject* object, int32_t code, void* out) {
  const tf_record* r = KX_tf_record_of(object);
  if (!r) return;
  if (code == KX_TF_ATTR_TEXT) {
    const int32_t n = chars_of(*r);
    if (n > 0) memcpy(out, r->text, static_cast<size_t>(n));
    // Terminated even when nothing was copied, so an empty field reads as an empty string.
    static_cast<char*>(out)[n] = 0;
    return;
  }
  const int32_t v = read_value(*r, code);
  // Copied bytewise, so out need not be aligned for int32_t.
  memcpy(out, &v, sizeof v);
}

const char* KX_tf_text(gobject* object) {
  const tf_record* r = KX_tf_record_of(object);
  // Returns the record's own buffer rather than a copy; null without a record.
  return r ? r->text : nullptr;
}

void KX_tf_redraw(gobject* object) { KX_set_gnode_dirty(object, KX_REDRAW_ERASE); }

void KX_tf_insert_text(gobject* object, int32_t position, const char* text) {
  tf_record* r = KX_tf_record_of(object);
  // A null or empty text, a missing record or a refused insertion returns before measuring and
  // redrawing.
  if (!r || !text || !*text) return;
  const int32_t n = length_of(text);
  if (n < 1 || !KX_tf_insert_chars(object, position, text, n)) return;
  KX_tf_measure_text(object);
  // Inserting at or before the caret pushes it right: caret 4 with 3 characters inserted at 2
  // becomes 7; insertion after the caret leaves it alone.
  if (position <= r->f.caret) {
    r->f.caret += n;
    KX_tf_locate_caret(object);
    KX_tf_scroll_to_caret(object);
  }
  KX_tf_redraw(object);
}

void KX_tf_replace_text(gobject* object, int32_t first_given, int32_t last, const char* text) {
  tf_record* r = KX_tf_record_of(object);
  // Replaces characters first_given..last inclusive; both ends are clamped to the text, so a range
  // lying wholly past the end removes nothing and returns at the next check.
  if (!r || !text || first_given < 0 || first_given > last) return;
  const int32_t chars = chars_of(*r);
  const int32_t first = first_given > chars ? chars : first_given;
  // Widened to 64 bits so a last of INT32_MAX does not overflow.
  const int64_t past = static_cast<int64_t>(last) + 1;
  const int32_t end = past > chars ? chars : static_cast<int32_t>(past);
  // With 10 characters, first 2 and last 4 give end 5 and 3 removed; last 50 gives end 10 and 8
  // removed.
  const int32_t removed = end - first;
  if (removed < 1) return;
  const int32_t n = length_of(text);
  // Checked before anything is deleted: a refused insertion leaves the
  // text as it was rather than with a hole.
  if (n < 0 || static_cast<int64_t>(chars) - removed + n > r->max_length) return;
  // Deletion gets the exclusive end and the count; if it fails, the text is unchanged and the call
  // returns.
  if (!KX_tf_delete_chars(object, end, removed)) return;
  // An empty text replaces the characters with nothing.
  if (n > 0) KX_tf_insert_chars(object, first, text, n);
  KX_tf_measure_text(object);
  const int32_t caret = r->f.caret;
  // With 10 characters, replacing 2..4 (3 characters) with "ab": caret 8 becomes 7 (after the
  // range, shifted by n - removed), caret 3 becomes 4 (inside it, moved to the end of the new
  // text), and caret 2 stays.
  if (end <= caret || first < caret) {
    r->f.caret = end <= caret ? caret + n - removed : first + n;
    KX_tf_locate_caret(object);
    KX_tf_scroll_to_caret(object);
  }
  KX_tf_redraw(object);
}
