/*
 * Flat, id-based queries and actions on fonts, reached through the graphics system that
 * debugw_get_graphics_system returns. Calls that take an id look a font up through the manager's
 * get_font or font_by_id slot, passing the current driver index as the device kind. Calls without
 * an id act on the renderer's current font from kxgl_get_font, and font_select is how an id
 * becomes that current font. Most calls check for a missing system, manager, slot or font, then
 * give a neutral answer (0, -1, null, the plain kind, a 9 by 16 cell) or leave their outputs as
 * they were.
 */
#include "graphics/fnt/font_query.h"

#include <cstring>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/font.h"
#include "support/util/real_to_int.h"

// Null whenever there is no graphics system, so every caller below must check the result.
Kxgl_Font_Manager* font_manager() {
  Kxgl_System* system = debugw_get_graphics_system();
  return system ? system->font_manager : nullptr;
}

uint32_t font_device_kind() {
  Kxgl_System* system = debugw_get_graphics_system();
  // The device kind is simply the driver index; it is 0 when there is no system.
  return system ? uint32_t(kxgl_system_get_driver_index(system)) : 0;
}

namespace {

Kxgl_Font* font_of(int32_t id, uint16_t size, uint32_t kind) {
  Kxgl_Font_Manager* m = font_manager();
  // Both the manager and its get_font slot must exist; otherwise the lookup yields null.
  return m && m->get_font ? m->get_font(m, id, size, kind) : nullptr;
}
// Uses the current driver's device kind, so the same id and size can give a different font after a
// driver change.
Kxgl_Font* font_of(int32_t id, uint16_t size) { return font_of(id, size, font_device_kind()); }

Kxgl_Font* by_id(int32_t id) {
  Kxgl_Font_Manager* m = font_manager();
  // Looks the font up by id alone, with no size or device kind.
  return m && m->font_by_id ? m->font_by_id(m, id) : nullptr;
}

}  // namespace

int32_t font_count() {
  Kxgl_Font_Manager* m = font_manager();
  return m ? m->font_count : 0;
}
// Another name for font_count, with the same result.
int32_t font_count_of_fonts() { return font_count(); }

void font_get_x_offset(int32_t id, uint16_t size, float* x_offset) {
  Kxgl_Font* font = font_of(id, size);
  // When the font is not found, *x_offset keeps whatever the caller put there.
  if (font && x_offset) *x_offset = font->metrics.x_offset;
}

float font_current_line_gap() {
  Kxgl_Font* font = kxgl_get_font();
  return font ? font->metrics.line_gap : 0.0f;
}

// An unknown id passes null to kxgl_set_font instead of keeping the previous font.
void font_select(int32_t id, uint16_t size) { kxgl_set_font(font_of(id, size)); }

int32_t font_find(const char* name) {
  Kxgl_Font_Manager* m = font_manager();
  // -1 means there is no manager or no find_font slot, as well as whatever the slot itself
  // returns.
  return m && m->find_font ? m->find_font(m, name, font_device_kind()) : -1;
}

uint8_t font_get_kind(int32_t id) {
  // Asks for size 0 and kind 0, not the current device kind; an unknown id reports the plain kind.
  Kxgl_Font* font = font_of(id, 0, 0);
  return font ? font->kind : uint8_t(KXGL_FONT_KIND_PLAIN);
}

void font_current_char_size(float* width, float* height) {
  Kxgl_Font* font = kxgl_get_font();
  // With no current font, both outputs keep the caller's values.
  if (!font) return;
  if (width) *width = font->metrics.width;
  if (height) *height = font->metrics.height;
}
void font_char_size(float* width, float* height) { font_current_char_size(width, height); }

void font_current_cell(int16_t cell[2]) {
  Kxgl_Font* font = kxgl_get_font();
  // A font file's metrics may lie beyond any integer; in the 32-bit range the
  // truncated value wraps into the cell.
  cell[0] = font ? int16_t(real_to_int32_saturated(font->metrics.width + font->metrics.horizontal_gap)) : 9;
  // Example: width 10 plus gap 2 gives 12, and height 20 plus line gap 4 gives 24. Height 40000.5
  // saturates to 40000, which wraps to -25536 in int16. With no current font, the cell is 9 by 16.
  cell[1] = font ? int16_t(real_to_int32_saturated(font->metrics.height + font->metrics.line_gap)) : 16;
}

int32_t font_load_all() {
  Kxgl_Font_Manager* m = font_manager();
  // 1 only when there is no manager; otherwise 0, whatever the loaders did.
  if (!m) return 1;
  for (int32_t i = 0; i < m->loader_count; i++) {
    Kxgl_Font_Loader* loader = m->loaders[i];
    // Loaders without a load_all slot are skipped, and the count each one returns is ignored.
    if (loader->load_all) loader->load_all(loader, m);
  }
  return 0;
}

// x and y are local copies, so any position kxgl_draw_text writes back is lost here; the flag is
// 0.
void font_draw_text(float x, float y, const char* text) { font_draw_text_adv(&x, &y, text, 0); }

void font_draw_text_adv(float* x, float* y, const char* text, uint8_t flag) { kxgl_draw_text(text, -1, x, y, flag); }

int32_t font_text_width(const char* text) {
  Kxgl_Font* font = kxgl_get_font();
  // 0 when there is no current font, no text, or no text_extent slot.
  if (!font || !text || !font->text_extent) return 0;
  float width = 0.0f;
  font->text_extent(font, text, -1, &width, nullptr);
  // Saturation keeps odd metrics finite: a width of 1e20 gives INT32_MAX, and NaN gives 0.
  return real_to_int32_saturated(width);
}

void font_text_extent(int32_t id, uint16_t size, const char* text, int32_t length, float* width, float* height,
                      float* descent) {
  // A null text skips the lookup, and all three outputs are written as 0.
  Kxgl_Font* font = text ? font_of(id, size) : nullptr;
  float w = 0.0f, h = 0.0f, d = 0.0f;
  if (font) {
    // A length of 0 becomes -1, the value the other callers here pass for the whole text.
    if (length == 0) length = -1;
    if (font->text_extent) font->text_extent(font, text, length, &w, &h);
    // The descent is the font's y_offset, taken even when the font has no text_extent slot.
    d = font->metrics.y_offset;
  }
  if (width) *width = w;
  if (height) *height = h;
  if (descent) *descent = d;
}

const char* font_get_name(int32_t id) {
  Kxgl_Font* font = by_id(id);
  // The returned string belongs to the font; it is null for an unknown id.
  return font ? font->name : nullptr;
}

bool font_is_scalable(int32_t id) {
  Kxgl_Font* font = by_id(id);
  return font && font->scalable;
}

// The outputs come in the order height, then width, and stay unchanged when the lookup fails.
void font_get_size_metrics(int32_t id, uint16_t size, float* height, float* width) {
  Kxgl_Font* font = font_of(id, size);
  if (!font) return;
  if (height) *height = font->metrics.height;
  if (width) *width = font->metrics.width;
}

int32_t font_char_count(int32_t id, uint16_t size) {
  Kxgl_Font* font = font_of(id, size);
  return font ? font->char_count : 0;
}

bool font_is_wide(int32_t id, uint16_t size) {
  Kxgl_Font* font = font_of(id, size);
  // Any font with more than one byte per character counts as wide.
  return font && font->bytes_per_char > 1;
}

// These fixed answers look nothing up.
int32_t font_query_one() { return 1; }
int32_t font_query_1024() { return 1024; }
void font_noop_1() {}
void font_noop_2() {}
void font_noop_3() {}
