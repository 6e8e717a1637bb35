// The current drawing attributes: one current colour, texture and line style
// sent to the library only when they change, the override stacks through
// which an object's overrides win over its own draw code, the texture and
// line-style tables, anti-aliasing, the resets before a redraw, and the
// opacity of later drawing.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_internal.h"
#include "graphics/gil/gil_stack.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/main/options.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// A cached colour, texture or line style of -1 means the library's current value is unknown. The
// next set of a real index then always reaches the library, because no valid index equals -1.
constexpr int32_t forgotten = -1;
constexpr int32_t table_step = 8;
constexpr uint16_t solid_mask = 0xFFFF;

// One fill pattern of 16 rows of 16 bits. device_id is the index plus the base texture id for a
// patterned row, and 0 for an all-ones row, which is never sent to the device.
struct Texture_Entry {
  uint16_t rows[16];
  int16_t device_id;  // 0 for the solid pattern
  uint32_t defined;
};

// A dash mask with its width. A mask of 0xFFFF is the solid line and keeps device id 0.
struct Linestyle_Entry {
  uint16_t mask;
  float width;
  int16_t device_id;  // 0 for the solid line
  uint32_t defined;
};

// A table that grows in whole steps of 8 rows; count is one more than the
// highest index defined so far.
template <typename Row>
struct gil_table {
  Row* rows = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  bool holds(int32_t index) const { return index >= 0 && index < count; }

  // Grows the capacity past index in whole steps of 8. For example, with a capacity of 8 and an
  // index of 30, beyond is 22 and grow is 22/8*8+8 = 24. If the growth fails, the table keeps its
  // rows and capacity and false is returned. No caller reaches here with a negative index, because
  // device_id_fits is checked first.
  bool hold_index(int32_t index) {
    if (index < capacity) return true;
    const int32_t beyond = index - capacity;
    const int32_t grow = beyond < table_step ? table_step : beyond / table_step * table_step + table_step;
    int32_t capacity_now = capacity;
    auto* grown = static_cast<Row*>(grow_marked_array(nullptr, rows, sizeof(Row), grow, &capacity_now));
    if (!grown) return false;
    rows = grown;
    capacity = capacity_now;
    return true;
  }

  // Frees the rows with the same byte size they were grown to, then empties the table so it can
  // grow again from nothing.
  void release() {
    if (rows) free_marked_memory(nullptr, rows, sizeof(Row) * capacity);
    *this = gil_table{};
  }
};

// Caches what was last sent to the library, so that repeated sets cost nothing. The six stacks
// hold override values that win over what draw code asks for.
struct attr_state {
  int32_t color = forgotten;
  int32_t texture = forgotten;
  int32_t linestyle = forgotten;
  // Opacity 255 in the top byte, so drawing is opaque until KX_set_transparency changes it.
  uint32_t color_word = 255u << 24;  // the opacity in the top byte
  int32_t base_texture = 1;
  int32_t base_linestyle = 1;
  int32_t solid_texture = -1;
  int32_t solid_linestyle = -1;
  int8_t sun_line_widths = -1;  // -1 until the environment was read
  bool transparency_asked = false;
  bool transparency_supported = false;
  gil_table<Texture_Entry> textures;
  gil_table<Linestyle_Entry> linestyles;
  gil_stack fill, pen, haloing, texture_stack, pen_style, haloing_style;
};

attr_state s;

// Ids given to the device are 16-bit; an index whose id would not fit is
// refused.
bool device_id_fits(int32_t index, int32_t base) { return index >= 0 && index + base <= INT16_MAX; }

// A first device id is taken only before the graphics open and from 1 up;
// too_late and too_low name the call in its own messages.
template <typename Too_Late, typename Too_Low>
void set_base(int32_t id, int32_t& base, Too_Late too_late, Too_Low too_low) {
  // The base is changed only while the graphics are closed and only to 1 or more. Otherwise the
  // base keeps its value and the matching message is reported.
  if (gil_graphics_open()) {
    too_late();
  } else if (id < 1) {
    too_low();
  } else {
    base = id;
  }
}

// Colours.

// Steps 2 to 5 of making a colour current.
void apply_color(int32_t c) {
  // Setting -1 only records that the colour is unknown and sends nothing. A later real index then
  // differs from the cache and is sent.
  if (c == s.color) return;
  s.color = c;
  if (c == forgotten) return;
  gil_send_color(c);
}

void set_color(const gil_stack& stack, int16_t c) {
  // A non-empty override stack wins: its top is applied instead of the colour the caller asked
  // for.
  apply_color(stack.empty() ? c : static_cast<int16_t>(stack.top()));
}

void pop_color(gil_stack& stack) {
  // When pop returns true, the new top is reapplied. Otherwise the colour is forgotten, so the
  // next set sends whatever the draw code asks for.
  if (stack.pop()) {
    apply_color(static_cast<int16_t>(stack.top()));
  } else {
    s.color = forgotten;
  }
}

// Textures.

void apply_texture(int32_t index) {
  // Indices outside the table, including -1, are ignored and leave the cache as it was.
  if (!s.textures.holds(index) || index == s.texture) return;
  s.texture = index;
  kxgl_set_fill_pattern(s.textures.rows[index].device_id);
}

bool rows_equal(const uint16_t* a, const uint16_t* b) { return memcmp(a, b, 16 * sizeof(uint16_t)) == 0; }

// Line styles.

void apply_linestyle(int32_t index) {
  if (!s.linestyles.holds(index) || index == s.linestyle) return;
  s.linestyle = index;
  const Linestyle_Entry& row = s.linestyles.rows[index];
  kxgl_set_line_style(row.device_id);
  kxgl_set_line_width(row.width);
}

void set_linestyle(const gil_stack& stack, int32_t index) {
  apply_linestyle(stack.empty() ? index : stack.top());
}

void push_linestyle(gil_stack& stack, int32_t index) {
  // A pushed line style takes effect at once, but only when the push succeeds.
  if (stack.push("line style", static_cast<uint16_t>(index))) apply_linestyle(index);
}

void pop_linestyle(gil_stack& stack) {
  if (stack.pop()) {
    apply_linestyle(stack.top());
  } else {
    s.linestyle = forgotten;
  }
}

}  // namespace

// Shared with the other modules.

void gil_forget_color() { s.color = forgotten; }

// Defines on the device every patterned row held in the tables. This covers rows defined while the
// graphics were closed, which KX_def_texture and KX_def_linestyle did not send.
void gil_define_device_attributes() {
  for (int32_t i = 0; i < s.linestyles.count; i++) {
    const Linestyle_Entry& row = s.linestyles.rows[i];
    if (row.device_id != 0) kxgl_define_line_style(row.device_id, row.mask);
  }
  for (int32_t i = 0; i < s.textures.count; i++) {
    const Texture_Entry& row = s.textures.rows[i];
    if (row.device_id != 0) kxgl_define_bitmap_pattern(row.device_id, 16, row.rows);
  }
}

void gil_reset_attributes_for_tests() {
  // The table rows are freed first, because assigning a fresh state alone would drop the pointers
  // without freeing them.
  s.textures.release();
  s.linestyles.release();
  s = attr_state{};
}

// Colours.

void KX_set_fill_color(int16_t index) { set_color(s.fill, index); }
void KX_set_pen_color(int16_t index) { set_color(s.pen, index); }
void KX_set_haloing_color(int16_t index) { set_color(s.haloing, index); }

// Only a pushed fill colour is applied at once. Pushed pen and haloing colours take effect at the
// next set or pop of that kind.
void KX_push_fill_color(uint16_t index) {
  if (s.fill.push("fill colour", index)) apply_color(static_cast<int16_t>(index));
}

void KX_push_pen_color(uint16_t index) { s.pen.push("pen colour", index); }
void KX_push_haloing_color(uint16_t index) { s.haloing.push("haloing colour", index); }

void KX_pop_fill_color() { pop_color(s.fill); }
void KX_pop_pen_color() { pop_color(s.pen); }
void KX_pop_haloing_color() { pop_color(s.haloing); }

// Maps -1 to 0 and passes every other index through unchanged.
int16_t KX_color_index_or_zero(int16_t index) { return index == -1 ? 0 : index; }

uint32_t KX_color_value(uint16_t index) {
  // Makes the index the fill colour, subject to the fill override stack, and returns it ORed with
  // the plane mask.
  KX_set_fill_color(static_cast<int16_t>(index));
  return index | KX_get_plane_mask();
}

int32_t KX_get_current_color() { return s.color; }

// Textures.

void KX_def_texture(int32_t index, const uint16_t rows[16]) {
  if (!rows) return;
  // The device id index + base must fit in 16 bits. With base 1, index 32766 gives id 32767 and is
  // accepted, while 32767 is refused.
  if (!device_id_fits(index, s.base_texture)) {
    KX_MSG_ERROR(21, 64, "KX_def_texture(%d): texture index out of range\n", index);
    return;
  }
  // If the table cannot grow, the definition is dropped without a message.
  if (!s.textures.hold_index(index)) return;
  Texture_Entry& row = s.textures.rows[index];
  memcpy(row.rows, rows, sizeof row.rows);
  row.defined = 1;
  s.textures.count = std::max(s.textures.count, index + 1);
  // An all-ones pattern is drawn as solid fill, so it takes device id 0 and no device pattern.
  if (KX_texture_is_solid(rows)) {
    row.device_id = 0;
  } else {
    row.device_id = static_cast<int16_t>(index + s.base_texture);
    // While the graphics are closed, the pattern waits for gil_define_device_attributes.
    if (gil_graphics_open()) kxgl_define_bitmap_pattern(row.device_id, 16, row.rows);
  }
}

void KX_set_base_gl_texture(int32_t id) {
  set_base(
      id, s.base_texture,
      [] { KX_MSG_ERROR(21, 68, "Called KX_set_base_gl_texture() too late. Call before KX_init_load_yrt()\n"); },
      [] { KX_MSG_ERROR(21, 70, "KX_set_base_gl_texture() called with index < 1\n"); });
}

int KX_texture_is_solid(const uint16_t rows[16]) {
  return rows && std::all_of(rows, rows + 16, [](uint16_t r) { return r == 0xFFFF; }) ? 1 : 0;
}

int32_t KX_match_texture(const uint16_t rows[16], int32_t preferred) {
  // The preferred row is reused only when its rows equal the asked ones.
  if (rows && s.textures.holds(preferred) && rows_equal(s.textures.rows[preferred].rows, rows)) {
    // An undefined row is defined through the table's own path, which gives
    // it its device id.
    if (!s.textures.rows[preferred].defined) KX_def_texture(preferred, rows);
    return preferred;
  }
  return KX_find_or_add_texture(rows);
}

int32_t KX_find_or_add_texture(const uint16_t rows[16]) {
  if (!rows) return -1;
  int32_t free_index = -1;
  // The first equal defined row is returned. Otherwise the last undefined row seen is reused
  // before the table is extended. For example, with count 3, row 1 undefined and no match, row 1
  // is defined and returned.
  for (int32_t i = 0; i < s.textures.count; i++) {
    const Texture_Entry& row = s.textures.rows[i];
    if (!row.defined) {
      free_index = i;
    } else if (rows_equal(row.rows, rows)) {
      return i;
    }
  }
  const int32_t index = free_index >= 0 ? free_index : s.textures.count;
  KX_def_texture(index, rows);
  // Returns -1 when KX_def_texture refused the index or could not grow the table.
  return s.textures.holds(index) && s.textures.rows[index].defined ? index : -1;
}

void KX_set_texture(int32_t index) { apply_texture(s.texture_stack.empty() ? index : s.texture_stack.top()); }

void KX_push_texture(int32_t index) {
  if (s.texture_stack.push("texture", static_cast<uint16_t>(index))) apply_texture(index);
}

void KX_pop_texture() {
  if (s.texture_stack.pop()) {
    apply_texture(s.texture_stack.top());
  } else {
    s.texture = forgotten;
  }
}

// Only the low 16 bits are returned, so a forgotten texture reads as 65535.
int32_t KX_get_texture() { return s.texture & 0xFFFF; }

int KX_get_texture_def(int32_t index, uint16_t rows[16]) {
  if (!rows || !s.textures.holds(index)) return -1;
  memcpy(rows, s.textures.rows[index].rows, 16 * sizeof(uint16_t));
  return 0;
}

void KX_use_solid_texture(uint8_t push) {
  // Checked again on each call, since the cached row may since have been redefined with another
  // pattern.
  if (!s.textures.holds(s.solid_texture) || !KX_texture_is_solid(s.textures.rows[s.solid_texture].rows)) {
    uint16_t solid[16];
    std::fill(solid, solid + 16, uint16_t{0xFFFF});
    s.solid_texture = KX_find_or_add_texture(solid);
  }
  if (push) {
    KX_push_texture(s.solid_texture);
  } else {
    KX_set_texture(s.solid_texture);
  }
}

int32_t KX_texture_count() { return s.textures.count; }

// Line styles.

void KX_def_linestyle(int32_t index, int32_t mask, float width) {
  // A negative mask is refused, as is a width below 1. The negated test also refuses a NaN width.
  if (mask < 0 || !(width >= 1.0f)) return;
  if (!device_id_fits(index, s.base_linestyle)) {
    KX_MSG_ERROR(21, 65, "KX_def_linestyle(%d): line style index out of range\n", index);
    return;
  }
  if (!s.linestyles.hold_index(index)) return;
  Linestyle_Entry& row = s.linestyles.rows[index];
  row.mask = static_cast<uint16_t>(mask);
  row.width = width;
  row.defined = 1;
  s.linestyles.count = std::max(s.linestyles.count, index + 1);
  if (row.mask == solid_mask) {
    row.device_id = 0;
  } else {
    row.device_id = static_cast<int16_t>(index + s.base_linestyle);
    if (gil_graphics_open()) kxgl_define_line_style(row.device_id, row.mask);
  }
}

void KX_set_base_gl_linestyle(int32_t id) {
  set_base(
      id, s.base_linestyle,
      [] { KX_MSG_ERROR(21, 69, "Called KX_set_base_gl_linestyle() too late. Call before KX_init_load_yrt()\n"); },
      [] { KX_MSG_ERROR(21, 71, "KX_set_base_gl_linestyle() called with index < 1\n"); });
}

int32_t KX_match_linestyle(int32_t mask, float width, int32_t preferred) {
  if (s.linestyles.holds(preferred)) {
    const Linestyle_Entry& row = s.linestyles.rows[preferred];
    // The mask is compared as the 16 bits that are stored.
    if (row.mask == static_cast<uint16_t>(mask) && row.width == width) {
      if (row.defined) return preferred;
      // An undefined row is only taken when it can be defined as asked.
      KX_def_linestyle(preferred, mask, width);
      if (row.defined) return preferred;
    }
  }
  return KX_find_or_add_linestyle(mask, width);
}

int32_t KX_find_or_add_linestyle(int32_t mask, float width) {
  // The environment is read once and cached. While KIVO_SUN_CONV_LS is set, every width searched
  // for and added becomes 1.
  if (s.sun_line_widths < 0) s.sun_line_widths = getenv("KIVO_SUN_CONV_LS") ? 1 : 0;
  float w = s.sun_line_widths ? 1.0f : width;
  // Widths below 1, and NaN, become 1 so that KX_def_linestyle does not refuse them.
  if (!(w >= 1.0f)) w = 1.0f;
  const auto mask16 = static_cast<uint16_t>(mask);
  for (int32_t i = 0; i < s.linestyles.count; i++) {
    const Linestyle_Entry& row = s.linestyles.rows[i];
    if (row.defined && row.mask == mask16 && row.width == w) return i;
  }
  // Unlike textures, a new line style always takes the next free index and never reuses an
  // undefined row.
  const int32_t index = s.linestyles.count;
  KX_def_linestyle(index, mask, w);
  // A refused definition leaves count unchanged, so holds fails and -1 is returned.
  return s.linestyles.holds(index) ? index : -1;
}

void KX_set_pen_linestyle(int32_t index) { set_linestyle(s.pen_style, index); }
void KX_set_haloing_linestyle(int32_t index) { set_linestyle(s.haloing_style, index); }
void KX_push_pen_linestyle(int32_t index) { push_linestyle(s.pen_style, index); }
void KX_push_haloing_linestyle(int32_t index) { push_linestyle(s.haloing_style, index); }
void KX_pop_pen_linestyle() { pop_linestyle(s.pen_style); }
void KX_pop_haloing_linestyle() { pop_linestyle(s.haloing_style); }

int32_t KX_get_linestyle() { return s.linestyle; }

float KX_get_line_width() {
  if (s.linestyles.holds(s.linestyle)) return s.linestyles.rows[s.linestyle].width;
  // With no line style of ours current, the renderer's own width is what a
  // caller that saves and restores the width wants back.
  const float width = kxgl_get_line_width();
  // A renderer width of 0 or below is reported as 1.
  return width > 0.0f ? width : 1.0f;
}

int KX_get_linestyle_def(int32_t index, uint16_t* mask, float* width) {
  if (!s.linestyles.holds(index)) return -1;
  const Linestyle_Entry& row = s.linestyles.rows[index];
  // A mask of 0 is reported as the solid mask.
  if (mask) *mask = row.mask == 0 ? solid_mask : row.mask;
  if (width) *width = row.width;
  return 0;
}

void KX_use_solid_linestyle(uint8_t push) {
  // Solid is mask 0xFFFF with width 1. It is looked up only while the cached index is outside the
  // table.
  if (!s.linestyles.holds(s.solid_linestyle)) s.solid_linestyle = KX_find_or_add_linestyle(solid_mask, 1.0f);
  if (push) {
    KX_push_pen_linestyle(s.solid_linestyle);
  } else {
    KX_set_pen_linestyle(s.solid_linestyle);
  }
}

int32_t KX_linestyle_count() { return s.linestyles.count; }

// Anti-aliasing, resets and opacity.

void KX_set_antialias(uint32_t on) {
  // With the psmooth option set, turning smoothing on asks the library for level 2. Otherwise the
  // on value is passed as it stands.
  if (KX_options.psmooth) {
    kxgl_set_smoothing(on ? 2 : 0);
  } else {
    kxgl_set_smoothing(on);
  }
}

void KX_reset_draw_attributes() {
  // Forgetting all three caches, and the layer, makes the next set of each reach the library even
  // if it asks for the same value as before.
  s.linestyle = s.texture = s.color = forgotten;
  gil_forget_layer();
  gil_select_default_font();
}

void KX_reset_draw_attributes_and_layer() {
  KX_reset_draw_attributes();
  // In colour-index mode the library is also put back on layer 0.
  if (!KX_is_rgb_mode()) kxgl_select_layer(0);
}

// Accepts every frame and index.
int KX_check_flex_color(frame_instance*, int32_t, int32_t) { return 1; }

void KX_set_transparency(int16_t opacity) {
  // Support is probed once, by turning transparency on and reading it back. When unsupported, the
  // message is shown once and every later call is ignored.
  if (!s.transparency_asked) {
    s.transparency_asked = true;
    kxgl_set_setting(KXGL_KEY_TRANSPARENCY, 1);
    s.transparency_supported = kxgl_get_setting(KXGL_KEY_TRANSPARENCY) == 1;
    if (!s.transparency_supported) KX_MSG_ERROR(21, 32, "Transparency is not supported on this platform.\n");
  }
  if (!s.transparency_supported) return;
  // Only the low 8 bits are kept. For example, an opacity of 128 gives a colour word of
  // 0x80000000.
  s.color_word = static_cast<uint32_t>(opacity & 0xFF) << 24;
  // Forgetting the colour makes the next colour set reach gil_send_color again, even for the same
  // index.
  s.color = forgotten;
}

// Returns the top byte, which is 255 until an opacity is set.
int32_t KX_get_transparency() { return static_cast<int32_t>(s.color_word >> 24); }
