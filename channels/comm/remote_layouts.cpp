/*
 * Provides the shared primitives of the remote-call code. These are field reads that undo the
 * sender's byte order, bounded byte swaps and text writes into blocks, and lookups into the row
 * and layout tables supplied through kx_actions. layouts_of finds a number's first layout and
 * counts how many carry that number. layout_for then indexes onward from the first, so a number's
 * layouts are taken to lie together in the table. It picks one by the selector the block's choice
 * field yields, except number 189, which is chosen by the attribute id at 520.
 */
#include "channels/comm/remote_layouts.h"

#include "channels/comm/actions_service.h"
#include "channels/comm/remote_ar.h"

namespace kx_remote {

namespace {

// The selector a block chooses for a number; -1 when the number has none.
int selector_of(const ar_layout& l, const uint8_t* block, bool foreign) {
  // The choice field is read in this machine's order. A kind other than byte, half or word leaves
  // v at 0.
  const ar_wire_arg& f = l.choice_field;
  int32_t v = 0;
  switch (f.kind) {
    case ar_wire::byte: v = block[f.offset]; break;
    case ar_wire::half: v = read16(block, f.offset, foreign); break;
    case ar_wire::word: v = read32(block, f.offset, foreign); break;
    default: break;
  }
  // Example: for nonzero, a word of 7 gives selector 1 and 0 gives 0. For float_one, the word's
  // bits are taken as a float, so 1.0f gives 1 and anything else gives 0.
  switch (l.choice) {
    case ar_choice::none: return -1;
    case ar_choice::nonzero: return v != 0;
    case ar_choice::value: return v;
    case ar_choice::float_one: {
      float x;
      memcpy(&x, &v, 4);
      return x == 1.0f;
    }
  }
  return -1;
}

}  // namespace

// The raw bytes are copied out first and reversed only when the body still holds the sender's
// order.
int32_t read32(const uint8_t* b, int at, bool foreign) {
  int32_t v = get32(b, at);
  if (foreign) swap_bytes(&v, 4);
  return v;
}
int16_t read16(const uint8_t* b, int at, bool foreign) {
  int16_t v = get16(b, at);
  if (foreign) swap_bytes(&v, 2);
  return v;
}

// Negative offsets, single bytes and fields reaching past length are left alone. A field partly
// outside the received body is never touched.
void swap_at(uint8_t* body, int length, int at, int width) {
  if (at >= 0 && width > 1 && at + width <= length) swap_bytes(body + at, width);
}

void put_text_field(uint8_t* block, int at, int width, const char* text) {
  if (!text) return;
  // The cap of width - 1 keeps the terminating zero inside the field. Example: width 8 and text
  // "abcdefghij" write "abcdefg" and a zero.
  const size_t n = strnlen(text, static_cast<size_t>(width - 1));
  memcpy(block + at, text, n);
  block[at + n] = 0;
}

// text must not be null. Example: "dir\frame.v2.dat" gives "frame.v2". The extension is cut only
// when its dot follows the last backslash, so "a.b\c" gives "c".
std::string base_name(const char* text) {
  std::string s = text;
  const size_t slash = s.find_last_of('\\');
  const size_t dot = s.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
  const size_t cut = s.find_last_of('\\');
  if (cut != std::string::npos) s.erase(0, cut + 1);
  return s;
}

// Row ids index the table directly. A negative id, or one at or past the table's count, gives
// null.
const ar_row* row_of(int id) {
  if (!kx_actions || id < 0) return nullptr;
  size_t count = 0;
  const ar_row* rows = kx_actions->KX_ar_rows(&count);
  return static_cast<size_t>(id) < count ? &rows[id] : nullptr;
}

// count is zeroed first, so a caller sees 0 when the table is missing or the number has no
// layouts.
const ar_layout* layouts_of(int number, int* count) {
  *count = 0;
  if (!kx_actions || !kx_actions->KX_ar_layouts) return nullptr;
  size_t n = 0;
  const ar_layout* all = kx_actions->KX_ar_layouts(&n);
  const ar_layout* first = nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (all[i].number != number) continue;
    if (!first) first = &all[i];
    ++*count;
  }
  return first;
}

intptr_t run(const ar_row& row, ar_value* args) { return kx_actions->KX_call_ar_row(row, args, true); }

// Ids 27 and 28 are in neither set. The 189 handling and text_values treat them apart.
bool text_id(int32_t id) { return (id >= 1 && id <= 4) || id == 7 || id == 9 || id == 10 || (id >= 13 && id <= 15); }
bool word_id(int32_t id) {
  return id == 5 || id == 8 || id == 11 || id == 12 || (id >= 16 && id <= 26) || id == 29;
}

const ar_layout* layout_for(int number, const uint8_t* block, bool foreign) {
  int count = 0;
  const ar_layout* first = layouts_of(number, &count);
  if (!first) return nullptr;
  // Number 189 picks by the attribute id at 520. Id 27 wants selector 27, word ids and 28 want
  // selector 0, and every other id wants -2. The result is null when no layout of 189 carries the
  // wanted selector.
  if (number == 189) {
    const int32_t id = read32(block, 520, foreign);
    const int wanted = id == 27 ? 27 : (word_id(id) || id == 28) ? 0 : -2;
    for (int i = 0; i < count; ++i)
      if (first[i].selector == wanted) return &first[i];
    return nullptr;
  }
  // A number with no choice always uses its first layout.
  if (first->choice == ar_choice::none) return first;
  // The first layout's choice kind decides for all of the number's layouts. Example: a value
  // choice reading 3 picks the layout whose selector is 3.
  const int selector = selector_of(*first, block, foreign);
  for (int i = 0; i < count; ++i)
    if (first[i].selector == selector) return &first[i];
  return nullptr;
}

}  // namespace kx_remote
