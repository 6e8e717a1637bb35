// The editing core of Text Fields: the key tables, the text buffer and the
// actions keys perform.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "display/classes/text_field/text_field_private.h"
#include "display/model/field_edit_record.h"
#include "display/classes/text_field/text_field.h"
#include "display/classes/instrument.h"
#include "display/frames/crt.h"
#include "display/model/crt_record.h"
#include "display/model/object_desc.h"
#include "display/input/keyboard.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "graphics/port/font_front.h"
#include "display/update/redraw.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// Shared by every Text Field and kept in ascending keysym order, because find_entry searches it by
// halves. A keysym with no entry is both acted on and reported.
tf_key_mask* mask_table = nullptr;
int32_t mask_count = 0;
// Kept in ascending keysym order like the mask table. A keysym with no entry inserts its low byte,
// and an entry with count 0 makes its key do nothing.
tf_key_binding* bindings = nullptr;
int32_t binding_count = 0;

// The length counts the text's zero byte, so "ab" has length 3 and 2 characters. No text, or a
// length of 0, gives 0.
int32_t chars_of(const tf_record* r) { return r->text && r->length > 0 ? r->length - 1 : 0; }
// Blocks of 128 bytes for a length that includes the zero byte: lengths 1 .. 128 give 1 and 129
// gives 2.
int32_t blocks_for(int32_t length) { return (length - 1) / KX_TF_BLOCK + 1; }

// Selects the field's font as it measures, so later width measures use that font too.
float line_height(const gobject* object) {
  float h = 0;
  KX_tf_select_font(object, nullptr, &h);
  return h;
}

// Steps back to just after the previous line feed, or to 0. The text must exist when pos is above
// 0.
int32_t line_start(const tf_record* r, int32_t pos) {
  while (pos > 0 && r->text[pos - 1] != '\n') --pos;
  return pos;
}
// The index of the next line feed at or after pos, or the character count when the line is the
// last.
int32_t line_end(const tf_record* r, int32_t pos) {
  const int32_t end = chars_of(r);
  while (pos < end && r->text[pos] != '\n') ++pos;
  return pos;
}

// The width of the characters from the caret's line start up to the caret, with the field's font
// selected first. A field without text gives 0.
float caret_x_of(const gobject* object, const tf_record* r) {
  if (!r->text) return 0;
  KX_tf_select_font(object, nullptr, nullptr);
  const int32_t start = line_start(r, r->f.caret);
  return KX_tf_width_of(r->text + start, r->f.caret - start);
}

// No range check: callers pass a caret within 0 .. the character count. The pixel position is
// located before the scroll.
void set_caret(gobject* object, tf_record* r, int32_t caret) {
  r->f.caret = caret;
  KX_tf_locate_caret(object);
  KX_tf_scroll_to_caret(object);
}

// For deletions at or after the caret: the characters before it are unchanged, so its pixel
// position is not located again.
void after_delete(gobject* object) {
  KX_tf_measure_text(object);
  KX_tf_scroll_to_caret(object);
}

// Works for both tables because each entry starts with its keysym, which is all
// KX_tf_compare_keysyms reads. Gives the index, or -1, including for an empty table.
template <typename T>
int32_t find_entry(const T* table, int32_t count, uint32_t keysym) {
  int32_t low = 0, high = count - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = KX_tf_compare_keysyms(&keysym, &table[mid]);
    if (c == 0) return mid;
    if (c < 0) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return -1;
}

// Performs one action; false ends the key (an action that needs the text
// on a field without it).
bool perform(gobject* object, tf_record* r, uint8_t action, uint32_t keysym) {
  const bool has_text = r->text && r->length > 0;
  // The caret as it was before the action; every case below works from this value.
  const int32_t caret = r->f.caret;
  switch (action) {
    case KX_TF_LEFT:
      if (caret > 0) set_caret(object, r, caret - 1);
      return true;
    case KX_TF_TEXT_START:
    case KX_TF_TEXT_START_2:
      set_caret(object, r, 0);
      return true;
    // delete_chars removes the n characters ending just before its position, so caret + 1 removes
    // the character after the caret. At the end, caret + 1 equals the length and the call is
    // refused.
    case KX_TF_DELETE:
      if (KX_tf_delete_chars(object, caret + 1, 1)) after_delete(object);
      return true;
    case KX_TF_BACKSPACE:
      KX_tf_backspace(object, 1);
      return true;
    case KX_TF_RIGHT:
      if (has_text && caret < chars_of(r)) set_caret(object, r, caret + 1);
      return true;
    // Only a multi_line value of 1 lets a line feed in; any other value ignores the key.
    case KX_TF_NEW_LINE:
      if (r->f.multi_line == 1) KX_tf_insert_at_caret(object, "\n", 1);
      return true;
    case KX_TF_INSERT: {
      // A zero byte would end the text early and leave bytes behind its end.
      const char c = static_cast<char>(keysym & 0xFF);
      if (c != 0) KX_tf_insert_at_caret(object, &c, 1);
      return true;
    }
    default:
      break;
  }
  // Codes 5, 10 .. 13 and 16 .. 19 need the text. Any other code not handled above does nothing
  // and lets the key go on.
  const bool needs_text = action == KX_TF_LINE_START || (action >= KX_TF_KILL_LINE_END && action <= KX_TF_LINE_END) ||
                          (action >= KX_TF_LINE_DOWN && action <= KX_TF_LINE_UP_2);
  if (!needs_text) return true;
  // False stops the key's remaining actions in KX_tf_key.
  if (!has_text) return false;
  const int32_t start = line_start(r, caret);
  const int32_t end = line_end(r, caret);
  switch (action) {
    case KX_TF_LINE_START:
      set_caret(object, r, start);
      break;
    // Removes caret .. end - 1 and keeps the line feed. In "abc\nde" with the caret at 1, end is 3
    // and "bc" goes. With the caret at end, n is 0 and nothing is deleted.
    case KX_TF_KILL_LINE_END:
      if (KX_tf_delete_chars(object, end, end - caret)) after_delete(object);
      break;
    // backspace moves the caret to the line start and keeps its pixel position in step.
    case KX_TF_KILL_LINE_START:
      if (caret > start) KX_tf_backspace(object, caret - start);
      break;
    case KX_TF_TEXT_END:
      set_caret(object, r, chars_of(r));
      break;
    case KX_TF_LINE_END:
      set_caret(object, r, end);
      break;
    // Stays put on the last line. The column is clamped to the next line's length. In "abcd\nxy"
    // with the caret at 3, next is 5 and its length is 2, so the caret goes to 7.
    case KX_TF_LINE_DOWN:
    case KX_TF_LINE_DOWN_2: {
      if (end >= chars_of(r)) break;
      const int32_t next = end + 1;
      const int32_t next_length = line_end(r, next) - next;
      const int32_t column = caret - start;
      set_caret(object, r, next + (column < next_length ? column : next_length));
      break;
    }
    // start - 1 is the line feed ending the previous line. In "xy\nabcd" with the caret at 6,
    // start is 3, the previous line is 0 with length 2, and column 3 clamps to caret 2.
    case KX_TF_LINE_UP:
    case KX_TF_LINE_UP_2: {
      if (start == 0) break;
      const int32_t previous = line_start(r, start - 1);
      const int32_t previous_length = start - 1 - previous;
      const int32_t column = caret - start;
      set_caret(object, r, previous + (column < previous_length ? column : previous_length));
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace

// A null object or one of another class selects font -1 with size 0. A font size that is not
// positive is passed as 0. The sizes are read after the selection.
void KX_tf_select_font(const gobject* object, float* char_width, float* line_height) {
  const tf_object* o = object && KX_class_code(object) == KX_CLASS_TEXT_FIELD ? static_cast<const tf_object*>(object)
                                                                                : nullptr;
  const tf_record* r = o ? o->rec : nullptr;
  const int32_t size = r && r->f.font_size > 0 ? r->f.font_size : 0;
  // The record names a row of the frame's font table, not a font id.
  KX_select_font(r ? KX_frame_row_font(o, r->f.font_row) : -1, static_cast<uint16_t>(size));
  float w = 0, h = 0;
  KX_get_char_size(&w, &h);
  if (char_width) *char_width = w;
  if (line_height) *line_height = h;
}

// Reads the first four bytes at each pointer, so a bare keysym compares against a table entry. The
// comparison is unsigned.
int KX_tf_compare_keysyms(const void* a, const void* b) {
  uint32_t ka = 0, kb = 0;
  memcpy(&ka, a, sizeof ka);
  memcpy(&kb, b, sizeof kb);
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

tf_key_mask* KX_tf_get_key_mask_table() { return mask_table; }
int32_t KX_tf_get_key_mask_count() { return mask_count; }
// Replaces the pointer without freeing the old table; the count is set apart, by
// KX_tf_set_key_mask_count.
void KX_tf_set_key_mask_table(tf_key_mask* table) { mask_table = table; }
// A negative count is refused with a message and the count stays.
void KX_tf_set_key_mask_count(int32_t count) {
  if (count < 0) {
    KX_PRINT_ERROR("Text Field: key mask count %d refused\n", count);
    return;
  }
  mask_count = count;
}

namespace {

tf_key_mask* mask_entry(uint32_t keysym) {
  const int32_t i = find_entry(mask_table, mask_count, keysym);
  return i < 0 ? nullptr : &mask_table[i];
}

// A new entry for a keysym the table does not hold, in its place; null when
// the memory is not there.
tf_key_mask* add_mask_entry(uint32_t keysym) {
  tf_key_mask* table = KX_tf_get_key_mask_table();
  const int32_t count = KX_tf_get_key_mask_count();
  // A linear scan for the first larger keysym keeps the table in order.
  int32_t at = 0;
  while (at < count && table[at].keysym < keysym) ++at;
  auto* grown = static_cast<tf_key_mask*>(mem_alloc(sizeof(tf_key_mask) * static_cast<size_t>(count + 1)));
  if (!grown) return nullptr;
  if (table) {
    memcpy(grown, table, sizeof(tf_key_mask) * static_cast<size_t>(at));
    memcpy(grown + at + 1, table + at, sizeof(tf_key_mask) * static_cast<size_t>(count - at));
    // Freed with the size of count entries, the size it was allocated with.
    mem_free(table, sizeof(tf_key_mask) * static_cast<size_t>(count));
  }
  // Both flags start at 1, as KX_tf_key treats a keysym with no entry, so adding an entry changes
  // nothing until a flag is set.
  grown[at] = tf_key_mask{keysym, 1, 1};
  KX_tf_set_key_mask_table(grown);
  KX_tf_set_key_mask_count(count + 1);
  return &grown[at];
}

}  // namespace

// A nonzero which sets display flags, 0 sets event flags. Every check runs before any change, so a
// refused call leaves the table as it was.
void KX_tf_set_key_masks(uint32_t first, uint32_t count, uint8_t flag, int which) {
  const char* routine = which ? "TF_Set_Display_Mask" : "TF_Set_Generate_Event_Mask";
  if (count > 255) {
    KX_PRINT_ERROR("Run error : %s: count %u is more than 255 keys\n", routine, count);
    return;
  }
  // The last keysym is 0xFFFFFFFF: first 0xFFFFFFFF with count 1 passes, and with count 2 it is
  // refused.
  if (static_cast<uint64_t>(first) + count > 0x100000000ull) {
    KX_PRINT_ERROR("Run error : %s: keys from %u pass the last keysym\n", routine, first);
    return;
  }
  int32_t added = 0;
  // Only keysyms without an entry count toward the 255-entry limit.
  for (uint32_t k = 0; k < count; ++k) added += mask_entry(first + k) == nullptr;
  if (KX_tf_get_key_mask_count() + added > 255) {
    KX_PRINT_ERROR("Run error : %s: the key mask table holds at most 255 keys\n", routine);
    return;
  }
  for (uint32_t k = 0; k < count; ++k) {
    tf_key_mask* e = mask_entry(first + k);
    if (!e) e = add_mask_entry(first + k);
    // A failed allocation stops the loop; the keys handled before it keep their new flags.
    if (!e) return;
    if (which) {
      e->display = flag;
    } else {
      e->event = flag;
    }
  }
}

const tf_key_binding* KX_tf_find_binding(uint32_t keysym) {
  const int32_t i = find_entry(bindings, binding_count, keysym);
  return i < 0 ? nullptr : &bindings[i];
}
int32_t KX_tf_get_binding_count() { return binding_count; }

// A count of 0 changes nothing and returns true.
bool KX_tf_bind_keys(uint32_t first, int32_t count, const uint8_t* actions, int32_t n) {
  if (count < 0 || count > KX_TF_MAX_BIND_COUNT) {
    KX_PRINT_ERROR("Text Field: key binding count %d is outside 0 .. 255\n", count);
    return false;
  }
  if (static_cast<uint64_t>(first) + static_cast<uint64_t>(count) > 0x100000000ull) {
    KX_PRINT_ERROR("Text Field: key bindings from %u pass the last keysym\n", first);
    return false;
  }
  int32_t added = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (find_entry(bindings, binding_count, first + static_cast<uint32_t>(k)) < 0) ++added;
  }
  // Counting the new keysyms first means a refused call adds no entries.
  if (binding_count + added > KX_TF_MAX_BINDINGS) {
    KX_PRINT_ERROR("Text Field: key bindings refused, the table holds at most 256 keys\n");
    return false;
  }
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t keysym = first + static_cast<uint32_t>(k);
    int32_t i = find_entry(bindings, binding_count, keysym);
    // A new keysym gets a zeroed entry in its sorted place, the table growing by one entry each
    // time.
    if (i < 0) {
      i = 0;
      while (i < binding_count && bindings[i].keysym < keysym) ++i;
      auto* grown = static_cast<tf_key_binding*>(mem_alloc(sizeof(tf_key_binding) * (binding_count + 1)));
      if (!grown) return false;
      if (bindings) {
        memcpy(grown, bindings, sizeof(tf_key_binding) * i);
        memcpy(grown + i + 1, bindings + i, sizeof(tf_key_binding) * (binding_count - i));
        mem_free(bindings, sizeof(tf_key_binding) * binding_count);
      }
      bindings = grown;
      ++binding_count;
      bindings[i] = tf_key_binding{};
      bindings[i].keysym = keysym;
    }
    tf_key_binding& b = bindings[i];
    // Rebinding replaces the keysym's previous actions.
    b.count = 0;
    // Copying stops at a zero code, after n codes, or at 8. Null actions leave count 0, so the key
    // does nothing instead of inserting.
    for (int32_t a = 0; actions && a < n && actions[a] != 0 && b.count < KX_TF_MAX_ACTIONS; ++a) {
      b.actions[b.count++] = actions[a];
    }
  }
  return true;
}

// Advances n characters of at most two bytes each, by the current locale, stopping at the zero
// byte. An invalid or incomplete sequence advances one byte and resets the shift state. Null gives
// null.
const char* KX_tf_skip_chars(const char* text, int32_t n) {
  if (!text) return text;
  mbstate_t state{};
  for (int32_t k = 0; k < n && *text; ++k) {
    const size_t step = mbrlen(text, 2, &state);
    text += step == 0 || step > 2 ? 1 : step;
    if (step > 2) state = mbstate_t{};
  }
  return text;
}

// Does not move the caret. Refused when the text would pass max_length, when position is outside 0
// .. the character count, or when n is below 1.
bool KX_tf_insert_chars(gobject* object, int32_t position, const char* text, int32_t n) {
  tf_record* r = KX_tf_record_of(object);
  if (!text || n < 1 || !r) return false;
  const int32_t chars = chars_of(r);
  if (static_cast<int64_t>(chars) + n > r->max_length) return false;
  // Keeps the length plus one block of rounding inside int32_t.
  if (static_cast<int64_t>(chars) + n > INT32_MAX - KX_TF_BLOCK) return false;
  if (position < 0 || position > chars) return false;
  // Without text the length is 1, for the zero byte the new buffer will hold.
  const int32_t length = r->text ? r->length : 1;
  const int32_t now = r->text ? blocks_for(r->length) : 0;
  // With 127 characters (length 128, one block), inserting 1 needs blocks_for(129) = 2, so the
  // buffer grows to 256 bytes.
  const int32_t needed = blocks_for(length + n);
  if (needed > now) {
    const size_t size = static_cast<size_t>(needed) * KX_TF_BLOCK;
    char* grown = static_cast<char*>(mem_alloc(size));
    if (!grown) return false;
    // Zeroing gives a new buffer's text its zero byte when there was no text before.
    memset(grown, 0, size);
    if (r->text) {
      memcpy(grown, r->text, static_cast<size_t>(position));
      // The tail, its zero byte included, goes past the gap of n bytes.
      memcpy(grown + position + n, r->text + position, static_cast<size_t>(length - position));
      mem_free(r->text, static_cast<size_t>(now) * KX_TF_BLOCK);
    }
    r->text = grown;
  } else {
    memmove(r->text + position + n, r->text + position, static_cast<size_t>(length - position));
  }
  memcpy(r->text + position, text, static_cast<size_t>(n));
  r->length = length + n;
  return true;
}

// Removes the n characters ending just before position, with n clamped to position. position must
// be below the length, so the zero byte always stays. The caret is left as it was.
bool KX_tf_delete_chars(gobject* object, int32_t position, int32_t n) {
  tf_record* r = KX_tf_record_of(object);
  if (!r || !r->text) return false;
  if (n > position) n = position;
  if (n < 1 || position >= r->length) return false;
  memmove(r->text + position - n, r->text + position, static_cast<size_t>(r->length - position));
  const int32_t before = blocks_for(r->length);
  const int32_t after = blocks_for(r->length - n);
  // With length 130 (two blocks), deleting 2 leaves 128 and one block, so the text moves to a
  // 128-byte buffer.
  if (after < before) {
    const size_t size = static_cast<size_t>(after) * KX_TF_BLOCK;
    // Without the smaller buffer the text stays in the larger one: every
    // later release names a size it holds.
    char* smaller = static_cast<char*>(mem_alloc(size));
    if (smaller) {
      memset(smaller, 0, size);
      memcpy(smaller, r->text, static_cast<size_t>(r->length - n));
      mem_free(r->text, static_cast<size_t>(before) * KX_TF_BLOCK);
      r->text = smaller;
    }
  }
  r->length -= n;
  return true;
}

// The text must hold n bytes. The caret moves past the inserted bytes; caret_y grows by one line
// height per line feed, without counting the whole text again.
void KX_tf_insert_at_caret(gobject* object, const char* text, int32_t n) {
  tf_record* r = KX_tf_record_of(object);
  if (!r || !KX_tf_insert_chars(object, r->f.caret, text, n)) return;
  r->f.caret += n;
  if (r->layout) {
    const float lh = line_height(object);
    for (int32_t k = 0; k < n; ++k) {
      if (text[k] == '\n') r->layout->caret_y += lh;
    }
    r->layout->caret_x = caret_x_of(object, r);
  }
  KX_tf_measure_text(object);
  KX_tf_scroll_to_caret(object);
}

void KX_tf_backspace(gobject* object, int32_t n) {
  tf_record* r = KX_tf_record_of(object);
  if (!r || n < 1 || !r->text || r->f.caret <= 0) return;
  if (n > r->f.caret) n = r->f.caret;
  int32_t feeds = 0;
  // Line feeds are counted before the delete, as they are gone after it.
  for (int32_t k = r->f.caret - n; k < r->f.caret; ++k) feeds += r->text[k] == '\n';
  if (!KX_tf_delete_chars(object, r->f.caret, n)) return;
  r->f.caret -= n;
  if (r->layout) {
    r->layout->caret_y -= static_cast<float>(feeds) * line_height(object);
    r->layout->caret_x = caret_x_of(object, r);
  }
  KX_tf_measure_text(object);
  KX_tf_scroll_to_caret(object);
}

void KX_tf_clear_text(gobject* object) {
  tf_record* r = KX_tf_record_of(object);
  if (!r) return;
  // Freed with the size of its whole blocks, the size each buffer is allocated with.
  if (r->text) mem_free(r->text, static_cast<size_t>(blocks_for(r->length)) * KX_TF_BLOCK);
  r->text = nullptr;
  r->length = 0;
  r->f.caret = 0;
  if (tf_layout* L = r->layout) {
    L->hscroll = L->vscroll = 0;
    L->caret_x = L->caret_y = 0;
  }
}

void KX_tf_measure_text(gobject* object) {
  tf_record* r = KX_tf_record_of(object);
  if (!r || !r->layout) return;
  if (!r->text || r->length <= 1) {
    // An emptied field keeps no measures of the text it had: its scroll
    // bars and thumbs would stand for nothing.
    r->layout->line_count = 1;
    r->layout->text_width = 0;
    r->layout->text_height = 0;
    return;
  }
  // line_height selects the field's font before the widths are measured.
  const float lh = line_height(object);
  int32_t lines = 1;
  float widest = 0;
  int32_t start = 0;
  const int32_t chars = chars_of(r);
  // i equal to the character count ends the last line. "ab\ncde" gives 2 lines with the width of
  // "cde". A trailing line feed counts an empty last line.
  for (int32_t i = 0; i <= chars; ++i) {
    if (i < chars && r->text[i] != '\n') continue;
    const float w = KX_tf_width_of(r->text + start, i - start);
    if (w > widest) widest = w;
    if (i < chars) ++lines;
    start = i + 1;
  }
  r->layout->line_count = lines;
  r->layout->text_width = widest;
  r->layout->text_height = static_cast<float>(lines) * lh;
}

void KX_tf_locate_caret(gobject* object) {
  tf_record* r = KX_tf_record_of(object);
  if (!r || !r->layout) return;
  int32_t feeds = 0;
  // Counts the line feeds before the caret, never past the character count.
  for (int32_t k = 0; r->text && k < r->f.caret && k < chars_of(r); ++k) feeds += r->text[k] == '\n';
  r->layout->caret_y = static_cast<float>(feeds) * line_height(object);
  r->layout->caret_x = caret_x_of(object, r);
}

void KX_tf_key(gobject* object, int32_t key) {
  tf_object* o = KX_as_text_field(object);
  tf_record* r = o ? o->rec : nullptr;
  // A field that is not editable neither reports nor acts on any key.
  if (!r || !r->f.editable) return;
  const auto keysym = static_cast<uint32_t>(key);
  const int32_t m = find_entry(mask_table, mask_count, keysym);
  const bool act = m < 0 || mask_table[m].display;
  const bool report = m < 0 || mask_table[m].event;
  // The key is reported before any action runs, and it is reported even when its display flag is
  // 0.
  if (report) {
    const object_name_parts name = KX_event_name_parts(o);
    if (KX_logic_traced()) KX_MSG_TRACE(58, 4, "== USER INPUT ==> \n");
    Generate_Text_Field_Key(name.frame, name.object, key);
  }
  if (!act) return;
  const tf_key_binding* b = KX_tf_find_binding(keysym);
  // An unbound key inserts its low byte.
  static const uint8_t insert_only[] = {KX_TF_INSERT};
  const uint8_t* actions = b ? b->actions : insert_only;
  const int32_t count = b ? b->count : 1;
  for (int32_t a = 0; a < count; ++a) {
    if (!perform(o, r, actions[a], keysym)) return;
  }
}

void KX_tf_key_and_redraw(gobject* object, int32_t keysym) {
  KX_tf_key(object, keysym);
  // Marked for an erase-first redraw only when the object is a Text Field.
  if (KX_as_text_field(object)) KX_set_gnode_dirty(object, KX_REDRAW_ERASE);
}

void KX_tf_focus_in(gobject* object) {
  tf_object* o = KX_as_text_field(object);
  // The focus is kept per CRT, the one enclosing the field's parent.
  auto* crt = o ? static_cast<crt_record*>(KX_get_enclosing_crt(o->parent)) : nullptr;
  if (!crt) return;
  gobject* current = crt->edit.field;
  if (current == o) return;
  if (current) {
    const class_code code = KX_class_code(current);
    if (code == KX_CLASS_INPUT_FIELD) {
      const dialog_member* m = KX_dialog_member(current);
      const field_input_style* s = m && m->record ? m->record->input_style : nullptr;
      // A modal Input Field keeps the focus; this field does not take it.
      if (s && s->modal) return;
      KX_set_object_hilite(current, 0);
    } else if (code == KX_CLASS_TEXT_FIELD) {
      const object_name_parts name = KX_event_name_parts(current);
      Generate_Text_Field_Focus_Out(name.frame, name.object);
      KX_set_object_hilite(current, 0);
      tf_object* other = KX_as_text_field(current);
      if (other->rec && other->rec->layout) other->rec->layout->highlight = 0;
    } else {
      return;
    }
  } else if (crt->dialog_current && crt->dialog_current != o) {
    KX_set_object_hilite(crt->dialog_current, 0);
  }
  crt->edit.field = o;
  crt->dialog_current = o;
  const object_name_parts name = KX_event_name_parts(o);
  Generate_Text_Field_Focus_In(name.frame, name.object);
  KX_set_object_hilite(o, 1);
  if (o->rec && o->rec->layout) o->rec->layout->highlight = 1;
  KX_set_gnode_dirty(o, KX_REDRAW_ERASE);
  // The CRT's key input now reaches this field.
  KX_keyboard_connect(crt, 0);
}

// The focus-out event is generated even when this field does not hold the focus; the CRT's field
// is cleared only when it is this one.
void KX_tf_focus_out(gobject* object) {
  tf_object* o = KX_as_text_field(object);
  if (!o) return;
  const object_name_parts name = KX_event_name_parts(o);
  Generate_Text_Field_Focus_Out(name.frame, name.object);
  auto* crt = static_cast<crt_record*>(KX_get_enclosing_crt(o->parent));
  if (crt && crt->edit.field == o) crt->edit.field = nullptr;
  if (o->rec && o->rec->layout) o->rec->layout->highlight = 0;
}

void KX_tf_reset_for_tests() {
  // Freed with the current counts, the sizes the tables were last allocated with.
  if (bindings) mem_free(bindings, sizeof(tf_key_binding) * binding_count);
  bindings = nullptr;
  binding_count = 0;
  if (mask_table) mem_free(mask_table, sizeof(tf_key_mask) * mask_count);
  mask_table = nullptr;
  mask_count = 0;
  KX_tf_reset_drag_for_tests();
}
